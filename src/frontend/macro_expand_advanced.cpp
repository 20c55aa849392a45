// Macro calls and item attributes through procedural macros, built-ins and
// declarative macros, with hygienic renaming of procedurally generated code.
// Needs: a registry of procedural macros. Gives: expanded nodes; only
// procedural results are renamed.
#include "frontend/macro_expand_advanced.hpp"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "diagnostics/diagnostic.hpp"
#include "diagnostics/reporter.hpp"
#include "frontend/macro_expand.hpp"
#include "frontend/proc_macro/builtin.hpp"
#include "support/text.hpp"

namespace kivo::frontend::macro_expand_advanced {

namespace {

using ast::AstNode;
using ast::Nodes;
using proc_macro::ProcMacroKind;
using support::fail;

// Attributes the compiler knows without generating anything from them.
constexpr std::array<std::string_view, 8> kQuietAttributes = {"cfg",  "test",   "deny",   "warn",
                                                             "repr", "allow", "inline", "must_use"};

// The compile command's built-ins, so both expanders agree on them.
support::Result<Nodes> expand_builtin(const std::string& name, const Nodes& args, bool& known) {
  // Set up front and cleared only at the end, so a built-in that fails still counts as known and
  // its error reaches the caller instead of a later lookup.
  known = true;
  // `vec![..]` is a growable vector, as `[dynamic]T { .. }` builds one; its
  // element type is that of its elements.
  if (name == "vec" && args.size() == 1 && args.front().is<ast::ArrayRepeat>()) {
    const auto& repeat = args.front().as<ast::ArrayRepeat>();
    // The repeated value goes first and the count second: `vec![0; 3]` becomes a call of
    // kVectorRepeat with 0 and 3.
    return Nodes{ast::Call{std::nullopt, std::string(frontend::macro_expand::kVectorRepeat), {*repeat.value, *repeat.size}, {}, false}};
  }
  if (name == "vec") return Nodes{ast::DynamicArrayLit{"", args}};
  // An empty optional means the name is no formatting macro; a filled one may hold a failure, such
  // as a bad format string, which is returned as it is.
  if (auto formatted = macro_expand::expand_formatting_macro(name, args)) return std::move(*formatted);
  // The empty list below is a success value, so the caller must test `known` before using it.
  known = false;
  return Nodes{};
}

// The compile command's matcher and expansion, so a user macro behaves the
// same in both expanders.
// `name` is never a built-in's: those were tried before.
support::Result<Nodes> expand_declarative(const std::string& name, const DeclarativeMacro& macro, const Nodes& args) {
  macro_expand::DeclarativeMacro shared{macro.name, {}};
  // Rules are copied in their stored order into the other expander's own rule type.
  for (const MacroPattern& rule : macro.rules) shared.rules.push_back({rule.pattern, rule.expansion});
  macro_expand::MacroExpander expander;
  // Registered under the name being called, not `macro.name`, so the call below finds it even when
  // the two differ.
  expander.register_declarative_macro(name, std::move(shared));
  return expander.expand_macro_call(name, args);
}

}  // namespace

// One pass with a quote flag and a parenthesis depth: `a, f(b, c), "d,e"` gives `a`, `f(b, c)` and
// `"d,e"`, quotes kept.
std::vector<std::string> split_attribute_arguments(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool in_string = false;
  bool escaped = false;
  size_t nesting = 0;
  auto finish = [&] {
    // `trimmed` is a view into `current`, so it has to be copied out before the clear.
    std::string_view trimmed = support::trim_white_space(current);
    if (!trimmed.empty()) out.emplace_back(trimmed);
    current.clear();
  };
  for (char c : text) {
    switch (c) {
      case '"':
        if (!escaped) in_string = !in_string;
        escaped = false;
        break;
      case '\\':
        // Toggling lets a backslash escape another one: in `"\\"` the second clears the flag, so
        // the quote after it closes the string.
        escaped = in_string ? !escaped : false;
        break;
      case '(':
        if (!in_string) ++nesting;
        escaped = false;
        break;
      case ')':
        // A stray `)` leaves the depth at zero; wrapping the unsigned count would hide every later
        // comma.
        if (!in_string && nesting > 0) --nesting;
        escaped = false;
        break;
      case ',':
        if (!in_string && nesting == 0) {
          finish();
          // Skips the append below, so the separating comma lands in neither argument.
          continue;
        }
        escaped = false;
        break;
      default:
        escaped = false;
    }
    current += c;
  }
  // The last argument has no comma after it; after a trailing comma nothing is left and nothing is
  // added.
  finish();
  return out;
}

AdvancedMacroExpander::AdvancedMacroExpander() {
  namespace builtin = proc_macro::builtin;
  register_proc_macro({"test", ProcMacroKind::Attribute, builtin::test_attribute});
  register_proc_macro({"generate_builder", ProcMacroKind::Attribute, builtin::generate_builder});
  register_proc_macro({"Debug", ProcMacroKind::Derive, builtin::derive_debug});
  register_proc_macro({"Clone", ProcMacroKind::Derive, builtin::derive_clone});
  register_proc_macro({"Copy", ProcMacroKind::Derive, builtin::derive_copy});
}

void AdvancedMacroExpander::register_proc_macro(proc_macro::ProcMacroDef def) {
  proc_macros.register_proc_macro(std::move(def));
}

void AdvancedMacroExpander::register_declarative_macro(std::string name, DeclarativeMacro macro) {
  // Registering a name again replaces the earlier macro.
  declarative_macros.insert_or_assign(std::move(name), std::move(macro));
}

support::Result<Nodes> AdvancedMacroExpander::expand_macro_call(const std::string& name, const Nodes& args,
                                                                uint32_t depth) {
  // A failing procedural macro is passed over, so a built-in or a
  // declarative macro of the same name still gets its chance.
  if (auto generated = proc_macros.process_function_macro(name, args)) return apply_hygiene(*generated, depth);
  bool known = false;
  auto builtin = expand_builtin(name, args, known);
  if (known) return builtin;
  auto found = declarative_macros.find(name);
  if (found == declarative_macros.end()) return fail(fmt::format("Unknown macro: {}", name));
  return expand_declarative(name, found->second, args);
}

// Every macro gets the same unmodified `item`, so stacked attributes don't see each other's
// output. The result holds what they generated, in attribute order.
Nodes AdvancedMacroExpander::process_attributes(const std::vector<std::string>& attrs, const AstNode& item,
                                                uint32_t depth) {
  Nodes out;
  auto append = [&](const Nodes& generated) {
    for (AstNode& node : apply_hygiene(generated, depth)) out.push_back(std::move(node));
  };
  for (const std::string& attr : attrs) {
    if (attr.empty() || attr.front() != '#') continue;
    std::string_view inner = attr;
    // The search gives npos when only `#` remains, and removing more than the size is undefined,
    // hence the clamp.
    inner.remove_prefix(std::min(inner.find_first_not_of('#'), inner.size()));
    inner.remove_prefix(std::min(inner.find_first_not_of('['), inner.size()));
    while (!inner.empty() && inner.back() == ']') inner.remove_suffix(1);

    std::string name;
    std::vector<std::string> args;
    // For `derive(Debug, Clone)` the parenthesis is at 6 of 20 characters, so the arguments are
    // the 12 from position 7. The size check below keeps that subtraction from wrapping when `(`
    // comes last.
    if (size_t open = inner.find('('); open != std::string_view::npos) {
      name = std::string(support::trim_white_space(inner.substr(0, open)));
      // Up to, not including, the last character, which is normally ")".
      if (open + 1 < inner.size()) args = split_attribute_arguments(inner.substr(open + 1, inner.size() - open - 2));
    } else {
      name = std::string(inner);
    }

    // Asked before the `derive` branch, so an attribute macro registered under that name would
    // take precedence.
    if (auto generated = proc_macros.process_attribute_macro(name, args, item)) {
      append(*generated);
      continue;
    }
    if (name == "derive") {
      for (const std::string& derive : args) {
        // A derive that yields nothing is passed over and the remaining ones still run.
        if (auto generated = proc_macros.process_derive_macro(derive, item)) append(*generated);
      }
      continue;
    }
    bool quiet = false;
    for (std::string_view known : kQuietAttributes) quiet = quiet || name == known;
    if (!quiet) diagnostics::emit(diagnostics::Diagnostic::warning("WW5002", fmt::format("Unknown attribute: {}", name)));
  }
  return out;
}

Nodes AdvancedMacroExpander::apply_hygiene(const Nodes& nodes, uint32_t depth) {
  Nodes out;
  out.reserve(nodes.size());
  for (const AstNode& node : nodes) out.push_back(apply_hygiene_to_node(node, depth));
  return out;
}

AstNode AdvancedMacroExpander::apply_hygiene_to_node(AstNode node, uint32_t depth) {
  if (auto* var = node.get_if<ast::Var>()) {
    // At depth 0 with the counter at 7, `x` becomes `x__0__7`.
    var->name = fmt::format("{}__{}__{}", var->name, depth, hygiene_counter++);
  } else if (auto* f = node.get_if<ast::FuncDef>()) {
    // The function takes its number before its contents do: with the counter at 4 and depth 0, `f`
    // holding `a` and returning `b` gives `f__0__4`, `a__1__5` and `b__1__6`.
    f->name = fmt::format("{}__{}__{}", f->name, depth, hygiene_counter++);
    f->body = apply_hygiene(f->body, depth + 1);
    // The node is moved through the call and stored back in place, so the subtree is not copied.
    if (f->ret_expr) *f->ret_expr = apply_hygiene_to_node(std::move(**f->ret_expr), depth + 1);
  }
  return node;
}

}  // namespace kivo::frontend::macro_expand_advanced

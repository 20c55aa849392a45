// Expanding one macro call: the built-ins, rule matching for user macros,
// and the expansion of a matched rule.
// Needs: call arguments as the parser built them (one expression each).
// Gives: fresh nodes that own copies of the arguments; nothing is shared
// with the call and the expander is never changed. Macro calls inside the
// result are left for the caller's walk.
#include "frontend/macro_expand.hpp"

#include <fmt/format.h>

#include <cctype>
#include <charconv>

#include "frontend/ast/children.hpp"
#include "frontend/parser/stmt.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::frontend::macro_expand {

namespace {

using ast::AstNode;
using ast::Nodes;
using support::fail;

// "$name:kind" -> "name"; texts that are not variables -> nothing.
std::optional<std::string_view> variable_name(const MacroToken& t) {
  const auto* ident = t.get_if<token::Ident>();
  if (!ident || ident->text.empty() || ident->text.front() != '$') return std::nullopt;
  std::string_view name = std::string_view(ident->text).substr(1);
  return name.substr(0, name.find(':'));
}

void collect_variables(const MacroTokens& tokens, std::vector<std::string_view>& names) {
  for (const MacroToken& t : tokens) {
    if (auto name = variable_name(t)) names.push_back(*name);
    else if (const auto* g = t.get_if<token::Group>()) collect_variables(g->tokens, names);
    else if (const auto* r = t.get_if<token::Repetition>()) collect_variables(r->tokens, names);
  }
}

// A plain variable takes the argument at the current position; a repetition
// takes every argument left. Other tokens take none: the arguments are
// already expressions, so there is nothing left for them to match. The rule
// matches when each variable found its argument, each repetition's count is
// within its bounds, and no argument is left over.
std::optional<Bindings> match_rule(const MacroTokens& pattern, const Nodes& args) {
  Bindings bindings;
  size_t pos = 0;
  for (const MacroToken& t : pattern) {
    if (auto name = variable_name(t)) {
      if (pos >= args.size()) return std::nullopt;
      bindings.insert_or_assign(std::string(*name), Nodes{args[pos++]});
    } else if (const auto* rep = t.get_if<token::Repetition>()) {
      Nodes collected(args.begin() + static_cast<std::ptrdiff_t>(pos), args.end());
      pos = args.size();
      if ((rep->min && collected.size() < *rep->min) || (rep->max && collected.size() > *rep->max)) return std::nullopt;
      std::vector<std::string_view> inside;
      collect_variables(rep->tokens, inside);
      for (std::string_view name : inside) bindings.insert_or_assign(std::string(name), collected);
      bindings.insert_or_assign("repetition", std::move(collected));
    }
  }
  if (pos != args.size()) return std::nullopt;
  return bindings;
}

// Placeholder words stand for argument nodes in the rendered text; the
// prefix keeps them apart from words a macro writes.
constexpr std::string_view kPlaceholderPrefix = "__kivo_macro_arg_";

bool ends_in_word(const std::string& text) {
  if (text.empty()) return false;
  const unsigned char last = static_cast<unsigned char>(text.back());
  return last >= 0x80 || last == '_' || std::isalnum(last);
}

// Renders a rule's expansion to source text: brackets kept, each variable
// use a placeholder word, each repetition once per element of its first
// variable's list, the elements joined by its separator.
class Renderer {
 public:
  explicit Renderer(const Bindings& bindings) : bindings_(bindings) {}

  support::Status render(const MacroTokens& tokens) {
    for (const MacroToken& t : tokens) {
      if (auto s = render(t); !s) return s;
    }
    return support::ok_status();
  }

  std::string text;
  std::vector<const AstNode*> substitutes;  // placeholder i stands for substitutes[i]

 private:
  support::Status render(const MacroToken& t) {
    if (auto name = variable_name(t)) return variable(*name);
    if (const auto* ident = t.get_if<token::Ident>()) {
      word(ident->text);
    } else if (const auto* lit = t.get_if<token::Literal>()) {
      text += '"';
      for (char c : lit->text) {
        switch (c) {
          case '"': text += "\\\""; break;
          case '\\': text += "\\\\"; break;
          case '\n': text += "\\n"; break;
          case '\r': text += "\\r"; break;
          case '\t': text += "\\t"; break;
          default: text += c;
        }
      }
      text += '"';
    } else if (const auto* p = t.get_if<token::Punct>()) {
      support::append_utf8(text, p->ch);
    } else if (const auto* g = t.get_if<token::Group>()) {
      support::append_utf8(text, g->delimiter);
      if (auto s = render(g->tokens); !s) return s;
      text += g->delimiter == '(' ? ')' : g->delimiter == '[' ? ']' : '}';
    } else if (const auto* r = t.get_if<token::Repetition>()) {
      return repetition(*r);
    }
    return support::ok_status();
  }

  support::Status repetition(const token::Repetition& rep) {
    std::vector<std::string_view> names;
    collect_variables(rep.tokens, names);
    if (names.empty()) return render(rep.tokens);
    const Nodes* driver = bound(names.front());
    if (!driver) return unbound(names.front());
    const std::optional<size_t> outer = element_;
    for (size_t i = 0; i < driver->size(); ++i) {
      if (i > 0 && rep.separator) support::append_utf8(text, *rep.separator);
      element_ = i;
      if (auto s = render(rep.tokens); !s) return s;
    }
    element_ = outer;
    return support::ok_status();
  }

  // Inside a repetition a variable is its list's element for the current
  // round (a single-node binding is the same node every round); outside, it
  // is all its nodes, comma-separated.
  support::Status variable(std::string_view name) {
    const Nodes* nodes = bound(name);
    if (!nodes) return unbound(name);
    if (element_) {
      if (nodes->size() == 1) placeholder(nodes->front());
      else if (*element_ < nodes->size()) placeholder((*nodes)[*element_]);
      else return unbound(name);
      return support::ok_status();
    }
    for (size_t i = 0; i < nodes->size(); ++i) {
      if (i > 0) text += ", ";
      placeholder((*nodes)[i]);
    }
    return support::ok_status();
  }

  const Nodes* bound(std::string_view name) const {
    auto it = bindings_.find(std::string(name));
    return it == bindings_.end() ? nullptr : &it->second;
  }

  static support::Status unbound(std::string_view name) {
    return fail(fmt::format("Unbound variable in macro expansion: ${}", name));
  }

  void placeholder(const AstNode& node) {
    word(fmt::format("{}{}", kPlaceholderPrefix, substitutes.size()));
    substitutes.push_back(&node);
  }

  // Two words written side by side must not run together into one.
  void word(std::string_view w) {
    if (ends_in_word(text)) text += ' ';
    text += w;
  }

  const Bindings& bindings_;
  std::optional<size_t> element_;
};

// The substitute a placeholder `Var` stands for, if `node` is one.
const AstNode* substitute_for(const AstNode& node, const std::vector<const AstNode*>& substitutes) {
  const auto* var = node.get_if<ast::Var>();
  if (!var || var->name.compare(0, kPlaceholderPrefix.size(), kPlaceholderPrefix) != 0) return nullptr;
  std::string_view digits = std::string_view(var->name).substr(kPlaceholderPrefix.size());
  size_t index = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (ec != std::errc() || end != digits.data() + digits.size() || index >= substitutes.size()) return nullptr;
  return substitutes[index];
}

// Substitutes are not searched again: an argument may itself hold a word
// that looks like a placeholder.
void replace_placeholders(AstNode& node, const std::vector<const AstNode*>& substitutes) {
  if (support::stack_is_low()) {
    support::with_stack_headroom([&] {
      replace_placeholders(node, substitutes);
      return 0;
    });
    return;
  }
  if (const AstNode* arg = substitute_for(node, substitutes)) {
    node = *arg;
    return;
  }
  ast::for_each_child_mut(node, {[&](AstNode& child) { replace_placeholders(child, substitutes); }, nullptr});
}

}  // namespace

void MacroExpander::register_declarative_macro(std::string name, DeclarativeMacro macro) {
  macros.insert_or_assign(std::move(name), std::move(macro));
}

support::Result<Nodes> MacroExpander::expand_assert_eq(const Nodes& args) {
  return *expand_formatting_macro("assert_eq", args);
}

support::Result<Nodes> MacroExpander::expand_macro_call(std::string_view name, const Nodes& args) const {
  // `vec![..]` is a growable vector, as `[dynamic]T { .. }` builds one; its
  // element type is that of its elements.
  if (name == "vec" && args.size() == 1 && args.front().is<ast::ArrayRepeat>()) {
    const auto& repeat = args.front().as<ast::ArrayRepeat>();
    return Nodes{ast::Call{std::nullopt, std::string(frontend::macro_expand::kVectorRepeat), {*repeat.value, *repeat.size}, {}, false}};
  }
  if (name == "vec") return Nodes{ast::DynamicArrayLit{"", args}};
  if (auto formatted = expand_formatting_macro(name, args)) return std::move(*formatted);

  auto found = macros.find(std::string(name));
  if (found == macros.end()) return fail(fmt::format("Unknown macro: {}", name));
  const DeclarativeMacro& macro = found->second;
  for (const MacroPattern& rule : macro.rules) {
    if (auto bindings = match_rule(rule.pattern, args)) return expand_with_bindings(name, rule.expansion, *bindings);
  }
  return fail(fmt::format("No matching pattern found for macro: {} with {} arguments", macro.name, args.size()));
}

support::Result<Nodes> MacroExpander::expand_with_bindings(std::string_view macro_name, const MacroTokens& expansion,
                                                           const Bindings& bindings) {
  Renderer renderer(bindings);
  if (auto s = renderer.render(expansion); !s) return fail(s.error());
  auto parsed = parser::stmt::parse_block_body(renderer.text);
  std::string_view rest = parsed.ok() ? parsed.rest() : parsed.failure().input;
  rest = support::trim_white_space(rest);
  if (!parsed.ok() || !rest.empty()) {
    return fail(fmt::format("Macro {} expansion does not parse: {}", macro_name, rest));
  }
  Nodes nodes = std::move(parsed).value();
  // The rule's last expression is its value, as in a block.
  if (!nodes.empty()) {
    if (auto* last = nodes.back().get_if<ast::ExprStmt>()) {
      AstNode value = std::move(*last->expr);
      nodes.back() = std::move(value);
    }
  }
  for (AstNode& node : nodes) replace_placeholders(node, renderer.substitutes);
  return nodes;
}

}  // namespace kivo::frontend::macro_expand

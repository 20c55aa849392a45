// Expanding one macro call: the built-ins, rule matching for user macros,
// and the expansion of a matched rule.
// Needs: call arguments as the parser built them (one expression each).
// Gives: fresh nodes that own copies of the arguments; nothing is shared
// with the call and the expander is never changed. Macro calls inside the
// result are left for the caller's walk.
#include "frontend/macro_expand.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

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
  std::vector<std::string> variables;       // ... which variables[i] names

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
      if (nodes->size() == 1) placeholder(nodes->front(), name);
      else if (*element_ < nodes->size()) placeholder((*nodes)[*element_], name);
      else return unbound(name);
      return support::ok_status();
    }
    for (size_t i = 0; i < nodes->size(); ++i) {
      if (i > 0) text += ", ";
      placeholder((*nodes)[i], name);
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

  void placeholder(const AstNode& node, std::string_view variable) {
    word(fmt::format("{}{}", kPlaceholderPrefix, substitutes.size()));
    substitutes.push_back(&node);
    variables.emplace_back(variable);
  }

  // Two words written side by side must not run together into one.
  void word(std::string_view w) {
    if (ends_in_word(text)) text += ' ';
    text += w;
  }

  const Bindings& bindings_;
  std::optional<size_t> element_;
};

// Which placeholder a word is, if it is one.
std::optional<size_t> placeholder_index(std::string_view word, size_t count) {
  if (!word.starts_with(kPlaceholderPrefix)) return std::nullopt;
  std::string_view digits = word.substr(kPlaceholderPrefix.size());
  size_t index = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (ec != std::errc() || end != digits.data() + digits.size() || index >= count) return std::nullopt;
  return index;
}

// Puts each argument where its placeholder stands: a whole expression or
// pattern, the name of a function called or defined. Substitutes are not
// searched again: an argument may itself hold a word that looks like a
// placeholder. `used` marks the placeholders put.
class Substitution {
 public:
  Substitution(const std::vector<const AstNode*>& substitutes)
      : substitutes_(substitutes), used(substitutes.size(), false) {}

  void put(AstNode& node) {
    if (support::stack_is_low()) {
      support::with_stack_headroom([&] {
        put(node);
        return 0;
      });
      return;
    }
    if (const auto* var = node.get_if<ast::Var>()) {
      if (const AstNode* arg = take(var->name)) {
        node = *arg;
        return;
      }
    }
    if (auto* call = node.get_if<ast::Call>(); call && !call->receiver) {
      if (const AstNode* callee = take(call->method)) {
        // `$f(x)`: the function a name argument names, else the value the
        // argument computes called as a closure.
        if (const auto* named = callee->get_if<ast::Var>()) {
          call->method = named->name;
        } else {
          call->receiver = ast::NodeBox(*callee);
          call->method = "call";
        }
      }
    }
    if (auto* def = node.get_if<ast::FuncDef>()) {
      if (const AstNode* arg = peek(def->name); arg && arg->is<ast::Var>()) def->name = take(def->name)->as<ast::Var>().name;
      for (auto& param : def->params) put_in_type(param.second);
      put_in_type(def->ret);
    }
    if (auto* let = node.get_if<ast::Let>(); let && let->ty) put_in_type(*let->ty);
    if (auto* cast = node.get_if<ast::Cast>()) put_in_type(cast->ty);
    if (auto* typed = node.get_if<ast::TypeAnnotatedPattern>()) put_in_type(typed->ty);
    if (auto* call = node.get_if<ast::Call>()) {
      for (std::string& type : call->type_args) put_in_type(type);
    }
    if (auto* call = node.get_if<ast::PathCall>()) {
      for (std::string& type : call->type_args) put_in_type(type);
    }
    ast::for_each_child_mut(node, {[&](AstNode& child) { put(child); }, nullptr});
  }

  std::vector<bool> used;

 private:
  // `$t` in a type text, given a type's name (`i64`, `Point`).
  void put_in_type(std::string& text) {
    for (size_t at = text.find(kPlaceholderPrefix); at != std::string::npos; at = text.find(kPlaceholderPrefix, at)) {
      size_t end = at + kPlaceholderPrefix.size();
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      const std::string_view word = std::string_view(text).substr(at, end - at);
      const AstNode* arg = peek(word);
      const auto* named = arg ? arg->get_if<ast::Var>() : nullptr;
      if (!named) {
        at = end;
        continue;
      }
      const std::string name = named->name;
      take(word);
      text.replace(at, end - at, name);
      at += name.size();
    }
  }

  const AstNode* peek(std::string_view word) const {
    const std::optional<size_t> index = placeholder_index(word, substitutes_.size());
    return index ? substitutes_[*index] : nullptr;
  }
  const AstNode* take(std::string_view word) {
    const std::optional<size_t> index = placeholder_index(word, substitutes_.size());
    if (!index) return nullptr;
    used[*index] = true;
    return substitutes_[*index];
  }

  const std::vector<const AstNode*>& substitutes_;
};

// Hygiene: a name that the rule's own text binds (`let`, `for`, `if let`,
// a match arm, a closure parameter) is not the caller's name of the same
// spelling. Each such name is renamed throughout the rule's text before
// the arguments go in, so `let x = 2; $e * x` never reads the caller's `x`
// from `$e`, and the caller never sees the macro's `x`.
using Names = std::set<std::string, std::less<>>;

bool is_binder(std::string_view name) {
  if (name.empty() || name.starts_with(kPlaceholderPrefix) || name == "_" || name == "self") return false;
  const unsigned char first = static_cast<unsigned char>(name.front());
  if (!(first == '_' || std::islower(first))) return false;
  return std::all_of(name.begin(), name.end(), [](unsigned char c) { return c == '_' || std::isalnum(c); });
}

// The names a pattern binds.
void pattern_binders(const AstNode& pattern, Names& names) {
  if (const auto* var = pattern.get_if<ast::Var>()) {
    if (is_binder(var->name)) names.insert(var->name);
    return;
  }
  if (const auto* bind = pattern.get_if<ast::BindPattern>(); bind && is_binder(bind->name)) names.insert(bind->name);
  if (const auto* slice = pattern.get_if<ast::SlicePattern>(); slice && is_binder(slice->rest_name))
    names.insert(slice->rest_name);
  // Children of a pattern are patterns again (call arguments of a variant,
  // tuple members, struct fields).
  ast::for_each_child_mut(const_cast<AstNode&>(pattern), {[&](AstNode& child) { pattern_binders(child, names); }, {}});
}

std::string closure_param_name(const std::string& param) {
  return param.substr(0, param.find(':'));
}

// Items a rule writes keep their own names inside: their parameters are
// not renamed, so neither is anything in their bodies.
bool is_item(const AstNode& node) {
  return node.is<ast::FuncDef>() || node.is<ast::ImplBlock>() || node.is<ast::ConceptDef>() || node.is<ast::ModDef>();
}

void collect_binders(AstNode& node, Names& names) {
  if (is_item(node)) return;
  if (const auto* let = node.get_if<ast::Let>()) pattern_binders(*let->pattern, names);
  if (const auto* loop = node.get_if<ast::For>()) pattern_binders(*loop->pattern, names);
  if (const auto* if_let = node.get_if<ast::IfLet>()) pattern_binders(*if_let->pattern, names);
  if (const auto* match = node.get_if<ast::Match>()) {
    for (const ast::MatchArm& arm : match->arms) pattern_binders(*arm.pattern, names);
  }
  if (const auto* closure = node.get_if<ast::Closure>()) {
    for (const std::string& param : closure->params) {
      if (std::string name = closure_param_name(param); is_binder(name)) names.insert(std::move(name));
    }
  }
  ast::for_each_child_mut(node, {[&](AstNode& child) { collect_binders(child, names); }, {}});
}

// `{x}` and `{x:>4}` in a format text name `x` too.
void rename_in_format(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find('{' + from); at != std::string::npos; at = text.find('{' + from, at + 1)) {
    const size_t end = at + 1 + from.size();
    if (end < text.size() && (text[end] == '}' || text[end] == ':') && (at == 0 || text[at - 1] != '{'))
      text.replace(at + 1, from.size(), to);
  }
}

void rename_binders(AstNode& node, const std::map<std::string, std::string, std::less<>>& renamed) {
  if (is_item(node)) return;
  auto fresh = [&](std::string& name) {
    if (auto found = renamed.find(name); found != renamed.end()) name = found->second;
  };
  if (auto* var = node.get_if<ast::Var>()) fresh(var->name);
  if (auto* call = node.get_if<ast::Call>(); call && !call->receiver) fresh(call->method);
  if (auto* bind = node.get_if<ast::BindPattern>()) fresh(bind->name);
  if (auto* slice = node.get_if<ast::SlicePattern>()) fresh(slice->rest_name);
  if (auto* closure = node.get_if<ast::Closure>()) {
    for (std::string& param : closure->params) {
      const std::string name = closure_param_name(param);
      if (auto found = renamed.find(name); found != renamed.end()) param = found->second + param.substr(name.size());
    }
  }
  if (auto* macro = node.get_if<ast::MacroCall>(); macro && !macro->args.empty()) {
    if (auto* format = macro->args.front().get_if<ast::StringLit>()) {
      for (const auto& [from, to] : renamed) rename_in_format(format->value, from, to);
    }
  }
  ast::for_each_child_mut(node, {[&](AstNode& child) { rename_binders(child, renamed); }, {}});
}

void make_hygienic(Nodes& nodes) {
  Names binders;
  for (AstNode& node : nodes) collect_binders(node, binders);
  if (binders.empty()) return;
  static std::atomic<uint64_t> expansions{0};
  const uint64_t expansion = ++expansions;
  std::map<std::string, std::string, std::less<>> renamed;
  for (const std::string& name : binders) renamed.emplace(name, fmt::format("{}__macro{}", name, expansion));
  for (AstNode& node : nodes) rename_binders(node, renamed);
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
  make_hygienic(nodes);
  Substitution substitution(renderer.substitutes);
  for (AstNode& node : nodes) substitution.put(node);
  // A variable written where no argument can stand (a type, a field, a
  // path) would leave the placeholder's own spelling in the program.
  for (size_t i = 0; i < substitution.used.size(); ++i) {
    if (substitution.used[i]) continue;
    return fail(fmt::format("Macro {} writes `${}` where kivo puts no argument (only a value, a pattern, the "
                            "name of a function called or defined, or a type's name in a type)",
                            macro_name, renderer.variables[i]));
  }
  return nodes;
}

}  // namespace kivo::frontend::macro_expand

// The source-file loop and the items shared with the statement layer
// (type aliases, constants, functions).
// Needs: UTF-8 text. Gives: items in source order and the unread rest
// (which begins at the first text no rule accepts); a failure only for
// nesting beyond the limit. Runs on a large stack, since accepted trees can
// be deep.
#include "frontend/parser/top_level.hpp"

#include <pthread.h>

#include "frontend/parser/expr.hpp"
#include "frontend/parser/items_common.hpp"
#include "frontend/parser/rule_kit.hpp"
#include "frontend/parser/stmt.hpp"
#include "support/debug_text.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::frontend::parser::top_level {

using namespace kit;

namespace {

constexpr size_t kParseStackBytes = size_t(256) << 20;

// The size of the calling thread's stack (0 when unknown). Asked once per
// file: on the main thread the answer comes from reading the process map,
// on others from the thread's attributes.
size_t stack_bytes() {
  pthread_attr_t attr;
  size_t size = 0;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

ParseResult<ast::Nodes> parse_source(std::string_view input, std::optional<size_t>* furthest_failure) {
  ParseSession session(input);
  struct Report {
    ParseSession& session;
    std::string_view input;
    std::optional<size_t>* out;
    ~Report() {
      const char* furthest = session.nesting().furthest_failure;
      if (out && furthest && furthest >= input.data() && furthest <= input.data() + input.size())
        *out = size_t(furthest - input.data());
    }
  } report{session, input, furthest_failure};
  ast::Nodes items;
  std::string_view at = ws(input);
  // Refused text ends the parse at its place, which a rule that read a cut
  // part of the text saw as a shorter view: the failure runs to the end.
  auto refused = [&]() -> std::optional<ParseFailure> {
    auto place = refused_at();
    if (!place || place->data() < input.data() || place->data() > input.data() + input.size()) return std::nullopt;
    return failure(input.substr(size_t(place->data() - input.data())), ErrorKind::Refused);
  };
  for (;;) {
    std::string_view start = at;
    std::string_view s = ws(at);
    ast::Nodes group;
    auto uses = parse_use(s);
    if (uses.ok()) {
      group = std::move(uses).value();
      s = ws(uses.rest());
    } else if (!uses.failure().recoverable()) {
      return refused().value_or(uses.failure());
    } else {
      auto item = parse_top_level_item(s);
      if (!item.ok()) {
        if (!item.failure().recoverable()) return refused().value_or(item.failure());
        break;
      }
      for (auto& node : with_associated_consts(std::move(item).value())) group.push_back(std::move(node));
      s = ws(item.rest());
    }
    if (s.size() == start.size()) return error(start, ErrorKind::Many0);
    for (auto& node : group) items.push_back(std::move(node));
    at = s;
    // No rule reads text before `at` again.
    session.forget();
  }
  // A rule may have swallowed the nesting failure while trying another
  // alternative; the parse as a whole still reports it.
  if (too_deep()) return failure(session.nesting().too_deep_at.value_or(at), ErrorKind::TooDeep);
  if (auto failed = refused()) return *failed;
  return success(at, std::move(items));
}

// A rule whose recoverable failure is remembered: the item loop and the
// statement layer both try it at the same text.
template <class Rule>
NodeResult remembered(MemoRule which, std::string_view input, Rule&& rule) {
  SessionScope scope(input);
  ParseSession& session = scope.session();
  if (const MemoEntry* known = session.lookup(which, input); known && !known->ok) return known->failure;
  NodeResult r = rule(input);
  // Failing at the very first token is cheap to find again; only failures
  // after some work are worth remembering.
  if (!r.ok() && r.failure().recoverable() && r.failure().input.data() > ws(input).data()) {
    session.remember_failure(which, input, r.failure());
  }
  return r;
}

// A value expression: an if expression, or else an expression without one.
NodeResult value_expr(std::string_view s) {
  auto r = expr::parse_if(s);
  if (r.ok() || !r.failure().recoverable()) return r;
  return expr::parse_expr_no_if(s);
}

// A type parameter bound by a callable (`F: Fn(i64) -> i64`, or so in the
// where clause) stands for a closure, and every closure value is one word:
// its parameters are declared with the function type and it stops being a
// type parameter.
void callable_type_params(ast::FuncDef& f) {
  for (size_t g = 0; g < f.generics.size();) {
    const auto* param = std::get_if<ast::GenericParam::Type>(&f.generics[g]);
    std::optional<std::string> callable;
    auto look = [&](const ast::Strings& bounds) {
      for (const std::string& b : bounds)
        if (b.starts_with("fn(")) callable = b;
    };
    if (param) {
      look(param->bounds);
      for (const auto& [name, bounds] : f.where_clauses)
        if (name == param->name) look(bounds);
    }
    if (!callable) {
      ++g;
      continue;
    }
    for (auto& [name, type] : f.params) {
      for (std::string_view borrow : {"", "&", "&mut "}) {
        if (type == std::string(borrow) + param->name) type = *callable;
      }
    }
    std::erase_if(f.where_clauses, [&](const auto& clause) { return clause.first == param->name; });
    f.generics.erase(f.generics.begin() + static_cast<std::ptrdiff_t>(g));
  }
}

NodeResult func(std::string_view input) {
  auto attrs = parser::parse_attributes(input);
  if (!attrs.ok()) return attrs.failure();
  auto vis = parse_visibility(attrs.rest());
  std::string_view s = ws(vis.rest());
  ast::FuncDef f;
  f.attrs = std::move(attrs).value();
  f.pub_ = vis.value();
  f.comptime_ = eat_word(s, "comptime");
  s = ws(s);
  f.const_ = eat_word(s, "const");
  s = ws(s);
  f.async_ = eat_word(s, "async");
  s = ws(s);
  bool external = eat_word(s, "extern");
  s = ws(s);
  if (!eat_word(s, "fn")) return tag_error(s);
  DepthGuard guard(s);
  if (!guard) return guard.failure();
  auto name = parser::parse_path(s);
  if (!name.ok()) return name.failure();
  f.name = join(name.value(), "::");
  s = name.rest();
  if (auto g = items::read_generics(s, f.generics, f.lifetimes); !g.ok()) return g.failure();
  else s = g.rest();
  ast::Nodes copies;
  auto params = items::read_params(s, &copies);
  if (!params.ok()) return params.failure();
  f.params = std::move(params).value();
  s = params.rest();
  auto ret = items::read_return_type(s);
  if (!ret.ok()) return ret.failure();
  f.ret = std::move(ret).value();
  // A function that never returns ends the program or loops: its calls
  // stand as statements, which `()` serves, or end a branch.
  if (f.ret == "!") {
    f.ret = "()";
    f.attrs.emplace_back(ast::kNeverReturns);
  }
  s = ret.rest();
  if (auto w = items::read_where(s, f.where_clauses); !w.ok()) return w.failure();
  else s = ws(w.rest());
  callable_type_params(f);

  if (external) {
    if (!eat(s, ";")) return tag_error(s);
    AstNode node = ast::ExternFunc{std::move(f.name), std::move(f.generics), std::move(f.lifetimes),
                                   std::move(f.params), std::move(f.ret), std::move(f.where_clauses)};
    return success(ws(s), std::move(node));
  }
  if (std::string_view t = s; eat(t, "{")) {
    auto body = stmt::parse_block_body(ws(t));
    if (!body.ok() && !body.failure().recoverable()) return body.failure();
    if (body.ok()) {
      t = ws(body.rest());
      if (eat(t, "}")) {
        f.body = std::move(body).value();
        items::prepend(f.body, std::move(copies));
        split_trailing_value(f);
        return success(ws(t), AstNode(std::move(f)));
      }
    }
  }
  if (!eat(s, "=")) return tag_error(s);
  auto value = value_expr(ws(s));
  if (!value.ok()) return value;
  s = ws(value.rest());
  if (!eat(s, ";")) return tag_error(s);
  f.ret_expr = std::move(value).value();
  f.single_line = true;
  return success(ws(s), AstNode(std::move(f)));
}

NodeResult type_alias(std::string_view input) {
  auto attrs = parser::parse_attributes(input);
  if (!attrs.ok()) return attrs.failure();
  auto vis = parse_visibility(attrs.rest());
  std::string_view s = ws(vis.rest());
  if (!eat_word(s, "type")) return tag_error(s);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  s = ws(name.rest());
  if (!eat(s, "=")) return tag_error(s);
  auto ty = parser::parse_type(ws(s));
  if (!ty.ok()) return ty.failure();
  s = ws(ty.rest());
  if (!eat(s, ";")) return tag_error(s);
  return success(ws(s), AstNode(ast::TypeAlias{std::move(name).value(), std::move(ty).value(), vis.value()}));
}

NodeResult const_def(std::string_view input) {
  auto attrs = parser::parse_attributes(input);
  if (!attrs.ok()) return attrs.failure();
  auto vis = parse_visibility(attrs.rest());
  std::string_view s = ws(vis.rest());
  bool comptime = eat_word(s, "comptime");
  // A `static` is read like a constant; `static mut` is not read at all.
  if (!comptime && !eat_word(s, "const") && !eat_word(s, "static")) return tag_error(s);
  if (std::string_view t = ws(s); eat_word(t, "mut")) return tag_error(input);
  auto name = parser::parse_ident(ws(s));
  if (!name.ok()) return name.failure();
  s = ws(name.rest());
  if (!eat(s, ":")) return tag_error(s);
  auto ty = parser::parse_type(ws(s));
  if (!ty.ok()) return ty.failure();
  s = ws(ty.rest());
  if (!eat(s, "=")) return tag_error(s);
  auto value = value_expr(ws(s));
  if (!value.ok()) return value;
  std::string_view rest = ws(value.rest());
  if (std::string_view t = rest; eat(t, ";")) rest = ws(t);
  AstNode node = ast::ConstDef{std::move(name).value(), std::move(ty).value(), std::move(value).value(),
                               std::move(attrs).value(), vis.value(), comptime};
  return success(rest, std::move(node));
}

}  // namespace

ParseResult<ast::Nodes> parse_kivo(std::string_view input, std::optional<size_t>* furthest_failure) {
  // Nesting up to the limit takes far more than a default thread stack.
  if (stack_bytes() >= kParseStackBytes) return parse_source(input, furthest_failure);
  std::optional<ParseResult<ast::Nodes>> out;
  support::run_on_fresh_stack([&] { out.emplace(parse_source(input, furthest_failure)); }, kParseStackBytes);
  return std::move(*out);
}

NodeResult parse_top_level_item(std::string_view input) {
  SessionScope scope(input);
  count_rule_entry();
  return alt(input, parse_type_alias, parse_concept_def, parse_impl_block, parse_enum_def,
             parse_struct_def, parse_const_def, parse_macro_def, parse_mod, parse_func, stmt::parse_stmt);
}

ParseResult<bool> parse_visibility(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat_word(s, "pub")) return success(input, false);
  // `pub(crate)`, `pub(super)` and `pub(self)` reach no further than `pub`
  // in a program of one crate.
  for (const char* scope : {"(crate)", "(super)", "(self)"}) {
    if (std::string_view t = ws(s); eat(t, scope)) return success(ws(t), true);
  }
  return success(ws(s), true);
}

NodeResult parse_type_alias(std::string_view input) { return remembered(MemoRule::TypeAlias, input, type_alias); }
NodeResult parse_const_def(std::string_view input) { return remembered(MemoRule::ConstDef, input, const_def); }
NodeResult parse_func(std::string_view input) { return remembered(MemoRule::Func, input, func); }

std::string unread_text_excerpt(std::string_view rest) {
  std::string_view line = rest.substr(0, rest.find_first_of("\r\n"));
  if (line.size() > 40) {
    size_t cut = 40;
    // Back up to the start of a character.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut);
  }
  return support::debug_quoted(line);
}

void split_trailing_value(ast::FuncDef& f) {
  if (f.body.empty()) return;
  AstNode& last = f.body.back();
  if (auto* stmt = last.get_if<ast::ExprStmt>()) {
    f.ret_closed = stmt->closed && !stmt::ends_program(*stmt->expr);
    AstNode value = std::move(*stmt->expr);
    f.body.pop_back();
    f.ret_expr = std::move(value);
  } else if (last.is<ast::Call>() || last.is<ast::PathCall>() || last.is<ast::If>() ||
             last.is<ast::Block>() || last.is<ast::Match>()) {
    AstNode value = std::move(last);
    f.body.pop_back();
    f.ret_expr = std::move(value);
  }
}

}  // namespace kivo::frontend::parser::top_level

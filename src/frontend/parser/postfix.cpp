// Postfix forms after a primary: `.await`, fields, method calls with
// optional type arguments, indexing, calls of a value, casts and `?`.
// Forms apply left to right, each wrapping the node built so far; ties go
// in the order of the steps below.
#include "frontend/parser/expr.hpp"
#include "frontend/parser/lists.hpp"
#include "frontend/parser/parser.hpp"
#include "frontend/parser/rule_kit.hpp"
#include "support/integer_range.hpp"

namespace kivo::frontend::parser::expr {

using namespace kit;

namespace {

// `(-1) as u64`: a negated literal in parentheses takes the cast's type as
// one written without them does (the `-` rule checks that one), so a type
// without its value refuses it.
std::optional<ParseFailure> negated_literal_outside(const AstNode& operand, std::string_view type,
                                                    std::string_view at) {
  __int128 value = 0;
  if (const auto* lit = operand.get_if<ast::Lit>(); lit && lit->value < 0) {
    value = lit->value;  // i64::MIN, read with its `-`
  } else if (const auto* neg = operand.get_if<ast::UnaryOp>(); neg && neg->op == "-" && neg->expr->is<ast::Lit>()) {
    value = -static_cast<__int128>(neg->expr->as<ast::Lit>().value);
  } else {
    return std::nullopt;
  }
  const std::optional<support::IntegerRange> range = support::integer_range(type);
  if (!range || support::fits(*range, value)) return std::nullopt;
  return refuse(at, "E2002", support::literal_out_of_range(value, *range));
}

// True when the text, after plain whitespace, opens a range: "a..b" stays
// a range for the chain above.
bool range_follows(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  return starts_with(s.substr(i), "..");
}

// "(" [ args [","] ] ")" after the "(" was seen; `min_one` lists need the
// empty case handled first. Gives the rest after ")" and its blanks.
ParseResult<NodeList> call_args(std::string_view after_paren, bool method) {
  std::string_view s = ws(after_paren);
  if (method && eat(s, ")")) return success(ws(s), NodeList{});
  auto args = method ? parse_expr_list1(s) : parse_expr_list0(s);
  if (!args.ok()) return args.failure();
  s = ws(args.rest());
  if (eat(s, ",")) s = ws(s);
  if (!eat(s, ")")) return tag_error(s);
  return success(ws(s), std::move(args).value());
}

// Type arguments written without "::" after a method's name, as in
// `x.get<i64>(0)`: only when the text from "<" to the ">" that closes it is
// a list of types on one line and inside one expression, with "(" right
// after. Anything else (`m.level < cap; … cap > (m.level)`) leaves the "<" a
// comparison, and so does a member that reads as a value. Gives the
// arguments and the rest at the "(".
std::optional<std::pair<ast::Strings, std::string_view>> bare_type_args(std::string_view after_name) {
  std::string_view s = after_name;
  while (!s.empty() && (s[0] == ' ' || s[0] == '\t')) s.remove_prefix(1);
  if (!starts_with(s, "<") || starts_with(s, "<=") || starts_with(s, "<<")) return std::nullopt;
  size_t angles = 1;
  size_t nested = 0;  // open "(" and "[" inside the brackets
  size_t i = 1;
  for (; i < s.size() && angles > 0; ++i) {
    const char c = s[i];
    if (c == '\n' || c == '\r' || c == '{' || c == '}') return std::nullopt;
    if (c == ';' && nested == 0) return std::nullopt;
    if (c == '=' && i + 1 < s.size() && s[i + 1] == '>') return std::nullopt;
    if (c == '(' || c == '[') ++nested;
    if (c == ')' || c == ']') {
      if (nested == 0) return std::nullopt;
      --nested;
    }
    if (c == '<') ++angles;
    if (c == '>' && s[i - 1] != '-') --angles;
  }
  if (angles > 0 || nested > 0 || i >= s.size() || s[i] != '(') return std::nullopt;
  auto types = parser::parse_whole_type_list(s.substr(1, i - 2));
  if (!types || types->empty()) return std::nullopt;
  // A lower-case name that is no built-in type, or a number, is a value:
  // `(m.level < cap, cap > (m.level))` holds two comparisons.
  for (const std::string& type : *types) {
    const bool word = type.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos;
    if (word && !parser::is_type_word(type)) return std::nullopt;
  }
  return std::pair{std::move(*types), s.substr(i)};
}

// The forms after a primary that one of them may follow.
NodeResult postfix_forms(NodeResult primary) {
  AstNode node = std::move(primary).value();
  std::string_view rest = primary.rest();

  // Each form wraps the node built so far, so a chain of them is as deep a
  // tree as a chain of binary operators: it gets the same cap.
  size_t links = 0;
  for (;; ++links) {
    if (range_follows(rest)) break;
    std::string_view s = ws(rest);
    if (links >= kMaxChainOperands) return trip_too_deep(s);

    if (eat_word(s, ".await")) {
      node = ast::Await{std::move(node)};
      rest = ws(s);
      continue;
    }
    // `get(k)?.field`, `s.parse::<i32>()?.abs()`: the forms go on after `?`.
    if (eat(s, "?")) {
      node = ast::TryProp{std::move(node)};
      rest = ws(s);
      continue;
    }

    if (std::string_view t = s; eat(t, ".") && !t.empty() && t[0] >= '0' && t[0] <= '9') {
      // `t.0`: an element of a tuple, read as a field named by its position.
      size_t digits = 0;
      while (digits < t.size() && t[digits] >= '0' && t[digits] <= '9') ++digits;
      node = ast::FieldAccess{std::move(node), std::string(t.substr(0, digits))};
      rest = t.substr(digits);
      continue;
    }
    if (eat(s, ".")) {
      auto name = parser::parse_ident(ws(s));
      if (!name.ok()) return name.failure();
      std::string_view after_name = name.rest();
      ast::Strings type_args;
      std::string_view pos = after_name;
      if (std::string_view t = ws(after_name); eat(t, "::")) {
        auto targs = parser::parse_type_args(t);
        if (targs.ok()) {
          type_args = std::move(targs).value();
          pos = ws(targs.rest());
        } else if (!targs.failure().recoverable()) {
          return targs.failure();
        }
      } else if (auto bare = bare_type_args(after_name)) {
        type_args = std::move(bare->first);
        pos = bare->second;
      }
      std::string_view c = ws(pos);
      if (eat(c, "(")) {
        DepthGuard guard(c);
        if (!guard) return guard.failure();
        auto args = call_args(c, true);
        if (!args.ok()) return args.failure();
        node = ast::Call{std::move(node), std::move(name).value(), std::move(args).value(),
                         std::move(type_args), false};
        rest = args.rest();
      } else {
        node = ast::FieldAccess{std::move(node), std::move(name).value()};
        rest = after_name;
      }
      continue;
    }

    if (std::string_view t = s; eat(t, "[")) {
      ParseSession* session = ParseSession::current();
      const MemoEntry* known = session ? session->lookup(MemoRule::Index, t) : nullptr;
      if (known && !known->ok) break;
      DepthGuard guard(t);
      if (!guard) return guard.failure();
      // `v[..]`, `v[..n]`, `v[..=n]`: a range open at its start.
      if (std::string_view open = ws(t); eat(open, "..")) {
        const bool inclusive = eat(open, "=");
        if (std::string_view u = ws(open); !inclusive && eat(u, "]")) {
          node = ast::Subscript{std::move(node), AstNode(ast::Range{AstNode(ast::Ignore{}), AstNode(ast::Ignore{}), false})};
          rest = ws(u);
          continue;
        }
        auto end = parse_additive(ws(open));
        if (!end.ok()) return end.failure();
        std::string_view u = ws(end.rest());
        if (!eat(u, "]")) return tag_error(u);
        node = ast::Subscript{std::move(node), AstNode(ast::Range{AstNode(ast::Ignore{}), std::move(end).value(), inclusive})};
        rest = ws(u);
        continue;
      }
      auto index = parse_expr(ws(t));
      if (index.ok()) {
        std::string_view u = ws(index.rest());
        if (eat(u, "]")) {
          node = ast::Subscript{std::move(node), std::move(index).value()};
          rest = ws(u);
          continue;
        }
      } else if (!index.failure().recoverable()) {
        return index.failure();
      }
      if (session) session->remember_failure(MemoRule::Index, t, tag_error(t));
    }

    if (std::string_view t = s; eat(t, "(")) {
      ParseSession* session = ParseSession::current();
      if (const MemoEntry* known = session ? session->lookup(MemoRule::CallArgs, t) : nullptr; known && !known->ok) {
        break;
      }
      DepthGuard guard(t);
      if (!guard) return guard.failure();
      auto args = call_args(t, false);
      if (args.ok()) {
        node = ast::Call{std::move(node), "call", std::move(args).value(), {}, false};
        rest = args.rest();
        continue;
      }
      if (!args.failure().recoverable()) return args.failure();
      // Every enclosing expression that ends here meets the same "(" next.
      if (session) session->remember_failure(MemoRule::CallArgs, t, args.failure());
    }

    if (std::string_view t = s; eat_word(t, "as")) {
      auto ty = parser::parse_type(ws(t));
      if (!ty.ok()) return ty.failure();
      if (auto refused = negated_literal_outside(node, ty.value(), s)) return *refused;
      node = ast::Cast{std::move(node), std::move(ty).value()};
      rest = ws(ty.rest());
      continue;
    }
    break;
  }

  return success(rest, std::move(node));
}

}  // namespace

NodeResult parse_postfix(std::string_view input) {
  count_rule_entry();
  NodeResult r = parse_primary(input);
  // Nearly every primary stands alone: no form can start after it, and its
  // result is handed on as it is.
  if (r.ok()) {
    std::string_view s = ws(r.rest());
    if (!s.empty() && std::string_view(".[(?a").find(s[0]) != std::string_view::npos) r = postfix_forms(std::move(r));
  }
  return r;
}

}  // namespace kivo::frontend::parser::expr

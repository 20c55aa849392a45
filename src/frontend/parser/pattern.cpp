#include "frontend/parser/pattern.hpp"

#include <limits>
#include <optional>

#include "frontend/parser/expr.hpp"
#include "frontend/parser/lists.hpp"
#include "frontend/parser/parser.hpp"
#include "frontend/parser/rule_kit.hpp"

namespace kivo::frontend::parser::pattern {

using namespace kit;

namespace {

NodeResult parse_true(std::string_view input) {
  std::string_view s = input;
  if (!eat_word(s, "true")) return tag_error(input);
  return success(s, AstNode(ast::Bool{true}));
}

NodeResult parse_false(std::string_view input) {
  std::string_view s = input;
  if (!eat_word(s, "false")) return tag_error(input);
  return success(s, AstNode(ast::Bool{false}));
}

NodeResult parse_ident_pattern(std::string_view input) {
  auto id = parser::parse_ident(input);
  if (!id.ok()) return id.failure();
  return success(id.rest(), AstNode(ast::Var{std::move(id).value()}));
}

// A rule whose recoverable failure at a text is remembered: the or-pattern
// tries the same rules again at the same text.
template <NodeResult (*Rule)(std::string_view)>
NodeResult remembered(MemoRule which, std::string_view input) {
  SessionScope scope(input);
  ParseSession& session = scope.session();
  if (const MemoEntry* known = session.lookup(which, input); known && !known->ok) return known->failure;
  auto r = Rule(input);
  if (!r.ok() && r.failure().input.data() > ws(input).data()) session.remember_failure(which, input, r.failure());
  return r;
}

// One item of a slice pattern: `..`, `name @ ..` or a pattern. The rest is
// told apart by a name of "" (plain `..`) or the name it binds.
ParseResult<std::pair<std::optional<std::string>, AstNode>> slice_item(std::string_view input) {
  using Item = std::pair<std::optional<std::string>, AstNode>;
  std::string_view s = ws(input);
  if (std::string_view t = s; eat(t, "..") && !starts_with(t, "=")) return success(ws(t), Item{"", AstNode()});
  if (auto id = parser::parse_ident(s); id.ok()) {
    std::string_view t = ws(id.rest());
    if (eat(t, "@") && eat(t = ws(t), "..") && !starts_with(t, "=")) {
      return success(ws(t), Item{std::move(id).value(), AstNode()});
    }
  }
  auto p = parse_pattern(s);
  if (!p.ok()) return p.failure();
  return success(ws(p.rest()), Item{std::nullopt, std::move(p).value()});
}

NodeResult tuple_pattern(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "(")) return tag_error(s);
  auto items = parse_pattern_list0(ws(s));
  if (!items.ok()) return items.failure();
  s = ws(items.rest());
  const bool trailing_comma = eat(s, ",");
  if (trailing_comma) s = ws(s);
  if (!eat(s, ")")) return tag_error(s);
  // `(1 | 2)` groups a pattern, as parentheses group an expression; only
  // `(p,)` is a tuple of one.
  if (items.value().size() == 1 && !trailing_comma) return success(ws(s), std::move(items.value().front()));
  return success(ws(s), AstNode(ast::Tuple{std::move(items).value()}));
}

NodeResult struct_pattern(std::string_view input) {
  auto path = parser::parse_path(input);
  if (!path.ok()) return path.failure();
  std::string variant = join(path.value(), "::");
  std::string_view s = ws(path.rest());
  if (std::string_view t = s; eat(t, "(")) {
    auto items = separated_list0(ws(t), ",", slice_item);
    if (!items.ok()) return items.failure();
    t = ws(items.rest());
    if (eat(t, ",")) t = ws(t);
    if (!eat(t, ")")) return tag_error(t);
    // Fields after a `..` are counted from the end, "-1" the last: how many
    // the variant has is known only once it is resolved.
    std::vector<std::pair<std::string, AstNode>> fields;
    std::optional<size_t> rest_at;
    const size_t count = items.value().size();
    for (size_t i = 0; i < count; ++i) {
      auto& [rest, element] = items.value()[i];
      if (rest && (rest_at || !rest->empty())) return failure(input, ErrorKind::Verify);
      if (rest) {
        rest_at = i;
        continue;
      }
      fields.emplace_back(rest_at ? "-" + std::to_string(count - i) : std::to_string(i), std::move(element));
    }
    return success(ws(t), AstNode(ast::StructPattern{std::move(variant), std::move(fields), rest_at.has_value()}));
  }
  if (std::string_view t = s; eat(t, "{")) {
    auto fields = parse_field_pattern_list0(ws(t));
    if (!fields.ok()) return fields.failure();
    t = ws(fields.rest());
    if (eat(t, ",")) t = ws(t);
    bool rest = false;
    if (std::string_view m = ws(t); eat(m, ",") && eat(m = ws(m), "..")) {
      rest = true;
      t = m;
    } else if (std::string_view m2 = ws(t); eat(m2, "..")) {
      rest = true;
      t = m2;
    }
    t = ws(t);
    if (!eat(t, "}")) return tag_error(t);
    return success(ws(t), AstNode(ast::StructPattern{std::move(variant), std::move(fields).value(), rest}));
  }
  return success(s, AstNode(ast::Var{std::move(variant)}));
}

}  // namespace

// slice_pattern = "[" [ slice_item { "," slice_item } [","] ] "]"
// slice_item    = ".." | ident "@" ".." | pattern       (one rest at most)
NodeResult parse_slice_pattern(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "[")) return tag_error(s);
  auto items = separated_list0(ws(s), ",", slice_item);
  if (!items.ok()) return items.failure();
  s = ws(items.rest());
  if (eat(s, ",")) s = ws(s);
  if (!eat(s, "]")) return tag_error(s);
  ast::SlicePattern slice;
  for (auto& [rest, element] : items.value()) {
    if (rest && slice.rest) return failure(input, ErrorKind::Verify);
    if (rest) {
      slice.rest = true;
      slice.rest_name = std::move(*rest);
    } else {
      (slice.rest ? slice.after : slice.before).push_back(std::move(element));
    }
  }
  return success(ws(s), AstNode(std::move(slice)));
}

NodeResult parse_bind_pattern(std::string_view input) {
  auto id = parser::parse_ident(input);
  if (!id.ok()) return id.failure();
  std::string_view s = ws(id.rest());
  if (!eat(s, "@")) return tag_error(s);
  auto inner = parse_pattern(ws(s));
  if (!inner.ok()) return inner;
  return success(inner.rest(), AstNode(ast::BindPattern{std::move(id).value(), std::move(inner).value()}));
}

NodeResult parse_tuple_pattern(std::string_view input) {
  return remembered<tuple_pattern>(MemoRule::TuplePattern, input);
}

NodeResult parse_struct_pattern(std::string_view input) {
  return remembered<struct_pattern>(MemoRule::StructPattern, input);
}

namespace {
std::optional<NodeResult> binding_mode(std::string_view input, NodeResult (*inner)(std::string_view));
}  // namespace

// field_pattern = ident [ ":" pattern ] | binding_mode ident
// `Role::Engineer { ref mut level }` binds the field by its own name.
ParseResult<std::pair<std::string, AstNode>> parse_field_pattern(std::string_view input) {
  if (std::string_view t = ws(input); eat_word(t, "ref") || eat_word(t, "mut")) {
    auto bound = binding_mode(ws(input), parse_ident_pattern);
    if (!bound || !bound->ok()) return bound ? bound->failure() : tag_error(input);
    const AstNode& node = bound->value();
    const auto* changes = node.get_if<ast::UnaryOp>();
    const auto* var = changes ? changes->expr->get_if<ast::Var>() : node.get_if<ast::Var>();
    if (!var) return tag_error(input);
    std::string name = var->name;
    return success(ws(bound->rest()), std::pair{std::move(name), std::move(*bound).value()});
  }
  auto id = parser::parse_ident(ws(input));
  if (!id.ok()) return id.failure();
  std::string_view s = ws(id.rest());
  std::string name = std::move(id).value();
  if (std::string_view t = s; eat(t, ":")) {
    auto p = parse_pattern(ws(t));
    if (!p.ok()) return p.failure();
    return success(ws(p.rest()), std::pair{std::move(name), std::move(p).value()});
  }
  AstNode var = ast::Var{name};
  return success(s, std::pair{std::move(name), std::move(var)});
}

// signed_number = ["-"] number
NodeResult parse_signed_number(std::string_view input) {
  std::string_view s = ws(input);
  if (!eat(s, "-")) return expr::parse_lit(input);
  auto number = expr::parse_lit(ws(s));
  if (!number.ok()) return number;
  AstNode& value = number.value();
  if (auto* whole = value.get_if<ast::Lit>()) {
    whole->value = static_cast<int64_t>(0ULL - static_cast<uint64_t>(whole->value));
  } else if (auto* fraction = value.get_if<ast::FloatLit>()) {
    fraction->text = "-" + fraction->text;
  }
  return number;
}

// A bound of a range pattern: a signed number, a character, a byte (`b'a'`)
// or a constant's path (`i64::MIN`, `LIMIT`).
NodeResult parse_range_bound(std::string_view input) {
  auto number = parse_signed_number(input);
  if (number.ok() || !number.failure().recoverable()) return number;
  if (starts_with(ws(input), "'") || starts_with(ws(input), "b'")) return expr::parse_quoted_literal(input);
  auto path = parser::parse_path(input);
  if (!path.ok()) return number;
  std::string name;
  for (const std::string& segment : path.value()) name += (name.empty() ? "" : "::") + segment;
  return success(path.rest(), AstNode(ast::Var{std::move(name)}));
}

// range_pattern = [bound] ".." ["="] [bound]   (at least one bound)
// An open side is the type's limit, taken as that of i64.
NodeResult parse_range_pattern(std::string_view input) {
  std::string_view s = ws(input);
  std::optional<AstNode> start;
  if (!starts_with(s, "..")) {
    auto bound = parse_range_bound(s);
    if (!bound.ok()) return bound;
    start = std::move(bound).value();
    s = ws(bound.rest());
  }
  if (!eat(s, "..")) return tag_error(s);
  bool inclusive = eat(s, "=");
  s = ws(s);
  auto end = parse_range_bound(s);
  if (!end.ok()) {
    // `5..` runs to the end; `..` alone and `..=` without an end are not ranges.
    if (!start || inclusive || !end.failure().recoverable()) return end.ok() ? tag_error(s) : end;
    AstNode node = ast::RangePattern{std::move(*start), AstNode(ast::Lit{std::numeric_limits<int64_t>::max()}), true};
    return success(s, std::move(node));
  }
  if (!start) start = AstNode(ast::Lit{std::numeric_limits<int64_t>::min()});
  AstNode node = ast::RangePattern{std::move(*start), std::move(end).value(), inclusive};
  return success(end.rest(), std::move(node));
}

// A number, or text or a character in quotes (`"push" =>`, `'a' =>`).
NodeResult parse_literal_pattern(std::string_view input) {
  auto number = parse_signed_number(input);
  if (number.ok() || !number.failure().recoverable()) return number;
  auto quoted = expr::parse_quoted_literal(input);
  if (quoted.ok()) return quoted;
  return number;
}

NodeResult parse_or_pattern(std::string_view input) {
  auto first = parse_simple_pattern(input);
  if (!first.ok()) return first;
  auto more = parse_or_alternatives(first.rest());
  if (!more.ok()) return more.failure();
  if (more.value().empty()) return first;
  ast::Nodes alternatives;
  alternatives.push_back(std::move(first).value());
  for (auto& a : more.value()) alternatives.push_back(std::move(a));
  return success(more.rest(), AstNode(ast::OrPattern{std::move(alternatives)}));
}

namespace {

// binding_mode = "ref" [ "mut" ] pattern | "mut" pattern
// `ref x` and `mut x` bind as `x` does; `ref mut x` changes what it binds,
// so it stays marked for the match to give it a place.
std::optional<NodeResult> binding_mode(std::string_view input, NodeResult (*inner)(std::string_view)) {
  std::string_view t = ws(input);
  if (eat_word(t, "ref")) {
    std::string_view u = ws(t);
    const bool changes = eat_word(u, "mut");
    auto pattern = inner(ws(changes ? u : t));
    if (!pattern.ok() || !changes) return pattern;
    return success(pattern.rest(), AstNode(ast::UnaryOp{"ref mut", std::move(pattern).value()}));
  }
  if (eat_word(t, "mut")) return inner(ws(t));
  return std::nullopt;
}

}  // namespace

NodeResult parse_pattern(std::string_view input) {
  SessionScope scope(input);
  count_rule_entry();
  DepthGuard guard(input);
  if (!guard) return guard.failure();
  NodeResult base = [&]() -> NodeResult {
    std::string_view s = input;
    if (eat_word(s, "_")) return success(s, AstNode(ast::Ignore{}));
    if (auto bound = binding_mode(input, parse_pattern)) return std::move(*bound);
    // `b'a'` is a byte, not a name `b` followed by a character.
    if (starts_with(input, "b'")) return alt(input, parse_range_pattern, parse_or_pattern);
    // A range first: its start may be a path (`i64::MIN..=-1`) that the
    // struct rule would read as a unit variant.
    auto r = alt(input, parse_range_pattern, parse_bind_pattern, parse_tuple_pattern, parse_slice_pattern,
                 parse_struct_pattern, parse_or_pattern, parse_true, parse_false);
    if (r.ok() || !r.failure().recoverable()) return r;
    return parser::parse_ident(input).failure();
  }();
  if (!base.ok()) return base;
  if (std::string_view t = ws(base.rest()); starts_with(t, "|") && !starts_with(t, "||") &&
                                            !base.value().is<ast::OrPattern>()) {
    // `E::A | E::B`: the first alternative was read whole by a rule that
    // does not look for more.
    auto more = parse_or_alternatives(t);
    if (!more.ok()) return more.failure();
    if (!more.value().empty()) {
      ast::Nodes alternatives;
      alternatives.push_back(std::move(base).value());
      for (auto& a : more.value()) alternatives.push_back(std::move(a));
      base = success(more.rest(), AstNode(ast::OrPattern{std::move(alternatives)}));
    }
  }
  std::string_view s = ws(base.rest());
  if (!eat(s, ":")) return base;
  auto ty = parser::parse_type(ws(s));
  if (!ty.ok()) return ty.failure().recoverable() ? std::move(base) : NodeResult(ty.failure());
  AstNode node = ast::TypeAnnotatedPattern{std::move(base).value(), std::move(ty).value()};
  return success(ws(ty.rest()), std::move(node));
}

NodeResult parse_simple_pattern(std::string_view input) {
  count_rule_entry();
  std::string_view s = input;
  if (eat_word(s, "_")) return success(s, AstNode(ast::Ignore{}));
  if (auto bound = binding_mode(input, parse_simple_pattern)) return std::move(*bound);
  // `&x`, `&(a, b)`: a reference pattern takes what the reference points
  // at, which in this value model is the value itself.
  // `&&x` (a peeked reference to an element) is `& &x`.
  if (std::string_view t = s; eat(t, "&&") || (eat(t = s, "&") && !starts_with(t, "&"))) {
    t = ws(t);
    if (std::string_view u = t; eat_word(u, "mut")) t = ws(u);
    return parse_simple_pattern(t);
  }
  if (starts_with(input, "b'")) return alt(input, parse_range_pattern, parse_literal_pattern);
  auto r = alt(input, parse_range_pattern, parse_bind_pattern, parse_tuple_pattern, parse_slice_pattern,
               parse_struct_pattern, parse_literal_pattern, parse_ident_pattern);
  if (r.ok() || !r.failure().recoverable()) return r;
  return parser::parse_ident(input).failure();
}

}  // namespace kivo::frontend::parser::pattern

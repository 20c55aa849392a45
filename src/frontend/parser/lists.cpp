/*
 * Turns text into vectors of parsed elements by handing an element rule to a repetition
 * combinator; nothing is kept between calls. Where a ready rule fits, it is passed directly, while
 * dictionary entries and or-alternatives wrap theirs in a local lambda. A successful result pairs
 * the elements with the unread text, from which the caller goes on.
 */
#include "frontend/parser/lists.hpp"

#include "frontend/parser/expr.hpp"
#include "frontend/parser/parser.hpp"
#include "frontend/parser/pattern.hpp"
#include "frontend/parser/rule_kit.hpp"

namespace kivo::frontend::parser {

using kit::ws;

ParseResult<NodeList> parse_expr_list0(std::string_view input) {
  return separated_list0(input, ",", expr::parse_expr);
}

ParseResult<NodeList> parse_expr_list1(std::string_view input) {
  return separated_list1(input, ",", expr::parse_expr);
}

ParseResult<std::vector<std::pair<ast::AstNode, ast::AstNode>>> parse_dict_entries(std::string_view input) {
  auto entry = [](std::string_view s) -> ParseResult<std::pair<ast::AstNode, ast::AstNode>> {
    auto key = expr::parse_expr(s);
    if (!key.ok()) return key.failure();
    std::string_view t = ws(key.rest());
    // `eat` moves `t` past the colon, so the value is read from what follows it: after the key of
    // `a : 1`, that is ` 1`, whose blank `ws` drops.
    if (!kit::eat(t, ":")) return kit::tag_error(t);
    auto value = expr::parse_expr(ws(t));
    if (!value.ok()) return value.failure();
    return success(value.rest(), std::pair{std::move(key).value(), std::move(value).value()});
  };
  return separated_list0(input, ",", entry);
}

ParseResult<NamedNodes> parse_field_init_list1(std::string_view input) {
  return separated_list1(input, ",", expr::parse_field_init);
}

ParseResult<std::vector<std::string>> parse_ident_list0(std::string_view input) {
  return separated_list0(input, ",", parser::parse_ident);
}

ParseResult<NodeList> parse_pattern_list0(std::string_view input) {
  return separated_list0(input, ",", pattern::parse_pattern);
}

ParseResult<NamedNodes> parse_field_pattern_list0(std::string_view input) {
  return separated_list0(input, ",", pattern::parse_field_pattern);
}

ParseResult<NodeList> parse_or_alternatives(std::string_view input) {
  // The bar comes first in each round, so the caller must have read the pattern before it: `| 2 |
  // 3` gives two nodes.
  auto alternative = [](std::string_view s) -> ParseResult<ast::AstNode> {
    s = ws(s);
    if (!kit::eat(s, "|")) return kit::tag_error(s);
    auto p = pattern::parse_simple_pattern(ws(s));
    if (!p.ok()) return p;
    return success(ws(p.rest()), std::move(p).value());
  };
  return many0(input, alternative);
}

}  // namespace kivo::frontend::parser

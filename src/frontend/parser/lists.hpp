// The delimited lists of expressions and patterns: each is the toolkit's
// separated list (blanks around elements and separators, a trailing
// separator left for the caller) over one element rule. The callers own the
// brackets and decide whether a trailing separator is accepted.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"

namespace kivo::frontend::parser {

using NodeList = std::vector<ast::AstNode>;
using NamedNodes = std::vector<std::pair<std::string, ast::AstNode>>;

// value_exprs = [ expr { "," expr } ]             call arguments, tuples, arrays, macro args
ParseResult<NodeList> parse_expr_list0(std::string_view input);
// value_exprs1 = expr { "," expr }                method-call arguments
ParseResult<NodeList> parse_expr_list1(std::string_view input);
// dict_entries = [ expr ":" expr { "," expr ":" expr } ]
ParseResult<std::vector<std::pair<ast::AstNode, ast::AstNode>>> parse_dict_entries(std::string_view input);
// field_inits = field_init { "," field_init }     struct literal fields
ParseResult<NamedNodes> parse_field_init_list1(std::string_view input);
// idents = [ ident { "," ident } ]                 closure parameters
ParseResult<std::vector<std::string>> parse_ident_list0(std::string_view input);
// patterns = [ pattern { "," pattern } ]          tuple and positional patterns
ParseResult<NodeList> parse_pattern_list0(std::string_view input);
// field_patterns = [ field_pattern { "," field_pattern } ]
ParseResult<NamedNodes> parse_field_pattern_list0(std::string_view input);
// alternatives = { "|" simple_pattern }           the or-pattern's tail
ParseResult<NodeList> parse_or_alternatives(std::string_view input);

}  // namespace kivo::frontend::parser

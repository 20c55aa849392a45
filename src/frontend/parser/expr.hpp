// Expression rules: the precedence chain, postfix forms, primaries, `if` and
// `match`. Every rule maps the unread text to (rest, node) or a failure.
// Needs: the lexical and type rules; the statement rules for closure bodies
// and blocks; the pattern rules for match arms.
// Gives: `AstNode` expressions. Binary levels group to the left; the `||`
// level is split at the first "||" outside parentheses (see expr.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"

namespace kivo::frontend::parser::expr {

using ast::AstNode;
using NodeResult = ParseResult<AstNode>;

// ---- precedence chain (expr.cpp) ----
// expr        = if_expr | expr_no_if
NodeResult parse_expr(std::string_view input);
NodeResult parse_full_expr(std::string_view input);
// expr_no_if  = logical_or [ "||" logical_or ]     (split at the first depth-zero "||")
NodeResult parse_expr_no_if(std::string_view input);
NodeResult parse_condition(std::string_view input);
// Operators written side by side that Rust groups the other way (`1 << k -
// 1`, `a + b & c`) stop the parse with an unrecoverable `Grouping` failure
// at the expression. For such a failure met on this thread: the expression
// and both its readings, asking for parentheses; none for any other.
std::optional<std::string> mixed_grouping_readings(const ParseFailure& failed);
// Where the running parse met such an expression first, even when a rule
// has swallowed the failure.
std::optional<std::string_view> mixed_grouping();
// logical_or  = logical_and { "||" logical_and }
NodeResult parse_logical_or(std::string_view input);
// logical_and = comparison { "&&" comparison }
NodeResult parse_logical_and(std::string_view input);
// comparison  = range { ("!=" | "==" | "<=" | ">=" | "<" | ">") range }
NodeResult parse_comparison(std::string_view input);
// additive    = bitwise_or { ("+" | "-") bitwise_or }
NodeResult parse_additive(std::string_view input);
// bitwise_or  = bitwise_xor { "|" bitwise_xor }         ("|" not followed by "|")
NodeResult parse_bitwise_or(std::string_view input);
// bitwise_xor = bitwise_and { "^" bitwise_and }
NodeResult parse_bitwise_xor(std::string_view input);
// bitwise_and = multiplicative { "&" multiplicative }   (not "&&", not "&mut")
NodeResult parse_bitwise_and(std::string_view input);
// multiplicative = shift { ("%" | "*" | "/") shift }
NodeResult parse_multiplicative(std::string_view input);
// range       = additive [ ("..=" | "..") additive ]
NodeResult parse_range(std::string_view input);
// shift       = unary { ("<<" | ">>") unary }
NodeResult parse_shift(std::string_view input);
// unary       = ("!" | "&mut" | "&" | "-" | "*") blanks unary blanks | blanks postfix blanks
NodeResult parse_unary(std::string_view input);

// ---- postfix (postfix.cpp) ----
// postfix = primary { ".await" | "." ident [type_args] [call_args] | "[" expr "]"
//                     | "(" args ")" | "as" type } [ "?" ] [ ".await" ]
NodeResult parse_postfix(std::string_view input);

// ---- primaries (primary.cpp) ----
NodeResult parse_primary(std::string_view input);
// lit = float | "0x" hex | "0o" oct | "0b" bin | decimal      ("_" separators)
NodeResult parse_lit(std::string_view input);
// "text" or 'text' with escapes; 'x' of one character is that `char`.
NodeResult parse_quoted_literal(std::string_view input);
// A literal with an optional type suffix (`5u64`, `2.5f32`).
NodeResult parse_suffixed_lit(std::string_view input);
// block = "{" block_body "}"
NodeResult parse_block(std::string_view input);
NodeResult parse_path_expr(std::string_view input);
NodeResult parse_var_expr(std::string_view input);
NodeResult parse_array_expr(std::string_view input);
NodeResult parse_bool_lit(std::string_view input);
NodeResult parse_closure_expr(std::string_view input);
NodeResult parse_dict_expr(std::string_view input);
NodeResult parse_unsafe_expr(std::string_view input);
NodeResult parse_comptime_expr(std::string_view input);
// field_init = ident [ ":" expr ]
ParseResult<std::pair<std::string, AstNode>> parse_field_init(std::string_view input);

// ---- if and match (if_match.cpp) ----
// if_expr = "if" expr_no_if "{" block_body "}" [ "else" ( "{" block_body "}" | if_expr ) ]
NodeResult parse_if(std::string_view input);
// match   = "match" expr "{" { pattern [ "if" expr ] "=>" expr ( "," | &"}" ) } "}"
NodeResult parse_match_expr(std::string_view input);

}  // namespace kivo::frontend::parser::expr

// Lexical rules, type syntax and generic parameters of the parser.
// Needs: UTF-8 source text (a view that outlives every result).
// Gives: rules from the unread rest to (rest, value) or a failure; type
// annotations come out as canonical type strings, the one spelling the type
// model, the resolver and MIR generation read back.
// No rule skips blanks unless its grammar line shows them; keywords and every
// literal ending in a letter, digit or `_` match only as whole words.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"

namespace kivo::frontend::parser::parser {

using kivo::frontend::parser::ParseResult;
using kivo::frontend::parser::Unit;

// ---- lexical layer (lexical.cpp) -------------------------------------------

// Words that can never be identifiers (the path segment rule still reads
// `super`).
extern const std::array<std::string_view, 34> RESERVED_WORDS;

bool is_reserved_word(std::string_view word);
// Characters that may continue an identifier: `_`, ASCII letters and digits,
// Unicode Alphabetic and the numeric categories Nd, Nl, No.
bool is_ident_continue(char32_t c);

// blanks = { whitespace | line_comment | block_comment }
ParseResult<Unit> skip_ws_and_comments0(std::string_view input);
ParseResult<Unit> skip_ws_and_comments(std::string_view input);
// blanks1 = ( whitespace | line_comment | block_comment ) blanks
ParseResult<Unit> skip_ws_and_comments1(std::string_view input);
// line_comment = "//" { any but LF or CR }
ParseResult<Unit> line_comment(std::string_view input);
// block_comment = "/*" { any } "*/"        (first "*/" closes; no nesting)
ParseResult<Unit> block_comment(std::string_view input);

// A literal: exact bytes; when it ends in a letter, digit or `_` the next
// character must not continue an identifier ("let" fails on "letter").
ParseResult<std::string_view> literal_token(std::string_view input, std::string_view literal);

// ident = (ASCII letter | "_") { ident_continue }     -- not a reserved word
ParseResult<std::string> parse_ident(std::string_view input);
// path_segment = blanks ( "super" | "crate" | "self" | ident ) blanks
ParseResult<std::string> parse_path_segment(std::string_view input);
// path = [ blanks "::" blanks ] path_segment { "::" path_segment }
ParseResult<std::vector<std::string>> parse_path(std::string_view input);
// attribute = "#[" text "]"        (brackets nest; strings may hold "]")
ParseResult<std::string> parse_attribute(std::string_view input);
// attributes = { blanks attribute }
ParseResult<std::vector<std::string>> parse_attributes(std::string_view input);

// "1_000" -> "1000"
std::string strip_digit_separators(std::string_view text);

// ---- type syntax (types.cpp) -----------------------------------------------
// Every type rule yields a canonical type string: fixed separators (", "
// between list members, "; " before an array length, one space after "&mut",
// a lifetime, "mut", "*const", "*mut" and "dyn", " -> " before a result), no
// other spaces. Nesting counts against the per-parse limit (TooDeep).

// type = { ref_prefix } base
// ref_prefix = "&mut" | "&" [ lifetime ] [ "mut" ]
// base = digits | "_" | tuple_type | fn_type | array_type | pointer_type
//      | "dyn" type_path | simd_type | lt_type | primitive_word
//      | string_with_identity | "string" | "str" | "String" | type_path
ParseResult<std::string> parse_type(std::string_view input);
// The same without the digits, tuple and array bases: array elements.
ParseResult<std::string> parse_non_array_type(std::string_view input);
// type_path = path [ type_args ]
ParseResult<std::string> parse_type_path(std::string_view input);
// ( "Fn" | "FnMut" | "FnOnce" ) "(" types ")" [ "->" type ], read as the
// function type "fn(types) -> type" (the unit type without a result).
ParseResult<std::string> parse_callable_bound(std::string_view input);
// type_args = "<" type_list [ "," ] ">"   (the first ">" at depth 0 closes;
// unread argument text is dropped)
ParseResult<std::vector<std::string>> parse_type_args(std::string_view input);
// True for the words that name a built-in type ("i64", "bool", "str"…).
bool is_type_word(std::string_view word);
// The whole text as type_list [ "," ]; none when any of it is not a type.
std::optional<std::vector<std::string>> parse_whole_type_list(std::string_view text);
// tuple_type = "(" type_list [ "," ] ")"   (one member gives that member)
ParseResult<std::string> parse_tuple_type(std::string_view input);
// pointer_type = ( "*const" | "*mut" ) type
ParseResult<std::string> parse_pointer_type(std::string_view input);
// array_type = "[" "dynamic" "]" non_array_type
//            | "[" length "]" non_array_type
//            | "[" non_array_type [ ";" length ] "]"
// length = digits | ident
ParseResult<std::string> parse_array_type(std::string_view input);
// fn_type = [ "extern" '"C"' ] "fn" "(" type_list [ "," ] ")" "->" type
ParseResult<std::string> parse_fn_type(std::string_view input);
// lt_type = "lt" "(" ident "," type_list [ "," ] ")"
ParseResult<std::string> parse_lt_type(std::string_view input);
// simd_type = simd_elem "x" lanes | "Vector" "<" type "," lanes ">"
ParseResult<std::string> parse_simd_type(std::string_view input);

// ---- generic parameters and where clauses (generics.cpp) --------------------

// lifetime = "'" ident
ParseResult<std::string> parse_lifetime_param(std::string_view input);
// trait_bounds = ":" type_path { "+" type_path }
ParseResult<std::vector<std::string>> parse_trait_bounds(std::string_view input);
// generic_param = "const" ident ":" type | lifetime | ident [ trait_bounds ]
ParseResult<ast::GenericParam> parse_generic_param_as_enum(std::string_view input);
// The text up to the ">" closing an already opened "<" (the ">" stays).
ParseResult<std::string_view> take_generic_param_text(std::string_view input);
// generic_params = "<" [ generic_param { "," generic_param } [ "," ] ] ">"
// (unreadable text inside the brackets is dropped)
ParseResult<ast::Generics> parse_generic_params_as_enum(std::string_view input);
// where_predicate = ident trait_bounds
ParseResult<std::pair<std::string, std::vector<std::string>>> parse_where_predicate(
    std::string_view input);
// where_clause = "where" [ where_predicate { "," where_predicate } ] [ "," ]
ParseResult<ast::WhereClauses> parse_where_clause(std::string_view input);

// Text forms for library callers: lifetimes as "'a", type parameters as
// "T" or "T: A + B", constants as "const N: usize".
ParseResult<std::pair<std::vector<std::string>, std::vector<std::string>>> parse_generic_params(
    std::string_view input);
ParseResult<std::string> parse_generic_param_as_string(std::string_view input);
ParseResult<std::string> parse_generic_arg_text(std::string_view input);

}  // namespace kivo::frontend::parser::parser

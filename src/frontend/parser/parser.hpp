// Lexical rules, type syntax and generic parameters of the parser.
// Needs: UTF-8 source text (a view that outlives every result).
// Gives: rules from the unread rest to (rest, value) or a failure; type
// annotations come out as canonical type strings, the one spelling the type
// model, the resolver and MIR generation read back.
// No rule skips blanks unless its grammar line shows them; keywords and every
// literal ending in a letter, digit or `_` match only as whole words.
#pragma once

#include <array>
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

}  // namespace kivo::frontend::parser::parser

// Patterns of `let`, `for`, `if let` and match arms.
// Needs: the lexical and type rules, `parse_lit`.
// Gives: Ignore, Var, Bool, Lit/FloatLit, Tuple, StructPattern,
// RangePattern, BindPattern, OrPattern, SlicePattern and TypeAnnotatedPattern
// nodes.
// Because names are read by the struct-pattern rule first, an or-pattern
// can only begin with a number (or a pattern the earlier rules refuse).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"

namespace kivo::frontend::parser::pattern {

using ast::AstNode;
using NodeResult = ParseResult<AstNode>;

// pattern = ( "_" | bind | tuple | slice | struct | range | or | "true" | "false" ) [ ":" type ]
NodeResult parse_pattern(std::string_view input);
// simple_pattern = "_" | bind | tuple | slice | struct | range | lit | ident
NodeResult parse_simple_pattern(std::string_view input);
// bind = ident "@" pattern
NodeResult parse_bind_pattern(std::string_view input);
// tuple = "(" [ patterns [","] ] ")"
NodeResult parse_tuple_pattern(std::string_view input);
// slice = "[" [ slice_items [","] ] "]"
NodeResult parse_slice_pattern(std::string_view input);
// struct = path [ "(" [ patterns [","] ] ")" | "{" [ field_patterns ] [","] [ [","] ".." ] "}" ]
NodeResult parse_struct_pattern(std::string_view input);
// field_pattern = ident [ ":" pattern ]
ParseResult<std::pair<std::string, AstNode>> parse_field_pattern(std::string_view input);
// range = lit ".." [ "=" ] lit
NodeResult parse_range_pattern(std::string_view input);
// or = simple_pattern { "|" simple_pattern }
NodeResult parse_or_pattern(std::string_view input);
// literal = lit
NodeResult parse_literal_pattern(std::string_view input);

}  // namespace kivo::frontend::parser::pattern

// Pieces shared by the item rules: generic parameters split into type and
// lifetime parameters, parameter lists, return types and where clauses.
// Internal to the parser.
#pragma once

#include <string>
#include <string_view>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"

namespace kivo::frontend::parser::items {

// [ generics ]: lifetimes go to `lifetimes`, the others in order to
// `generics`. An absent list is no failure.
ParseResult<Unit> read_generics(std::string_view s, ast::Generics& generics, ast::Strings& lifetimes);
// "(" [ param { "," param } [","] ] ")"
// `copies`, when given, receives `let mut p = p;` for each parameter
// written `mut p: T`, for the caller to put before the body.
ParseResult<ast::Params> read_params(std::string_view s, ast::Nodes* copies = nullptr);
// Puts `copies` before the statements of `body`.
void prepend(ast::Nodes& body, ast::Nodes copies);
// [ "->" type ]; "()" when absent.
ParseResult<std::string> read_return_type(std::string_view s);
// [ where_clause ]
ParseResult<Unit> read_where(std::string_view s, ast::WhereClauses& where);

}  // namespace kivo::frontend::parser::items

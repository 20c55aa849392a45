// Statements and block bodies.
// Needs: the expression, pattern and item rules (type aliases, constants
// and nested functions are statements too).
// Gives: one statement node per `parse_stmt`; `parse_block_body` reads the
// statements of a braced body up to, not including, "}", ")" or ",".
// No statement needs a ";"; a trailing expression and a trailing expression
// statement give the same node, except at the end of a block whose value is
// used: one that ends in a statement (`2 * x;`, `let a = 1;`) has the unit
// value, so its body ends with a `()` of its own.
#pragma once

#include <string_view>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"

namespace kivo::frontend::parser::stmt {

using ast::AstNode;
using NodeResult = ParseResult<AstNode>;

// stmt = return | break | continue | if_let | if_stmt | for | loop | while | labelled_loop | unsafe
//      | match | let | assignment | type_alias | const_def | func | expr_stmt
NodeResult parse_stmt(std::string_view input);
// `panic!(..)`, `unreachable!()`, `todo!()`, `unimplemented!()`,
// `std::process::exit(..)`: the program ends there, so a block ending with
// one has no value at all, not the unit value.
bool ends_program(const AstNode& node);
// block_body = { stmt }        (stops before "}", ")", "," or the end)
// `valued`: the block's value is used (a block expression, a branch of
// `if`, a match arm's block), so a body ending in a statement ends in `()`.
ParseResult<ast::Nodes> parse_block_body(std::string_view input, bool valued = false);
// let = "let" [ "mut" ] pattern "=" expr [ ";" ]
NodeResult parse_let_stmt(std::string_view input);
// if_stmt = "if" expr "{" block_body "}" [ "else" ( "{" block_body "}" | if_stmt ) ]
NodeResult parse_if_stmt(std::string_view input);
// if_let = "if" "let" pattern "=" expr "{" block_body "}" [ "else" "{" block_body "}" ]
NodeResult parse_if_let_stmt(std::string_view input);
// for = "for" pattern "in" expr "{" block_body "}"
NodeResult parse_for_stmt(std::string_view input);
// loop = "loop" "{" block_body "}"   (also an expression: `break v` gives its value)
NodeResult parse_loop_stmt(std::string_view input);
// while = "while" expr_no_if "{" block_body "}"
NodeResult parse_while_stmt(std::string_view input);
// labelled_loop = "'" ident ":" ( for | loop | while )
NodeResult parse_labelled_loop(std::string_view input);
// unsafe = "unsafe" "{" block_body "}"
NodeResult parse_unsafe_stmt(std::string_view input);
// assignment = unary ( "+=" | "-=" | "*=" | "/=" | "%=" | "&=" | "|=" | "^=" | "<<=" | ">>=" | "=" ) expr [ ";" ]
NodeResult parse_assignment(std::string_view input);
// jump = return | break | continue   (with its label and value, if any)
NodeResult parse_jump_stmt(std::string_view input);
// expr_stmt = expr [ ";" ]
NodeResult parse_expr_stmt(std::string_view input);

}  // namespace kivo::frontend::parser::stmt

// The top of the parser: a whole source file into its items, and the item
// rules (functions, structs, enums, concepts, impl blocks, constants, type
// aliases, use declarations, modules, macro definitions).
// Needs: the statement rules (any statement may stand at the top level) and
// the lexical, type and generic rules.
// Gives: the items in source order and the unread rest; a failure only for
// nesting beyond the limit. What a rest means is the caller's decision.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"

namespace kivo::frontend::parser::top_level {

using ast::AstNode;
using NodeResult = ParseResult<AstNode>;

// kivo = { use | top_level_item }
// `furthest_failure`, when given, receives the offset of the furthest text
// where any rule failed (nullopt when none did): where a parse that stops
// before the end met what it could not read.
ParseResult<ast::Nodes> parse_kivo(std::string_view input, std::optional<size_t>* furthest_failure = nullptr);
// Moves the trailing value of a braced function body into `ret_expr`, as
// the function rule leaves every body it reads.
void split_trailing_value(ast::FuncDef& f);
// top_level_item = type_alias | concept | impl | enum | struct | const_def
//                | macro_def | mod | func | stmt
NodeResult parse_top_level_item(std::string_view input);
// visibility = [ "pub" ]
ParseResult<bool> parse_visibility(std::string_view input);
// type_alias = attributes visibility "type" ident "=" type ";"
NodeResult parse_type_alias(std::string_view input);
// const_def = attributes visibility ( "comptime" | "const" | "static" ) ident ":" type "=" expr [ ";" ]
NodeResult parse_const_def(std::string_view input);
// func = attributes visibility [ "comptime" ] [ "const" ] [ "async" ] [ "extern" ] "fn" path
//        [ generics ] "(" [ params [","] ] ")" [ "->" type ] [ where ]
//        ( ";" (extern only) | "{" block_body "}" | "=" expr ";" )
NodeResult parse_func(std::string_view input);
// struct = attributes visibility "struct" ident [ generics ] [ where ] "{" [ fields [","] ] "}"
NodeResult parse_struct_def(std::string_view input);
// enum = attributes visibility "enum" ident [ generics ] [ where ] "{" [ variants [","] ] "}"
NodeResult parse_enum_def(std::string_view input);
// concept = attributes visibility "concept" ident [ generics ] [ ":" path { "+" path } ]
//           [ where ] "{" { member } "}"
NodeResult parse_concept_def(std::string_view input);
// impl = attributes "impl" [ generics ] ( ident "for" type | type ) [ where ]
//        "{" { func | type_alias | const_def } "}"
NodeResult parse_impl_block(std::string_view input);
// `text` with every `Self::NAME`, matched whole, read as `type`.
std::string with_associated_type(std::string text, const std::string& name, const std::string& type);
// An item as the program's list holds it: an impl's constants come out of
// it ahead of it, named `Type::NAME`, so paths and `Self::NAME` find them.
ast::Nodes with_associated_consts(AstNode item);
// use = "use" path [ "::" "{" [ names [","] ] "}" ] [ ";" ]
ParseResult<ast::Nodes> parse_use(std::string_view input);
// mod = attributes visibility "mod" ident ( "{" { use | top_level_item } "}" | ";" )
NodeResult parse_mod(std::string_view input);
// macro_def = "macro_rules!" ident "{" balanced "}"
NodeResult parse_macro_def(std::string_view input);
// enum_variant = ident [ "(" [ types [","] ] ")" | "{" [ fields [","] ] "}" ]
ParseResult<std::pair<std::string, ast::Strings>> parse_enum_variant(std::string_view input);
// struct_field = [ "pub" ] ident ":" type
ParseResult<std::pair<std::string, std::string>> parse_struct_field(std::string_view input);
// param = "&mut" "self" | "&" "self" | "mut" "self" | "self"   (no ":" after)
//       | ident ":" type
ParseResult<std::pair<std::string, std::string>> parse_param(std::string_view input);
// Succeeds, consuming nothing, unless `literal` follows (after blanks).
ParseResult<Unit> not_followed_by(std::string_view input, std::string_view literal);

// The offending part of an unread rest: its first line, at most 40 bytes,
// cut on a character boundary, quoted as debug text.
std::string unread_text_excerpt(std::string_view rest);

}  // namespace kivo::frontend::parser::top_level

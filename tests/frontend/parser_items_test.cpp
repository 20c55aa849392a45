/*
 * Checks parse_kivo, which reads a whole source text into a list of items, and the short quoted
 * excerpt made from unread text. A row compares the debug text of the full list plus the rest, so
 * a new or renamed field in a printed node changes many expected strings at once. Text that cannot
 * be read as an item does not fail the parse in these rows: the items before it are returned and
 * the rest starts where reading stopped.
 */
#include <gtest/gtest.h>

#include "frontend/parser/top_level.hpp"
#include "parse_tree.hpp"

namespace kivo::test {
namespace {

namespace top = frontend::parser::top_level;

// For source files, expected holds the tree and the rest; for excerpts, it holds the quoted
// excerpt alone.
struct Case {
  std::string_view input;
  std::string expected;
};

// Keywords count only as whole words. `publisher` stays a field name, `pubstruct S {}` turns into
// three expression statements, and `fnmain() { }` into a call followed by a block.
TEST(ParserItems, SourceFiles) {
  // The tree of `fn main() -> i64 { 1 }`, kept apart for the row where a broken function follows
  // it. A final expression without a semicolon goes to ret_expr and leaves body empty; single_line
  // is true only for the `= expr;` form in the rows below.
  const std::string main_fn =
      "FuncDef { name: \"main\", generics: [], lifetimes: [], params: [], ret: \"i64\", body: [], attrs: [], "
      "ret_expr: Some(Lit(1)), single_line: false, doc: \"\", pub_: false, async_: false, const_: false, "
      "comptime_: false, where_clauses: [] }";
  // A `use` with braces becomes one Use per name, and `self` stands for the prefix itself:
  // `std::io::{self, Read, Write}` gives the paths std::io, std::io::Read and std::io::Write. Enum
  // variants keep only their field types, so `C { x: f64, y: f64 }` is stored as two f64.
  // Receivers are stored as parameters of type `Self`, and a missing return type as `()`.
  const Case cases[] = {
      {"use std::io::{self, Read, Write};",
       rest_of("[Use { path: [\"std\", \"io\"] }, Use { path: [\"std\", \"io\", \"Read\"] }, "
               "Use { path: [\"std\", \"io\", \"Write\"] }]",
               "")},
      {"use a::{b::c};", rest_of("[Use { path: [\"a\", \"b\", \"c\"] }]", "")},
      {"macro_rules! sq {($x:expr) => {$x * $x}}",
       rest_of("[MacroDef { name: \"sq\", patterns: \"($x:expr) => {$x * $x}\" }]", "")},
      {"enum E { A, B(i64), C { x: f64, y: f64 } }",
       rest_of("[EnumDef { name: \"E\", generics: [], lifetimes: [], variants: [(\"A\", []), (\"B\", [\"i64\"]), "
               "(\"C\", [\"f64\", \"f64\"])], attrs: [], doc: \"\", pub_: false, where_clauses: [] }]",
               "")},
      {"struct S { publisher: i64, pub y: f64, }",
       rest_of("[StructDef { name: \"S\", generics: [], lifetimes: [], fields: [(\"publisher\", \"i64\"), "
               "(\"y\", \"f64\")], attrs: [], doc: \"\", pub_: false, where_clauses: [] }]",
               "")},
      // A trait is known by its last path segment.
      {"impl a::B for T {}",
       rest_of("[ImplBlock { concept: \"B\", generics: [], lifetimes: [], ty: \"T\", body: [], attrs: [], doc: \"\", "
               "where_clauses: [] }]",
               "")},
      // A Debug `fmt` is renamed, so a Display `fmt` of the type stays apart.
      {"impl std::fmt::Debug for P { fn fmt(&self) = 1; }",
       rest_of("[ImplBlock { concept: \"Debug\", generics: [], lifetimes: [], ty: \"P\", body: [FuncDef { "
               "name: \"__debug_fmt\", generics: [], lifetimes: [], params: [(\"&self\", \"Self\")], ret: \"()\", "
               "body: [], attrs: [], ret_expr: Some(Lit(1)), single_line: true, doc: \"\", pub_: false, async_: false, "
               "const_: false, comptime_: false, where_clauses: [] }], attrs: [], doc: \"\", where_clauses: [] }]",
               "")},
      // An associated type stands in for `Self::Output` in the signatures.
      {"impl Add<P> for P { type Output = P; fn add(self, o: Self::Output) -> Self::Output = o; }",
       rest_of("[ImplBlock { concept: \"Add<P>\", generics: [], lifetimes: [], ty: \"P\", body: [FuncDef { "
               "name: \"add\", generics: [], lifetimes: [], params: [(\"self\", \"Self\"), (\"o\", \"P\")], "
               "ret: \"P\", body: [], attrs: [], ret_expr: Some(Var(\"o\")), single_line: true, doc: \"\", "
               "pub_: false, async_: false, const_: false, comptime_: false, where_clauses: [] }], attrs: [], "
               "doc: \"\", where_clauses: [] }]",
               "")},
      {"comptime const X: i64 = 1;", rest_of("[]", "comptime const X: i64 = 1;")},
      {"pubstruct S {}",
       rest_of("[" + expr_stmt(var("pubstruct")) + ", " + expr_stmt(var("S")) + ", " +
                   expr_stmt("Block { body: [] }") + "]",
               "")},
      {"fn main() -> i64 { 1 }\nfn broken( {", rest_of("[" + main_fn + "]", "fn broken( {")},
      {"fnmain() { }",
       rest_of("[" + expr_stmt(call("None", "fnmain", "[]")) + ", " + expr_stmt("Block { body: [] }") + "]", "")},
      {"impl Show for Point { fn show(&mut self, &self) = 1; }",
       rest_of("[ImplBlock { concept: \"Show\", generics: [], lifetimes: [], ty: \"Point\", body: [FuncDef { "
               "name: \"show\", generics: [], lifetimes: [], params: [(\"&mut self\", \"Self\"), (\"&self\", "
               "\"Self\")], ret: \"()\", body: [], attrs: [], ret_expr: Some(Lit(1)), single_line: true, doc: \"\", "
               "pub_: false, async_: false, const_: false, comptime_: false, where_clauses: [] }], attrs: [], "
               "doc: \"\", where_clauses: [] }]",
               "")},
      {"fn f(& mut self) {}", rest_of("[]", "fn f(& mut self) {}")},
      {"concept Show: Display + a::B { fn show(self) -> i64; }",
       rest_of("[ConceptDef { name: \"Show\", generics: [], lifetimes: [], methods: [Method { name: \"show\", "
               "params: [(\"self\", \"Self\")], ret: \"i64\", generics: [], lifetimes: [], attrs: [], doc: \"\", "
               "where_clauses: [], body: None }], associated_types: [], attrs: [], doc: \"\", pub_: false, "
               "where_clauses: [], supertraits: [\"Display\", \"a::B\"] }]",
               "")},
      {"pub mod m { use x::y; const N: i64 = 5 }",
       rest_of("[ModDef { name: \"m\", items: [Use { path: [\"x\", \"y\"] }, ConstDef { name: \"N\", ty: \"i64\", "
               "value: Lit(5), attrs: [], pub_: false, comptime_: false }], pub_: true, attrs: [] }]",
               "")},
      {"  // only a comment\n", rest_of("[]", "")},
  };
  // Rows with a non-empty rest show that a broken item is left whole: after `main`, the rest
  // starts at `fn broken( {`, with the newline before it already skipped. Where the first item
  // cannot be read, the list is empty and the rest is the entire input. A text of only blanks and
  // comments gives an empty list and an empty rest.
  for (const Case& c : cases) {
    EXPECT_EQ(show_tree(top::parse_kivo(c.input)), c.expected) << "input: " << c.input;
  }
}

// The excerpt ends at the first newline or at the byte limit, whichever comes first, and is
// returned in quotes.
TEST(ParserItems, UnreadTextExcerpt) {
  // The last input is 39 `a` followed by two `é` of two bytes each, 43 bytes in all. A cut at byte
  // 40 would split the first `é`, so it moves back to 39 and only the `a`s remain.
  const Case cases[] = {
      {"fn broken( {\nnext", "\"fn broken( {\""},
      {"é @", "\"é @\""},
      // Cut at 40 bytes, backing up to the start of a character.
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaéé", "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(top::unread_text_excerpt(c.input), c.expected) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace kivo::test

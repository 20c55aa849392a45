/*
 * Checks patterns, single statements and block bodies by parsing short texts and comparing the
 * printed tree, with its unread rest or error, to an exact string. The three tests share one row
 * type and one loop shape and differ in the parser function they call. The rests matter as much as
 * the trees: they show whether a closing semicolon was taken and which text is left for the
 * caller.
 */
#include <gtest/gtest.h>

#include "frontend/parser/pattern.hpp"
#include "frontend/parser/stmt.hpp"
#include "parse_tree.hpp"

namespace kivo::test {
namespace {

namespace parser = frontend::parser;

struct Case {
  std::string_view input;
  std::string expected;
};

// Patterns that begin alike are told apart by what follows. `(a)` is only grouping and gives the
// inner name, while the comma in `(a,)` makes a tuple of one. `n @` binds a name to the pattern
// after it, and a plain `n` is just a name.
TEST(ParserPattern, Forms) {
  // Positional fields are named by index: in `Foo(a, ..)` the field is "0". With `..` first the
  // number of skipped fields is unknown, so in `Foo(.., y, z)` the last field is "-1" and the one
  // before it "-2". `rest: true` records that `..` was present.
  const Case cases[] = {
      {"1 | 2 | 3", rest_of("OrPattern([Lit(1), Lit(2), Lit(3)])", "")},
      {"1 | x", rest_of("OrPattern([Lit(1), Var(\"x\")])", "")},
      // A qualified or bare first alternative still starts an or-pattern.
      {"A | B", "OrPattern([Var(\"A\"), Var(\"B\")]) rest=\"\""},
      {"_ | x", "OrPattern([Ignore, Var(\"x\")]) rest=\"\""},
      {"E::A | E::B =>", "OrPattern([Var(\"E::A\"), Var(\"E::B\")]) rest=\"=>\""},
      {"x: i64 = 5", rest_of("TypeAnnotatedPattern { pattern: Var(\"x\"), ty: \"i64\" }", "= 5")},
      {"n @ 1..=5",
       rest_of("BindPattern { name: \"n\", pattern: RangePattern { start: Lit(1), end: Lit(5), inclusive: true } }",
               "")},
      {"n", rest_of(var("n"), "")},
      {"Some(x)", rest_of("StructPattern { variant: \"Some\", fields: [(\"0\", Var(\"x\"))], rest: false }", "")},
      {"Point { x, .. }", rest_of("StructPattern { variant: \"Point\", fields: [(\"x\", Var(\"x\"))], rest: true }", "")},
      {"Foo(a, ..)", rest_of("StructPattern { variant: \"Foo\", fields: [(\"0\", Var(\"a\"))], rest: true }", "")},
      // Fields after the `..` are counted from the end.
      {"Foo(.., y, z)",
       rest_of("StructPattern { variant: \"Foo\", fields: [(\"-2\", Var(\"y\")), (\"-1\", Var(\"z\"))], rest: true }",
               "")},
      {"(a)", rest_of("Var(\"a\")", "")},
      {"(a,)", rest_of("Tuple([Var(\"a\")])", "")},
      {"1 .. 5", rest_of("RangePattern { start: Lit(1), end: Lit(5), inclusive: false }", "")},
      {"\"s\"", "StringLit(\"s\") rest=\"\""},
      {"'a'", "Cast { expr: Lit(97), ty: \"char\" } rest=\"\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show_tree(parser::pattern::parse_pattern(c.input)), c.expected) << "input: " << c.input;
  }
}

// Several rows start with a name that merely begins with a keyword, such as `letter`, `returned`,
// `breakfast` and `whilex`. They have to come out as assignments, calls or comparisons, and would
// break if a keyword matched without a check that the word ends there. `let mutex = 0;` guards the
// same rule for `mut`.
TEST(ParserStmt, Forms) {
  const std::string if_x = "If { cond: Var(\"x\"), then: [], else_: [] }";
  // A name followed by braces can also be a struct literal, so an `if` on a bare name that is
  // expected to succeed has an empty body here. `else if` nests: the second `if` becomes the sole
  // entry of the first one's `else_` list, and a missing `else` gives an empty list.
  const Case cases[] = {
      {"return;", rest_of("Return(Tuple([]))", "")},
      {"return x y", rest_of("Return(Var(\"x\"))", "y")},
      {"break;", rest_of("Break(None)", "")},
      // Labels: a loop's after its fields, a jump's after its value.
      {"'outer: for x in xs { break 'outer; }",
       rest_of("For { pattern: Var(\"x\"), expr: Var(\"xs\"), body: [Break(None, \"outer\")], label: \"outer\" }",
               "")},
      {"'a: loop { break 'a 5; }", rest_of("Loop { body: [Break(Some(Lit(5)), \"a\")], label: \"a\" }", "")},
      {"'w: while x { continue 'w; }",
       rest_of("While { cond: Var(\"x\"), body: [Continue(None, \"w\")], label: \"w\" }", "")},
      // A character after `break` is its value, not a label.
      {"break 'x';", rest_of("Break(Some(Cast { expr: Lit(120), ty: \"char\" }))", "")},
      {"let v = loop { break 2; };",
       rest_of("Let { mut_: false, pattern: Var(\"v\"), ty: None, expr: Loop { body: [Break(Some(Lit(2)))] } }", "")},
      // An arm whose body is a block needs no comma.
      {"match x { 1 => { a } 2 => b }",
       "Match { scrutinee: Var(\"x\"), arms: [MatchArm { pattern: Lit(1), guard: None, body: Block { body: "
       "[ExprStmt { expr: Var(\"a\") }] } }, MatchArm { pattern: Lit(2), guard: None, body: Var(\"b\") }] } "
       "rest=\"\""},
      {"match x { n if n > 0 => n, _ => 0, }",
       rest_of("Match { scrutinee: Var(\"x\"), arms: [MatchArm { pattern: Var(\"n\"), guard: Some(" +
                   bin(">", var("n"), lit(0)) + "), body: Var(\"n\") }, MatchArm { pattern: Ignore, guard: None, body: Lit(0) }] }",
               "")},
      {"letter = 5;", rest_of("Assign(Var(\"letter\"), Lit(5))", "")},
      {"returned = 5;", rest_of("Assign(Var(\"returned\"), Lit(5))", "")},
      {"typex = y;", rest_of("Assign(Var(\"typex\"), Var(\"y\"))", "")},
      {"breakfast();", rest_of(expr_stmt(call("None", "breakfast", "[]")), "")},
      {"fnmain() { }", rest_of(expr_stmt(call("None", "fnmain", "[]")), "{ }")},
      {"x <<= 2", rest_of("AssignOp { op: \"<<\", target: Var(\"x\"), value: Lit(2) }", "")},
      {"x == y;", rest_of(expr_stmt(bin("==", var("x"), var("y"))), "")},
      {"let x: i64 = 5",
       rest_of("Let { mut_: false, pattern: TypeAnnotatedPattern { pattern: Var(\"x\"), ty: \"i64\" }, ty: None, expr: Lit(5) }",
               "")},
      {"let mutex = 0;", rest_of("Let { mut_: false, pattern: Var(\"mutex\"), ty: None, expr: Lit(0) }", "")},
      {"if x { } else if y { } else { c }",
       rest_of("If { cond: Var(\"x\"), then: [], else_: [If { cond: Var(\"y\"), then: [], else_: [" +
                   expr_stmt(var("c")) + "] }] }",
               "")},
      {"if x { } else if let Some(v) = o { }",
       rest_of("If { cond: Var(\"x\"), then: [], else_: [IfLet { pattern: StructPattern { variant: \"Some\", fields: "
               "[(\"0\", Var(\"v\"))], rest: false }, expr: Var(\"o\"), then: [], else_: [] }] }",
               "")},
      {"if let n = 5 { a } else { b }",
       rest_of("IfLet { pattern: Var(\"n\"), expr: Lit(5), then: [" + expr_stmt(var("a")) + "], else_: [" +
                   expr_stmt(var("b")) + "] }",
               "")},
      {"if letter > 0 { }", rest_of("If { cond: " + bin(">", var("letter"), lit(0)) + ", then: [], else_: [] }", "")},
      {"if p { q }", "Error(Error { input: \"if p { q }\", code: Tag })"},
      {"whilex > 0 {}", rest_of(expr_stmt(bin(">", var("whilex"), lit(0))), "{}")},
  };
  for (const Case& c : cases) {
    // Trailing text is no error at this level: `return x y` succeeds and leaves `y` for the caller
    // to judge.
    EXPECT_EQ(show_tree(parser::stmt::parse_stmt(c.input)), c.expected) << "input: " << c.input;
  }
}

// A body ends successfully at a closing bracket or at the end of the text, and the bracket stays
// unread for the caller. Text that can neither start a statement nor close anything, like `?`
// after `a;`, is an error at that point instead of an early end.
TEST(ParserStmt, BlockBodyStopsAndFails) {
  // Empty input and a lone semicolon both give an empty list, so `a;; b` holds two statements and
  // not three.
  const Case cases[] = {
      {"a; b) c", rest_of("[" + expr_stmt(var("a")) + ", " + expr_stmt(var("b")) + "]", ") c")},
      // A lone `;` is an empty statement.
      {" ; }", rest_of("[]", "}")},
      {"a;; b", rest_of("[" + expr_stmt(var("a")) + ", " + expr_stmt(var("b")) + "]", "")},
      {"a; ?", "Error(Error { input: \"?\", code: Many0 })"},
      {"", rest_of("[]", "")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show_tree(parser::stmt::parse_block_body(c.input)), c.expected) << "input: " << c.input;
  }
}

}  // namespace
}  // namespace kivo::test

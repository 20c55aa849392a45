/*
 * Feeds short source texts to the primary-expression parser and compares the printed outcome with
 * an exact string. That text holds the tree and the unread rest, or the error with its input and
 * code, so a row fixes both what was read and where reading stopped. One table drives the general
 * cases. A second test calls the literal parser directly, because its Digit code for a bad integer
 * does not reach the caller: the same number read as a primary expression ends in a Tag error.
 */
#include <gtest/gtest.h>

#include "frontend/parser/expr.hpp"
#include "parse_tree.hpp"

namespace kivo::test {
namespace {

using frontend::parser::expr::parse_primary;

// The input is a view, so rows need string literals or other text that outlives the table; a
// temporary std::string would leave it dangling. The expected side owns its text because rows join
// it from pieces at run time.
struct Case {
  std::string_view input;
  std::string expected;
};

// Rows with an unread rest show where a token ends. `0b102` takes the binary digits 10, gives 2
// and leaves the last digit. `1..5` stops before the dots, so they stay a range operator instead
// of turning `1.` into a float. `trueish` is one name, because a keyword has to end at a word
// boundary.
TEST(ParserPrimary, LiteralsNamesAndBrackets) {
  // Error and Failure are different outcomes, and a row breaks if one turns into the other:
  // `::f(1)` gives Error, while `''` gives Failure with code Refused.
  const Case cases[] = {
      {"0x_ff", rest_of(lit(255), "")},
      {"0b1010", rest_of(lit(10), "")},
      {"0o17", rest_of(lit(15), "")},
      {"007", rest_of(lit(7), "")},
      {"0b102", rest_of(lit(2), "2")},
      {"9223372036854775807", rest_of(lit(9223372036854775807LL), "")},
      // Out of range: refused, never silently another number.
      // Past i64::MAX a literal is a u64's bits, never a negative i64.
      {"9223372036854775808", "Cast { expr: Lit(-9223372036854775808), ty: \"u64\" } rest=\"\""},
      {"0xFFFFFFFFFFFFFFFF", "Cast { expr: Lit(-1), ty: \"u64\" } rest=\"\""},
      {"18446744073709551616", "Error(Error { input: \"18446744073709551616\", code: Tag })"},
      // An exponent belongs to the literal: 2.5e3 is 2500.0, never 2.5 and a name.
      {"2.5e3", "FloatLit(\"2.5e3\") rest=\"\""},
      {"1e-3", "FloatLit(\"1e-3\") rest=\"\""},
      {"1_0.2_5", rest_of("FloatLit(\"10.25\")", "")},
      {"1..5", rest_of(lit(1), "..5")},
      {"_1", rest_of(lit(1), "")},
      {"_x", rest_of(var("_x"), "")},
      {"r\"a\\n\"", rest_of("StringLit(\"a\\\\n\")", "")},
      {"\"a\\'b\\q\"", rest_of("StringLit(\"a'b\\\\q\")", "")},
      // Single quotes hold one character: more is no literal Rust reads.
      {"'x'", rest_of("Cast { expr: Lit(120), ty: \"char\" }", "")},
      {"'(-_)'", "Failure(Error { input: \"'(-_)'\", code: Refused })"},
      {"''", "Failure(Error { input: \"''\", code: Refused })"},
      {"\"\"\"a\"\"b\"\"\"\"", rest_of("StringLit(\"a\\\"\\\"b\")", "\"")},
      {"Vec::<i64>::new(5)",
       rest_of("PathCall { path: [\"Vec\"], method: \"new\", args: [Lit(5)], type_args: [\"i64\"] }", "")},
      {"Vec::<i64>::new", rest_of(var("Vec::<i64>::new"), "")},
      {"a::b::c(x)",
       rest_of("PathCall { path: [\"a\", \"b\"], method: \"c\", args: [Var(\"x\")], type_args: [] }", "")},
      {"::f(1)", "Error(Error { input: \"::f(1)\", code: Tag })"},
      {"::f", rest_of(var("f"), "")},
      {"println!(\"{}\", x)", rest_of("MacroCall { name: \"println\", args: [StringLit(\"{}\"), Var(\"x\")] }", "")},
      {"vec![0; 4]", rest_of("MacroCall { name: \"vec\", args: [ArrayRepeat { value: Lit(0), size: Lit(4) }] }", "")},
      {"f!(0; 4)", rest_of(var("f"), "!(0; 4)")},
      // `name = value` is a named argument; `==` stays a comparison.
      {"f!(x = 1, y == 2)",
       rest_of("MacroCall { name: \"f\", args: [Assign(Var(\"x\"), Lit(1)), BinaryOp { op: \"==\", left: "
               "Var(\"y\"), right: Lit(2) }] }",
               "")},
      {"Point { x: 1, y }",
       rest_of("StructLit { variant: \"Point\", fields: [(\"x\", Lit(1)), (\"y\", Var(\"y\"))] }", "")},
      {"Point {}", rest_of(var("Point"), "{}")},
      {"p { q } else { r }", rest_of(var("p"), "{ q } else { r }")},
      {"p { q }", rest_of("StructLit { variant: \"p\", fields: [(\"q\", Var(\"q\"))] }", "")},
      {"{}", rest_of("Block { body: [] }", "")},
      {"{ x }", rest_of("Block { body: [" + expr_stmt(var("x")) + "] }", "")},
      {"{ \"a\": 1, \"b\": 2 }",
       rest_of("DictLit { entries: [(StringLit(\"a\"), Lit(1)), (StringLit(\"b\"), Lit(2))] }", "")},
      {"{ a: 1, }", "Error(Error { input: \"{ a: 1, }\", code: Tag })"},
      {"()", rest_of("Tuple([])", "")},
      {"(1)", rest_of(lit(1), "")},
      {"(1,)", rest_of("Tuple([" + lit(1) + "])", "")},
      {"[0; 8]", rest_of("ArrayRepeat { value: Lit(0), size: Lit(8) }", "")},
      {"[1, 2,]", rest_of("ArrayLit([Lit(1), Lit(2)])", "")},
      {"[dynamic]i64 { 1, 2 }", rest_of("DynamicArrayLit { elem_type: \"i64\", elements: [Lit(1), Lit(2)] }", "")},
      {"trait::Show<i64, T>",
       rest_of(call("None", "trait::Show", "[StringLit(\"i64\"), StringLit(\"T\")]"), "")},
      {"|a, b| a + b",
       rest_of("Closure { params: [\"a\", \"b\"], body: " + expr_stmt(bin("+", var("a"), var("b"))) + " }", "")},
      // Typed and `mut` parameters, a declared result before a block, `move`.
      {"|x: i64| x", rest_of("Closure { params: [\"x: i64\"], body: " + expr_stmt(var("x")) + " }", "")},
      {"|mut n, s: &str| n", rest_of("Closure { params: [\"n\", \"s: &str\"], body: " + expr_stmt(var("n")) + " }", "")},
      {"|x: f64| -> f64 { x }", rest_of("Closure { params: [\"x: f64\"], body: " + expr_stmt("Block { body: [" + expr_stmt(var("x")) + "] }") + " }", "")},
      {"move || 1", rest_of("Closure { params: [], body: " + expr_stmt(lit(1)) + " }", "")},
      {"|&&x| x", rest_of("Closure { params: [\"x\"], body: " + expr_stmt(var("x")) + " }", "")},
      // A tuple pattern is a parameter of its own that the body takes apart.
      {"|(i, x)| i", rest_of("Closure { params: [\"__tuple0\"], body: Block { body: [Let { mut_: false, pattern: "
                             "Tuple([" + var("i") + ", " + var("x") + "]), ty: None, expr: " + var("__tuple0") +
                             " }, " + expr_stmt(var("i")) + "] } }",
                             "")},
      {"trueish", rest_of(var("trueish"), "")},
      {"true", rest_of("Bool(true)", "")},
      {"unsafe { f() }", rest_of("Unsafe { body: [" + expr_stmt(call("None", "f", "[]")) + "] }", "")},
  };
  for (const Case& c : cases) {
    // A non-fatal check lets the remaining rows run after a mismatch, and the streamed input names
    // the row, since all rows fail on this one line.
    EXPECT_EQ(show_tree(parse_primary(c.input)), c.expected) << "input: " << c.input;
  }
}

TEST(ParserPrimary, IntegerThatDoesNotFitIsRefusedAsDigit) {
  // The first number is 2^64, one above the largest u64, and the second needs more than 64 bits.
  // The last two fail for another reason: no valid digit follows the prefix, unlike `0b102` above,
  // which has digits to accept before the bad one.
  for (std::string_view input : {"18446744073709551616", "0x1FFFFFFFFFFFFFFFF", "0x", "0b2"}) {
    // The error carries the whole text, prefix included: for `0b2` it reports `0b2` and not `2`.
    EXPECT_EQ(show_tree(frontend::parser::expr::parse_lit(input)),
              fmt::format("Error(Error {{ input: {}, code: Digit }})", support::debug_quoted(input)))
        << "input: " << input;
  }
}

}  // namespace
}  // namespace kivo::test

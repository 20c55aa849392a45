/*
 * Runs parse_expr over tables of inputs and compares the tree and the unread rest, or the failure,
 * as one line of debug text. The first test covers how operators group, how postfix chains build
 * up and where an expression ends. The second covers operator mixes that this grammar groups
 * differently from Rust, which are refused with both readings in the message. Expected trees are
 * composed from small string builders, so the nesting of their calls mirrors the nesting of the
 * tree; shapes without a builder are spelled out.
 */
#include <gtest/gtest.h>

#include "frontend/parser/expr.hpp"
#include "frontend/parser/parse_session.hpp"
#include "parse_tree.hpp"

namespace kivo::test {
namespace {

using frontend::parser::expr::parse_expr;

// A result's rest and failure point are views into the input, which stay valid because the rows
// hold string literals.
struct Case {
  std::string_view input;
  std::string expected;  // tree and rest, or the failure
};

// Postfix forms wrap what stands to their left. In `p.1.0` the digits are two field accesses, not
// a float; calling a result, as in `f(1)(2)`, becomes a method call named `call`; and `x.await` is
// an Await node only when written without spaces, since `x . await` reads a field of that name.
TEST(ParserExpr, PrecedenceGroupingAndSplit) {
  // The rows bind shifts before `&`, `&` and `^` before `|`, `*` and `%` before `+` and `-`, then
  // ranges, then comparisons, then `&&`. So `i < 0..n` compares `i` with a whole range. A `||`
  // chain splits off its first operand and groups the remainder to the left: `a || b || c || d` is
  // a || ((b || c) || d). The operands still run in written order, but a change to the split
  // changes these trees.
  const Case cases[] = {
      // Written with parentheses where Rust would group otherwise.
      {"(1 << 2) + 3", rest_of(bin("+", bin("<<", lit(1), lit(2)), lit(3)), "")},
      {"a + (b | c)", rest_of(bin("+", var("a"), bin("|", var("b"), var("c"))), "")},
      {"a * (b << c)", rest_of(bin("*", var("a"), bin("<<", var("b"), var("c"))), "")},
      // Where Rust groups alike, none are needed.
      {"a == b & c", rest_of(bin("==", var("a"), bin("&", var("b"), var("c"))), "")},
      {"a & b | c ^ d", rest_of(bin("|", bin("&", var("a"), var("b")), bin("^", var("c"), var("d"))), "")},
      {"a << b & c", rest_of(bin("&", bin("<<", var("a"), var("b")), var("c")), "")},
      {"a * b + c % d", rest_of(bin("+", bin("*", var("a"), var("b")), bin("%", var("c"), var("d"))), "")},
      {"a + b * c - d", rest_of(bin("-", bin("+", var("a"), bin("*", var("b"), var("c"))), var("d")), "")},
      {"a - b - c", rest_of(bin("-", bin("-", var("a"), var("b")), var("c")), "")},
      {"0..n+1", rest_of("Range { start: Lit(0), end: " + bin("+", var("n"), lit(1)) + ", inclusive: false }", "")},
      {"0..n - 1", rest_of("Range { start: Lit(0), end: " + bin("-", var("n"), lit(1)) + ", inclusive: false }", "")},
      {"1..=k * 2", rest_of("Range { start: Lit(1), end: " + bin("*", var("k"), lit(2)) + ", inclusive: true }", "")},
      {"a << 1..b >> 1",
       rest_of("Range { start: " + bin("<<", var("a"), lit(1)) + ", end: " + bin(">>", var("b"), lit(1)) +
                   ", inclusive: false }",
               "")},
      {"i < 0..n", rest_of(bin("<", var("i"), "Range { start: Lit(0), end: Var(\"n\"), inclusive: false }"), "")},
      {"a..b..c", rest_of("Range { start: Var(\"a\"), end: Var(\"b\"), inclusive: false }", "..c")},
      {"a || b || c || d", rest_of(bin("||", var("a"), bin("||", bin("||", var("b"), var("c")), var("d"))), "")},
      // A closure's body takes the whole `||`.
      {"|x| x || y",
       rest_of("Closure { params: [\"x\"], body: " + expr_stmt(bin("||", var("x"), var("y"))) + " }", "")},
      {"(a || b) && c", rest_of(bin("&&", bin("||", var("a"), var("b")), var("c")), "")},
      {"a || b || )", "Error(Error { input: \"|| )\", code: Fail })"},
      {"a || )", "Error(Error { input: \")\", code: Tag })"},
      {"a &mutex", rest_of(bin("&", var("a"), var("mutex")), "")},
      {"a &mut b", rest_of(var("a"), "&mut b")},
      {"a - -b", rest_of(bin("-", var("a"), "UnaryOp { op: \"-\", expr: Var(\"b\") }"), "")},
      {"&mutable", rest_of("UnaryOp { op: \"&\", expr: Var(\"mutable\") }", "")},
      // `as` binds looser than a prefix operator, unless written inside parentheses.
      {"*n as f64", rest_of("Cast { expr: UnaryOp { op: \"*\", expr: Var(\"n\") }, ty: \"f64\" }", "")},
      {"-(n as f64)", rest_of("UnaryOp { op: \"-\", expr: Cast { expr: Var(\"n\"), ty: \"f64\" } }", "")},
      // Negated, a literal past i64::MAX is i64::MIN or no number at all.
      {"-9223372036854775808", rest_of("Lit(-9223372036854775808)", "")},
      {"-9223372036854775808 as i64", rest_of("Cast { expr: Lit(-9223372036854775808), ty: \"i64\" }", "")},
      {"-9223372036854775809", "Error(Error { input: \"9223372036854775809\", code: Digit })"},
      {"a += 1", "Error(Error { input: \"= 1\", code: Tag })"},
      {"a < = b", "Error(Error { input: \"= b\", code: Tag })"},
      {"x.await?", rest_of("TryProp { expr: Await(Var(\"x\")) }", "")},
      // What `?` hands on may be used further along the chain.
      {"x?.y", rest_of("FieldAccess { base: TryProp { expr: Var(\"x\") }, field: \"y\" }", "")},
      {"x?[0]?", rest_of("TryProp { expr: Subscript { base: TryProp { expr: Var(\"x\") }, index: Lit(0) } }", "")},
      {"f()?.g()?",
       rest_of("TryProp { expr: Call { receiver: Some(TryProp { expr: Call { receiver: None, method: \"f\", args: [], "
               "type_args: [], structural: false } }), method: \"g\", args: [], type_args: [], structural: false } }",
               "")},
      {"x . await", rest_of("FieldAccess { base: Var(\"x\"), field: \"await\" }", "")},
      // Type arguments after a method's name: written out with "::", or a
      // type list on one line closed right before "(". Otherwise "<" compares.
      {"a.f<T>(c)", rest_of(call("Some(Var(\"a\"))", "f", "[Var(\"c\")]", "[\"T\"]"), "")},
      {"a.f<i64, (u8, T)>()", rest_of(call("Some(Var(\"a\"))", "f", "[]", "[\"i64\", \"(u8, T)\"]"), "")},
      {"a.f::<b> (c)", rest_of(call("Some(Var(\"a\"))", "f", "[Var(\"c\")]", "[\"b\"]"), "")},
      {"a.f < b; c > (d)", rest_of(bin("<", "FieldAccess { base: Var(\"a\"), field: \"f\" }", var("b")), "; c > (d)")},
      {"a.f < b\n && c > (d)",
       rest_of(bin("&&", bin("<", "FieldAccess { base: Var(\"a\"), field: \"f\" }", var("b")), bin(">", var("c"), var("d"))),
               "")},
      {"a.f < b && c > (d)",
       rest_of(bin("&&", bin("<", "FieldAccess { base: Var(\"a\"), field: \"f\" }", var("b")), bin(">", var("c"), var("d"))),
               "")},
      {"p.x < 10 && q > 2",
       rest_of(bin("&&", bin("<", "FieldAccess { base: Var(\"p\"), field: \"x\" }", lit(10)),
                   bin(">", var("q"), lit(2))),
               "")},
      // Ranges open at an end index as slices; `_` stands for the open end.
      {"a[1..]", rest_of("Subscript { base: Var(\"a\"), index: Range { start: Lit(1), end: Ignore, inclusive: false } }", "")},
      {"a[..n]", rest_of("Subscript { base: Var(\"a\"), index: Range { start: Ignore, end: Var(\"n\"), inclusive: false } }", "")},
      {"a[..=2]", rest_of("Subscript { base: Var(\"a\"), index: Range { start: Ignore, end: Lit(2), inclusive: true } }", "")},
      {"a[..]", rest_of("Subscript { base: Var(\"a\"), index: Range { start: Ignore, end: Ignore, inclusive: false } }", "")},
      {"x as i64 as f64",
       rest_of("Cast { expr: Cast { expr: Var(\"x\"), ty: \"i64\" }, ty: \"f64\" }", "")},
      {"x asdf", rest_of(var("x"), "asdf")},
      {"t.0", "FieldAccess { base: Var(\"t\"), field: \"0\" } rest=\"\""},
      {"p.1.0 + 1", "BinaryOp { op: \"+\", left: FieldAccess { base: FieldAccess { base: Var(\"p\"), field: \"1\" }, field: \"0\" }, right: Lit(1) } rest=\"\""},
      {"f(1)(2)", rest_of(call("Some(" + call("None", "f", "[Lit(1)]") + ")", "call", "[Lit(2)]"), "")},
      {"if c { a } else { b } + 1",
       rest_of("If { cond: Var(\"c\"), then: [" + expr_stmt(var("a")) + "], else_: [" + expr_stmt(var("b")) + "] }",
               "+ 1")},
  };
  // Stopping early is a success with a non-empty rest: `a..b..c` reads one range and leaves `..c`,
  // an `if` with its blocks ends before `+ 1`, and `x asdf` leaves `asdf` because `as` must be a
  // whole word. Likewise `a &mut b` stops before `&mut`, while `a &mutex` is a bitwise and.
  for (const Case& c : cases) {
    // Once an operator is taken, a missing right operand is a failure and not a shorter success.
    // In `a += 1` the `+` is read first, so the failure points at `= 1`.
    EXPECT_EQ(show_tree(parse_expr(c.input)), c.expected) << "input: " << c.input;
  }
}

// Operators side by side that Rust groups the other way stop the parse at
// the expression, with both readings for the message.
TEST(ParserExpr, GroupingRustReadsOtherwiseIsRefused) {
  struct Refusal {
    std::string_view input;
    std::string_view at;  // where the failure points
    // The message up to its closing `: add parentheses`, which the check below appends.
    std::string readings;
  };
  // Shifts and bit operators bind tighter than `+`, `-` and `*` here but looser in Rust, so the
  // same text could compute different values. With k = 3, `1 << k - 1` is (1 << 3) - 1 = 7 here
  // and 1 << 2 = 4 in Rust; `16 >> 1 + 1` is 9 here and 4 there. Rows with only one reading, such
  // as `a << b & c`, belong in the table above.
  const Refusal cases[] = {
      {"1 << k - 1", "1 << k - 1", "`1 << k - 1` groups as `(1 << k) - 1` here but as `1 << (k - 1)` in Rust"},
      {"a + b & 12", "a + b & 12", "`a + b & 12` groups as `a + (b & 12)` here but as `(a + b) & 12` in Rust"},
      {"a - 1 | 8", "a - 1 | 8", "`a - 1 | 8` groups as `a - (1 | 8)` here but as `(a - 1) | 8` in Rust"},
      {"a | b + c", "a | b + c", "`a | b + c` groups as `(a | b) + c` here but as `a | (b + c)` in Rust"},
      {"1 + 2 << 3", "1 + 2 << 3", "`1 + 2 << 3` groups as `1 + (2 << 3)` here but as `(1 + 2) << 3` in Rust"},
      {"16 >> 1 + 1", "16 >> 1 + 1", "`16 >> 1 + 1` groups as `(16 >> 1) + 1` here but as `16 >> (1 + 1)` in Rust"},
      {"a * b << c", "a * b << c", "`a * b << c` groups as `a * (b << c)` here but as `(a * b) << c` in Rust"},
      // Longer chains show the part Rust regroups.
      {"a + b + c << d", "a + b + c << d",
       "`a + b + c << d` groups as `a + b + (c << d)` here but as `(a + b + c) << d` in Rust"},
      {"x == a - b << c * d", "b << c * d",
       "`b << c * d` groups as `(b << c) * d` here but as `b << (c * d)` in Rust"},
      {"a << b & c + d", "a << b & c + d",
       "`a << b & c + d` groups as `(a << b & c) + d` here but as `a << b & (c + d)` in Rust"},
      // Inside brackets and calls alike; a parenthesised part is one operand.
      {"f(x, (a) + b ^ c)", "(a) + b ^ c",
       "`(a) + b ^ c` groups as `(a) + (b ^ c)` here but as `((a) + b) ^ c` in Rust"},
      {"v[i - 1 >> 1]", "i - 1 >> 1", "`i - 1 >> 1` groups as `i - (1 >> 1)` here but as `(i - 1) >> 1` in Rust"},
      {"if a & 1 - b == 0 { 1 } else { 2 }", "a & 1 - b",
       "`a & 1 - b` groups as `(a & 1) - b` here but as `a & (1 - b)` in Rust"},
  };
  for (const Refusal& c : cases) {
    auto parsed = parse_expr(c.input);
    // The checks below read failure(), which belongs to a failed result, so this has to be an
    // assert. It leaves the whole test, and rows after the first broken one are not run.
    ASSERT_FALSE(parsed.ok()) << "input: " << c.input;
    EXPECT_EQ(parsed.failure().kind, frontend::parser::ErrorKind::Refused) << "input: " << c.input;
    // If the refusal were recoverable, an enclosing rule could fall back to another reading of the
    // same text and the message would be lost.
    EXPECT_FALSE(parsed.failure().recoverable()) << "input: " << c.input;
    // The failure's input runs on to the end of the text, so only its start is compared. It begins
    // at the part that Rust regroups: for `x == a - b << c * d` that is `b << c * d`, and for `v[i
    // - 1 >> 1]` it still carries the `]`.
    EXPECT_TRUE(parsed.failure().input.starts_with(c.at)) << "input: " << c.input << "\nat: " << parsed.failure().input;
    auto refusal = frontend::parser::refusal_of(parsed.failure());
    // The optional is dereferenced below, so an empty one must end the test here.
    ASSERT_TRUE(refusal.has_value()) << "input: " << c.input;
    EXPECT_EQ(refusal->code, "E1001") << "input: " << c.input;
    EXPECT_EQ(refusal->message, std::string(c.readings) + ": add parentheses") << "input: " << c.input;
  }
}

}  // namespace
}  // namespace kivo::test

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ctfe_nodes.hpp"
#include "diagnostics/reporter.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/ctfe/evaluator.hpp"

namespace {

using namespace ctfe_test;
using kivo::diagnostics::Diagnostic;
using kivo::diagnostics::DiagnosticReporter;
using kivo::diagnostics::TL_REPORTER;
using kivo::middle::ctfe::evaluate_constants;

ast::AstNode const_def(std::string name, std::string ty, ast::AstNode value) {
  return ast::ConstDef{std::move(name), std::move(ty), std::move(value), {}, false, false};
}

std::vector<Diagnostic> take_warnings() {
  return TL_REPORTER.with([](DiagnosticReporter& r) {
    auto out = r.diagnostics;
    r.clear();
    return out;
  });
}

ast::Nodes parse(const std::string& source) {
  auto parsed = kivo::frontend::parser::top_level::parse_kivo(source);
  EXPECT_TRUE(parsed.ok() && parsed.rest().find_first_not_of(" \n") == std::string_view::npos)
      << "does not parse whole: " << source;
  return parsed.ok() ? parsed.value() : ast::Nodes{};
}

// What a rewritten item is judged by: a constant's value, or a function's
// body statements and trailing expression.
std::string shape(const ast::AstNode& item) {
  if (const auto* def = item.get_if<ast::ConstDef>()) return ast::debug_text(*def->value);
  if (const auto* def = item.get_if<ast::FuncDef>()) {
    return ast::debug_text(def->body) + " => " + (def->ret_expr ? ast::debug_text(**def->ret_expr) : "None");
  }
  return ast::debug_text(item);
}

std::string body_shape(ast::Nodes body, std::optional<ast::AstNode> ret_expr = std::nullopt) {
  return ast::debug_text(body) + " => " + (ret_expr ? ast::debug_text(*ret_expr) : "None");
}

TEST(CtfeRewrite, FoldsConstantsCallsAndBranches) {
  struct Case {
    const char* source;
    size_t item;  // the item whose rewrite is checked
    std::string expected;
  };
  // A branch whose last statement ends in `;` holds the unit value last.
  const ast::AstNode unit = ast::Tuple{};
  const Case cases[] = {
      {"const A: i64 = 2 + 3;", 0, ast::debug_text(lit(5))},
      {"const T: bool = 1 < 2;", 0, ast::debug_text(lit(1))},
      {"const F: bool = !true;", 0, ast::debug_text(boolean(false))},
      {"const A: i64 = 2 + 3; const B: i64 = A + 1;", 1, ast::debug_text(lit(6))},
      {"const D: [i64; 2] = [1, 2];", 0, ast::debug_text(array({lit(1), lit(2)}))},
      {"const D: [i64; 2] = [4, 5]; const E: i64 = D[1];", 1, ast::debug_text(lit(5))},
      {"const X: i64 = { return 3; }; const Y: i64 = { let a = 2; a * 3 };", 1, ast::debug_text(lit(6))},
      {"comptime fn fact(n: i64) -> i64 { let mut r = 1; for i in 1..=n { r = r * i; } r }"
       " const F5: i64 = fact(5);",
       1, ast::debug_text(lit(120))},
      {"const fn sq(x: i64) -> i64 { x * x } fn m() -> i64 { sq(4); sq(2 + 2); sq(y); 0 }", 1,
       body_shape({lit(16), lit(16), call("sq", {var("y")})}, lit(0))},
      {"fn plain(x: i64) -> i64 { x } fn m() -> i64 { plain(4); v.sq(4); 0 }", 1,
       body_shape({call("plain", {lit(4)}), method_call(var("v"), "sq", {lit(4)})}, lit(0))},
      {"fn m() -> i64 { if true { f(); } if !false { g(); } if false { f(); } if 1 == 1 { f(); } 0 }", 0,
       body_shape({block({call("f"), unit}), block({call("g"), unit}), block({}), if_(lit(1), {call("f"), unit})},
                  lit(0))},
      {"fn m() -> i64 { x = 2 + 3; 0 }", 0, body_shape({assign(var("x"), bin("+", lit(2), lit(3)))}, lit(0))},
      {"fn m() -> i64 { const W: i64 = 1 + 1; { const Z: i64 = 1 + 1; 5 } }", 0,
       body_shape({const_def("W", "i64", lit(2))}, block({const_def("Z", "i64", bin("+", lit(1), lit(1))), lit(5)}))},
      // Comparisons are truth values where they meet `!`, `&&`, `||` or a
      // variable; only a comparison that is itself a condition stays `Lit`.
      {"const G: bool = !(1 < 2);", 0, ast::debug_text(boolean(false))},
      {"const H: bool = 1 < 2 && 3 < 4;", 0, ast::debug_text(boolean(true))},
      {"const T: bool = 1 < 2; const U: bool = !T;", 1, ast::debug_text(boolean(false))},
      {"const T: bool = 1 < 2; fn g() -> i64 { if !T { 1 } else { 2 } }", 1, body_shape({}, lit(2))},
      {"fn m() -> i64 { let b = 3 < 5; if !(1 < 2) { f(); } 0 }", 0,
       body_shape({let("b", boolean(true)), block({})}, lit(0))},
      {"const N: i64 = 5; fn f(N: i64) -> i64 { N }", 1, body_shape({}, var("N"))},
      {"const N: i64 = 5; fn g() -> i64 { N }", 1, body_shape({}, lit(5))},
      {"const N: i64 = 5; fn h() -> i64 { let N = 1; N }", 1, body_shape({let("N", lit(1))}, var("N"))},
      // Repeat counts fold where constants and const fns can compute them;
      // a count made of a local stays for lowering to refuse.
      {"const N: i64 = 3; const fn twice(k: i64) -> i64 { 2 * k }"
       " fn m() -> i64 { let a = [0; N + 1]; let b = [7; twice(N)]; let c = [1; n]; 0 }",
       2,
       body_shape({let("a", ast::ArrayRepeat{lit(0), lit(4)}), let("b", ast::ArrayRepeat{lit(7), lit(6)}),
                   let("c", ast::ArrayRepeat{lit(1), var("n")})},
                  lit(0))},
      // A comptime block is its value when constants alone compute it, and
      // stays a block (its body folded) when it reads a local.
      {"const K: i64 = 7; fn m() -> i64 { let a = comptime { 6 * K }; let b = comptime { x + 2 * 3 }; 0 }", 1,
       body_shape({let("a", lit(42)), let("b", ast::ComptimeBlock{{bin("+", var("x"), lit(6))}})}, lit(0))},
      {"const K: i64 = 7; fn m(K: i64) -> i64 { let a = comptime { K + 1 }; 0 }", 1,
       body_shape({let("a", ast::ComptimeBlock{{bin("+", var("K"), lit(1))}})}, lit(0))},
      {"const N: i64 = 5; fn k() -> i64 { let c = |N| N + 1; N }", 1,
       body_shape({parse("fn x() { let c = |N| N + 1; }")[0].as<ast::FuncDef>().body[0]}, var("N"))},
  };
  for (const auto& c : cases) {
    take_warnings();
    ast::Nodes items = parse(c.source);
    auto got = evaluate_constants(items);
    ASSERT_TRUE(got.ok()) << "input: " << c.source;
    ASSERT_EQ(got->size(), items.size()) << "input: " << c.source;
    EXPECT_EQ(shape((*got)[c.item]), c.expected) << "input: " << c.source;
    EXPECT_TRUE(take_warnings().empty()) << "input: " << c.source;
  }
  EXPECT_TRUE(evaluate_constants({})->empty());
}

// An integer constant is computed at its declared type, as Rust computes
// it: its own arithmetic may not leave the type (the whole rewrite fails
// with OutOfType, which stops the compile), while the const fns it calls
// wrap at their types as a release build does. A call folded where a
// function runs keeps its result type.
TEST(CtfeRewrite, IntegerConstantsAtTheirDeclaredType) {
  struct Case {
    const char* source;
    size_t item;
    std::string expected;  // the item's shape, or the error's text
  };
  const auto out_of_type = [](const char* name, const char* type) {
    return fmt::format("computing constant `{}` overflows its type {}", name, type);
  };
  const Case cases[] = {
      {"const C: i8 = 100 + 100;", 0, out_of_type("C", "i8")},
      {"const F: u32 = 0 - 1;", 0, out_of_type("F", "u32")},
      {"static S: u8 = 250 + 10;", 0, out_of_type("S", "u8")},
      {"const L: u8 = 256;", 0, out_of_type("L", "u8")},
      {"const M: i8 = -129;", 0, out_of_type("M", "i8")},
      {"const E: i64 = 9223372036854775807 + 1;", 0, out_of_type("E", "i64")},
      {"const X: u8 = 1 << 8;", 0, out_of_type("X", "u8")},
      {"const A: u8 = 200; const B: u8 = A + 100;", 1, out_of_type("B", "u8")},
      {"const fn big() -> i64 { 300 } const P: u8 = big();", 1, out_of_type("P", "u8")},
      {"const N: i8 = -128;", 0, ast::debug_text(lit(-128))},
      {"const K: u8 = 255 - 1 + 1;", 0, ast::debug_text(lit(255))},
      {"const H: u64 = 1 << 63;", 0, ast::debug_text(lit(INT64_MIN))},
      {"const G: u64 = (1 << 63) / 2 * 3;", 0, ast::debug_text(lit(int64_t{3} << 62))},
      {"const T: u8 = 300u16 as u8;", 0, ast::debug_text(lit(44))},
      {"const fn f(x: u8) -> u8 { x + 200 } const V: u8 = f(100);", 1, ast::debug_text(lit(44))},
      {"const fn h(x: u8) -> u8 { (x + 200) / 2 } const V: u8 = h(100);", 1, ast::debug_text(lit(22))},
      {"const fn n(x: i8) -> i8 { let y = x * 2; y / 2 } const V: i8 = n(100);", 1, ast::debug_text(lit(-28))},
      {"const fn top(a: u64, b: u64) -> u64 { if a > b { a } else { b } } const V: u64 = top(1 << 63, 5);", 1,
       ast::debug_text(lit(INT64_MIN))},
      {"const fn f(x: u8) -> u8 { x + 200 } fn m() -> u8 { f(100) }", 1,
       body_shape({}, ast::Cast{lit(44), "u8"})},
  };
  for (const auto& c : cases) {
    ast::Nodes items = parse(c.source);
    auto got = evaluate_constants(items);
    take_warnings();
    if (!got.ok()) {
      EXPECT_EQ(got.error().kind, kivo::middle::ctfe::CtfeError::Kind::OutOfType) << "input: " << c.source;
      EXPECT_EQ(got.error().to_string(), c.expected) << "input: " << c.source;
      continue;
    }
    ASSERT_GT(got->size(), c.item) << "input: " << c.source;
    EXPECT_EQ(shape((*got)[c.item]), c.expected) << "input: " << c.source;
  }
}

TEST(CtfeRewrite, UnevaluableConstantFilesOneWarningAndStays) {
  take_warnings();
  ast::Nodes items = parse("const C: i64 = 10 / 0; const G: i64 = 1;");
  auto got = evaluate_constants(items);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(ast::debug_text(*got), ast::debug_text(items));
  auto warnings = take_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].code, "WW6001");
  EXPECT_EQ(warnings[0].message, "Could not evaluate constant C: invalid operation '/' for types i64 and i64");
  EXPECT_EQ(warnings[0].severity, kivo::diagnostics::Severity::Warning);
  EXPECT_FALSE(warnings[0].span.has_value());
  EXPECT_FALSE(warnings[0].note || warnings[0].help || warnings[0].context);
  EXPECT_TRUE(warnings[0].suggestions.empty());
}

// A constant inside a function must not read a top-level constant that a
// local of the same name hides: it stays as written.
TEST(CtfeRewrite, LocalHidesTopLevelConstantInsideFunctionConstants) {
  take_warnings();
  ast::Nodes items = parse(
      "const N: i64 = 5;"
      "fn f(N: i64) -> i64 { const M: i64 = N + 1; M }"
      "fn g() -> i64 { const M: i64 = N + 1; M }");
  auto got = evaluate_constants(items);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(shape((*got)[1]), body_shape({const_def("M", "i64", bin("+", var("N"), lit(1)))}, var("M")));
  EXPECT_EQ(shape((*got)[2]), body_shape({const_def("M", "i64", lit(6))}, var("M")));
  auto warnings = take_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "Could not evaluate constant M: undefined variable: N");
}

}  // namespace

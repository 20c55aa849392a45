#include <gtest/gtest.h>

#include "ctfe_nodes.hpp"
#include "diagnostics/reporter.hpp"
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

ast::AstNode fn(std::string name, std::vector<std::string> params, ast::Nodes body,
                std::optional<ast::AstNode> ret_expr = std::nullopt) {
  ast::AstNode def = const_fn(std::move(name), std::move(params), std::move(body), std::move(ret_expr));
  def.as<ast::FuncDef>().const_ = false;
  return def;
}

std::vector<Diagnostic> take_warnings() {
  return TL_REPORTER.with([](DiagnosticReporter& r) {
    auto out = r.diagnostics;
    r.clear();
    return out;
  });
}

TEST(ctfe_rewrite, FoldsConstantsCallsAndBranches) {
  auto sq = const_fn("sq", {"x"}, {}, bin("*", var("x"), var("x")));
  struct Case {
    const char* source;
    ast::Nodes items;
    ast::Nodes expected;
  };
  const Case cases[] = {
      {"const A: i64 = 2 + 3;", {const_def("A", "i64", bin("+", lit(2), lit(3)))},
       {const_def("A", "i64", lit(5))}},
      {"const T: bool = 1 < 2;", {const_def("T", "bool", bin("<", lit(1), lit(2)))},
       {const_def("T", "bool", lit(1))}},
      {"const F: bool = !true;", {const_def("F", "bool", un("!", boolean(true)))},
       {const_def("F", "bool", boolean(false))}},
      {"const A: i64 = 2 + 3; const B: i64 = A + 1;",
       {const_def("A", "i64", bin("+", lit(2), lit(3))), const_def("B", "i64", bin("+", var("A"), lit(1)))},
       {const_def("A", "i64", lit(5)), const_def("B", "i64", lit(6))}},
      {"const D: [i64; 2] = [1, 2];", {const_def("D", "[i64; 2]", array({lit(1), lit(2)}))},
       {const_def("D", "[i64; 2]", array({lit(1), lit(2)}))}},
      {"const D = [4, 5]; const E: i64 = D[1];",
       {const_def("D", "[i64; 2]", array({lit(4), lit(5)})), const_def("E", "i64", index(var("D"), lit(1)))},
       {const_def("D", "[i64; 2]", array({lit(4), lit(5)})), const_def("E", "i64", lit(5))}},
      {"const X: i64 = { return 3; }; const Y: i64 = { let a = 2; a * 3 };",
       {const_def("X", "i64", block({ret(lit(3))})),
        const_def("Y", "i64", block({let("a", lit(2)), bin("*", var("a"), lit(3))}))},
       {const_def("X", "i64", lit(3)), const_def("Y", "i64", lit(6))}},
      {"const fn sq ..; fn m() { sq(4); sq(2 + 2); sq(y); }",
       {sq, fn("m", {}, {stmt(call("sq", {lit(4)})), stmt(call("sq", {bin("+", lit(2), lit(2))})),
                         stmt(call("sq", {var("y")}))})},
       {sq, fn("m", {}, {lit(16), lit(16), call("sq", {var("y")})})}},
      {"fn plain(x) { x } fn m() { plain(4); v.sq(4); }",
       {fn("plain", {"x"}, {}, var("x")), fn("m", {}, {stmt(call("plain", {lit(4)})), stmt(method_call(var("v"), "sq", {lit(4)}))})},
       {fn("plain", {"x"}, {}, var("x")), fn("m", {}, {call("plain", {lit(4)}), method_call(var("v"), "sq", {lit(4)})})}},
      {"fn m() { if true { f(); } if !false { g(); } if false { f(); } if 1 == 1 { f(); } }",
       {fn("m", {}, {if_(boolean(true), {stmt(call("f"))}), if_(un("!", boolean(false)), {stmt(call("g"))}),
                     if_(boolean(false), {stmt(call("f"))}),
                     if_(bin("==", lit(1), lit(1)), {stmt(call("f"))})})},
       {fn("m", {}, {call("f"), call("g"), block({}), if_(lit(1), {call("f")})})}},
      {"fn m() { x = 2 + 3; }", {fn("m", {}, {assign(var("x"), bin("+", lit(2), lit(3)))})},
       {fn("m", {}, {assign(var("x"), bin("+", lit(2), lit(3)))})}},
      {"fn m() { const W: i64 = 1 + 1; { const Z: i64 = 1 + 1; 5 } }",
       {fn("m", {}, {const_def("W", "i64", bin("+", lit(1), lit(1))),
                     block({const_def("Z", "i64", bin("+", lit(1), lit(1))), lit(5)})})},
       {fn("m", {}, {const_def("W", "i64", lit(2)),
                     block({const_def("Z", "i64", bin("+", lit(1), lit(1))), lit(5)})})}},
      {"const N: i64 = 5; fn f(N: i64) -> i64 { N } fn g() -> i64 { N } fn h() -> i64 { let N = 1; N }",
       {const_def("N", "i64", lit(5)), fn("f", {"N"}, {}, var("N")), fn("g", {}, {}, var("N")),
        fn("h", {}, {let("N", lit(1))}, var("N"))},
       {const_def("N", "i64", lit(5)), fn("f", {"N"}, {}, var("N")), fn("g", {}, {}, lit(5)),
        fn("h", {}, {let("N", lit(1))}, var("N"))}},
      {"const K: i64 = 2; fn m() { for K in 0..K {} }",
       {const_def("K", "i64", lit(2)), fn("m", {}, {for_("K", bin("..", lit(0), var("K")), {})})},
       {const_def("K", "i64", lit(2)), fn("m", {}, {for_("K", bin("..", lit(0), var("K")), {})})}},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    take_warnings();
    auto got = evaluate_constants(c.items);
    ASSERT_TRUE(got.ok()) << "input: " << c.source;
    EXPECT_EQ(ast::debug_text(*got), ast::debug_text(c.expected)) << "input: " << c.source;
    EXPECT_TRUE(take_warnings().empty()) << "input: " << c.source;
  }
}

TEST(ctfe_rewrite, UnevaluableConstantFilesOneWarningAndStays) {
  take_warnings();
  ast::Nodes items = {const_def("C", "i64", bin("/", lit(10), lit(0))), const_def("G", "i64", lit(1))};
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
// local of the same name hides: it stays as written, as before constants
// were recorded.
TEST(ctfe_rewrite, LocalHidesTopLevelConstantInsideFunctionConstants) {
  take_warnings();
  ast::Nodes items = {const_def("N", "i64", lit(5)),
                      fn("f", {"N"}, {const_def("M", "i64", bin("+", var("N"), lit(1)))}),
                      fn("g", {}, {const_def("M", "i64", bin("+", var("N"), lit(1)))})};
  auto got = evaluate_constants(items);
  ASSERT_TRUE(got.ok());
  ast::Nodes expected = {const_def("N", "i64", lit(5)),
                         fn("f", {"N"}, {const_def("M", "i64", bin("+", var("N"), lit(1)))}),
                         fn("g", {}, {const_def("M", "i64", lit(6))})};
  EXPECT_EQ(ast::debug_text(*got), ast::debug_text(expected));
  auto warnings = take_warnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "Could not evaluate constant M: undefined variable: N");
}

TEST(ctfe_rewrite, ComptimeFunctionComputesAConstant) {
  auto fact = const_fn("fact", {"n"},
                       {let("r", lit(1)),
                        for_("i", range(1, var("n"), true), {assign(var("r"), bin("*", var("r"), var("i")))})},
                       var("r"));
  fact.as<ast::FuncDef>().const_ = false;
  fact.as<ast::FuncDef>().comptime_ = true;
  ast::Nodes items = {fact, const_def("F5", "i64", call("fact", {lit(5)}))};
  auto got = evaluate_constants(items);
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(ast::debug_text((*got)[1]), ast::debug_text(const_def("F5", "i64", lit(120))));
}

}  // namespace

/*
 * Runs process_attributes and create_test_function on items parsed from source, and compares the
 * generated nodes, the failure text and the diagnostics filed on the way. Diagnostics collect in
 * the shared TL_REPORTER, so take_filed has to empty it before the table starts and after each
 * case. Nodes are compared through their debug text, which lets a success and a failure share one
 * expected string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "frontend/macro_expand.hpp"
#include "frontend/parser/top_level.hpp"

namespace {

namespace ast = kivo::frontend::ast;
using kivo::diagnostics::DiagnosticReporter;
using kivo::diagnostics::TL_REPORTER;
using namespace kivo::frontend::macro_expand;

ast::AstNode item(const std::string& source) {
  auto parsed = kivo::frontend::parser::top_level::parse_kivo(source);
  // The rest must be empty and the count exactly one, so a half-parsed source is reported here and
  // not as a puzzling mismatch later. The function returns a value, so it uses EXPECT and falls
  // back to an empty node.
  EXPECT_TRUE(parsed.ok() && parsed.rest().empty() && parsed.value().size() == 1) << "not one item: " << source;
  return parsed.ok() && !parsed.value().empty() ? parsed.value().front() : ast::AstNode{};
}

// "severity code message" of everything filed since the last call.
std::vector<std::string> take_filed() {
  return TL_REPORTER.with([](DiagnosticReporter& r) {
    std::vector<std::string> out;
    for (const auto& d : r.diagnostics) {
      // A diagnostic without a code leaves two spaces in a row. The suffix makes a comparison fail
      // if a warning unexpectedly carries suggestions.
      out.push_back(std::string(kivo::diagnostics::to_string(d.severity)) + " " + d.code.value_or("") + " " +
                    d.message + (d.suggestions.empty() ? "" : " +suggestions"));
    }
    r.clear();
    return out;
  });
}

ast::AstNode test_copy_of_add() {
  ast::FuncDef def;
  def.name = "test_add";
  def.params = {{"a", "i64"}};
  def.ret = "i64";
  // Only the body is taken over. The trailing value `b` is held apart in ret_expr, which stays
  // unset here because the generated copy drops it.
  def.body = item("fn add(a: i64) -> i64 { let b = a; b }").as<ast::FuncDef>().body;
  def.doc = "Test for add";
  return def;
}

TEST(MacroAttributes, GenerateCheckOrWarn) {
  const std::string add = "pub fn add(a: i64) -> i64 { let b = a; b }";
  const std::string point = "struct P { x: i64 }";
  const std::string copy = ast::debug_text(ast::Nodes{test_copy_of_add()});
  struct Case {
    std::string what;
    ast::Strings attrs;
    std::string item;
    std::string expected;  // generated items, or "fails: ..."
    std::vector<std::string> filed;
  };
  // Attributes are handled in order up to the first failure: "frobnicate" files its warning, the
  // derive on a function fails, and "oops" is never reached. Passive names differ in whether they
  // take arguments: "inline" passes but "inline(always)" is unknown, while "cfg(unix)" passes.
  const Case cases[] = {
      {"no attributes", {}, add, "[]", {}},
      {"derive checks only", {"derive(Debug, Clone)"}, point, "[]", {}},
      {"derive on an enum", {"derive(Copy, PartialEq, Eq)"}, "enum E { A, B }", "[]", {}},
      {"unsupported derive", {"derive(Foo)"}, point, "fails: Unsupported derive trait: Foo", {}},
      {"derive not closed", {"derive(Debug"}, point, "fails: Not a derive attribute: derive(Debug", {}},
      {"derive on a function", {"derive(Debug)"}, add, "fails: derive attribute can only be used on struct or enum", {}},
      {"test", {"test"}, add, copy, {}},
      {"test with an argument", {"test(should_panic)"}, add, copy, {}},
      {"test twice", {"test", "test"}, add, ast::debug_text(ast::Nodes{test_copy_of_add(), test_copy_of_add()}), {}},
      {"test on a struct", {"test"}, point, "fails: #[test] can only be used on functions", {}},
      {"passive attributes", {"inline", "must_use", "cfg(unix)", "allow(x)", "deny(x)", "warn(x)", "repr(C)"}, add,
       "[]", {}},
      {"unknown attributes", {"inline(always)", "testing"}, add, "[]",
       {"warning WW5001 Unknown attribute: inline(always)", "warning WW5001 Unknown attribute: testing"}},
      {"warning filed before the failure", {"frobnicate", "derive(Debug)", "oops"}, add,
       "fails: derive attribute can only be used on struct or enum", {"warning WW5001 Unknown attribute: frobnicate"}},
  };
  // Drops whatever earlier tests left behind, which would otherwise count against the first case.
  take_filed();
  for (const Case& c : cases) {
    const ast::AstNode node = item(c.item);
    const auto got = process_attributes(c.attrs, node);
    EXPECT_EQ(got ? ast::debug_text(got.value()) : "fails: " + got.error(), c.expected) << c.what;
    EXPECT_EQ(take_filed(), c.filed) << c.what;
  }
}

TEST(MacroAttributes, TestCopyKeepsKindsButNotTheValue) {
  // The body `{ n }` is a lone value, so the check on ret_expr below shows a value being dropped,
  // not one that was never there.
  ast::FuncDef def = item("async fn poll(n: i64) -> i64 { n }").as<ast::FuncDef>();
  def.const_ = true;
  def.comptime_ = true;
  def.attrs = {"test"};
  def.single_line = true;
  const auto made = create_test_function(def);
  ASSERT_TRUE(made) << made.error();
  const auto& copy = made->as<ast::FuncDef>();
  EXPECT_EQ(copy.name, "test_poll");
  EXPECT_TRUE(copy.async_);
  EXPECT_TRUE(copy.const_);
  EXPECT_FALSE(copy.comptime_);
  EXPECT_FALSE(copy.single_line);
  EXPECT_TRUE(copy.attrs.empty());
  EXPECT_FALSE(copy.ret_expr.has_value());
  const std::string other_kinds[] = {"extern fn f(a: i64) -> i64;", "struct S { a: i64 }"};
  for (const std::string& source : other_kinds) {
    const auto refused = create_test_function(item(source));
    ASSERT_FALSE(refused) << source;
    EXPECT_EQ(refused.error(), "#[test] can only be used on functions") << source;
  }
}

}  // namespace

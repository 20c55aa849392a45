/*
 * Feeds small kivo programs through the parser and then through settle_body_items, and compares
 * the fault, if there is one, with the exact expected text. The pass edits the parsed nodes in
 * place, so the second test reads the same items afterwards to see the name a nested function was
 * given and the call that must follow it. written_names then has to turn that given name back into
 * the source spelling inside a message.
 */
#include <gtest/gtest.h>

#include "frontend/modules/module_tree.hpp"
#include "frontend/parser/top_level.hpp"

namespace kivo::test {
namespace {

namespace modules = frontend::modules;

std::string settled(std::string_view source) {
  auto parsed = frontend::parser::top_level::parse_kivo(source);
  // A source that fails to parse gets its own answer, so it can't be taken for the empty string
  // that stands for no fault.
  if (!parsed.ok()) return "does not parse";
  frontend::ast::Nodes items = std::move(parsed).value();
  auto fault = modules::settle_body_items(items);
  return fault ? fault->code + " " + fault->message : "";
}

TEST(BodyItems, NamesDefinedTwiceAtOneLevelAreRefused) {
  struct Case {
    std::string_view source;
    std::string expected;
  };
  const Case cases[] = {
      {"fn a() -> i64 { 1 } fn b() {} fn a() -> i64 { 2 }",
       "E6004 the name `a` is defined twice at the top level, as `fn a` and as `fn a`: rename one"},
      {"const N: i64 = 1; fn N() -> i64 { 2 }",
       "E6004 the name `N` is defined twice at the top level, as `const N` and as `fn N`: rename one"},
      {"struct P { x: i64 } enum P { A }",
       "E6004 the name `P` is defined twice at the top level, as `struct P` and as `enum P`: rename one"},
      {"mod m { fn f() {} fn f() {} }",
       "E6004 the name `f` is defined twice in module `m`, as `fn f` and as `fn f`: rename one"},
      {"struct S { v: i64 } impl S { fn m(&self) {} fn m(&self) {} }",
       "E6004 the name `m` is defined twice in `impl S`, as `fn m` and as `fn m`: rename one"},
      {"fn main() { fn h() {} let x = 1; fn h() {} }",
       "E6004 the name `h` is defined twice in the body of `main`, as `fn h` and as `fn h`: rename one"},
      {"fn a() { struct P { x: i64 } } fn b() { enum P { Q } }",
       "E6004 the functions `a` and `b` both declare a type or trait `P`: kivo keeps one namespace of types, so "
       "rename one"},
      {"struct P { x: i64 } fn a() { struct P { y: i64 } }",
       "E6004 the function `a` declares a type or trait `P` that is also declared outside it: kivo keeps one "
       "namespace of types, so rename one"},
      // One name at different levels, or in the two namespaces, is not
      // defined twice.
      {"fn f() {} fn main() { fn f() {} { fn f() {} } }", ""},
      {"struct P { x: i64 } fn P() {}", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(settled(c.source), c.expected) << c.source;
}

TEST(BodyItems, MessagesNameBodyFunctionsAsWritten) {
  auto parsed = frontend::parser::top_level::parse_kivo("fn f() {} fn main() { fn f() {} f() }");
  ASSERT_TRUE(parsed.ok());
  frontend::ast::Nodes items = std::move(parsed).value();
  ASSERT_FALSE(modules::settle_body_items(items));
  // Index 1 is main. Its nested f is body[0], and the trailing f() without a semicolon is held in
  // ret_expr, not in body.
  const auto& body = items[1].as<frontend::ast::FuncDef>();
  const std::string given = body.body[0].as<frontend::ast::FuncDef>().name;
  EXPECT_NE(given, "f");
  EXPECT_EQ(body.ret_expr->get().as<frontend::ast::Call>().method, given);
  // The given name is also replaced where it is only the front of a longer identifier, so the
  // `_inst_i64` tail stays behind `f`.
  EXPECT_EQ(modules::written_names("function " + given + " takes 0 arguments; `" + given + "_inst_i64`"),
            "function f takes 0 arguments; `f_inst_i64`");
}

}  // namespace
}  // namespace kivo::test

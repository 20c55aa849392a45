/*
 * Checks the context used for compile-time evaluation: nested variable scopes, constants, arrays
 * reached by variable name, and registered functions. Each test builds its own ConstContext,
 * changes it and reads it back. Values and errors are compared as text, through show or to_string,
 * so the wording of the messages is part of what is tested.
 */
#include <gtest/gtest.h>

#include "ctfe_nodes.hpp"
#include "middle/ctfe/context.hpp"

namespace {

using kivo::middle::ctfe::ConstContext;
using ctfe_test::ConstValue;
using ctfe_test::show;

TEST(CtfeContext, NewContextHasOnlyTheGlobalScope) {
  ConstContext cx;
  // The refused exit must leave the global scope in place, which the count of 1 below confirms.
  auto exit = cx.exit_scope();
  ASSERT_FALSE(exit.ok());
  EXPECT_EQ(exit.error().to_string(), "scope error: cannot exit global scope");
  EXPECT_EQ(cx.scope_count(), 1u);
  EXPECT_FALSE(cx.get_variable("x").has_value());
  // A missing name is reported as such, before the index plays any part.
  EXPECT_EQ(show(cx.get_array_element("x", 0)), "undefined variable: x");
}

TEST(CtfeContext, InnerDefinitionShadowsUntilItsScopeEnds) {
  ConstContext cx;
  ASSERT_TRUE(cx.define_variable("v", ConstValue::i64(1)).ok());
  ASSERT_TRUE(cx.enter_scope().ok());
  ASSERT_TRUE(cx.define_variable("v", ConstValue::i64(2)).ok());
  EXPECT_EQ(show(*cx.get_variable("v")), "i64:2");
  // Assignment changes the nearest definition, here the inner one. The outer v therefore still
  // holds 1, neither 2 nor 3, once the inner scope is gone.
  ASSERT_TRUE(cx.assign_variable("v", ConstValue::i64(3)).ok());
  EXPECT_EQ(show(*cx.get_variable("v")), "i64:3");
  ASSERT_TRUE(cx.exit_scope().ok());
  EXPECT_EQ(show(*cx.get_variable("v")), "i64:1");
}

TEST(CtfeContext, AssignmentNeverReachesConstantsOrCreatesVariables) {
  ConstContext cx;
  cx.define_constant("K", ConstValue::i64(7));
  // Constants and variables are looked up apart from each other, so the name K is not found here
  // although a constant has it. The failed assignment also leaves no new variable behind.
  auto status = cx.assign_variable("K", ConstValue::i64(8));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().to_string(), "scope error: variable 'K' not found");
  EXPECT_EQ(show(*cx.get_constant("K")), "i64:7");
  EXPECT_FALSE(cx.get_variable("K").has_value());
}

TEST(CtfeContext, ArrayElementsByName) {
  ConstContext cx;
  ASSERT_TRUE(cx.define_variable("n", ConstValue::i64(4)).ok());
  // xs holds bare integers and ys holds full values; reading by name and index works on both,
  // while n is no array at all.
  ASSERT_TRUE(cx.define_variable("xs", ConstValue::int_array({5, 6})).ok());
  ASSERT_TRUE(cx.define_variable("ys", ConstValue::array({ConstValue::boolean(true)})).ok());
  struct Case {
    const char* name;
    uint64_t index;
    std::string expected;
  };
  // Index 1 is the last valid one for the two elements of xs, so index 2, equal to the length, is
  // the first to fail.
  const Case cases[] = {
      {"n", 0, "type mismatch: expected array or int_array, found i64"},
      {"xs", 1, "i64:6"},
      {"xs", 2, "index out of bounds: index 2, length 2"},
      {"ys", 0, "bool:true"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(cx.get_array_element(c.name, c.index)), c.expected) << c.name << "[" << c.index << "]";
  }

  // An integer array takes only i64 elements. The rejected store must leave the array as it was,
  // and the same store with an i64 then changes element 0 alone.
  auto status = cx.assign_array_element("xs", 0, ConstValue::boolean(true));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error().to_string(), "type mismatch: expected int (i64), found bool");
  EXPECT_EQ(show(*cx.get_variable("xs")), "int_array[5,6]");
  ASSERT_TRUE(cx.assign_array_element("xs", 0, ConstValue::i64(9)).ok());
  EXPECT_EQ(show(*cx.get_variable("xs")), "int_array[9,6]");
  EXPECT_EQ(cx.assign_array_element("zs", 0, ConstValue::i64(9)).error().to_string(),
            "undefined variable: zs");
}

TEST(CtfeContext, RegisteringAgainReplacesTheFunction) {
  ConstContext cx;
  cx.register_function("f", ctfe_test::const_fn("f", {}, {}, ctfe_test::lit(1)));
  // Differs from the first in having one parameter, so the count checked below tells which of the
  // two was kept.
  cx.register_function("f", ctfe_test::const_fn("f", {"a"}, {}, ctfe_test::lit(2)));
  const auto* f = cx.get_function("f");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->as<kivo::frontend::ast::FuncDef>().params.size(), 1u);
  // An unknown name gives a null pointer rather than an error, so callers have to test the result
  // before using it.
  EXPECT_EQ(cx.get_function("g"), nullptr);
}

}  // namespace

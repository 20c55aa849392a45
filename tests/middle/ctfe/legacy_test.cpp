/*
 * Checks the older evaluator interface, which reports errors as plain strings, and shows that
 * try_eval_const_call registers the function it is given under its name for later calls.
 */
#include <gtest/gtest.h>

#include "ctfe_nodes.hpp"
#include "middle/const_eval.hpp"

namespace {

using namespace ctfe_test;
using kivo::middle::const_eval::LegacyCompatConstEvaluator;
using kivo::middle::const_eval::legacy_evaluate_constants;

TEST(ConstEvalLegacy, ErrorsAreTheirTexts) {
  LegacyCompatConstEvaluator ev;
  auto division = ev.eval_const_expr(bin("/", lit(10), lit(0)));
  ASSERT_FALSE(division.ok());
  EXPECT_EQ(division.error(), "invalid operation '/' for types i64 and i64");

  auto not_a_function = ev.try_eval_const_call(lit(1), {});
  ASSERT_FALSE(not_a_function.ok());
  EXPECT_EQ(not_a_function.error(), "unsupported expression: try_eval_const_call requires a FuncDef node");

  auto items = legacy_evaluate_constants({ast::ConstDef{"A", "i64", bin("+", lit(2), lit(3)), {}, false, false}});
  ASSERT_TRUE(items.ok());
  // The trees are compared by their debug text, so the whole item has to match and not only its
  // folded value.
  EXPECT_EQ(ast::debug_text(*items),
            ast::debug_text(ast::Nodes{ast::ConstDef{"A", "i64", lit(5), {}, false, false}}));
}

TEST(ConstEvalLegacy, FirstRegisteredDefinitionWins) {
  LegacyCompatConstEvaluator ev;
  auto first = ev.try_eval_const_call(const_fn("f", {"x"}, {}, bin("+", var("x"), lit(1))), {lit(1)});
  auto second = ev.try_eval_const_call(const_fn("f", {"x"}, {}, bin("*", var("x"), lit(10))), {lit(2)});
  ASSERT_TRUE(first.ok() && second.ok());
  // A successful result can still hold no value, so both layers are checked before the double
  // dereference.
  ASSERT_TRUE(first->has_value() && second->has_value());
  EXPECT_EQ(show(**first), "i64:2");
  // The first body, x + 1, still applies and gives 2 + 1 = 3; the second, x * 10, would give 20.
  EXPECT_EQ(show(**second), "i64:3");
}

}  // namespace

/*
 * Adapts the evaluator in ctfe to callers that take errors as text: each function forwards its
 * arguments, flattens a failure with to_string, so the error's structure is lost, and moves a
 * success out of the local result.
 */
#include "middle/const_eval.hpp"

namespace kivo::middle::const_eval {

namespace ast = frontend::ast;

LegacyResult<ast::Nodes> legacy_evaluate_constants(const ast::Nodes& items) {
  // Lives for this call only, so nothing it gathers reaches a later call, unlike the member
  // evaluator_ below.
  ctfe::ConstEvaluator evaluator;
  auto result = evaluator.evaluate_program(items);
  if (!result.ok()) return support::fail(result.error().to_string());
  return std::move(*result);
}

LegacyResult<ctfe::ConstValue> LegacyCompatConstEvaluator::eval_const_expr(const ast::AstNode& node) {
  auto result = evaluator_.eval_const_expr(node);
  if (!result.ok()) return support::fail(result.error().to_string());
  return std::move(*result);
}

LegacyResult<std::optional<ctfe::ConstValue>> LegacyCompatConstEvaluator::try_eval_const_call(
    const ast::AstNode& definition, const ast::Nodes& args) {
  auto result = evaluator_.try_eval_const_call(definition, args);
  if (!result.ok()) return support::fail(result.error().to_string());
  return std::optional<ctfe::ConstValue>(std::move(*result));
}

}  // namespace kivo::middle::const_eval

// The older interface to compile-time evaluation, for callers that expect
// errors as plain strings. It forwards to the evaluator and turns every
// `CtfeError` into its message text; it evaluates nothing itself.
#pragma once

#include <optional>
#include <string>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "support/result.hpp"

namespace kivo::middle::const_eval {

// A value, or the message of the error that prevented it.
template <class T>
using LegacyResult = support::Result<T>;

// Rewrites an item list with a fresh evaluator (see ctfe::evaluate_constants).
LegacyResult<frontend::ast::Nodes> legacy_evaluate_constants(const frontend::ast::Nodes& items);

// Keeps one evaluator across calls, so functions registered by one call stay
// registered for the next.
class LegacyCompatConstEvaluator {
 public:
  LegacyCompatConstEvaluator() = default;
  static LegacyCompatConstEvaluator new_() { return LegacyCompatConstEvaluator(); }

  LegacyResult<ctfe::ConstValue> eval_const_expr(const frontend::ast::AstNode& node);
  // The optional always holds the value when there is no error.
  LegacyResult<std::optional<ctfe::ConstValue>> try_eval_const_call(
      const frontend::ast::AstNode& definition, const frontend::ast::Nodes& args);

  ctfe::ConstEvaluator& evaluator() { return evaluator_; }

 private:
  ctfe::ConstEvaluator evaluator_;
};

}  // namespace kivo::middle::const_eval

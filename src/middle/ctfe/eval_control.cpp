// Blocks, bindings, conditionals and loops of the compile-time evaluator.
#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "middle/ctfe/eval_internal.hpp"
#include "middle/ctfe/evaluator.hpp"

namespace kivo::middle::ctfe {

namespace ast = frontend::ast;
using Value = CtfeResult<ConstValue>;

namespace {

bool has_direct_let(const ast::Nodes& stmts) {
  return std::any_of(stmts.begin(), stmts.end(), [](const ast::AstNode& s) { return s.is<ast::Let>(); });
}

}  // namespace

// A block with a direct `let` gets a scope of its own; a pending return cuts
// the remaining statements.
Value ConstEvaluator::eval_block(const ast::Nodes& stmts) {
  detail::ScopeRestore restore(context);
  if (has_direct_let(stmts)) static_cast<void>(context.enter_scope());
  ConstValue value = ConstValue::unit();
  for (const auto& stmt : stmts) {
    KIVO_CTFE_TRY(v, eval_const_expr(stmt));
    value = std::move(*v);
    if (return_value) break;
  }
  return value;
}

CtfeResult<bool> ConstEvaluator::truth(const ConstValue& cond) {
  if (cond.is_i64()) return cond.as_i64() != 0;
  if (cond.is_bool()) return cond.as_bool();
  return CtfeError::type_mismatch("bool or int", cond.kind_name());
}

Value ConstEvaluator::eval_if(const ast::If& node) {
  KIVO_CTFE_TRY(cond, eval_const_expr(*node.cond));
  KIVO_CTFE_TRY(taken, truth(*cond));
  const ast::Nodes& branch = *taken ? node.then : node.else_;
  if (branch.empty()) return ConstValue::unit();
  detail::ScopeRestore restore(context);
  if (has_direct_let(branch)) static_cast<void>(context.enter_scope());
  return eval_block(branch);
}

// A variable declared with an integer type, or given a value of one, holds
// its values at that type's width.
Value ConstEvaluator::eval_let(const ast::Let& node) {
  KIVO_CTFE_TRY(value, eval_const_expr(*node.expr));
  std::optional<IntType> type = last_type_;
  const ast::AstNode* pattern = &*node.pattern;
  std::optional<std::string> declared = node.ty;
  if (const auto* annotated = pattern->get_if<ast::TypeAnnotatedPattern>()) {
    pattern = &*annotated->pattern;
    declared = annotated->ty;
  }
  if (declared) type = typed_width(*declared);
  const auto* var = pattern->get_if<ast::Var>();
  if (!var) return CtfeError::unsupported_expression("complex patterns not supported in const let bindings");
  *value = kept_at(type, std::move(*value));
  auto status = context.define_variable(var->name, *value, type);
  if (!status.ok()) return std::move(status.error());
  return value;
}

// `for v in a..b` / `a..=b` over i64. The body shares the enclosing scope and
// the loop variable outlives the loop with its last value.
Value ConstEvaluator::eval_for(const ast::For& node) {
  const ast::AstNode* start_node = nullptr;
  const ast::AstNode* end_node = nullptr;
  bool inclusive = false;
  if (const auto* range = node.expr->get_if<ast::Range>()) {
    start_node = &*range->start;
    end_node = &*range->end;
    inclusive = range->inclusive;
  } else if (const auto* op = node.expr->get_if<ast::BinaryOp>(); op && op->op == "..") {
    start_node = &*op->left;
    end_node = &*op->right;
  } else {
    return CtfeError::unsupported_expression(fmt::format(
        "for loop range must be start..end or start..=end, got: {}", ast::debug_text(*node.expr)));
  }
  KIVO_CTFE_TRY(start, eval_const_expr(*start_node));
  std::optional<IntType> type = last_type_;
  KIVO_CTFE_TRY(end, eval_const_expr(*end_node));
  if (!type) type = last_type_;
  if (!start->is_i64()) return CtfeError::type_mismatch("integer", start->kind_name());
  if (!end->is_i64()) return CtfeError::type_mismatch("integer", end->kind_name());
  // The count runs over i64: bounds of a u64 past its largest are not walked here.
  if (type && type->bits == 64 && (start->as_i64() < 0 || end->as_i64() < 0)) {
    return CtfeError::unsupported_expression("a range of unsigned bounds above i64::MAX");
  }
  const auto* var = node.pattern->get_if<ast::Var>();
  if (!var) return CtfeError::unsupported_expression("for loop variable pattern must be a simple variable");

  // Wrapping: `a..=i64::MAX` has limit i64::MIN and runs nothing.
  const int64_t limit = inclusive
                            ? static_cast<int64_t>(static_cast<uint64_t>(end->as_i64()) + 1)
                            : end->as_i64();
  for (int64_t k = start->as_i64(); k < limit; ++k) {
    if (!take_step()) return CtfeError::loop_limit_exceeded();
    context.bind_innermost(var->name, ConstValue::i64(k), type);
    for (const auto& stmt : node.body) {
      if (try_int_store(stmt)) continue;
      KIVO_CTFE_TRY(v, eval_const_expr(stmt));
      if (return_value) return ConstValue::unit();
    }
  }
  return ConstValue::unit();
}

// A while loop fails once the budget's last step has gone to one of its
// iterations, so on a fresh budget it completes at most 9,999,999 (a for
// loop up to 10,000,000). On a spent budget it runs nothing.
Value ConstEvaluator::eval_while(const ast::While& node) {
  if (budget().steps >= EvaluationBudget::kMaxSteps) return CtfeError::loop_limit_exceeded();
  while (true) {
    if (int64_t quick = 0; try_int(*node.cond, quick, kQuickNesting)) {
      if (quick == 0) return ConstValue::unit();
    } else {
      KIVO_CTFE_TRY(cond, eval_const_expr(*node.cond));
      KIVO_CTFE_TRY(taken, truth(*cond));
      if (!*taken) return ConstValue::unit();
    }
    for (const auto& stmt : node.body) {
      // An integer assignment, the usual statement of a loop, needs no result.
      if (try_int_store(stmt)) continue;
      KIVO_CTFE_TRY(v, eval_const_expr(stmt));
      if (return_value) return ConstValue::unit();
    }
    if (!take_step() || budget().steps == EvaluationBudget::kMaxSteps) return CtfeError::loop_limit_exceeded();
  }
}

}  // namespace kivo::middle::ctfe

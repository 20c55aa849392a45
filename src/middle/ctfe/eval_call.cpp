// Calls in the compile-time evaluator: the built-in min/max/abs and calls of
// user functions marked `const` or `comptime`.
#include <fmt/format.h>

#include <algorithm>

#include "middle/ctfe/eval_internal.hpp"
#include "middle/ctfe/evaluator.hpp"

namespace kivo::middle::ctfe {

namespace ast = frontend::ast;
using Value = CtfeResult<ConstValue>;

namespace {

// Lowers the call depth again on every exit of a call.
class DepthRestore {
 public:
  explicit DepthRestore(uint32_t& depth) : depth_(depth) { ++depth_; }
  DepthRestore(const DepthRestore&) = delete;
  DepthRestore& operator=(const DepthRestore&) = delete;
  ~DepthRestore() { --depth_; }

 private:
  uint32_t& depth_;
};

}  // namespace

Value ConstEvaluator::eval_function_call(const ast::AstNode* receiver, std::string_view name,
                                         const ast::Nodes& args) {
  if (receiver) return CtfeError::unsupported_expression("method calls not supported in const context");
  if (name == "min" || name == "max" || name == "abs") return eval_builtin(name, args);
  return eval_user_function_call(name, args);
}

// The built-ins take precedence over user functions of the same name.
Value ConstEvaluator::eval_builtin(std::string_view name, const ast::Nodes& args) {
  if (name == "abs") {
    if (args.size() != 1) return CtfeError::argument_count_mismatch(1, args.size());
    KIVO_CTFE_TRY(v, eval_const_expr(args[0]));
    if (!v->is_i64()) return CtfeError::type_mismatch("integer", v->kind_name());
    const int64_t x = v->as_i64();
    // Wrapping: the smallest value stays itself.
    return kept_at(last_type_, ConstValue::i64(x < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(x)) : x));
  }
  if (args.size() != 2) return CtfeError::argument_count_mismatch(2, args.size());
  KIVO_CTFE_TRY(a, eval_const_expr(args[0]));
  const std::optional<IntType> a_type = last_type_;
  KIVO_CTFE_TRY(b, eval_const_expr(args[1]));
  if (!a->is_i64() || !b->is_i64()) {
    return CtfeError::type_mismatch("integer", fmt::format("{} and {}", a->kind_name(), b->kind_name()));
  }
  const std::optional<IntType> type = a_type ? a_type : last_type_;
  // A u64's values above i64's largest are its bits' unsigned reading.
  const IntType compared = type.value_or(IntType{});
  const bool a_less = value_in(compared, a->as_i64()) < value_in(compared, b->as_i64());
  return kept_at(type, (name == "min") == a_less ? std::move(*a) : std::move(*b));
}

Value ConstEvaluator::eval_user_function_call(std::string_view name, const ast::Nodes& args) {
  if (depth >= kMaxCallDepth) {
    return CtfeError::call_failed(
        fmt::format("recursion depth limit ({}) exceeded for '{}'", kMaxCallDepth, name));
  }
  if (!take_step(EvaluationBudget::kCallSteps)) {
    return CtfeError::budget_exceeded(
        fmt::format("all {} steps are spent at a call of '{}'", EvaluationBudget::kMaxSteps, name));
  }
  DepthRestore depth_restore(depth);
  const ast::AstNode* found = context.get_function(name);
  if (!found) return CtfeError::function_not_found(std::string(name));
  const auto* def = found->get_if<ast::FuncDef>();
  if (!def) return CtfeError::call_failed(fmt::format("expected function definition for '{}'", name));
  if (!def->const_ && !def->comptime_) {
    return CtfeError::call_failed(fmt::format("function '{}' is not const or comptime", name));
  }
  // The stored definition runs in place: evaluation never changes the
  // function table, so it stays put for the whole call.
  return run_call(name, *def, args);
}

Value ConstEvaluator::run_call(std::string_view name, const ast::FuncDef& def, const ast::Nodes& args) {
  detail::ScopeRestore restore(context);
  static_cast<void>(context.enter_scope());
  if (args.size() != def.params.size()) {
    return CtfeError::argument_count_mismatch(def.params.size(), args.size());
  }
  // Arguments are evaluated with the call's scope already innermost.
  ConstValue::Array values;
  values.reserve(args.size());
  for (const auto& arg : args) {
    KIVO_CTFE_TRY(v, eval_const_expr(arg));
    values.push_back(std::move(*v));
  }
  // A parameter named twice takes the later value, as any redefinition does.
  // A parameter of a width of its own holds its values at that width.
  for (size_t i = 0; i < values.size(); ++i) {
    const std::optional<IntType> type = typed_width(def.params[i].second);
    context.bind_innermost(def.params[i].first, kept_at(type, std::move(values[i])), type);
  }
  const std::optional<IntType> result_type = typed_width(def.ret);

  return_value.reset();
  ConstValue result = ConstValue::unit();
  for (const auto& stmt : def.body) {
    KIVO_CTFE_TRY(v, eval_const_expr(stmt));
    result = std::move(*v);
    if (return_value) {
      result = std::move(*return_value);
      return_value.reset();
      return kept_at(result_type, std::move(result));
    }
  }
  if (def.ret_expr) {
    KIVO_CTFE_TRY(v, eval_const_expr(**def.ret_expr));
    result = std::move(*v);
    // A `return` inside the trailing expression (`if c { return 1 } else { 2 }`)
    // belongs to this call too; left pending it would cut the caller short.
    if (return_value) {
      result = std::move(*return_value);
      return_value.reset();
    }
  }
  return kept_at(result_type, std::move(result));
}

Value ConstEvaluator::try_eval_const_call(const ast::AstNode& definition, const ast::Nodes& args) {
  const auto* def = definition.get_if<ast::FuncDef>();
  if (!def) return CtfeError::unsupported_expression("try_eval_const_call requires a FuncDef node");
  if (!context.get_function(def->name)) context.register_function(def->name, definition);
  return eval_user_function_call(def->name, args);
}

}  // namespace kivo::middle::ctfe

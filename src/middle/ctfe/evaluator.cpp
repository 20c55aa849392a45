#include "middle/ctfe/evaluator.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <type_traits>
#include <variant>

#include "frontend/ast/literal_cast.hpp"
#include "middle/ctfe/eval_internal.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::middle::ctfe {

namespace ast = frontend::ast;
using Value = CtfeResult<ConstValue>;

namespace {

thread_local EvaluationBudget* active_budget = nullptr;

// A deep walk that continues on a fresh stack is still the same compile, so
// evaluators it creates draw on the same budget.
[[maybe_unused]] const bool carried_into_continuations = [] {
  support::carry_into_continuations({
      [] { return static_cast<void*>(active_budget); },
      [](void* captured) { active_budget = static_cast<EvaluationBudget*>(captured); },
  });
  return true;
}();

// The elements a copy of `v` allocates: an array's own elements plus those
// of the arrays nested in it. Stops counting once past `cap`.
uint64_t held_elements(const ConstValue& v, uint64_t cap) {
  if (v.is_int_array()) return v.as_int_array().size();
  if (!v.is_array()) return 0;
  uint64_t total = v.as_array().size();
  for (const auto& e : v.as_array()) {
    if (total > cap) break;
    total += held_elements(e, cap - total);
  }
  return total;
}

CtfeError out_of_elements() {
  return CtfeError::budget_exceeded(fmt::format("more than {} array elements", EvaluationBudget::kMaxElements));
}

}  // namespace

EvaluationBudgetScope::EvaluationBudgetScope() : outer_(active_budget) { active_budget = &budget_; }

EvaluationBudgetScope::~EvaluationBudgetScope() { active_budget = outer_; }

EvaluationBudget* EvaluationBudgetScope::active() { return active_budget; }

bool ConstEvaluator::take_step(uint64_t count) {
  EvaluationBudget& b = budget();
  if (count > EvaluationBudget::kMaxSteps - b.steps) return false;
  b.steps += count;
  return true;
}

bool ConstEvaluator::take_elements(uint64_t count) {
  EvaluationBudget& b = budget();
  if (count > EvaluationBudget::kMaxElements - b.elements) return false;
  b.elements += count;
  return true;
}

CtfeStatus ConstEvaluator::charge_copy(const ConstValue& v) {
  if (!v.is_array() && !v.is_int_array()) return ok_status();
  if (take_elements(held_elements(v, EvaluationBudget::kMaxElements))) return ok_status();
  return out_of_elements();
}

Value ConstEvaluator::eval_const_expr(const ast::AstNode& node) {
  // Every recursion of the evaluator passes through here, so this is where a
  // deep evaluation moves to a fresh stack instead of overflowing.
  if (support::stack_is_low()) [[unlikely]] return eval_on_fresh_stack(node);
  return eval_node(node);
}

Value ConstEvaluator::eval_on_fresh_stack(const ast::AstNode& node) {
  return support::with_stack_headroom([&] { return eval_node(node); });
}

bool ConstEvaluator::try_int(const ast::AstNode& node, int64_t& out, int budget) {
  if (const auto* lit = node.get_if<ast::Lit>()) {
    out = lit->value;
    return true;
  }
  if (const auto* var = node.get_if<ast::Var>()) {
    // A name kept at a width of its own wraps there: the general path does it.
    const ConstValue* v = nullptr;
    if (const ConstContext::Binding* binding = context.find_binding(var->name)) {
      if (binding->type) return false;
      v = &binding->value;
    } else if ((v = context.find_constant(var->name)) != nullptr && context.constant_types.count(var->name) != 0) {
      return false;
    }
    if (v == nullptr || !v->is_i64()) return false;
    out = v->as_i64();
    return true;
  }
  const auto* bin = node.get_if<ast::BinaryOp>();
  if (bin == nullptr || budget == 0) return false;
  int64_t left = 0;
  int64_t right = 0;
  if (!try_int(*bin->left, left, budget - 1) || !try_int(*bin->right, right, budget - 1)) return false;
  auto folded = fold_i64(bin->op, left, right);
  if (!folded) return false;
  out = *folded;
  return true;
}

// `v = e` and `v op= e` for an existing variable and an integer `e`; the
// general path reports everything else, failures included. The target is
// looked up before `e` is evaluated, which is the same because `e` has no
// effects.
std::optional<int64_t> ConstEvaluator::try_int_store(const ast::AstNode& node) {
  const ast::AstNode* target = nullptr;
  const ast::AstNode* value = nullptr;
  const std::string* op = nullptr;
  if (const auto* assign = node.get_if<ast::Assign>()) {
    target = &*assign->target;
    value = &*assign->value;
  } else if (const auto* assign_op = node.get_if<ast::AssignOp>()) {
    target = &*assign_op->target;
    value = &*assign_op->value;
    op = &assign_op->op;
  } else {
    return std::nullopt;
  }
  const auto* var = target->get_if<ast::Var>();
  if (var == nullptr) return std::nullopt;
  ConstContext::Binding* binding = context.find_binding(var->name);
  if (binding == nullptr || binding->type) return std::nullopt;
  ConstValue* slot = &binding->value;
  int64_t v = 0;
  if (!try_int(*value, v, kQuickNesting)) return std::nullopt;
  if (op != nullptr) {
    if (!slot->is_i64()) return std::nullopt;
    auto folded = fold_i64(*op, slot->as_i64(), v);
    if (!folded) return std::nullopt;
    v = *folded;
  }
  slot->set_i64(v);
  return v;
}

namespace {

// The forms whose value has the integer type of what they compute or
// hold; every other form's value has none worth keeping.
bool passes_its_type(const ast::AstNode& node) {
  return node.is<ast::Var>() || node.is<ast::Cast>() || node.is<ast::UnaryOp>() || node.is<ast::BinaryOp>() ||
         node.is<ast::Call>() || node.is<ast::Block>() || node.is<ast::If>() || node.is<ast::ExprStmt>() ||
         node.is<ast::Return>() || node.is<ast::Assign>() || node.is<ast::AssignOp>() || node.is<ast::Let>() ||
         node.is<ast::ConstDef>();
}

}  // namespace

// The dispatch table: one row per node kind the evaluator knows.
Value ConstEvaluator::eval_node(const ast::AstNode& node) {
  last_type_.reset();
  // Loop bodies are mostly integer arithmetic and assignments of it to
  // variables: the quick path first. It takes only names of no width of
  // their own, so its values have none either.
  if (int64_t quick = 0; node.is<ast::BinaryOp>() && try_int(node, quick, kQuickNesting)) {
    return ConstValue::i64(quick);
  }
  if (std::optional<int64_t> stored = try_int_store(node)) return ConstValue::i64(*stored);
  Value out = std::visit(
      [&](const auto& n) -> Value {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, ast::Lit>) return ConstValue::i64(n.value);
        else if constexpr (std::is_same_v<T, ast::Bool>) return ConstValue::boolean(n.value);
        else if constexpr (std::is_same_v<T, ast::Var>) return eval_var(n);
        else if constexpr (std::is_same_v<T, ast::ExprStmt>) return eval_const_expr(*n.expr);
        else if constexpr (std::is_same_v<T, ast::ConstDef>) return eval_const_expr(*n.value);
        else if constexpr (std::is_same_v<T, ast::UnaryOp>) return eval_unary_op(n.op, *n.expr);
        else if constexpr (std::is_same_v<T, ast::BinaryOp>) return eval_binary_op(n.op, *n.left, *n.right);
        else if constexpr (std::is_same_v<T, ast::Assign>) return eval_assignment(*n.target, *n.value);
        else if constexpr (std::is_same_v<T, ast::AssignOp>) return eval_assign_op(n);
        else if constexpr (std::is_same_v<T, ast::Subscript>) return eval_subscript(n);
        else if constexpr (std::is_same_v<T, ast::Return>) {
          KIVO_CTFE_TRY(v, eval_const_expr(*n.value));
          return_value = *v;
          return std::move(*v);
        }
        else if constexpr (std::is_same_v<T, ast::If>) return eval_if(n);
        else if constexpr (std::is_same_v<T, ast::Block>) return eval_block(n.body);
        else if constexpr (std::is_same_v<T, ast::Let>) return eval_let(n);
        else if constexpr (std::is_same_v<T, ast::For>) return eval_for(n);
        else if constexpr (std::is_same_v<T, ast::While>) return eval_while(n);
        else if constexpr (std::is_same_v<T, ast::Loop>) {
          return CtfeError::unsupported_expression("loop statements not supported in const context");
        }
        else if constexpr (std::is_same_v<T, ast::ArrayLit>) return eval_array_lit(n);
        else if constexpr (std::is_same_v<T, ast::ArrayRepeat>) return eval_array_repeat(n);
        else if constexpr (std::is_same_v<T, ast::Call>) {
          return eval_function_call(n.receiver ? &**n.receiver : nullptr, n.method, n.args);
        }
        else if constexpr (std::is_same_v<T, ast::Cast>) return eval_cast(n);
        else return CtfeError::unsupported_expression(ast::debug_text(node));
      },
      node.variant());
  if (!passes_its_type(node)) last_type_.reset();
  return out;
}

// Scopes first, then the constants; no copy until the value is returned.
Value ConstEvaluator::eval_var(const ast::Var& var) {
  const ConstValue* v = nullptr;
  if (const ConstContext::Binding* binding = context.find_binding(var.name)) {
    v = &binding->value;
    last_type_ = binding->type;
  } else if ((v = context.find_constant(var.name)) != nullptr) {
    last_type_ = context.int_type_of(var.name);
  }
  if (v == nullptr) return CtfeError::undefined_variable(var.name);
  auto charged = charge_copy(*v);
  if (!charged.ok()) return std::move(charged.error());
  return *v;
}

ConstValue ConstEvaluator::kept_at(std::optional<IntType> t, ConstValue value) {
  last_type_ = t;
  if (!t || !value.is_i64()) return value;
  return ConstValue::i64(wrapped_to(*t, value.as_i64()));
}

// `v as T` to an integer type: the value's bits cut or extended to T, as
// Rust converts between integers; a bool gives 0 or 1.
Value ConstEvaluator::eval_cast(const ast::Cast& cast) {
  if (ast::literal_outside_cast(cast)) return CtfeError::out_of_type("", cast.ty);
  KIVO_CTFE_TRY(v, eval_const_expr(*cast.expr));
  const std::optional<IntType> target = int_type_named(cast.ty);
  if (!target) return CtfeError::unsupported_expression(fmt::format("a cast to {}", cast.ty));
  if (v->is_bool()) *v = ConstValue::i64(v->as_bool() ? 1 : 0);
  if (!v->is_i64()) return CtfeError::type_mismatch("integer or bool", v->kind_name());
  return kept_at(typed_width(cast.ty), ConstValue::i64(wrapped_to(*target, v->as_i64())));
}

Value ConstEvaluator::eval_unary_op(std::string_view op, const ast::AstNode& operand) {
  KIVO_CTFE_TRY(v, eval_const_expr(operand));
  const std::optional<IntType> type = last_type_;
  if (op == "!") *v = detail::as_boolean_if_form(operand, std::move(*v));
  auto r = v->unary_op(op);
  if (!r.ok()) return CtfeError::invalid_operation(std::string(op), v->kind_name());
  return kept_at(type, std::move(*r));
}

// Both operands are always evaluated, also for && and ||. Every failure of
// the operator itself, division by zero and shift overflow included, is
// reported as an invalid operation on the two kinds. An operand of a width
// of its own gives the operation its type (a shift's left operand alone).
Value ConstEvaluator::eval_binary_op(std::string_view op, const ast::AstNode& left,
                                     const ast::AstNode& right) {
  KIVO_CTFE_TRY(l, eval_const_expr(left));
  const std::optional<IntType> left_type = last_type_;
  KIVO_CTFE_TRY(r, eval_const_expr(right));
  const std::optional<IntType> right_type = last_type_;
  if (op == "&&" || op == "||") {
    *l = detail::as_boolean_if_form(left, std::move(*l));
    *r = detail::as_boolean_if_form(right, std::move(*r));
  }
  const bool shift = op == "<<" || op == ">>";
  const std::optional<IntType> type = left_type || shift ? left_type : right_type;
  if (type && l->is_i64() && r->is_i64()) {
    if (auto typed = typed_binary_op(op, *type, l->as_i64(), r->as_i64(), /*checked=*/false)) {
      if (!typed->ok()) return CtfeError::invalid_operation(std::string(op), type->name(), type->name());
      last_type_ = detail::is_comparison(op) ? std::nullopt : type;
      return std::move(*typed);
    }
  }
  last_type_.reset();
  auto result = l->binary_op(op, *r);
  if (!result.ok()) {
    return CtfeError::invalid_operation(std::string(op), l->kind_name(), std::string(r->kind_name()));
  }
  return result;
}

namespace {

bool is_arithmetic(std::string_view op) {
  static constexpr std::string_view kOps[] = {"+", "-", "*", "/", "%", "&", "|", "^", "<<", ">>"};
  return std::find(std::begin(kOps), std::end(kOps), op) != std::end(kOps);
}

}  // namespace

Value ConstEvaluator::eval_constant(const ast::ConstDef& def) {
  const std::optional<IntType> declared = int_type_named(def.ty);
  if (!declared) return eval_const_expr(*def.value);
  auto value = eval_checked(*def.value, *declared);
  const bool outside = value.ok() ? value->is_i64() && !fits(*declared, value_in(*declared, value->as_i64()))
                                  : value.error().kind == CtfeError::Kind::OutOfType;
  // A literal outside its own cast's type names that type, not the constant's.
  const bool own_type = !value.ok() && !value.error().text2.empty();
  if (outside) return CtfeError::out_of_type(def.name, own_type ? value.error().text2 : declared->name());
  return value;
}

// The initialiser's own operators and literals take the constant's type,
// as in Rust, where they are checked even in a release build; operands
// that are not arithmetic (names, calls, casts, blocks) are computed as
// anywhere else, and the constant's value is checked once it is known.
Value ConstEvaluator::eval_checked(const ast::AstNode& node, IntType t) {
  if (support::stack_is_low()) [[unlikely]] {
    return support::with_stack_headroom([&] { return eval_checked(node, t); });
  }
  const auto out_of_type = [&] { return CtfeError::out_of_type("", t.name()); };
  if (const auto* lit = node.get_if<ast::Lit>()) {
    if (!fits(t, value_in(t, lit->value))) return out_of_type();
    return ConstValue::i64(lit->value);
  }
  if (const auto* un = node.get_if<ast::UnaryOp>(); un && (un->op == "-" || un->op == "!")) {
    // `-128` of an i8: the literal is the negated value's, not 128 alone.
    const auto* lit = un->expr->get_if<ast::Lit>();
    KIVO_CTFE_TRY(v, lit && un->op == "-" ? Value(ConstValue::i64(lit->value)) : eval_checked(*un->expr, t));
    if (!v->is_i64()) return eval_const_expr(node);
    const __int128 x = lit ? static_cast<__int128>(lit->value) : value_in(t, v->as_i64());
    const __int128 exact = un->op == "-" ? -x : static_cast<__int128>(~static_cast<uint64_t>(v->as_i64()));
    if (un->op == "-" && !fits(t, exact)) return out_of_type();
    return ConstValue::i64(wrapped_to(t, exact));
  }
  const auto* op = node.get_if<ast::BinaryOp>();
  if (!op || !is_arithmetic(op->op)) return eval_const_expr(node);
  const bool shift = op->op == "<<" || op->op == ">>";
  KIVO_CTFE_TRY(l, eval_checked(*op->left, t));
  // A shift's count has a type of its own.
  KIVO_CTFE_TRY(r, shift ? eval_const_expr(*op->right) : eval_checked(*op->right, t));
  if (!l->is_i64() || !r->is_i64()) {
    return CtfeError::invalid_operation(op->op, l->kind_name(), std::string(r->kind_name()));
  }
  auto done = typed_binary_op(op->op, t, l->as_i64(), r->as_i64(), /*checked=*/true);
  if (!done->ok() && done->error().kind == CtfeError::Kind::Overflow) return out_of_type();
  // Any other failure (a division by zero) is the operation's, as everywhere.
  if (!done->ok()) return CtfeError::invalid_operation(op->op, l->kind_name(), std::string(r->kind_name()));
  return std::move(*done);
}

Value ConstEvaluator::eval_assignment(const ast::AstNode& target, const ast::AstNode& value) {
  KIVO_CTFE_TRY(v, eval_const_expr(value));
  return store(target, std::move(*v));
}

// `t op= v` evaluates as `t = t op v`, without building that node.
Value ConstEvaluator::eval_assign_op(const ast::AssignOp& node) {
  KIVO_CTFE_TRY(v, eval_binary_op(node.op, *node.target, *node.value));
  return store(*node.target, std::move(*v));
}

namespace {

// An index operand: a non-negative i64. `op` names the operation in the
// error for a negative index.
CtfeResult<uint64_t> index_of(const ConstValue& index, const char* op) {
  if (!index.is_i64()) return CtfeError::type_mismatch("integer index", index.kind_name());
  if (index.as_i64() < 0) return CtfeError::invalid_operation(op, "");
  return static_cast<uint64_t>(index.as_i64());
}

}  // namespace

Value ConstEvaluator::store(const ast::AstNode& target, ConstValue value) {
  if (const auto* var = target.get_if<ast::Var>()) {
    ConstContext::Binding* binding = context.find_binding(var->name);
    if (binding == nullptr) return context.assign_variable(var->name, std::move(value)).error();
    value = kept_at(binding->type, std::move(value));
    binding->value = value;
    return value;
  }
  if (const auto* sub = target.get_if<ast::Subscript>()) {
    const auto* base = sub->base->get_if<ast::Var>();
    if (!base) {
      return CtfeError::unsupported_expression(
          fmt::format("complex array subscript target not supported: {}", ast::debug_text(*sub->base)));
    }
    KIVO_CTFE_TRY(index_value, eval_const_expr(*sub->index));
    KIVO_CTFE_TRY(index, index_of(*index_value, "array_set"));
    auto status = context.assign_array_element(base->name, *index, value);
    if (!status.ok()) return std::move(status.error());
    return value;
  }
  return CtfeError::unsupported_expression("complex assignment targets not supported in const context");
}

// A named base is read in place from the scopes, falling back to the
// constants so a constant array can be indexed by name.
Value ConstEvaluator::eval_subscript(const ast::Subscript& sub) {
  KIVO_CTFE_TRY(element, read_subscript(sub));
  auto charged = charge_copy(*element);
  if (!charged.ok()) return std::move(charged.error());
  return element;
}

Value ConstEvaluator::read_subscript(const ast::Subscript& sub) {
  KIVO_CTFE_TRY(index_value, eval_const_expr(*sub.index));
  KIVO_CTFE_TRY(index, index_of(*index_value, "array_index"));
  if (const auto* base = sub.base->get_if<ast::Var>()) {
    if (context.find_variable(base->name)) return context.get_array_element(base->name, *index);
    const ConstValue* constant = context.find_constant(base->name);
    if (!constant) return CtfeError::undefined_variable(base->name);
    if (!constant->is_array() && !constant->is_int_array()) {
      return CtfeError::type_mismatch("array or int_array", constant->kind_name());
    }
    return constant->array_index(*index);
  }
  KIVO_CTFE_TRY(array, eval_const_expr(*sub.base));
  return array->array_index(*index);
}

Value ConstEvaluator::eval_array_lit(const ast::ArrayLit& node) {
  // The elements' own arrays were charged as they were built or read.
  if (!take_elements(node.elements.size())) {
    return out_of_elements();
  }
  ConstValue::Array values;
  values.reserve(node.elements.size());
  bool all_ints = true;
  for (const auto& element : node.elements) {
    KIVO_CTFE_TRY(v, eval_const_expr(element));
    all_ints = all_ints && v->is_i64();
    values.push_back(std::move(*v));
  }
  if (!all_ints) return ConstValue::array(std::move(values));
  ConstValue::IntArray ints;
  ints.reserve(values.size());
  for (const auto& v : values) ints.push_back(v.as_i64());
  return ConstValue::int_array(std::move(ints));
}

namespace {

// How many elements a copy of `v` holds, counting a scalar (and an empty
// array) as one; saturates at a value above every limit.
uint64_t element_weight(const ConstValue& v) {
  constexpr uint64_t kSaturated = uint64_t{1} << 40;
  if (v.is_int_array()) return std::max<uint64_t>(1, v.as_int_array().size());
  if (!v.is_array()) return 1;
  uint64_t total = 0;
  for (const auto& e : v.as_array()) {
    total += element_weight(e);
    if (total >= kSaturated) return kSaturated;
  }
  return std::max<uint64_t>(1, total);
}

}  // namespace

Value ConstEvaluator::eval_array_repeat(const ast::ArrayRepeat& node) {
  KIVO_CTFE_TRY(value, eval_const_expr(*node.value));
  KIVO_CTFE_TRY(size_value, eval_const_expr(*node.size));
  if (!size_value->is_i64()) return CtfeError::type_mismatch("integer size", size_value->kind_name());
  const int64_t size = size_value->as_i64();
  if (size < 0) return CtfeError::invalid_operation("array_repeat", "");
  // Counted in elements built: repeating an array copies all of its elements.
  uint64_t built = 0;
  const bool too_many = __builtin_mul_overflow(static_cast<uint64_t>(size), element_weight(*value), &built);
  if (too_many || built > static_cast<uint64_t>(kMaxArrayRepeat)) {
    if (too_many) built = static_cast<uint64_t>(size);
    return CtfeError::unsupported_operation(fmt::format(
        "array repeat of {} elements exceeds the limit of {}", built, kMaxArrayRepeat));
  }
  if (!take_elements(built)) {
    return out_of_elements();
  }
  const auto count = static_cast<size_t>(size);
  if (value->is_i64()) return ConstValue::int_array(ConstValue::IntArray(count, value->as_i64()));
  return ConstValue::array(ConstValue::Array(count, *value));
}

namespace evaluator {

CtfeResult<ConstValue> eval_const_expr(const ast::AstNode& node) {
  ConstEvaluator fresh;
  return fresh.eval_const_expr(node);
}

}  // namespace evaluator

namespace detail {

bool is_comparison(std::string_view op) {
  return op == "==" || op == "!=" || op == "<" || op == ">" || op == "<=" || op == ">=";
}

bool is_boolean_form(const ast::AstNode& node) {
  const ast::AstNode* n = &node;
  // A chain of `!` is walked, not recursed into.
  while (const auto* un = n->get_if<ast::UnaryOp>()) {
    if (un->op != "!") return false;
    n = &*un->expr;
  }
  if (n->is<ast::Bool>()) return true;
  const auto* bin = n->get_if<ast::BinaryOp>();
  return bin && (is_comparison(bin->op) || bin->op == "&&" || bin->op == "||");
}

ConstValue as_boolean_if_form(const ast::AstNode& node, ConstValue value) {
  if (!value.is_i64() || !is_boolean_form(node)) return value;
  return ConstValue::boolean(value.as_i64() != 0);
}

}  // namespace detail

}  // namespace kivo::middle::ctfe

// The compile-time interpreter over the syntax tree.
//
// Needs: syntax-tree nodes as the parser builds them (any node may be handed
// in; unsupported ones are errors, not crashes).
// Guarantees: integer and boolean arithmetic, variables in nested scopes,
// assignment to variables and array elements, `if`, `for` over integer
// ranges, `while`, blocks, array literals, min/max/abs and calls of `const` /
// `comptime` functions are evaluated; everything else is a `CtfeError`. Calls
// nest at most 1024 deep; all evaluation of one compile shares one budget of
// steps and of array elements (EvaluationBudget); scopes and call depth are
// restored on every exit, also on errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/context.hpp"
#include "middle/ctfe/error.hpp"
#include "middle/ctfe/value.hpp"
#include "middle/ctfe/visitor.hpp"

namespace kivo::middle::ctfe {

// What compile-time evaluation may spend over one compile, however many
// evaluations and evaluators it takes. Steps are user-function calls and loop
// iterations together, so neither recursion nor a run of separate calls can
// multiply the limit; elements are the array elements evaluation builds or
// copies, nested ones included, which bounds both the memory values hold and
// the time spent copying them. An evaluation that would go past either fails,
// and its constant is computed at run time instead.
struct EvaluationBudget {
  static constexpr uint64_t kMaxSteps = 10'000'000;
  // A call binds a scope, its arguments and its result: it weighs as much
  // as several loop iterations, so it takes more steps.
  static constexpr uint64_t kCallSteps = 4;
  static constexpr uint64_t kMaxElements = 2'000'000;
  uint64_t steps = 0;
  uint64_t elements = 0;
};

// While one is alive, every evaluator this thread creates draws on its
// budget; the driver holds one for each compile. Without one an evaluator
// has a budget of its own for its whole life.
class EvaluationBudgetScope {
 public:
  EvaluationBudgetScope();
  ~EvaluationBudgetScope();
  EvaluationBudgetScope(const EvaluationBudgetScope&) = delete;
  EvaluationBudgetScope& operator=(const EvaluationBudgetScope&) = delete;

  const EvaluationBudget& budget() const { return budget_; }
  // The innermost live scope's budget on this thread, or null.
  static EvaluationBudget* active();

 private:
  EvaluationBudget budget_;
  EvaluationBudget* outer_;
};

class ConstEvaluator : public visitor::AstVisitor, public visitor::AstTransformer {
 public:
  static constexpr uint32_t kMaxCallDepth = 1024;
  // Largest array `[v; n]` builds; larger sizes are reported, not allocated.
  static constexpr int64_t kMaxArrayRepeat = 1'000'000;

  ConstContext context;
  // The pending `return`: set by a `Return`, taken by the running call.
  std::optional<ConstValue> return_value;
  // User-function calls in progress.
  uint32_t depth = 0;

  ConstEvaluator() = default;
  explicit ConstEvaluator(ConstContext ctx) : context(std::move(ctx)) {}

  // The budget this evaluator draws on: the compile's, or its own.
  EvaluationBudget& budget() { return shared_budget_ != nullptr ? *shared_budget_ : own_budget_; }
  static ConstEvaluator new_() { return ConstEvaluator(); }

  // ---- evaluation (evaluator.cpp, eval_control.cpp, eval_call.cpp) ----
  CtfeResult<ConstValue> eval_const_expr(const frontend::ast::AstNode& node);
  // The value of a constant's initialiser at its declared type. An integer
  // constant's own arithmetic is checked as Rust checks it, and its value
  // must lie in the type: either failing is OutOfType. What it calls
  // computes as anywhere else, wrapping at its types.
  CtfeResult<ConstValue> eval_constant(const frontend::ast::ConstDef& def);
  CtfeResult<ConstValue> eval_block(const frontend::ast::Nodes& stmts);
  CtfeResult<ConstValue> eval_unary_op(std::string_view op, const frontend::ast::AstNode& operand);
  CtfeResult<ConstValue> eval_binary_op(std::string_view op, const frontend::ast::AstNode& left,
                                        const frontend::ast::AstNode& right);
  CtfeResult<ConstValue> eval_assignment(const frontend::ast::AstNode& target,
                                         const frontend::ast::AstNode& value);
  CtfeResult<ConstValue> eval_function_call(const frontend::ast::AstNode* receiver,
                                            std::string_view name,
                                            const frontend::ast::Nodes& args);
  CtfeResult<ConstValue> eval_user_function_call(std::string_view name,
                                                 const frontend::ast::Nodes& args);
  // Calls `definition` (a FuncDef) with `args`. A function of the same name
  // that is registered already wins; otherwise the definition is registered.
  CtfeResult<ConstValue> try_eval_const_call(const frontend::ast::AstNode& definition,
                                             const frontend::ast::Nodes& args);

  // ---- rewriting the item list (rewrite.cpp) ----
  CtfeResult<frontend::ast::Nodes> evaluate_program(const frontend::ast::Nodes& items);
  // evaluate_program on the items where they are (evaluate_constants_in_place).
  std::optional<CtfeError> evaluate_program_in_place(frontend::ast::Nodes& items);
  CtfeResult<frontend::ast::AstNode> transform_ast_node(const frontend::ast::AstNode& node);
  CtfeResult<frontend::ast::AstNode> transform_expr(const frontend::ast::AstNode& node);
  static bool contains_variable(const frontend::ast::AstNode& node);

  // visitor::AstTransformer: items go to transform_ast_node, the rest to transform_expr.
  CtfeResult<frontend::ast::AstNode> transform(frontend::ast::AstNode node) override;

 private:
  CtfeResult<ConstValue> eval_node(const frontend::ast::AstNode& node);
  // The value of an integer expression made of literals, variables and
  // operators on them, with no result built per node; false for anything
  // else, any failure included, which the general path then evaluates (and
  // reports) from the start. Such nodes have no effects, so evaluating one
  // twice changes nothing. `budget` bounds the nesting it follows.
  bool try_int(const frontend::ast::AstNode& node, int64_t& out, int budget);
  static constexpr int kQuickNesting = 32;
  // An assignment of such an expression to an integer variable, done in
  // place; its value, or nothing (and no effect) when the general path must
  // take it.
  std::optional<int64_t> try_int_store(const frontend::ast::AstNode& node);
  [[gnu::noinline, gnu::cold]] CtfeResult<ConstValue> eval_on_fresh_stack(
      const frontend::ast::AstNode& node);
  CtfeResult<ConstValue> eval_var(const frontend::ast::Var& var);
  CtfeResult<ConstValue> eval_cast(const frontend::ast::Cast& cast);
  // `node` on the arithmetic of a constant's initialiser, at type `t`.
  CtfeResult<ConstValue> eval_checked(const frontend::ast::AstNode& node, IntType t);
  // `value` cut to `t` when both are integers; the type noted as the last.
  ConstValue kept_at(std::optional<IntType> t, ConstValue value);
  CtfeResult<ConstValue> eval_subscript(const frontend::ast::Subscript& sub);
  // The element a subscript reads, not yet charged to the budget.
  CtfeResult<ConstValue> read_subscript(const frontend::ast::Subscript& sub);
  CtfeResult<ConstValue> eval_if(const frontend::ast::If& node);
  CtfeResult<ConstValue> eval_let(const frontend::ast::Let& node);
  CtfeResult<ConstValue> eval_for(const frontend::ast::For& node);
  CtfeResult<ConstValue> eval_while(const frontend::ast::While& node);
  CtfeResult<ConstValue> eval_array_lit(const frontend::ast::ArrayLit& node);
  CtfeResult<ConstValue> eval_array_repeat(const frontend::ast::ArrayRepeat& node);
  CtfeResult<ConstValue> eval_builtin(std::string_view name, const frontend::ast::Nodes& args);
  CtfeResult<ConstValue> run_call(std::string_view name, const frontend::ast::FuncDef& def,
                                  const frontend::ast::Nodes& args);
  // Stores `value` into an assignment target; `value` has been computed.
  CtfeResult<ConstValue> store(const frontend::ast::AstNode& target, ConstValue value);
  // `target op= value`, evaluated as `target = target op value`.
  CtfeResult<ConstValue> eval_assign_op(const frontend::ast::AssignOp& node);
  // `if`/`while` truth: non-zero i64 or a bool.
  static CtfeResult<bool> truth(const ConstValue& cond);

  CtfeResult<frontend::ast::AstNode> rewrite_const_def(const frontend::ast::ConstDef& def,
                                                       bool top_level);
  CtfeResult<frontend::ast::AstNode> rewrite_func_def(const frontend::ast::FuncDef& def);
  // Rewrites the function's statements where they are, one at a time.
  std::optional<CtfeError> rewrite_function_in_place(frontend::ast::FuncDef& def);
  CtfeResult<frontend::ast::Nodes> transform_list(const frontend::ast::Nodes& nodes);
  CtfeResult<frontend::ast::Nodes> transform_unit_body(const frontend::ast::Nodes& nodes);
  CtfeResult<frontend::ast::AstNode> transform_pattern(const frontend::ast::AstNode& pattern);
  CtfeResult<frontend::ast::AstNode> transform_call(const frontend::ast::Call& call);
  // The folding rows of transform_expr: names, calls and operators.
  CtfeResult<frontend::ast::AstNode> fold_expr(const frontend::ast::AstNode& node);
  // The structural rows: statements, branches, loops and blocks.
  CtfeResult<frontend::ast::AstNode> transform_statement(const frontend::ast::AstNode& node);
  // The value of a `comptime { ... }` block as a literal, when constant
  // evaluation can compute it from constants alone.
  std::optional<frontend::ast::AstNode> fold_comptime_block(const frontend::ast::ComptimeBlock& block);
  // An `if`/`while` condition: a comparison of literals stays an integer.
  CtfeResult<frontend::ast::AstNode> transform_condition(const frontend::ast::AstNode& cond);

  // `count` steps taken from the budget; false, taking nothing, when fewer
  // are left.
  bool take_step(uint64_t count = 1);
  // `count` elements taken from the budget; false, taking nothing, when fewer
  // are left.
  bool take_elements(uint64_t count);
  // Charges the copy of `v` that reading it makes; the error when the budget
  // cannot hold it.
  CtfeStatus charge_copy(const ConstValue& v);

  EvaluationBudget* shared_budget_ = EvaluationBudgetScope::active();
  EvaluationBudget own_budget_;

  // Names bound in the function being rewritten (parameters, pattern
  // variables, closure parameters): a `Var` of such a name is a local, never
  // a top-level constant, and is not folded.
  std::unordered_set<std::string, NameHash, NameEq> local_names_;
  // Set while rewriting a binding pattern, whose names are never folded.
  bool in_pattern_ = false;
  // The integer type, other than i64, of the value the last evaluation
  // gave: its variable's, cast's, operation's or function's. Operations
  // read their operands' from here right after evaluating each.
  std::optional<IntType> last_type_;
};

// Rewrites a parsed item list: constants get literal values, constant calls
// and operators on literals are folded. Returns the new list for every input
// but one with a constant whose value leaves its declared integer type
// (OutOfType); a constant that cannot be evaluated files warning WW6001 and
// stays as written.
CtfeResult<frontend::ast::Nodes> evaluate_constants(const frontend::ast::Nodes& items);
// The same rewriting done where the items are, each function statement by
// statement, so a large program is never held twice. Gives the error that
// stopped it, if one did; the items are then rewritten as far as it got,
// still the same program (every rewrite keeps the meaning).
std::optional<CtfeError> evaluate_constants_in_place(frontend::ast::Nodes& items);

namespace evaluator {
using ConstEvaluator = ctfe::ConstEvaluator;
// Evaluates `node` with a fresh evaluator (no variables, constants or functions).
CtfeResult<ConstValue> eval_const_expr(const frontend::ast::AstNode& node);
}  // namespace evaluator

}  // namespace kivo::middle::ctfe

// Compile-time rewriting of the item list.
//
// Needs: the parsed items of one source file.
// Guarantees: a new list for every input (the input is only read). Constant
// definitions with an integer or boolean value hold a literal; operators on
// literals and calls of const/comptime functions without variable arguments
// are folded; `ExprStmt` wrappers are gone, one-statement blocks are replaced
// by their statement, and an `if` on a boolean literal by its chosen branch.
// A constant that cannot be evaluated files warning WW6001 and stays as written;
// one whose value leaves its declared integer type ends the rewrite with
// that error (OutOfType), which the caller reports as the program's fault.
#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "middle/ctfe/eval_internal.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::ctfe {

namespace ast = frontend::ast;
using Node = CtfeResult<ast::AstNode>;

namespace {

// The one place a failed constant is reported. Wherever the walk has moved
// by then, the warning lands in the reporter of the thread that asked: fresh
// stack continuations file into the reporter of the thread they run for.
void file_constant_warning(const std::string& name, const CtfeError& error) {
  diagnostics::Diagnostic warning;
  warning.code = "WW6001";
  warning.message = fmt::format("Could not evaluate constant {}: {}", name, error.to_string());
  warning.severity = diagnostics::Severity::Warning;
  diagnostics::TL_REPORTER.with(
      [&](diagnostics::DiagnosticReporter& reporter) { reporter.report(std::move(warning)); });
}

// An i64 or bool as a literal node; nothing for other kinds.
std::optional<ast::AstNode> literal_of(const ConstValue& v) {
  if (v.is_i64()) return ast::AstNode(ast::Lit{v.as_i64(), ast::LitOrigin::Other});
  if (v.is_bool()) return ast::AstNode(ast::Bool{v.as_bool()});
  return std::nullopt;
}

// The literal standing for a value of the type `ty` names: an integer of a
// width of its own keeps that type (`44 as u8`), as the call it replaces had.
std::optional<ast::AstNode> literal_of(const ConstValue& v, std::string_view ty) {
  auto literal = literal_of(v);
  if (literal && v.is_i64() && typed_width(ty)) {
    return ast::AstNode(ast::Cast{std::move(*literal), std::string(support::trim_white_space(ty))});
  }
  return literal;
}

// The least and greatest values a literal's arithmetic passed through; a
// literal written so passed through its value alone.
std::int64_t lowest_step(const ast::Lit& lit) { return lit.origin == ast::LitOrigin::Sum ? lit.low : lit.value; }
std::int64_t highest_step(const ast::Lit& lit) { return lit.origin == ast::LitOrigin::Sum ? lit.high : lit.value; }

// `left op right` folded keeps what lowering needs to check it against the
// type it is placed in: a sum of written literals is what the program wrote
// in every type that holds it, and a shift of one leaves every type no
// wider than its count. A comparison's truth value is no integer to check.
ast::AstNode with_origin(ast::AstNode literal, const ast::BinaryOp& op, const ast::AstNode& left,
                         const ast::AstNode& right) {
  static constexpr std::string_view kSums[] = {"+", "-", "*", "/", "%"};
  auto* lit = literal.get_if<ast::Lit>();
  if (lit == nullptr) return literal;
  auto exact = [](const ast::AstNode& side) {
    const auto* operand = side.get_if<ast::Lit>();
    return operand && (operand->origin == ast::LitOrigin::Written || operand->origin == ast::LitOrigin::Sum);
  };
  lit->origin = ast::LitOrigin::Other;
  if (!exact(left) || !exact(right)) return literal;
  const __int128 l = left.as<ast::Lit>().value;
  const __int128 r = right.as<ast::Lit>().value;
  // Folded in 64 bits, a sum past them has wrapped: its value is no longer
  // what was written (`9223372036854775807 * 2 + 1` is a u64's largest).
  const bool wrapped = (op.op == "+" && l + r != lit->value) || (op.op == "-" && l - r != lit->value) ||
                       (op.op == "*" && l * r != lit->value);
  if (std::find(std::begin(kSums), std::end(kSums), op.op) != std::end(kSums)) {
    if (wrapped) return literal;
    lit->origin = ast::LitOrigin::Sum;
    const ast::Lit& a = left.as<ast::Lit>();
    const ast::Lit& b = right.as<ast::Lit>();
    lit->low = std::min({lowest_step(a), lowest_step(b), lit->value});
    lit->high = std::max({highest_step(a), highest_step(b), lit->value});
  } else if (const int64_t count = right.as<ast::Lit>().value; (op.op == "<<" || op.op == ">>") && count >= 0) {
    lit->origin = ast::LitOrigin::Shift;
    lit->shift = static_cast<std::uint8_t>(std::min<int64_t>(count, 255));
  }
  return literal;
}

template <class Set>
void add_pattern_names(const ast::AstNode& pattern, Set& names) {
  std::vector<const ast::AstNode*> pending{&pattern};
  while (!pending.empty()) {
    const ast::AstNode* n = pending.back();
    pending.pop_back();
    if (const auto* var = n->get_if<ast::Var>()) names.insert(var->name);
    if (const auto* bind = n->get_if<ast::BindPattern>()) names.insert(bind->name);
    visitor::for_each_child(*n, [&](const ast::AstNode& c) { pending.push_back(&c); });
  }
}

// Every name a function binds anywhere in its body: parameters, the
// variables of let/for/if-let/match patterns, closure parameters and local
// constants. Over-approximating only means a top-level constant is folded in
// fewer places.
template <class Set>
void add_bound_names(const ast::FuncDef& def, Set& names) {
  for (const auto& [name, ty] : def.params) names.insert(name);
  std::vector<const ast::AstNode*> pending;
  for (const auto& stmt : def.body) pending.push_back(&stmt);
  if (def.ret_expr) pending.push_back(&**def.ret_expr);
  while (!pending.empty()) {
    const ast::AstNode* n = pending.back();
    pending.pop_back();
    if (const auto* let = n->get_if<ast::Let>()) add_pattern_names(*let->pattern, names);
    if (const auto* for_ = n->get_if<ast::For>()) add_pattern_names(*for_->pattern, names);
    if (const auto* if_let = n->get_if<ast::IfLet>()) add_pattern_names(*if_let->pattern, names);
    if (const auto* match = n->get_if<ast::Match>()) {
      for (const auto& arm : match->arms) add_pattern_names(*arm.pattern, names);
    }
    if (const auto* closure = n->get_if<ast::Closure>()) {
      for (const auto& param : closure->params) {
        // A closure parameter may carry its type ("x: i64").
        std::string_view text = param;
        text = text.substr(0, text.find(':'));
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        names.insert(std::string(text));
      }
    }
    if (const auto* nested = n->get_if<ast::FuncDef>()) {
      for (const auto& [name, ty] : nested->params) names.insert(name);
    }
    // A constant defined inside the function hides a top-level one as well.
    if (const auto* local = n->get_if<ast::ConstDef>()) names.insert(local->name);
    visitor::for_each_child(*n, [&](const ast::AstNode& c) { pending.push_back(&c); });
  }
}

}  // namespace

CtfeResult<ast::Nodes> evaluate_constants(const ast::Nodes& items) {
  ConstEvaluator evaluator;
  return evaluator.evaluate_program(items);
}

std::optional<CtfeError> evaluate_constants_in_place(ast::Nodes& items) {
  ConstEvaluator evaluator;
  return evaluator.evaluate_program_in_place(items);
}

namespace {

// Constant and `comptime` functions, which calls in constants may run.
void register_evaluable_functions(const ast::Nodes& items, ConstContext& context) {
  for (const auto& item : items) {
    const auto* def = item.get_if<ast::FuncDef>();
    if (def && (def->const_ || def->comptime_)) context.register_function(def->name, item);
  }
}

}  // namespace

std::optional<CtfeError> ConstEvaluator::evaluate_program_in_place(ast::Nodes& items) {
  register_evaluable_functions(items, context);
  for (auto& item : items) {
    if (auto* def = item.get_if<ast::FuncDef>()) {
      if (auto error = rewrite_function_in_place(*def)) return error;
      continue;
    }
    // Top-level constants are recorded, so later constants and calls can use them.
    const auto* constant = item.get_if<ast::ConstDef>();
    auto rewritten = constant ? rewrite_const_def(*constant, /*top_level=*/true) : transform_ast_node(item);
    if (!rewritten.ok()) return std::move(rewritten.error());
    item = std::move(*rewritten);
  }
  return std::nullopt;
}

CtfeResult<ast::Nodes> ConstEvaluator::evaluate_program(const ast::Nodes& items) {
  register_evaluable_functions(items, context);
  ast::Nodes out;
  out.reserve(items.size());
  for (const auto& item : items) {
    // Top-level constants are recorded, so later constants and calls can use them.
    if (const auto* def = item.get_if<ast::ConstDef>()) {
      KIVO_CTFE_TRY(rewritten, rewrite_const_def(*def, /*top_level=*/true));
      out.push_back(std::move(*rewritten));
      continue;
    }
    KIVO_CTFE_TRY(rewritten, transform_ast_node(item));
    out.push_back(std::move(*rewritten));
  }
  return out;
}

Node ConstEvaluator::transform(ast::AstNode node) {
  if (node.is<ast::FuncDef>() || node.is<ast::ConstDef>()) return transform_ast_node(node);
  return transform_expr(node);
}

Node ConstEvaluator::transform_ast_node(const ast::AstNode& node) {
  if (node.is<ast::Program>() || node.is<ast::ConceptDef>() || node.is<ast::ImplBlock>() ||
      node.is<ast::Method>() || node.is<ast::ExternFunc>() || node.is<ast::EnumDef>() ||
      node.is<ast::StructDef>() || node.is<ast::ModDef>()) {
    return node;
  }
  if (const auto* def = node.get_if<ast::FuncDef>()) return rewrite_func_def(*def);
  if (const auto* def = node.get_if<ast::ConstDef>()) return rewrite_const_def(*def, false);
  return transform_expr(node);
}

Node ConstEvaluator::rewrite_func_def(const ast::FuncDef& def) {
  ast::FuncDef out = def;
  if (auto error = rewrite_function_in_place(out)) return std::move(*error);
  return ast::AstNode(std::move(out));
}

std::optional<CtfeError> ConstEvaluator::rewrite_function_in_place(ast::FuncDef& def) {
  // Names bound by this function shadow top-level constants inside it.
  auto saved = local_names_;
  add_bound_names(def, local_names_);
  struct Restore {
    ConstEvaluator& self;
    decltype(local_names_)& outer;
    ~Restore() { self.local_names_ = std::move(outer); }
  } restore{*this, saved};

  for (auto& stmt : def.body) {
    auto rewritten = transform_ast_node(stmt);
    if (!rewritten.ok()) return std::move(rewritten.error());
    stmt = std::move(*rewritten);
  }
  if (def.ret_expr) {
    auto rewritten = transform_ast_node(**def.ret_expr);
    if (!rewritten.ok()) return std::move(rewritten.error());
    *def.ret_expr = ast::NodeBox(std::move(*rewritten));
  }
  return std::nullopt;
}

Node ConstEvaluator::rewrite_const_def(const ast::ConstDef& def, bool top_level) {
  // A `return` evaluated outside any call stays pending; it must not cut
  // this constant's blocks short.
  return_value.reset();
  // Inside a function, a local that shadows a top-level constant hides it.
  std::vector<NameMap<ConstValue>::node_type> hidden;
  for (const auto& name : local_names_) {
    if (auto entry = context.constants.extract(name)) hidden.push_back(std::move(entry));
  }
  auto value = eval_constant(def);
  for (auto& entry : hidden) context.constants.insert(std::move(entry));

  if (!value.ok()) {
    // Rust refuses such a constant; any other failure leaves the value to run time.
    if (value.error().kind == CtfeError::Kind::OutOfType) return std::move(value.error());
    file_constant_warning(def.name, value.error());
    return ast::AstNode(def);
  }
  std::optional<ast::AstNode> literal = literal_of(*value);
  // A constant declared `bool` whose value is a comparison's integer is
  // recorded as the boolean, so `!T` and `if !T` read it as one.
  if (top_level) context.define_constant(def.name, as_declared(def.ty, *value), typed_width(def.ty));
  if (!literal) return ast::AstNode(def);
  ast::ConstDef out{def.name, def.ty, ast::NodeBox(std::move(*literal)), def.attrs, def.pub_, def.comptime_};
  return ast::AstNode(std::move(out));
}

CtfeResult<ast::Nodes> ConstEvaluator::transform_list(const ast::Nodes& nodes) {
  ast::Nodes out;
  out.reserve(nodes.size());
  for (const auto& n : nodes) {
    KIVO_CTFE_TRY(rewritten, transform_expr(n));
    out.push_back(std::move(*rewritten));
  }
  return out;
}

// A body whose value is never used (a loop's, the branch of an `if`
// without `else`) keeps the wrapper of a last expression written without
// `;`: the type check refuses one that gives a value.
CtfeResult<ast::Nodes> ConstEvaluator::transform_unit_body(const ast::Nodes& nodes) {
  KIVO_CTFE_TRY(out, transform_list(nodes));
  const auto* open = nodes.empty() ? nullptr : nodes.back().get_if<ast::ExprStmt>();
  if (open != nullptr && !open->closed && !out->back().is<ast::ExprStmt>()) {
    out->back() = ast::AstNode(ast::ExprStmt{std::move(out->back()), false});
  }
  return out;
}

// A binding pattern is rewritten like an expression, except that its names
// are bindings and never replaced by constants.
Node ConstEvaluator::transform_pattern(const ast::AstNode& pattern) {
  const bool saved = in_pattern_;
  in_pattern_ = true;
  auto out = transform_expr(pattern);
  in_pattern_ = saved;
  return out;
}

namespace {

// One statement stays itself; several (or none) become a block.
ast::AstNode single_or_block(ast::Nodes stmts) {
  if (stmts.size() == 1) return std::move(stmts.front());
  return ast::AstNode(ast::Block{std::move(stmts)});
}

}  // namespace

Node ConstEvaluator::transform_call(const ast::Call& call) {
  KIVO_CTFE_TRY(args, transform_list(call.args));
  if (!call.receiver) {
    const ast::AstNode* found = context.get_function(call.method);
    const auto* def = found ? found->get_if<ast::FuncDef>() : nullptr;
    const bool foldable = def && (def->const_ || def->comptime_) &&
                          std::none_of(args->begin(), args->end(), contains_variable);
    if (foldable) {
      return_value.reset();  // a stray pending return must not end the call early
      auto value = eval_function_call(nullptr, call.method, *args);
      if (value.ok()) {
        if (auto literal = literal_of(*value, def->ret)) return std::move(*literal);
      }
    }
  }
  ast::Call out{call.receiver, call.method, std::move(*args), call.type_args, call.structural};
  return ast::AstNode(std::move(out));
}

Node ConstEvaluator::transform_expr(const ast::AstNode& node) {
  return support::with_stack_headroom([&]() -> Node {
    if (node.is<ast::Var>() || node.is<ast::Call>() || node.is<ast::BinaryOp>() || node.is<ast::UnaryOp>()) {
      return fold_expr(node);
    }
    return transform_statement(node);
  });
}

Node ConstEvaluator::fold_expr(const ast::AstNode& node) {
  if (const auto* var = node.get_if<ast::Var>()) {
    if (!in_pattern_ && !local_names_.count(var->name)) {
      if (const ConstValue* c = context.find_constant(var->name)) {
        if (auto literal = literal_of(*c)) return std::move(*literal);
      }
    }
    return node;
  }
  if (const auto* call = node.get_if<ast::Call>()) return transform_call(*call);
  if (const auto* op = node.get_if<ast::BinaryOp>()) {
    KIVO_CTFE_TRY(left, transform_expr(*op->left));
    KIVO_CTFE_TRY(right, transform_expr(*op->right));
    if (left->is<ast::Lit>() && right->is<ast::Lit>()) {
      auto value = eval_binary_op(op->op, *left, *right);
      if (value.ok()) {
        // A folded comparison stays a truth value, so a later `!` (also
        // through a variable bound to it) negates it instead of flipping bits.
        *value = detail::as_boolean_if_form(node, std::move(*value));
        if (auto literal = literal_of(*value)) return with_origin(std::move(*literal), *op, *left, *right);
      }
    }
    return ast::AstNode(ast::BinaryOp{op->op, std::move(*left), std::move(*right)});
  }
  const auto& op = node.as<ast::UnaryOp>();
  KIVO_CTFE_TRY(operand, transform_expr(*op.expr));
  if (operand->is<ast::Lit>() || operand->is<ast::Bool>()) {
    auto value = eval_unary_op(op.op, *operand);
    if (value.ok()) {
      const auto* lit = operand->get_if<ast::Lit>();
      const ast::LitOrigin negated = lit && op.op == "-" ? lit->origin : ast::LitOrigin::Other;
      if (auto literal = literal_of(*value)) {
        if (auto* folded = literal->get_if<ast::Lit>()) {
          folded->origin = negated;
          if (negated == ast::LitOrigin::Sum) {
            folded->low = std::min(lit->low, folded->value);
            folded->high = std::max(lit->high, folded->value);
          }
        }
        return std::move(*literal);
      }
    }
  }
  return ast::AstNode(ast::UnaryOp{op.op, std::move(*operand)});
}

// A condition that is itself a comparison of literals folds to the integer
// it compares to, so the `if` stays and only a written `true`/`false` (or
// `!` of one) selects a branch here.
Node ConstEvaluator::transform_condition(const ast::AstNode& cond) {
  KIVO_CTFE_TRY(out, transform_expr(cond));
  const auto* op = cond.get_if<ast::BinaryOp>();
  const auto* b = out->get_if<ast::Bool>();
  if (op && b && detail::is_comparison(op->op)) return ast::AstNode(ast::Lit{b->value ? 1 : 0});
  return out;
}

Node ConstEvaluator::transform_statement(const ast::AstNode& node) {
  if (const auto* ret = node.get_if<ast::Return>()) {
    KIVO_CTFE_TRY(value, transform_expr(*ret->value));
    return ast::AstNode(ast::Return{std::move(*value)});
  }
  if (const auto* stmt = node.get_if<ast::ExprStmt>()) return transform_expr(*stmt->expr);
  if (const auto* if_ = node.get_if<ast::If>()) {
    KIVO_CTFE_TRY(cond, transform_condition(*if_->cond));
    KIVO_CTFE_TRY(then, if_->else_.empty() ? transform_unit_body(if_->then) : transform_list(if_->then));
    KIVO_CTFE_TRY(else_, transform_list(if_->else_));
    if (const auto* b = cond->get_if<ast::Bool>()) {
      return single_or_block(b->value ? std::move(*then) : std::move(*else_));
    }
    return ast::AstNode(ast::If{std::move(*cond), std::move(*then), std::move(*else_)});
  }
  if (const auto* block = node.get_if<ast::Block>()) {
    KIVO_CTFE_TRY(body, transform_list(block->body));
    return single_or_block(std::move(*body));
  }
  if (const auto* let = node.get_if<ast::Let>()) {
    KIVO_CTFE_TRY(pattern, transform_pattern(*let->pattern));
    KIVO_CTFE_TRY(expr, transform_expr(*let->expr));
    return ast::AstNode(ast::Let{let->mut_, std::move(*pattern), let->ty, std::move(*expr)});
  }
  if (const auto* for_ = node.get_if<ast::For>()) {
    KIVO_CTFE_TRY(pattern, transform_pattern(*for_->pattern));
    KIVO_CTFE_TRY(expr, transform_expr(*for_->expr));
    KIVO_CTFE_TRY(body, transform_unit_body(for_->body));
    return ast::AstNode(ast::For{std::move(*pattern), std::move(*expr), std::move(*body), for_->label});
  }
  if (const auto* loop = node.get_if<ast::Loop>()) {
    KIVO_CTFE_TRY(body, transform_unit_body(loop->body));
    return ast::AstNode(ast::Loop{std::move(*body), loop->label});
  }
  if (const auto* while_ = node.get_if<ast::While>()) {
    KIVO_CTFE_TRY(cond, transform_condition(*while_->cond));
    KIVO_CTFE_TRY(body, transform_unit_body(while_->body));
    return ast::AstNode(ast::While{std::move(*cond), std::move(*body), while_->label});
  }
  if (const auto* brk = node.get_if<ast::Break>(); brk && brk->value) {
    KIVO_CTFE_TRY(value, transform_expr(**brk->value));
    return ast::AstNode(ast::Break{ast::NodeBox(std::move(*value)), brk->label});
  }
  if (const auto* cont = node.get_if<ast::Continue>(); cont && cont->value) {
    KIVO_CTFE_TRY(value, transform_expr(**cont->value));
    return ast::AstNode(ast::Continue{ast::NodeBox(std::move(*value)), cont->label});
  }
  if (const auto* array = node.get_if<ast::ArrayLit>()) {
    KIVO_CTFE_TRY(elements, transform_list(array->elements));
    return ast::AstNode(ast::ArrayLit{std::move(*elements)});
  }
  // The count of `[v; N + 1]` is folded here, so lowering finds it a literal.
  if (const auto* repeat = node.get_if<ast::ArrayRepeat>()) {
    KIVO_CTFE_TRY(value, transform_expr(*repeat->value));
    KIVO_CTFE_TRY(size, transform_expr(*repeat->size));
    return ast::AstNode(ast::ArrayRepeat{std::move(*value), std::move(*size)});
  }
  if (const auto* block = node.get_if<ast::ComptimeBlock>()) {
    if (auto literal = fold_comptime_block(*block)) return std::move(*literal);
    KIVO_CTFE_TRY(body, transform_list(block->body));
    return ast::AstNode(ast::ComptimeBlock{std::move(*body)});
  }
  // Everything else (assignments, subscripts, casts, match, nested constant
  // definitions, ...) is copied as written.
  return node;
}

// The block sees the top-level constants and `const fn`s only: a local of
// the enclosing function that shadows a constant hides it, and a block that
// reads a local fails to evaluate and is computed at run time instead.
std::optional<ast::AstNode> ConstEvaluator::fold_comptime_block(const ast::ComptimeBlock& block) {
  return_value.reset();
  std::vector<NameMap<ConstValue>::node_type> hidden;
  for (const auto& name : local_names_) {
    if (auto entry = context.constants.extract(name)) hidden.push_back(std::move(entry));
  }
  auto value = eval_block(block.body);
  for (auto& entry : hidden) context.constants.insert(std::move(entry));
  return_value.reset();
  if (!value.ok()) return std::nullopt;
  return literal_of(*value);
}

bool ConstEvaluator::contains_variable(const ast::AstNode& node) {
  if (support::stack_is_low()) [[unlikely]] {
    return support::with_stack_headroom([&] { return contains_variable(node); });
  }
  if (node.is<ast::Var>()) return true;
  if (const auto* call = node.get_if<ast::Call>()) {
    return std::any_of(call->args.begin(), call->args.end(), contains_variable);
  }
  if (const auto* op = node.get_if<ast::BinaryOp>()) {
    return contains_variable(*op->left) || contains_variable(*op->right);
  }
  if (const auto* sub = node.get_if<ast::Subscript>()) {
    return contains_variable(*sub->base) || contains_variable(*sub->index);
  }
  if (const auto* op = node.get_if<ast::UnaryOp>()) return contains_variable(*op->expr);
  return false;
}

}  // namespace kivo::middle::ctfe

// Needs: any item node. Produces: an `OptimizedMir` whose parameters occupy
// ids 1..n, ending in a `Return`, with lists exactly `next_id` long.
#include "middle/mir/optimized_gen.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#include "support/stack_headroom.hpp"

namespace kivo::middle::mir::optimized_gen {

namespace {

Type i64() { return Type{Type::I64{}}; }

// The slot a function returns when its body ends without a `return`.
std::optional<uint32_t> final_value(const MirStmt& last) {
  if (auto s = last.as<MirStmt::Assign>()) return s->dest;
  if (auto s = last.as<MirStmt::Call>()) return s->dest;
  if (auto s = last.as<MirStmt::FoldAssign>()) return s->dest;
  if (auto s = last.as<MirStmt::DictGet>()) return s->dest;
  if (auto s = last.as<MirStmt::If>()) return s->result;
  return std::nullopt;
}

}  // namespace

OptimizedMirGen::OptimizedMirGen() { resize_lists(kMinCapacity); }

OptimizedMirGen OptimizedMirGen::with_capacity(const ast::AstNode& node) {
  const size_t estimate = estimate_ast_nodes(node);
  OptimizedMirGen gen;
  gen.stmts.reserve(estimate);
  // The estimate is only a hint, since `take_id` grows the lists when it runs short. An estimate
  // of 3, as for `a + 1`, gives max(64, 6) = 64 entries; 100 gives 200.
  gen.resize_lists(std::max<uint64_t>(kMinCapacity, uint64_t{2} * estimate));
  return gen;
}

size_t OptimizedMirGen::estimate_ast_nodes(const ast::AstNode& node) {
  return support::with_stack_headroom([&] {
    size_t n = 1;
    auto add_all = [&](const ast::Nodes& nodes) {
      for (const auto& child : nodes) n += estimate_ast_nodes(child);
    };
    if (auto x = node.get_if<ast::BinaryOp>()) {
      n += estimate_ast_nodes(*x->left) + estimate_ast_nodes(*x->right);
    } else if (auto x = node.get_if<ast::FuncDef>()) {
      add_all(x->body);
    } else if (auto x = node.get_if<ast::Call>()) {
      add_all(x->args);
    } else if (auto x = node.get_if<ast::Return>()) {
      n += estimate_ast_nodes(*x->value);
    } else if (auto x = node.get_if<ast::If>()) {
      n += estimate_ast_nodes(*x->cond);
      add_all(x->then);
      add_all(x->else_);
    } else if (auto x = node.get_if<ast::ExprStmt>()) {
      n += estimate_ast_nodes(*x->expr);
    } else if (auto x = node.get_if<ast::Let>()) {
      n += estimate_ast_nodes(*x->expr);
    }
    return n;
  });
}

// Keeps `capacity` equal to the length of all three lists. `record` and `next_id_with_lit` index
// without a check and rely on `take_id` having compared the id with it.
void OptimizedMirGen::resize_lists(uint64_t n) {
  capacity = n;
  exprs.resize(n);
  constants.resize(n);
  types.resize(n);
}

uint32_t OptimizedMirGen::take_id() {
  const uint32_t id = next_id++;
  // With 64 entries, id 64 grows the lists to bit_ceil(65) = 128. The id is widened before the
  // addition so that the largest 32-bit id does not wrap to 0.
  if (id >= capacity) resize_lists(std::bit_ceil(uint64_t{id} + 1));
  return id;
}

void OptimizedMirGen::record(uint32_t id, MirExpr expr, Type type) {
  exprs[id] = std::move(expr);
  types[id] = std::move(type);
}

uint32_t OptimizedMirGen::new_slot() {
  const uint32_t id = take_id();
  record(id, MirExpr::Var{id}, i64());
  return id;
}

uint32_t OptimizedMirGen::next_id_with_lit(int64_t value) {
  const uint32_t id = take_id();
  record(id, MirExpr::Lit{value}, i64());
  constants[id] = value;
  return id;
}

OptimizedMir OptimizedMirGen::lower_to_mir(const ast::AstNode& item) {
  next_id = 1;
  stmts.clear();
  local_names.clear();
  local_ids.clear();
  // A previous run leaves the lists empty but keeps `capacity`, so these calls both drop old
  // entries and restore the length that `take_id` assumes.
  exprs.assign(capacity, std::nullopt);
  constants.assign(capacity, std::nullopt);
  types.assign(capacity, std::nullopt);

  const auto* func = item.get_if<ast::FuncDef>();
  if (func) {
    // Parameters take their slots before anything else is lowered, so parameter k has id k + 1:
    // two parameters give `Nop{1, 0}` and `Nop{2, 1}`.
    for (size_t k = 0; k < func->params.size(); ++k) {
      const uint32_t p = new_slot();
      local_names.push_back(func->params[k].first);
      local_ids.push_back(p);
      stmts.push_back(MirStmt::Nop{p, static_cast<uint32_t>(k)});
    }
  }
  lower_ast(item);

  // An item that is just `let x = 5;` makes literal 1 and slot 2, ends in `Assign{2, 1}` and so
  // gets `Return{2}`. The fallback literal takes an id, so this must precede the cut to `next_id`.
  if (stmts.empty() || !stmts.back().is<MirStmt::Return>()) {
    std::optional<uint32_t> v = stmts.empty() ? std::nullopt : final_value(stmts.back());
    const uint32_t value = v ? *v : next_id_with_lit(0);
    stmts.push_back(MirStmt::Return{value});
  }

  OptimizedMir out;
  if (func) {
    out.name = func->name;
    for (size_t k = 0; k < func->params.size(); ++k)
      out.params.emplace_back(func->params[k].first, static_cast<uint32_t>(k));
  }
  out.stmts = std::move(stmts);
  // `next_id` is one past the last id and at most `capacity`, so these calls only trim: three ids
  // leave four entries, with entry 0 absent.
  exprs.resize(next_id);
  constants.resize(next_id);
  types.resize(next_id);
  out.exprs = std::move(exprs);
  out.constants = std::move(constants);
  out.types = std::move(types);
  stmts.clear();
  exprs.clear();
  constants.clear();
  types.clear();
  return out;
}

void OptimizedMirGen::lower_ast(const ast::AstNode& node) {
  support::with_stack_headroom([&] {
    auto lower_all = [&](const ast::Nodes& nodes) {
      for (const auto& n : nodes) lower_ast(n);
    };
    if (auto x = node.get_if<ast::FuncDef>()) {
      lower_all(x->body);
      // The trailing value is the function's result: without it a function
      // such as `fn f() -> i64 = 5;` would return 0.
      if (x->ret_expr) stmts.push_back(MirStmt::Return{lower_expr(**x->ret_expr)});
    } else if (auto x = node.get_if<ast::BinaryOp>()) {
      // Only `lower_expr` turns an operator into a `Call`; here the operands are walked just for
      // statements nested in them, and a bare literal or name emits nothing.
      lower_ast(*x->left);
      lower_ast(*x->right);
    } else if (auto x = node.get_if<ast::Call>()) {
      lower_all(x->args);
    } else if (auto x = node.get_if<ast::Return>()) {
      stmts.push_back(MirStmt::Return{lower_expr(*x->value)});
    } else if (auto x = node.get_if<ast::If>()) {
      lower_ast(*x->cond);
      lower_all(x->then);
      lower_all(x->else_);
    } else if (auto x = node.get_if<ast::ExprStmt>()) {
      lower_expr(*x->expr);
    } else if (auto x = node.get_if<ast::Let>()) {
      if (auto var = x->pattern->get_if<ast::Var>()) {
        // The value is lowered before the name is bound, so the initializer sees earlier bindings
        // only. The two pushes below keep both lists aligned, because `lower_name` finds the slot
        // by position.
        const uint32_t v = lower_expr(*x->expr);
        const uint32_t s = new_slot();
        stmts.push_back(MirStmt::Assign{s, v});
        local_names.push_back(var->name);
        local_ids.push_back(s);
      }
    }
    return 0;
  });
}

uint32_t OptimizedMirGen::lower_name(const std::string& name) {
  // The first binding wins, and an unbound name gets a slot of its own that
  // no statement writes.
  auto it = std::find(local_names.begin(), local_names.end(), name);
  if (it != local_names.end()) {
    const auto& slot = local_ids[static_cast<size_t>(it - local_names.begin())];
    if (slot) return *slot;
  }
  return new_slot();
}

uint32_t OptimizedMirGen::lower_expr(const ast::AstNode& node) {
  return support::with_stack_headroom([&]() -> uint32_t {
    if (auto x = node.get_if<ast::Lit>()) return next_id_with_lit(x->value);
    if (auto x = node.get_if<ast::Var>()) return lower_name(x->name);
    if (auto x = node.get_if<ast::BinaryOp>()) {
      // Operands go first, so their calls precede this one in `stmts`. If `a` is the parameter
      // with id 1, `a + 1` gives l = 1 without a new id, literal r = 2 and d = 3.
      const uint32_t l = lower_expr(*x->left);
      const uint32_t r = lower_expr(*x->right);
      const uint32_t d = new_slot();
      stmts.push_back(MirStmt::Call{"operator_" + x->op, {l, r}, {}, d});
      return d;
    }
    return next_id_with_lit(0);
  });
}

}  // namespace kivo::middle::mir::optimized_gen

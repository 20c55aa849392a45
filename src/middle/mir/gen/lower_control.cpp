// Lowering of the forms that carry statements or choose between values:
// blocks, `if` and `if let` used as values, `match` with its pattern tests,
// and `await`.
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

bool is_jump(const MirStmt& s) {
  return s.is<MirStmt::Return>() || s.is<MirStmt::Break>() || s.is<MirStmt::Continue>();
}

bool is_jump_node(const ast::AstNode& n) {
  return n.is<ast::Return>() || n.is<ast::Break>() || n.is<ast::Continue>();
}

// `Some(x)` and `Option::Some(x)` are the same pattern; so are the other
// variants of options and results.
std::string qualified_variant(const std::string& name) {
  if (name == "Some" || name == "None") return "Option::" + name;
  if (name == "Ok" || name == "Err") return "Result::" + name;
  return name;
}

}  // namespace

uint32_t MirGen::lower_block_expr(const ast::Nodes& body, uint32_t id) {
  if (body.empty()) {
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  uint32_t v = lower_block_value(body);
  emit(MirStmt::Assign{id, v});
  set(id, MirExpr::Var{id}, type_or_i64(v));
  return id;
}

// One branch as a statement list that ends by storing the branch's value in
// `result`; a branch that ends by leaving (return, break, continue) stores
// nothing.
MirBody MirGen::process_block(const ast::Nodes& body, uint32_t result, CommonType* common) {
  return collect([&] {
    if (body.empty()) {
      uint32_t zero = next_id_with_lit(0);
      emit(MirStmt::Assign{result, zero});
      if (common) common->add(types.get(zero));
      return;
    }
    if (is_jump_node(body.back())) {
      for (const auto& s : body) lower_ast(s);
      return;
    }
    uint32_t v = lower_block_value(body);
    if (!stmts.empty() && is_jump(stmts.back())) return;
    emit(MirStmt::Assign{result, v});
    if (common) common->add(types.get(v));
  });
}

uint32_t MirGen::lower_if_expr(uint32_t c, const ast::Nodes& then, const ast::Nodes& else_) {
  uint32_t r = take_id();
  set_slot(r, ty::i64());
  CommonType common;
  MirBody t = process_block(then, r, &common);
  MirBody e = process_block(else_, r, &common);
  emit(MirStmt::If{std::move(t), std::move(e), r, c});
  // Both branches give one type (truth values, text, one struct...): so
  // does the `if`, and `!` of it negates, `println` of it prints text.
  if (const Type* both = common.type()) set_slot(r, *both);
  return r;
}

uint32_t MirGen::lower_if_let_expr(const ast::IfLet& if_let) {
  uint32_t s = make_slot(lower_expr(*if_let.expr), ty::i64());
  uint32_t t = lower_pattern_test(*if_let.pattern, s);
  return lower_if_expr(t, if_let.then, if_let.else_);
}

// Arms are tried in source order. A "matched" slot keeps later arms from
// running once one has: an arm's test runs only while nothing matched, its
// guard only when its pattern matched, its body only when both hold. With no
// matching arm the value is 0.
uint32_t MirGen::lower_match(const ast::Match& match, uint32_t id) {
  uint32_t s = make_slot(lower_expr(*match.scrutinee), ty::i64());
  emit(MirStmt::Assign{id, next_id_with_lit(0)});
  set_slot(id, ty::i64());
  if (match.arms.empty()) return id;

  uint32_t matched = make_slot(next_id_with_lit(0), ty::boolean());
  uint32_t none_yet = take_id();
  uint32_t zero = next_id_with_lit(0);
  set(none_yet, MirExpr::BinaryOp{matched, "==", zero}, ty::boolean());
  uint32_t one = next_id_with_lit(1);

  // The type every arm's value has (no arm matching gives 0, which is
  // false for truth values).
  CommonType common;
  for (const auto& arm : match.arms) {
    MirBody attempt = collect([&] {
      uint32_t t = lower_pattern_test(*arm.pattern, s);
      auto run_body = [&] {
        return collect([&] {
          uint32_t v = lower_value(*arm.body);
          if (!stmts.empty() && is_jump(stmts.back())) return;
          emit(MirStmt::Assign{id, v});
          common.add(types.get(v));
          emit(MirStmt::Assign{matched, one});
        });
      };
      if (!arm.guard) {
        emit(MirStmt::If{run_body(), {}, std::nullopt, t});
        return;
      }
      MirBody guarded = collect([&] {
        uint32_t g = lower_expr(**arm.guard);
        emit(MirStmt::If{run_body(), {}, std::nullopt, g});
      });
      emit(MirStmt::If{std::move(guarded), {}, std::nullopt, t});
    });
    emit(MirStmt::If{std::move(attempt), {}, std::nullopt, none_yet});
  }
  if (const Type* every = common.type()) set_slot(id, *every);
  return id;
}

// A boolean k negated as a test against 0 (k is 0 or 1).
uint32_t MirGen::negate_bool(uint32_t k) {
  uint32_t zero = next_id_with_lit(0);
  uint32_t u = take_id();
  set(u, MirExpr::BinaryOp{k, "==", zero}, ty::boolean());
  return u;
}

// `a..b` matches a <= x < b and `a..=b` matches a <= x <= b, as the same
// ranges do in `for`.
uint32_t MirGen::lower_range_test(const ast::RangePattern& range, uint32_t s) {
  uint32_t above = take_id();
  uint32_t below = take_id();
  uint32_t lo = lower_expr(*range.start);
  uint32_t hi = lower_expr(*range.end);
  emit(MirStmt::Call{">=", {s, lo}, {}, above});
  set_slot(above, ty::boolean());
  emit(MirStmt::Call{range.inclusive ? "<=" : "<", {s, hi}, {}, below});
  set_slot(below, ty::boolean());
  uint32_t a = take_id();
  emit(MirStmt::Call{"&&", {above, below}, {}, a});
  set_slot(a, ty::boolean());
  return a;
}

// The returned id is the test's value: a slot written by a call, or an
// expression over such slots (a negation, a constant). Tests that compute
// their value elsewhere return that id and leave `t` unused.
uint32_t MirGen::lower_pattern_test(const ast::AstNode& pattern, uint32_t s) {
  const uint32_t t = take_id();
  auto constant = [&](int64_t v) {
    set(t, MirExpr::Lit{v}, ty::boolean());
    return t;
  };
  auto equals_literal = [&](int64_t v) {
    uint32_t k = next_id_with_lit(v);
    emit(MirStmt::Call{"==", {s, k}, {}, t});
    set_slot(t, ty::boolean());
    return t;
  };
  if (auto lit = pattern.get_if<ast::Lit>()) return equals_literal(lit->value);
  if (auto b = pattern.get_if<ast::Bool>()) return equals_literal(b->value ? 1 : 0);
  if (pattern.is<ast::Ignore>()) return constant(1);
  if (auto var = pattern.get_if<ast::Var>()) {
    if (var->name == "_") return constant(1);
    std::string variant = qualified_variant(var->name);
    if (variant == "Result::Err" || variant == "Option::None") return variant_test(variant, s);
    locals[var->name] = s;
    return constant(1);
  }
  if (auto tuple = pattern.get_if<ast::Tuple>()) {
    for (const auto& e : tuple->elements)
      if (auto v = e.get_if<ast::Var>()) locals[v->name] = next_id_with_lit(0);
    return constant(1);
  }
  if (auto sp = pattern.get_if<ast::StructPattern>()) {
    if (auto test = lower_variant_test(*sp, s)) return *test;
    return constant(0);
  }
  if (auto range = pattern.get_if<ast::RangePattern>()) {
    set(t, MirExpr::Var{lower_range_test(*range, s)}, ty::boolean());
    return t;
  }
  if (auto bind = pattern.get_if<ast::BindPattern>()) {
    locals[bind->name] = s;
    uint32_t u;
    if (auto range = bind->pattern->get_if<ast::RangePattern>()) {
      u = lower_range_test(*range, s);
    } else {
      uint32_t v = lower_expr(*bind->pattern);
      u = take_id();
      emit(MirStmt::Call{"==", {s, v}, {}, u});
      set_slot(u, ty::boolean());
    }
    set(t, MirExpr::Var{u}, ty::boolean());
    return t;
  }
  if (auto alt = pattern.get_if<ast::OrPattern>()) {
    if (alt->alternatives.empty()) return constant(1);
    return lower_or_test(*alt, s);
  }
  if (auto annotated = pattern.get_if<ast::TypeAnnotatedPattern>()) {
    if (auto v = annotated->pattern->get_if<ast::Var>()) {
      locals[v->name] = s;
      return constant(1);
    }
    return constant(0);
  }
  return constant(0);
}

// Tests of `Some(x)`, `Ok(x)`, `Err(e)`, `None` (qualified or not) through
// the option and result runtime; other structure patterns always match and
// bind 0. Empty when the pattern can never match.
std::optional<uint32_t> MirGen::lower_variant_test(const ast::StructPattern& sp, uint32_t s) {
  std::string variant = qualified_variant(sp.variant);
  bool is_option = variant.rfind("Option::", 0) == 0;
  bool is_result = variant.rfind("Result::", 0) == 0;
  if (variant == "Result::Ok" || variant == "Result::Err" || variant == "Option::Some" ||
      variant == "Option::None") {
    uint32_t test = variant_test(variant, s);
    if (variant != "Option::None") {
      for (const auto& [field, sub] : sp.fields) {
        auto v = sub.get_if<ast::Var>();
        if (!v) continue;
        uint32_t b = take_id();
        emit(MirStmt::Call{is_result ? "host_result_get_data" : "option_get_data", {s}, {}, b});
        set_slot(b, ty::i64());
        locals[v->name] = b;
      }
    }
    return test;
  }
  if (is_option || is_result) return std::nullopt;
  for (const auto& [field, sub] : sp.fields)
    if (auto v = sub.get_if<ast::Var>()) locals[v->name] = next_id_with_lit(0);
  uint32_t one = take_id();
  set(one, MirExpr::Lit{1}, ty::boolean());
  return one;
}

// The option or result test of a variant, negated for None and Err.
uint32_t MirGen::variant_test(const std::string& variant, uint32_t s) {
  bool is_result = variant.rfind("Result::", 0) == 0;
  uint32_t k = take_id();
  emit(MirStmt::Call{is_result ? "host_result_is_ok" : "option_is_some", {s}, {}, k});
  set_slot(k, ty::boolean());
  bool negated = variant == "Result::Err" || variant == "Option::None";
  return negated ? negate_bool(k) : k;
}

// Alternatives of literals and wildcards, joined by "||"; any other
// alternative never matches.
uint32_t MirGen::lower_or_test(const ast::OrPattern& alt, uint32_t s) {
  uint32_t previous = 0;
  for (size_t i = 0; i < alt.alternatives.size(); ++i) {
    const ast::AstNode& a = alt.alternatives[i];
    uint32_t q = take_id();
    if (auto lit = a.get_if<ast::Lit>()) {
      uint32_t k = next_id_with_lit(lit->value);
      emit(MirStmt::Call{"==", {s, k}, {}, q});
      set_slot(q, ty::boolean());
    } else if (a.is<ast::Ignore>() || (a.is<ast::Var>() && a.as<ast::Var>().name == "_")) {
      set(q, MirExpr::Lit{1}, ty::boolean());
    } else {
      set(q, MirExpr::Lit{0}, ty::boolean());
    }
    if (i == 0) {
      previous = q;
      continue;
    }
    uint32_t a_id = take_id();
    emit(MirStmt::Call{"||", {previous, q}, {}, a_id});
    set_slot(a_id, ty::boolean());
    previous = a_id;
  }
  return previous;
}

uint32_t MirGen::lower_await_expr(const ast::Await& await, uint32_t id) {
  uint32_t f = lower_expr(*await.expr);
  uint32_t p = take_id();
  uint32_t r = take_id();
  uint32_t z = take_id();
  set(z, MirExpr::Lit{0}, ty::i64());
  uint32_t h = take_id();
  set_slot(h, ty::i64());
  emit(MirStmt::Assign{h, f});
  set_slot(p, ty::i64());
  set_slot(r, ty::i64());
  uint32_t c = take_id();
  set(c, MirExpr::BinaryOp{p, "!=", z}, ty::boolean());
  uint32_t k = next_id_with_lit(1);
  MirBody ready;
  ready.push_back(MirStmt::Call{"future_result", {h}, {}, r});
  ready.push_back(MirStmt::Break{});
  MirBody body;
  body.push_back(MirStmt::Call{"future_poll", {h}, {}, p});
  body.push_back(MirStmt::If{std::move(ready), {}, std::nullopt, c});
  emit(MirStmt::While{std::move(body), k});
  emit(MirStmt::Assign{id, r});
  set(id, MirExpr::Var{r}, type_or_i64(f));
  return id;
}

}  // namespace kivo::middle::mir::gen

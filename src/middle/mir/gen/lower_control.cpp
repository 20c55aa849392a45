// Lowering of the forms that carry statements or choose between values:
// blocks, `if` and `if let` used as values, `match` with its pattern tests,
// loops with their labels and values, and `await`.
#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

bool is_jump(const MirStmt& s) {
  return s.is<MirStmt::Return>() || s.is<MirStmt::Break>() || s.is<MirStmt::Continue>();
}

bool is_jump_node(const ast::AstNode& n) {
  return n.is<ast::Return>() || n.is<ast::Break>() || n.is<ast::Continue>();
}

// Whether a branch's value is a bare `None`, which says nothing of what the
// option would hold.
bool is_bare_none(const ast::AstNode& n) {
  if (const auto* stmt = n.get_if<ast::ExprStmt>()) return is_bare_none(*stmt->expr);
  if (const auto* block = n.get_if<ast::Block>()) return !block->body.empty() && is_bare_none(block->body.back());
  const auto* var = n.get_if<ast::Var>();
  return var != nullptr && (var->name == "None" || var->name == "Option::None");
}

// Whether a match arm's body never gives a value: it leaves (`return`,
// `break`, `continue`) or stops the program (`panic!`, `unreachable!`,
// `std::process::exit`), directly or as the last statement of its block. Such an arm has no say
// in the type of the match.
bool diverges(const ast::AstNode& n) {
  if (is_jump_node(n)) return true;
  if (const auto* stmt = n.get_if<ast::ExprStmt>()) return diverges(*stmt->expr);
  if (const auto* block = n.get_if<ast::Block>()) return !block->body.empty() && diverges(block->body.back());
  if (const auto* path = n.get_if<ast::PathCall>(); path && path->method == "exit" && !path->path.empty() &&
                                                     path->path.back() == "process") {
    return true;
  }
  const auto* call = n.get_if<ast::Call>();
  return call && !call->receiver &&
         (call->method == "panic" || call->method == "unreachable" || call->method == "kivo_process_exit");
}

}  // namespace

// `diverges`, or a call of the program's own `-> !` function.
bool MirGen::ends_without_value(const ast::AstNode& n) const {
  if (diverges(n)) return true;
  if (const auto* stmt = n.get_if<ast::ExprStmt>()) return ends_without_value(*stmt->expr);
  if (const auto* block = n.get_if<ast::Block>()) return !block->body.empty() && ends_without_value(block->body.back());
  std::string callee;
  if (const auto* call = n.get_if<ast::Call>(); call && !call->receiver) callee = call->method;
  if (const auto* path = n.get_if<ast::PathCall>()) {
    callee = path->path.empty() ? path->method : support::join(path->path, "::") + "::" + path->method;
  }
  const ast::FuncDef* def = declarations_ && !callee.empty() ? declarations_->definition_of(callee) : nullptr;
  return def && std::find(def->attrs.begin(), def->attrs.end(), ast::kNeverReturns) != def->attrs.end();
}

uint32_t MirGen::lower_block_expr(const ast::Nodes& body, uint32_t id) {
  // `{}` is the unit value.
  if (body.empty()) {
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  }
  uint32_t v = in_scope([&] { return lower_block_value(body); });
  emit(MirStmt::Assign{id, v});
  set_open(id, MirExpr::Var{id}, part_type(v).value_or(ty::i64()));
  return id;
}

// One branch as a statement list that ends by storing the branch's value in
// `result`; a branch that ends by leaving (return, break, continue) stores
// nothing.
MirBody MirGen::process_block(const ast::Nodes& body, uint32_t result, CommonType* common) {
  return collect([&] {
    in_scope([&] {
    if (body.empty()) {
      // An empty branch (an `if` without `else` too) gives the unit value.
      uint32_t unit = take_id();
      set(unit, MirExpr::Lit{0}, ty::unit());
      emit(MirStmt::Assign{result, unit});
      if (common) common->add(types.get(unit));
      return;
    }
    if (is_jump_node(body.back())) {
      for (const auto& s : body) lower_ast(s);
      return;
    }
    uint32_t v = lower_block_value(body);
    if (!stmts.empty() && is_jump(stmts.back())) return;
    if (ends_without_value(body.back())) return;
    emit(MirStmt::Assign{result, v});
    if (common && is_bare_none(body.back())) {
      common->add_none();
    } else if (common) {
      note_branch_value(v, *common);
    }
    });
  });
}

void MirGen::note_branch_value(uint32_t value, CommonType& common) {
  const std::optional<Type> part = part_type(value);
  common.add(part ? &*part : nullptr);
  common.values.push_back(value);
  using K = ty::ValueType::Kind;
  const Type* given = types.get(value);
  const ty::ValueType kind = value_type(value);
  if (closures_.holds_closure(value) || (given && given->is(types::TypeTag::Function))) {
    ++common.callables;
  } else if (kind.is(K::Integer) || kind.is(K::Bool) || kind.is(K::Str)) {
    ++common.plain_values;
  }
  if (common.callables > 0 && common.plain_values > 0 && !common.mixed_refused) {
    // The joined value would be a closure's block read as a number.
    common.mixed_refused = true;
    report("E2008", "Argument type mismatch: one branch gives a function or closure (such as `Some` named alone) "
                    "and another a number or text; the branches of an `if` or `match` give one type");
  }
  CommonType::Arrays& arrays = common.arrays;
  const ty::ValueType held = value_type(value);
  const bool array = held.is(ty::ValueType::Kind::Array) && held.length;
  // `&[]` holds nothing, so it agrees with any element.
  const bool empty = array && *held.length == 0;
  if (!held.element || !(array || held.is(ty::ValueType::Kind::Vector)) ||
      (!empty && arrays.element && !(*arrays.element == *held.element))) {
    arrays.sequences = false;
    return;
  }
  if (!empty) arrays.element = *held.element;
  if (!array) return;
  if (arrays.tag == 0) {
    arrays.tag = take_id();
    set_slot(arrays.tag, ty::i64());
  }
  arrays.lengths.push_back(*held.length);
  emit(MirStmt::Assign{arrays.tag, next_id_with_lit(static_cast<int64_t>(arrays.lengths.size()))});
}

// The branches' values and the slot they are stored in take the type they
// give together.
void MirGen::take_common_type(uint32_t result, const CommonType& common, std::string_view what) {
  if (common.open_beside_unknown()) refuse_open_beside_unknown(what);
  const Type* both = common.type();
  if (!both) return;
  set_slot(result, settled(*both));
  note_open(result, *both);
  settle_parts(common.values, *both);
}

// Branches that gave arrays of different lengths (or an array and a
// vector) give a vector: a slice of either reads as one, and the length
// of one branch's array type would read past the end of another's.
void MirGen::mend_array_branches(uint32_t result, CommonType& common) {
  CommonType::Arrays& arrays = common.arrays;
  if (common.type() || arrays.lengths.empty() || !arrays.sequences || !arrays.element) return;
  for (size_t k = 0; k < arrays.lengths.size(); ++k) {
    uint32_t ran = take_id();
    set(ran, MirExpr::BinaryOp{arrays.tag, "==", next_id_with_lit(static_cast<int64_t>(k + 1))}, ty::boolean());
    MirBody made = collect([&] { emit(MirStmt::Assign{result, array_to_vector(result, arrays.lengths[k], *arrays.element)}); });
    emit(MirStmt::If{std::move(made), {}, std::nullopt, ran});
  }
  // Ready for the next time these branches run (in a loop).
  emit(MirStmt::Assign{arrays.tag, next_id_with_lit(0)});
  set_slot(result, ty::dynamic_array(*arrays.element));
}

// `if c { 0.1 } else { x_f32 }`: the literal is an f32 as Rust reads it,
// so the joined value is rounded to single precision.
void MirGen::round_mixed_float_branches(uint32_t result, const CommonType& common) {
  if (!common.mixed_floats() || !common.type()) return;
  const Type single = *common.type();
  uint32_t rounded = take_id();
  set(rounded, MirExpr::As{result, single}, single);
  emit(MirStmt::Assign{result, rounded});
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
  take_common_type(r, common, "an `if`");
  mend_array_branches(r, common);
  round_mixed_float_branches(r, common);
  return r;
}

// The pattern's names are bound in the first branch only.
uint32_t MirGen::lower_if_let_expr(const ast::IfLet& if_let) {
  uint32_t s = matched_slot(*if_let.expr, {&*if_let.pattern});
  uint32_t r = take_id();
  set_slot(r, ty::i64());
  CommonType common;
  uint32_t t = 0;
  MirBody then = in_scope([&] {
    t = lower_pattern_test_top(*if_let.pattern, s, types.get(s));
    return process_block(if_let.then, r, &common);
  });
  MirBody else_ = process_block(if_let.else_, r, &common);
  emit(MirStmt::If{std::move(then), std::move(else_), r, t});
  take_common_type(r, common, "an `if let`");
  mend_array_branches(r, common);
  round_mixed_float_branches(r, common);
  return r;
}

namespace {

// `a`, `b`, `c` and 2 more.
std::string listed_cases(const std::vector<std::string>& cases) {
  std::vector<std::string> quoted;
  for (size_t k = 0; k < cases.size() && k < 3; ++k) quoted.push_back("`" + cases[k] + "`");
  if (cases.size() == 1) return quoted.front();
  const std::string last = cases.size() > 3 ? fmt::format("{} more", cases.size() - 3) : quoted.back();
  if (cases.size() <= 3) quoted.pop_back();
  return fmt::format("{} and {}", fmt::join(quoted, ", "), last);
}

}  // namespace

// Arms are tried in source order. A "matched" slot keeps later arms from
// running once one has: an arm's test runs only while nothing matched, its
// guard only when its pattern matched, its body only when both hold. With no
// matching arm the value is 0.
uint32_t MirGen::lower_match(const ast::Match& match, uint32_t id) {
  std::vector<const ast::AstNode*> patterns;
  for (const ast::MatchArm& arm : match.arms) patterns.push_back(&*arm.pattern);
  uint32_t s = matched_slot(*match.scrutinee, patterns);
  const std::optional<Type> scrutinee_type =
      types.get(s) ? std::optional<Type>(*types.get(s)) : std::nullopt;
  emit(MirStmt::Assign{id, next_id_with_lit(0)});
  set_slot(id, ty::i64());
  if (match.arms.empty()) {
    if (!uncovered_cases(match, s).empty())
      report("E2001", "Typecheck failed: non-exhaustive patterns: `_` not covered");
    return id;
  }

  uint32_t matched = make_slot(next_id_with_lit(0), ty::boolean());
  uint32_t none_yet = take_id();
  uint32_t zero = next_id_with_lit(0);
  set(none_yet, MirExpr::BinaryOp{matched, "==", zero}, ty::boolean());
  uint32_t one = next_id_with_lit(1);

  // The type every arm's value has (no arm matching gives 0, which is
  // false for truth values).
  CommonType common;
  for (const auto& arm : match.arms) {
    // An arm's names are bound for its guard and body only.
    MirBody attempt = collect([&] { in_scope([&] {
      uint32_t t = lower_pattern_test_top(*arm.pattern, s, scrutinee_type ? &*scrutinee_type : nullptr);
      auto run_body = [&] {
        return collect([&] {
          uint32_t v = lower_value(*arm.body);
          if (!stmts.empty() && is_jump(stmts.back())) return;
          if (ends_without_value(*arm.body)) return;
          emit(MirStmt::Assign{id, v});
          if (is_bare_none(*arm.body)) {
            common.add_none();
          } else {
            note_branch_value(v, common);
          }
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
    }); });
    emit(MirStmt::If{std::move(attempt), {}, std::nullopt, none_yet});
  }
  if (!arms_cover_everything(match, s)) {
    if (const std::vector<std::string> cases = uncovered_cases(match, s); !cases.empty())
      report("E2001", fmt::format("Typecheck failed: non-exhaustive patterns: {} not covered", listed_cases(cases)));
    // A value no arm takes that the patterns could not name has no answer
    // to give: the program stops rather than go on with a made-up one.
    emit(MirStmt::InvariantCheck{
        fmt::format("no arm of a `match` in `{}` matched the value", context_.name()), matched});
  }
  take_common_type(id, common, "a `match`");
  mend_array_branches(id, common);
  round_mixed_float_branches(id, common);
  return id;
}

// A boolean k negated as a test against 0 (k is 0 or 1).
uint32_t MirGen::negate_bool(uint32_t k) {
  uint32_t zero = next_id_with_lit(0);
  uint32_t u = take_id();
  set(u, MirExpr::BinaryOp{k, "==", zero}, ty::boolean());
  return u;
}

const ast::FuncDef* MirGen::async_callee(const ast::AstNode& node) const {
  if (!declarations_) return nullptr;
  std::string name;
  if (const auto* path = node.get_if<ast::PathCall>()) {
    std::vector<std::string> parts = path->path;
    const std::string& self = context_.self_type();
    if (parts.size() == 1 && parts[0] == "Self" && !self.empty()) parts[0] = self.substr(0, self.find('<'));
    name = parts.empty() ? path->method : fmt::format("{}::{}", fmt::join(parts, "::"), path->method);
  } else if (const auto* call = node.get_if<ast::Call>()) {
    if (!call->receiver && !locals.count(call->method)) name = call->method;
    if (const std::optional<std::string> owner = call->receiver ? own_method_owner(*call) : std::nullopt)
      name = *owner + "::" + call->method;
  }
  const ast::FuncDef* def = name.empty() ? nullptr : declarations_->definition_of(name);
  return def && def->async_ ? def : nullptr;
}

uint32_t MirGen::lower_future(const ast::AstNode& node, const ast::FuncDef& def) {
  const auto* call = node.get_if<ast::Call>();
  const auto* path = node.get_if<ast::PathCall>();
  const ast::Nodes& args = call ? call->args : path->args;
  // A method's arguments follow its receiver among the parameters.
  const bool method = call && call->receiver && !def.params.empty() && def.params[0].first.ends_with("self");
  ast::Nodes kept;
  for (size_t k = 0; k < args.size(); ++k) {
    const auto* borrow = args[k].get_if<ast::UnaryOp>();
    if (args[k].is<ast::Closure>() || (borrow && borrow->op == "&mut")) {
      kept.push_back(args[k]);
      continue;
    }
    const size_t at = k + (method ? 1 : 0);
    const uint32_t value = at < def.params.size() ? lower_typed_by(args[k], def.params[at].second)
                                                   : lower_value_copy(args[k]);
    // A name no program can write, which the closure below captures.
    const std::string held = fmt::format("future argument {}", k);
    bind_local(held, make_slot_like(value));
    kept.push_back(ast::AstNode(ast::Var{held}));
  }
  ast::AstNode run = call ? ast::AstNode(ast::Call{call->receiver, call->method, std::move(kept), call->type_args,
                                                   call->structural})
                          : ast::AstNode(ast::PathCall{path->path, path->method, std::move(kept), path->type_args});
  // `|| call.await`: awaiting the future runs the call there.
  auto made = std::make_shared<ast::Closure>();
  made->body = ast::AstNode(ast::Await{ast::NodeBox(std::move(run))});
  const uint32_t value = lower_closure_node(made, nullptr);
  std::optional<Type> result;
  if (const std::optional<size_t> k = closures_.held_by(value)) result = closures_.at(*k).result;
  if (!result) result = def.ret.empty() ? std::optional<Type>(ty::unit()) : declared_type(def.ret);
  types.insert_or_assign(value, Type{Type::AsyncFunction{{}, result.value_or(ty::i64())}});
  return value;
}

std::optional<Type> MirGen::bound_future(const ast::FuncDef& def, std::string_view text) const {
  text = support::trim_white_space(text);
  std::vector<const std::string*> bounds;
  for (const ast::GenericParam& g : def.generics) {
    const auto* param = std::get_if<ast::GenericParam::Type>(&g);
    if (param && param->name == text)
      for (const std::string& bound : param->bounds) bounds.push_back(&bound);
  }
  for (const auto& [bounded, written] : def.where_clauses)
    if (bounded == text)
      for (const std::string& bound : written) bounds.push_back(&bound);
  for (const std::string* bound : bounds) {
    if (std::optional<Type> future = declared_type("impl " + *bound); future && future->as<Type::AsyncFunction>())
      return future;
  }
  return std::nullopt;
}

// What `.await` gives. A call of an `async fn` runs where it is awaited; a
// future made earlier (a variable, an element, a method's result) runs its
// call now; a runtime future (a value whose type nothing declares) is
// polled by the caller. Anything else is no future.
std::optional<uint32_t> MirGen::lower_awaited(const ast::Await& await, uint32_t& polled) {
  const ast::AstNode& awaited = *await.expr;
  if (async_callee(awaited)) {
    const ast::AstNode* outer = std::exchange(awaited_now_, &awaited);
    const uint32_t value = lower_expr(awaited);
    awaited_now_ = outer;
    return value;
  }
  const auto* call = awaited.get_if<ast::Call>();
  const std::string named = call && !call->receiver ? call->method : "";
  const ast::FuncDef* plain = !named.empty() && declarations_ && !locals.count(named)
                                  ? declarations_->definition_of(named)
                                  : nullptr;
  polled = lower_expr(awaited);
  const Type* held = types.get(polled);
  if (const auto* future = held ? held->as<Type::AsyncFunction>() : nullptr) {
    uint32_t callable = take_id();
    set(callable, MirExpr::Var{polled}, Type::function({}, *future->result));
    return call_closure(callable, ".await", {}, take_id());
  }
  if (!plain && !held) return std::nullopt;
  const std::string shown = plain ? named + "(...)" : source_text(awaited).value_or("this value");
  report("E2008", fmt::format("Argument type mismatch: `.await` needs a future, but `{}` {}", shown,
                              plain ? "is a function that is not `async`" : "is a plain value"));
  return polled;
}

uint32_t MirGen::lower_await_expr(const ast::Await& await, uint32_t id) {
  uint32_t f = 0;
  if (auto value = lower_awaited(await, f)) return *value;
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

void MirGen::lower_program_loop(const std::string& label, std::optional<uint32_t> result,
                                const std::function<void()>& lower) {
  const size_t from = stmts.size();
  loops_.enter({label, result});
  lower();
  loops_.leave();
  if (label.empty()) return;
  // The loop is the last one emitted at this level: what comes before it
  // (a length read, a counter) is set-up, never a loop.
  for (size_t k = stmts.size(); k > from; --k) {
    if (auto* w = stmts[k - 1].as<MirStmt::While>()) {
      w->label = label;
      return;
    }
    if (auto* f = stmts[k - 1].as<MirStmt::ForRange>()) {
      f->label = label;
      return;
    }
  }
}

uint32_t MirGen::lower_loop(const ast::Loop& loop, bool value, uint32_t id) {
  // A loop left only by `return` (or never) still gives its slot a value.
  std::optional<uint32_t> result;
  if (value) result = make_slot(next_id_with_lit(0), ty::unit());
  lower_program_loop(loop.label, result, [&] {
    MirBody body = lower_body(loop.body);
    emit(MirStmt::While{std::move(body), next_id_with_lit(1)});
  });
  if (!result) {
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  }
  return *result;
}

void MirGen::lower_jump(const ast::OptNode& value, const std::string& label, bool leave) {
  // The loop's result slot, read before the value is lowered: a loop
  // inside the value may add frames.
  std::optional<uint32_t> result;
  size_t frame_at = 0;
  bool found = false;
  for (size_t k = loops_.depth(); k > 0 && !found; --k) {
    found = label.empty() || loops_.frame(k - 1).label == label;
    if (found) {
      result = loops_.frame(k - 1).result;
      frame_at = k - 1;
    }
  }
  if (!found && !label.empty()) {
    report("E3004", fmt::format("Undefined name: no loop labelled `'{}` is around this `{}`", label,
                                leave ? "break" : "continue"));
    return;
  }
  if (leave && value) {
    uint32_t v = lower_expr(**value);
    if (result) {
      // The loop's value takes the type of the first `break` that gives one
      // (a bare `None` only until another `break` gives more).
      const Type* t = types.get(*result);
      if ((t && ty::classify(t).is(ty::ValueType::Kind::Unit)) || loops_.frame(frame_at).typed_by_none) {
        set_slot(*result, type_or_i64(v));
        loops_.frame(frame_at).typed_by_none = is_bare_none(**value);
      }
      emit(MirStmt::Assign{*result, v});
    }
  }
  if (leave) {
    emit(MirStmt::Break{label});
  } else {
    emit(MirStmt::Continue{label});
  }
}

}  // namespace kivo::middle::mir::gen

// The adapters of iterator chains (`map`, `filter`, `take`, `zip`, `chain`,
// `flat_map`, …): each adds a stage to the pipeline it is called on, or
// makes a new pipeline over it.
#include <memory>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "middle/mir/gen/chain_lowering.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"

namespace kivo::middle::mir::gen {

// The adapters by name: each row's handler adds the adapter to the
// pipeline, and whether the adapter keeps the elements in order one for
// one (which lets a later `rev` walk the source backwards).
const MethodTable<ChainLowering::Adapter>& ChainLowering::adapters() {
  using C = ChainLowering;
  static const MethodTable<Adapter> rows = {
      {"cloned", {&C::adapt_copied, true}},
      {"copied", {&C::adapt_copied, true}},
      {"rev", {&C::adapt_rev, true}},
      {"map", {&C::adapt_each, true}},
      {"filter", {&C::adapt_each, true}},
      {"inspect", {&C::adapt_each, true}},
      {"enumerate", {&C::adapt_enumerate, false}},
      {"take", {&C::adapt_take, false}},
      {"skip", {&C::adapt_skip, false}},
      {"step_by", {&C::adapt_step_by, false}},
      {"scan", {&C::adapt_scan, false}},
      {"take_while", {&C::adapt_take_while, false}},
      {"skip_while", {&C::adapt_skip_while, false}},
      {"zip", {&C::adapt_zip, false}},
      {"chain", {&C::adapt_chain, false}},
      {"filter_map", {&C::adapt_filter_map, false}},
      {"flat_map", {&C::adapt_flatten, false}},
      {"flatten", {&C::adapt_flatten, false}},
  };
  return rows;
}

bool ChainLowering::add_adapter(Pipeline& p, const ast::Call& call) {
  const std::string& m = call.method;
  for (size_t k = 0; k < call.args.size(); ++k)
    if (takes_callable(m, k, call.args) && callable_acts(g_, call.args[k])) p.acts = true;
  const Adapter* adapter = adapters().find(m);
  if (adapter == nullptr || !adapter->keeps_order) p.elementwise = false;
  if (m == "take" || m == "take_while" || m == "zip" || m == "scan") p.endless = false;
  if (adapter == nullptr) {
    g_.report("E2006", fmt::format("Undefined function: the iterator method `{}` is not supported", m));
    return false;
  }
  return (this->*adapter->add)(p, call);
}

bool ChainLowering::arity(const ast::Call& call, size_t n) {
  if (call.args.size() == n) return true;
  g_.report("E2007",
            fmt::format("Wrong argument count: `{}` takes {} argument{}", call.method, n, n == 1 ? "" : "s"));
  return false;
}

// `cloned` and `copied`: an element is a copy already.
// The elements a walk by `iter()` gives are the collection's own: a struct,
// tuple or vector passed on as it is would let a later `|mut e|` change
// the original.
bool ChainLowering::adapt_copied(Pipeline& p, const ast::Call& call) {
  if (!arity(call, 0)) return false;
  p.stages.push_back([this](uint32_t v, const Sink& next) { next(g_.copy_value(v)); });
  return true;
}

bool ChainLowering::adapt_rev(Pipeline& p, const ast::Call& call) {
  if (!arity(call, 0)) return false;
  if (p.reversible && p.elementwise) {
    p.backwards = !p.backwards;
    return true;
  }
  // Collected first, then walked from its end.
  restarts_ = restarts_ || resumable_;
  const uint32_t vector = materialize(p);
  std::optional<Pipeline> back = collection(vector, "rev");
  back->backwards = true;
  p = std::move(*back);
  return true;
}

// `map`, `filter` and `inspect`: the closure called on each element.
bool ChainLowering::adapt_each(Pipeline& p, const ast::Call& call) {
  const std::string& m = call.method;
  auto f = closure_arg(call);
  if (!f) return false;
  const uint32_t callable = *f;
  const bool typed = &call == last_map_;
  p.stages.push_back([this, callable, m, typed](uint32_t v, const Sink& next) {
    uint32_t out = g_.take_id();
    std::optional<Type> element = typed ? element_target() : std::nullopt;
    ValueTarget::Saved outer = element ? g_.target_.aim_type(element) : g_.target_.save();
    g_.call_closure(callable, m, {v}, out);
    g_.target_.restore(std::move(outer));
    if (m == "filter") skip_unless(out);
    next(m == "map" ? out : v);
  });
  return true;
}

bool ChainLowering::adapt_enumerate(Pipeline& p, const ast::Call& call) {
  if (!arity(call, 0)) return false;
  const uint32_t n = counter();
  p.stages.push_back([this, n](uint32_t v, const Sink& next) {
    uint32_t index = g_.make_slot(n, Type{Type::Usize{}});
    bump(n);
    next(pair(index, v));
  });
  return true;
}

// Nothing more is read once n elements went by.
bool ChainLowering::adapt_take(Pipeline& p, const ast::Call& call) {
  auto count = count_arg(call);
  if (!count) return false;
  const uint32_t n = *count;
  const uint32_t seen = counter();
  const uint32_t stop = p.stop;
  uint32_t none = g_.take_id();
  g_.set(none, MirExpr::BinaryOp{n, "<=", g_.next_id_with_lit(0)}, ty::boolean());
  g_.emit(MirStmt::If{MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}}, {}, std::nullopt, none});
  p.stages.push_back([this, n, seen, stop](uint32_t v, const Sink& next) {
    bump(seen);
    uint32_t full = g_.take_id();
    g_.set(full, MirExpr::BinaryOp{seen, ">=", n}, ty::boolean());
    g_.emit(MirStmt::If{MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}}, {}, std::nullopt, full});
    next(v);
  });
  return true;
}

bool ChainLowering::adapt_skip(Pipeline& p, const ast::Call& call) {
  auto count = count_arg(call);
  if (!count) return false;
  const uint32_t n = *count;
  const uint32_t seen = counter();
  p.stages.push_back([this, n, seen](uint32_t v, const Sink& next) {
    uint32_t early = g_.take_id();
    g_.set(early, MirExpr::BinaryOp{seen, "<", n}, ty::boolean());
    MirBody pass = g_.collect([&] {
      bump(seen);
      g_.emit(MirStmt::Continue{});
    });
    g_.emit(MirStmt::If{std::move(pass), {}, std::nullopt, early});
    next(v);
  });
  return true;
}

bool ChainLowering::adapt_step_by(Pipeline& p, const ast::Call& call) {
  auto count = count_arg(call);
  if (!count) return false;
  const uint32_t n = *count;
  const uint32_t seen = counter();
  uint32_t positive = g_.take_id();
  g_.set(positive, MirExpr::BinaryOp{n, ">", g_.next_id_with_lit(0)}, ty::boolean());
  g_.emit(MirStmt::InvariantCheck{"assertion failed: step != 0", positive});
  p.stages.push_back([this, n, seen](uint32_t v, const Sink& next) {
    uint32_t phase = g_.take_id();
    g_.emit(MirStmt::Call{"%", {seen, n}, {}, phase});
    g_.set_slot(phase, ty::i64());
    uint32_t first = g_.take_id();
    g_.set(first, MirExpr::BinaryOp{phase, "==", g_.next_id_with_lit(0)}, ty::boolean());
    bump(seen);
    skip_unless(first);
    next(v);
  });
  return true;
}

// `scan(init, |state, x| ..)`: the closure changes the state through its
// address and gives an option; the first None ends the walk.
bool ChainLowering::adapt_scan(Pipeline& p, const ast::Call& call) {
  if (call.args.size() != 2) {
    g_.report("E2007", "Wrong argument count: `scan` takes 2 arguments");
    return false;
  }
  const uint32_t state = g_.make_slot_like(g_.lower_expr(call.args[0]));
  auto f = closure_arg(call, 1);
  if (!f) return false;
  const uint32_t callable = *f;
  const uint32_t stop = p.stop;
  p.stages.push_back([this, callable, state, stop](uint32_t v, const Sink& next) {
    uint32_t place = g_.take_id();
    g_.set(place, MirExpr::AddressOf{state}, ty::pointer_to(g_.type_or_i64(state)));
    uint32_t out = g_.take_id();
    g_.call_closure(callable, "scan", {place, v}, out);
    const Type* cell = g_.types.get(out);
    uint32_t some = g_.variant_test("Option::Some", out);
    MirBody end{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}};
    g_.emit(MirStmt::If{std::move(end), {}, std::nullopt, g_.negate_bool(some)});
    uint32_t data = g_.take_id();
    g_.emit(MirStmt::Call{"option_get_data", {out}, {}, data});
    g_.set_slot(data, ty::cell_payload(cell, false).value_or(g_.type_or_i64(state)));
    next(data);
  });
  return true;
}

bool ChainLowering::adapt_take_while(Pipeline& p, const ast::Call& call) {
  auto f = closure_arg(call);
  if (!f) return false;
  const uint32_t callable = *f;
  const uint32_t stop = p.stop;
  p.stages.push_back([this, callable, stop](uint32_t v, const Sink& next) {
    uint32_t keep = g_.take_id();
    g_.call_closure(callable, "take_while", {v}, keep);
    MirBody end{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}};
    g_.emit(MirStmt::If{std::move(end), {}, std::nullopt, g_.negate_bool(keep)});
    next(v);
  });
  return true;
}

bool ChainLowering::adapt_skip_while(Pipeline& p, const ast::Call& call) {
  auto f = closure_arg(call);
  if (!f) return false;
  const uint32_t callable = *f;
  const uint32_t skipping = g_.make_slot(g_.next_id_with_lit(1), ty::boolean());
  p.stages.push_back([this, callable, skipping](uint32_t v, const Sink& next) {
    MirBody test = g_.collect([&] {
      uint32_t drop = g_.take_id();
      g_.call_closure(callable, "skip_while", {v}, drop);
      g_.emit(MirStmt::If{MirBody{MirStmt::Continue{}}, {}, std::nullopt, drop});
      g_.emit(MirStmt::Assign{skipping, g_.next_id_with_lit(0)});
    });
    g_.emit(MirStmt::If{std::move(test), {}, std::nullopt, skipping});
    next(v);
  });
  return true;
}

bool ChainLowering::adapt_zip(Pipeline& p, const ast::Call& call) {
  if (!arity(call, 1)) return false;
  return add_zip(p, call.args[0]);
}

bool ChainLowering::adapt_chain(Pipeline& p, const ast::Call& call) {
  restarts_ = restarts_ || resumable_;
  if (!arity(call, 1)) return false;
  std::optional<Pipeline> second = build_iterable(call.args[0], "chain");
  if (!second) return false;
  auto first = std::make_shared<Pipeline>(std::move(p));
  auto then = std::make_shared<Pipeline>(std::move(*second));
  const bool acting = first->acts || then->acts;
  p = fresh(
      [this, first, then](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
        run(*first, stops, sink);
        run(*then, stops, sink);
      },
      false);
  p.single_loop = false;
  p.acts = acting;
  return true;
}

bool ChainLowering::adapt_filter_map(Pipeline& p, const ast::Call& call) {
  std::optional<uint32_t> callable = closure_arg(call);
  if (!callable) return false;
  const uint32_t f = *callable;
  p.stages.push_back([this, f](uint32_t v, const Sink& next) {
    uint32_t cell = g_.take_id();
    g_.call_closure(f, "filter_map", {v}, cell);
    if (!some_payload(cell, "filter_map")) return;
    next(last_payload_);
  });
  return true;
}

// `flat_map(f)` and `flatten()`: each element (what `f` makes of it) is
// taken apart by a stage after a new source.
bool ChainLowering::adapt_flatten(Pipeline& p, const ast::Call& call) {
  restarts_ = restarts_ || resumable_;
  const std::string& m = call.method;
  std::optional<uint32_t> callable;
  if (m == "flatten") {
    if (!arity(call, 0)) return false;
  } else {
    callable = closure_arg(call);
    if (!callable) return false;
  }
  Pipeline outer = std::move(p);
  const std::string what = m;
  outer.stages.push_back([this, callable, what](uint32_t v, const Sink& next) {
    uint32_t inner = v;
    if (callable) {
      inner = g_.take_id();
      g_.call_closure(*callable, what, {v}, inner);
    }
    next(inner);
  });
  p = over(std::move(outer), false);
  // The stage after the source takes each inner collection apart.
  p.stages.push_back([this, what](uint32_t inner, const Sink& next) { walk_inner(inner, what, next); });
  return true;
}

// Each element of an option (when Some), a result (when Ok), a vector or
// an array in `inner`.
void ChainLowering::walk_inner(uint32_t inner, const std::string& what, const Sink& next) {
  const auto* named = g_.types.get(inner) ? g_.types.get(inner)->as<Type::Named>() : nullptr;
  if (named && named->name == "Result" && ty::cell_payload(g_.types.get(inner), false)) {
    skip_unless(g_.variant_test("Result::Ok", inner));
    next(g_.cell_content(inner, false));
    return;
  }
  if (ty::cell_payload(g_.types.get(inner), false)) {
    if (some_payload(inner, what)) next(last_payload_);
    return;
  }
  const ty::ValueType kind = g_.value_type(inner);
  if (!kind.is(ty::ValueType::Kind::Vector) && !kind.is(ty::ValueType::Kind::Array)) {
    g_.report("E2002", fmt::format("`{}` cannot iterate over what it is given: it takes vectors, arrays and "
                                   "options (collect an inner chain into a vector)",
                                   what));
    return;
  }
  const uint32_t sequence = g_.make_slot_like(inner);
  index_loop(g_.next_id_with_lit(0), length_of(sequence), ty::i64(), false, stage_stops_,
             [&](uint32_t i) { next(element_at(sequence, i)); });
}

// Skips the element unless the option in `cell` holds a value, which is
// then in `last_payload_`. False when `cell` is no option.
bool ChainLowering::some_payload(uint32_t cell, const std::string& what) {
  std::optional<Type> held = ty::cell_payload(g_.types.get(cell), false);
  const auto* named = g_.types.get(cell) ? g_.types.get(cell)->as<Type::Named>() : nullptr;
  if (!held || !named || named->name != "Option") {
    g_.report("E2008",
              fmt::format("Argument type mismatch: the closure of `{}` must give an `Option`", what));
    return false;
  }
  skip_unless(g_.variant_test("Option::Some", cell));
  uint32_t data = g_.take_id();
  g_.emit(MirStmt::Call{"option_get_data", {cell}, {}, data});
  g_.set_slot(data, *held);
  last_payload_ = data;
  return true;
}

// `zip`: a range pairs by counting; anything else is read by index, a
// chain collected first, unless it must be asked for one element per pair.
bool ChainLowering::add_zip(Pipeline& p, const ast::AstNode& other) {
  const ast::AstNode* inner = &other;
  if (const auto* borrow = inner->get_if<ast::UnaryOp>();
      borrow && (borrow->op == "&" || borrow->op == "&mut"))
    inner = &*borrow->expr;
  if (is_range(*inner)) return zip_counting(p, *inner);
  std::optional<ChainSyntax> syntax = read_chain(*inner, true);
  if (!syntax) syntax = user(g_, *inner, "zip");
  // A variable holding a chain walked one element at a time gives one
  // element per pair.
  bool on_lazy = false;
  if (!syntax) {
    syntax = held(g_, *inner);
    const auto* var = syntax ? syntax->base->get_if<ast::Var>() : nullptr;
    on_lazy = var && g_.iterators_.is_lazy(g_.locals.at(var->name));
    if (!on_lazy) syntax.reset();
  }
  // The program's own iterator is asked for one element per pair, as it
  // may never end (`(1..=3).zip(Fib::new())`).
  if (syntax && syntax->user_iterator && syntax->adapters.empty() && !syntax->producer)
    return zip_user_iterator(p, *syntax->base);
  uint32_t sequence = 0;
  // A chain whose closures act, or whose range is too long to gather, is
  // asked for one element per pair, as Rust's `zip` does.
  if (syntax && !syntax->user_iterator && (on_lazy || acts(g_, *inner) || is_long_range(*syntax->base))) {
    auto walker = std::make_shared<ChainLowering>(g_);
    walker->resumable_ = true;
    std::optional<Pipeline> q = walker->build(*syntax, "zip");
    if (!q) return false;
    if (!walker->restarts_) return zip_walked(p, walker, std::move(*q));
    q->acts = true;
    sequence = materialize(*q);
  } else if (syntax) {
    std::optional<Pipeline> q = build(*syntax, "zip");
    if (!q) return false;
    sequence = materialize(*q);
  } else {
    sequence = g_.make_slot_like(g_.lower_expr(*inner));
    const ty::ValueType kind = g_.value_type(sequence);
    if (!kind.is(ty::ValueType::Kind::Vector) && !kind.is(ty::ValueType::Kind::Array)) {
      g_.report("E2002",
                "`zip` cannot iterate over this value: it pairs with ranges, arrays, vectors and chains");
      return false;
    }
  }
  return zip_indexed(p, sequence);
}

bool ChainLowering::zip_counting(Pipeline& p, const ast::AstNode& range) {
  const uint32_t stop = p.stop;
  const Bounds b = bounds(range);
  p.stages.push_back([this, b, stop](uint32_t v, const Sink& next) {
    // Past the last value of `a..=b` is nothing to compare with: the flag
    // the round that takes it clears says the range is spent.
    uint32_t done = 0;
    if (b.kind == RangeEnd::Past) {
      done = g_.take_id();
      g_.set(done, MirExpr::BinaryOp{b.first, ">=", b.end}, ty::boolean());
    } else {
      done = g_.negate_bool(b.left);
    }
    g_.emit(MirStmt::If{
        MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}}, {}, std::nullopt, done});
    uint32_t mine = g_.make_slot(b.first, b.type);
    if (b.kind == RangeEnd::Last) {
      uint32_t more = g_.take_id();
      g_.set(more, MirExpr::BinaryOp{b.first, "!=", b.end}, ty::boolean());
      g_.emit(MirStmt::Assign{b.left, more});
    }
    uint32_t moved = g_.take_id();
    g_.set(moved, MirExpr::BinaryOp{b.first, "+", g_.next_id_with_lit(1)}, b.type);
    g_.emit(MirStmt::Assign{b.first, moved});
    next(pair(v, mine));
  });
  return true;
}

bool ChainLowering::zip_user_iterator(Pipeline& p, const ast::AstNode& base) {
  const uint32_t stop = p.stop;
  const uint32_t held = g_.make_slot_like(g_.lower_expr(base));
  p.stages.push_back([this, held, stop](uint32_t v, const Sink& next) {
    g_.in_scope([&] {
      const uint32_t mine =
          user_next(held, MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}});
      next(pair(v, mine));
    });
  });
  return true;
}

// Each pair takes the next element `walker` gives of `q`, which keeps its
// place in slots between the pairs.
bool ChainLowering::zip_walked(Pipeline& p, const std::shared_ptr<ChainLowering>& walker, Pipeline q) {
  const uint32_t stop = p.stop;
  auto walked = std::make_shared<Pipeline>(std::move(q));
  p.stages.push_back([this, other = walker, walked, stop](uint32_t v, const Sink& next) {
    const uint32_t got = new_flag();
    const uint32_t mine = g_.take_id();
    g_.set_slot(mine, ty::i64());
    other->run(*walked, {got}, [&](uint32_t value) {
      g_.set_slot(mine, g_.type_or_i64(value));
      g_.emit(MirStmt::Assign{mine, value});
      g_.emit(MirStmt::Assign{got, g_.next_id_with_lit(1)});
      g_.emit(MirStmt::Break{});
    });
    g_.emit(MirStmt::If{MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}},
                        {},
                        std::nullopt,
                        g_.negate_bool(got)});
    next(pair(v, mine));
  });
  return true;
}

bool ChainLowering::zip_indexed(Pipeline& p, uint32_t sequence) {
  const uint32_t stop = p.stop;
  const uint32_t n = length_of(sequence);
  const uint32_t k = counter();
  p.stages.push_back([this, sequence, n, k, stop](uint32_t v, const Sink& next) {
    uint32_t done = g_.take_id();
    g_.set(done, MirExpr::BinaryOp{k, ">=", n}, ty::boolean());
    g_.emit(MirStmt::If{
        MirBody{MirStmt::Assign{stop, g_.next_id_with_lit(1)}, MirStmt::Break{}}, {}, std::nullopt, done});
    uint32_t other_element = element_at(sequence, k);
    bump(k);
    next(pair(v, other_element));
  });
  return true;
}

}  // namespace kivo::middle::mir::gen

// The sources of iterator chains and the loops that walk them. Elements are
// pushed, not pulled: a source emits the loop(s) and hands each element to a
// sink, an adapter wraps the sink after it. An adapter that ends the walk
// (`take`, `take_while`, `zip`, the ends that stop at a match) sets a flag of
// its pipeline and leaves the loop it is in; every loop checks the flags of
// the pipelines it feeds before it reads its next element, so a flag set
// inside `flat_map`'s inner loop or `chain`'s first half ends the rest too.
// `rev` walks the source backwards while every adapter before it keeps
// elements in order one for one; otherwise what comes before it is
// collected first and walked backwards.
#include <memory>
#include <set>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "middle/mir/gen/chain_lowering.hpp"
#include "middle/mir/gen/gen_types.hpp"

namespace kivo::middle::mir::gen {

// The pipeline of `syntax`, its sources and adapters lowered (what they
// compute before the loop is emitted now); none after a refusal.
std::optional<ChainLowering::Pipeline> ChainLowering::build(const ChainSyntax& syntax,
                                                            const std::string& what) {
  std::optional<Pipeline> p = source_of(syntax, what);
  if (!p) return std::nullopt;
  last_map_ = what == "collect" ? last_map(syntax) : nullptr;
  for (const ast::Call* adapter : syntax.adapters) {
    if (!add_adapter(*p, *adapter)) return std::nullopt;
  }
  return p;
}

// A pipeline over any iterable value: a chain, a range, a collection.
std::optional<ChainLowering::Pipeline> ChainLowering::build_iterable(const ast::AstNode& node,
                                                                     const std::string& what) {
  const ast::AstNode* inner = &node;
  if (const auto* borrow = inner->get_if<ast::UnaryOp>();
      borrow && (borrow->op == "&" || borrow->op == "&mut"))
    inner = &*borrow->expr;
  if (auto syntax = read_chain(*inner, true)) return build(*syntax, what);
  return collection(g_.lower_expr(*inner), what);
}

void ChainLowering::run(Pipeline& p, const std::vector<uint32_t>& outer, const Sink& sink) {
  std::vector<uint32_t> stops = outer;
  stops.push_back(p.stop);
  std::function<void(size_t, uint32_t)> through = [&](size_t k, uint32_t value) {
    if (k == p.stages.size()) {
      sink(value);
      return;
    }
    // A stage that loops itself (`flat_map`) ends with the walk it is in.
    std::vector<uint32_t> around = std::exchange(stage_stops_, stops);
    p.stages[k](value, [&](uint32_t next) { through(k + 1, next); });
    stage_stops_ = std::move(around);
  };
  p.source(p.backwards, stops, [&](uint32_t element) { through(0, element); });
}

// Everything the pipeline gives, in a new vector.
uint32_t ChainLowering::materialize(Pipeline& p) {
  if (p.acts) {
    g_.report("E4004",
              "Unsupported feature: a chain whose closures print or change state, gathered ahead of "
              "its use (by `rev` after a reordering adapter, by `zip`, or by a `for` that `break`s out "
              "of a `chain` or `flat_map`): its closures would run out of turn; collect it into a "
              "vector first");
    p.acts = false;
  }
  if (p.endless) {
    g_.report("E4004",
              "Unsupported feature: an endless range gathered ahead of its use (by `rev`, by `zip`, or by a "
              "`for` that `break`s out of a `chain` or `flat_map`): it would never end; give it an end or "
              "`take` what is needed");
    p.endless = false;
  }
  uint32_t vector = g_.take_id();
  g_.emit(MirStmt::Call{"kivo_vec_new", {g_.next_id_with_lit(0)}, {}, vector});
  g_.set_slot(vector, ty::dynamic_array(ty::i64()));
  std::optional<Type> element;
  run(p, {}, [&](uint32_t value) {
    if (!element) element = g_.type_or_i64(value);
    g_.push_into(vector, value);
  });
  g_.types.insert_or_assign(vector, ty::dynamic_array(element.value_or(ty::i64())));
  return vector;
}

// Ends the walk of `p` from inside its loop.
void ChainLowering::stop_here(const Pipeline& p) {
  g_.emit(MirStmt::Assign{p.stop, g_.next_id_with_lit(1)});
  g_.emit(MirStmt::Break{});
}

const ast::Call* ChainLowering::last_map(const ChainSyntax& syntax) {
  static const std::set<std::string_view> kKeepElements = {"filter",     "take",       "skip",    "rev",
                                                           "take_while", "skip_while", "step_by", "inspect"};
  for (auto it = syntax.adapters.rbegin(); it != syntax.adapters.rend(); ++it) {
    if ((*it)->method == "map") return *it;
    if (!kKeepElements.contains((*it)->method)) return nullptr;
  }
  return nullptr;
}

// The element type of the vector the `let` being lowered declares; when
// the vector is gathered into a `Result` or an `Option`, each element is
// such a cell of it (`.map(|s| s.parse())` reads `Result<i32, E>`).
std::optional<Type> ChainLowering::element_target() const {
  const auto* vector = g_.target_.type() ? g_.target_.type()->as<Type::DynamicArray>() : nullptr;
  if (!vector) return std::nullopt;
  if (!gather_ || !gather_->declared) return *vector->element;
  std::vector<Type> args = gather_->declared->args;
  args.front() = *vector->element;
  return Type::named(gather_->declared->name, std::move(args));
}

uint32_t ChainLowering::new_flag() { return g_.make_slot(g_.next_id_with_lit(0), ty::boolean()); }

ChainLowering::Pipeline ChainLowering::fresh(Runner source, bool reversible) {
  Pipeline p;
  p.source = std::move(source);
  p.reversible = reversible;
  p.stop = new_flag();
  return p;
}

void ChainLowering::check_stops(const std::vector<uint32_t>& stops) {
  for (uint32_t flag : stops) g_.emit(MirStmt::If{MirBody{MirStmt::Break{}}, {}, std::nullopt, flag});
}

// A loop over first..past (or back from past), the index moved on before
// `body` runs so that `continue` may leave it.
void ChainLowering::index_loop(uint32_t first, uint32_t past, const Type& type, bool backwards,
                               const std::vector<uint32_t>& stops,
                               const std::function<void(uint32_t index)>& body) {
  uint32_t i = g_.make_slot(backwards ? past : first, type);
  uint32_t more = g_.take_id();
  g_.set(more, MirExpr::BinaryOp{i, backwards ? ">" : "<", backwards ? first : past}, ty::boolean());
  MirBody round = g_.collect([&] {
    g_.in_scope([&] {
      check_stops(stops);
      uint32_t one = g_.next_id_with_lit(1);
      uint32_t moved = g_.take_id();
      g_.set(moved, MirExpr::BinaryOp{i, backwards ? "-" : "+", one}, type);
      uint32_t index = backwards ? moved : g_.make_slot(i, type);
      g_.emit(MirStmt::Assign{i, moved});
      if (backwards) index = g_.make_slot(i, type);
      body(index);
    });
  });
  g_.emit(MirStmt::While{std::move(round), more});
}

// A loop over first..past that moves the bounds themselves (slots made
// with the chain), so that a later walk goes on from where this one left.
void ChainLowering::resumed_loop(uint32_t first, uint32_t past, const Type& type, bool backwards,
                                 const std::vector<uint32_t>& stops,
                                 const std::function<void(uint32_t index)>& body) {
  uint32_t more = g_.take_id();
  g_.set(more, MirExpr::BinaryOp{first, "<", past}, ty::boolean());
  MirBody round = g_.collect([&] {
    g_.in_scope([&] {
      check_stops(stops);
      const uint32_t moving = backwards ? past : first;
      uint32_t moved = g_.take_id();
      g_.set(moved, MirExpr::BinaryOp{moving, backwards ? "-" : "+", g_.next_id_with_lit(1)}, type);
      uint32_t index = backwards ? 0 : g_.make_slot(first, type);
      g_.emit(MirStmt::Assign{moving, moved});
      if (backwards) index = g_.make_slot(past, type);
      body(index);
    });
  });
  g_.emit(MirStmt::While{std::move(round), more});
}

uint32_t ChainLowering::length_of(uint32_t sequence) {
  uint32_t n = g_.take_id();
  const bool vector = g_.value_type(sequence).is(ty::ValueType::Kind::Vector);
  g_.emit(MirStmt::Call{vector ? "kivo_vec_len" : "array_len", {sequence}, {}, n});
  g_.set_slot(n, ty::i64());
  return n;
}

uint32_t ChainLowering::element_at(uint32_t sequence, uint32_t index) {
  uint32_t e = g_.take_id();
  g_.emit(MirStmt::Call{"array_get", {sequence, index}, {}, e});
  if (const Type* t = g_.value_type(sequence).element) {
    g_.set_slot(e, *t);
  } else {
    g_.set_unknown_slot(e);
  }
  return e;
}

uint32_t ChainLowering::pair(uint32_t a, uint32_t b) {
  const Type type = Type::tuple({g_.type_or_i64(a), g_.type_or_i64(b)});
  uint32_t made = g_.take_id();
  g_.set(made, MirExpr::StackArray{2, {a, b}}, type);
  return g_.make_slot(made, type);
}

std::optional<ChainLowering::Pipeline> ChainLowering::collection(uint32_t value, const std::string& what,
                                                                 bool changes) {
  if (auto lazy = g_.iterators_.lazy_chain(value)) return pulled(lazy);
  value = g_.see_through_rc(value);
  // `cell.borrow_mut().iter_mut()`: the vector the cell holds, whose
  // elements are written where they lie.
  if (const ty::ValueType through = g_.value_type(value);
      through.is(ty::ValueType::Kind::Pointer) && through.element && ty::is_dynamic_array(*through.element)) {
    uint32_t vector = g_.take_id();
    g_.set(vector, MirExpr::Deref{value, 8}, *through.element);
    value = g_.make_slot_like(vector);
  }
  // `opt.iter()`: an option walks as a vector of none or one element.
  if (std::optional<Type> held = ty::cell_payload(g_.types.get(value), false);
      held && g_.types.get(value)->as<Type::Named>()->name == "Option") {
    value = g_.option_elements(value, *held);
  }
  const ty::ValueType kind = g_.value_type(value);
  if (kind.is(ty::ValueType::Kind::Map)) {
    restarts_ = restarts_ || resumable_;
    const uint32_t map = g_.make_slot_like(value);
    const auto* named = g_.types.get(map) ? g_.types.get(map)->as<Type::Named>() : nullptr;
    const bool set = ty::is_set_type(g_.types.get(map));
    const Type key = named && !named->args.empty() ? named->args[0] : ty::i64();
    const Type held = named && named->args.size() == 2 ? named->args[1] : ty::i64();
    return fresh(
        [this, map, set, key, held](bool backwards, const std::vector<uint32_t>& stops, const Sink& sink) {
          uint32_t n = g_.take_id();
          g_.emit(MirStmt::Call{"kivo_map_len", {map}, {}, n});
          g_.set_slot(n, ty::i64());
          index_loop(g_.next_id_with_lit(0), n, ty::i64(), backwards, stops, [&](uint32_t i) {
            uint32_t k = g_.take_id();
            g_.emit(MirStmt::Call{"kivo_map_key_at", {map, i}, {}, k});
            g_.set_slot(k, key);
            if (set) return sink(k);
            uint32_t v = g_.take_id();
            g_.emit(MirStmt::Call{"kivo_map_value_at", {map, i}, {}, v});
            g_.set_slot(v, held);
            sink(pair(k, v));
          });
        },
        true);
  }
  if (const auto* named = g_.types.get(value) ? g_.types.get(value)->as<Type::Named>() : nullptr;
      named && named->name == kCursorType && named->args.size() == 1) {
    return cursor(value, named->args[0]);
  }
  if (!kind.is(ty::ValueType::Kind::Array) && !kind.is(ty::ValueType::Kind::Vector)) {
    g_.report("E2002",
              fmt::format("`{}` cannot iterate over this value: iterator methods walk ranges, arrays, "
                          "vectors, maps and text",
                          what));
    return std::nullopt;
  }
  const uint32_t sequence = g_.make_slot_like(value);
  const bool places = changes && !refuse_changed_elements(kind, what);
  if (resumable_) {
    const uint32_t first = counter();
    const uint32_t past = g_.make_slot(length_of(sequence), ty::i64());
    return fresh(
        [this, sequence, first, past](bool backwards, const std::vector<uint32_t>& stops, const Sink& sink) {
          resumed_loop(first, past, ty::i64(), backwards, stops,
                       [&](uint32_t i) { sink(element_at(sequence, i)); });
        },
        true);
  }
  return fresh(
      [this, sequence, places](bool backwards, const std::vector<uint32_t>& stops, const Sink& sink) {
        index_loop(g_.next_id_with_lit(0), length_of(sequence), ty::i64(), backwards, stops,
                   [&](uint32_t i) { sink(places ? place_at(sequence, i) : element_at(sequence, i)); });
      },
      true);
}

// `iter_mut()` down a chain hands on the address of each number, `bool`
// or `char`, which `*x = ..` writes through; a struct is its address
// already. Text and vectors are replaced whole by a write, which the
// closure's copy of the element would keep to itself: refused.
bool ChainLowering::refuse_changed_elements(const ty::ValueType& kind, const std::string& what) {
  const Type* element = kind.element;
  if (element && (ty::is_scalar(*element) || ty::changed_in_place(*element))) return !ty::is_scalar(*element);
  g_.report("E4004",
            fmt::format("Unsupported feature: `iter_mut()` followed by `{}` changes numbers, `bool`s, "
                        "`char`s and structs only; write `for x in v.iter_mut()` for these elements",
                        what));
  return true;
}

uint32_t ChainLowering::place_at(uint32_t sequence, uint32_t index) {
  const Type& element = *g_.value_type(sequence).element;
  uint32_t offset = g_.take_id();
  g_.set(offset, MirExpr::BinaryOp{index, "*", g_.next_id_with_lit(8)}, ty::i64());
  uint32_t at = g_.take_id();
  g_.set(at, MirExpr::BinaryOp{sequence, "+", offset}, ty::pointer_to(element));
  return g_.make_slot(at, ty::pointer_to(element));
}

// An iterator held in a variable: the elements from its place on, the
// place moved past each one before it goes down the chain, so a chain
// that stops early (`take`, `find`, a `break`) leaves the rest to a
// later `next` or loop, and one that ends leaves it empty.
ChainLowering::Pipeline ChainLowering::cursor(uint32_t value, const Type& element) {
  const uint32_t held = g_.make_slot_like(value);
  return fresh(
      [this, held, element](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
        const Type items_type = ty::dynamic_array(element);
        const Type index_type = ty::i64();
        const uint32_t items = g_.tuple_part(held, 0, &items_type);
        const uint32_t at = g_.tuple_part(held, 1, &index_type);
        uint32_t place = g_.take_id();
        g_.set(place, MirExpr::BinaryOp{held, "+", g_.next_id_with_lit(8)}, ty::i64());
        index_loop(at, length_of(items), ty::i64(), false, stops, [&](uint32_t i) {
          uint32_t past = g_.take_id();
          g_.set(past, MirExpr::BinaryOp{i, "+", g_.next_id_with_lit(1)}, ty::i64());
          g_.emit(MirStmt::PtrStore{place, past, 8});
          sink(element_at(items, i));
        });
      },
      false);
}

ChainLowering::Bounds ChainLowering::bounds(const ast::AstNode& node) {
  const ast::AstNode* start = nullptr;
  const ast::AstNode* end = nullptr;
  bool inclusive = false;
  range_parts(node, &start, &end, &inclusive);
  const uint32_t first = g_.make_slot_like(g_.lower_expr(*start));
  const uint32_t last = g_.lower_range_end(*end);
  const Type type = g_.range_element_type(first, last);
  g_.set_slot(first, type);
  Bounds b{first, g_.make_slot(last, type), type};
  b.kind = end->is<ast::Ignore>() ? RangeEnd::Open : inclusive ? RangeEnd::Last : RangeEnd::Past;
  if (b.kind == RangeEnd::Last) {
    uint32_t some = g_.take_id();
    g_.set(some, MirExpr::BinaryOp{b.first, "<=", b.end}, ty::boolean());
    b.left = g_.make_slot(some, ty::boolean());
  } else if (b.kind == RangeEnd::Open) {
    b.left = g_.make_slot(g_.next_id_with_lit(1), ty::boolean());
  }
  return b;
}

// A walk over a range. One that ends at its last value never computes the
// value past it (there is none past the type's largest): the round that
// takes the last value clears `left` instead. A walk that is resumed later
// moves the bounds themselves, one walked once moves copies.
void ChainLowering::range_loop(const Bounds& b, bool backwards, const std::vector<uint32_t>& stops,
                               const std::function<void(uint32_t index)>& body) {
  if (b.kind == RangeEnd::Past) {
    if (resumable_) {
      resumed_loop(b.first, b.end, b.type, backwards, stops, body);
    } else {
      index_loop(b.first, b.end, b.type, backwards, stops, body);
    }
    return;
  }
  uint32_t first = b.first;
  uint32_t last = b.end;
  uint32_t left = b.left;
  if (!resumable_) {
    first = g_.make_slot(first, b.type);
    last = g_.make_slot(last, b.type);
    left = g_.make_slot(left, ty::boolean());
  }
  MirBody round = g_.collect([&] {
    g_.in_scope([&] {
      check_stops(stops);
      const uint32_t moving = backwards ? last : first;
      const uint32_t index = g_.make_slot(moving, b.type);
      if (b.kind == RangeEnd::Last) {
        uint32_t more = g_.take_id();
        g_.set(more, MirExpr::BinaryOp{first, "!=", last}, ty::boolean());
        g_.emit(MirStmt::Assign{left, more});
      }
      uint32_t moved = g_.take_id();
      g_.set(moved, MirExpr::BinaryOp{moving, backwards ? "-" : "+", g_.next_id_with_lit(1)}, b.type);
      g_.emit(MirStmt::Assign{moving, moved});
      body(index);
    });
  });
  g_.emit(MirStmt::While{std::move(round), left});
}

std::optional<ChainLowering::Pipeline> ChainLowering::range(const ast::AstNode& node) {
  const Bounds b = bounds(node);
  Pipeline p = fresh([this, b](bool backwards, const std::vector<uint32_t>& stops,
                               const Sink& sink) { range_loop(b, backwards, stops, sink); },
                     true);
  p.endless = b.kind == RangeEnd::Open;
  return p;
}

// `windows(n)` and `chunks(n)`: each slice a vector of its own.
std::optional<ChainLowering::Pipeline> ChainLowering::slices(const ast::Call& call) {
  restarts_ = restarts_ || resumable_;
  const bool windows = call.method == "windows";
  if (call.args.size() != 1) {
    g_.report("E2007", fmt::format("Wrong argument count: `{}` takes one size", call.method));
    return std::nullopt;
  }
  const uint32_t sequence = g_.make_slot_like(g_.lower_expr(**call.receiver));
  const ty::ValueType kind = g_.value_type(sequence);
  if (!kind.is(ty::ValueType::Kind::Vector) && !kind.is(ty::ValueType::Kind::Array)) {
    g_.report("E2002", fmt::format("`{}` cannot slice this value: it takes arrays and vectors", call.method));
    return std::nullopt;
  }
  const uint32_t size = g_.make_slot(g_.lower_expr(call.args[0]), ty::i64());
  uint32_t positive = g_.take_id();
  g_.set(positive, MirExpr::BinaryOp{size, ">", g_.next_id_with_lit(0)}, ty::boolean());
  g_.emit(MirStmt::InvariantCheck{windows ? "window size must be non-zero" : "chunk size must be non-zero",
                                  positive});
  const Type element = kind.element ? *kind.element : ty::i64();
  return fresh(
      [this, sequence, size, windows, element](bool backwards, const std::vector<uint32_t>& stops,
                                               const Sink& sink) {
        const uint32_t n = length_of(sequence);
        uint32_t count = g_.take_id();
        if (windows) {
          // n - size + 1 windows, none when the sequence is shorter.
          uint32_t fits = g_.take_id();
          g_.set(fits, MirExpr::BinaryOp{n, ">=", size}, ty::boolean());
          uint32_t span = g_.take_id();
          g_.set(span, MirExpr::BinaryOp{n, "-", size}, ty::i64());
          uint32_t many = g_.take_id();
          g_.set(many, MirExpr::BinaryOp{span, "+", g_.next_id_with_lit(1)}, ty::i64());
          count = g_.pick(fits, many, g_.next_id_with_lit(0), ty::i64());
        } else {
          uint32_t padded = g_.take_id();
          g_.set(padded, MirExpr::BinaryOp{n, "+", size}, ty::i64());
          uint32_t less = g_.take_id();
          g_.set(less, MirExpr::BinaryOp{padded, "-", g_.next_id_with_lit(1)}, ty::i64());
          g_.set(count, MirExpr::BinaryOp{less, "/", size}, ty::i64());
        }
        index_loop(g_.next_id_with_lit(0), count, ty::i64(), backwards, stops, [&](uint32_t k) {
          uint32_t from = k;
          if (!windows) {
            from = g_.take_id();
            g_.set(from, MirExpr::BinaryOp{k, "*", size}, ty::i64());
          }
          uint32_t to = g_.take_id();
          g_.set(to, MirExpr::BinaryOp{from, "+", size}, ty::i64());
          uint32_t over = g_.take_id();
          g_.set(over, MirExpr::BinaryOp{to, ">", n}, ty::boolean());
          to = g_.pick(over, n, to, ty::i64());
          uint32_t slice = g_.take_id();
          g_.emit(MirStmt::Call{"kivo_vec_new", {size}, {}, slice});
          g_.set_slot(slice, ty::dynamic_array(element));
          index_loop(from, to, ty::i64(), false, {},
                     [&](uint32_t i) { g_.push_into(slice, element_at(sequence, i)); });
          sink(slice);
        });
      },
      true);
}

std::optional<ChainLowering::Pipeline> ChainLowering::source_of(const ChainSyntax& syntax,
                                                                const std::string& what) {
  if (syntax.producer && (syntax.producer->method == "windows" || syntax.producer->method == "chunks")) {
    return slices(*syntax.producer);
  }
  if (!syntax.producer && is_range(*syntax.base)) return range(*syntax.base);
  if (!syntax.producer && !iter_source(*syntax.base).empty())
    return made_from(syntax.base->as<ast::PathCall>());
  // `v[1..]` is a copy of those elements, which writes would not reach.
  if (const auto* sub = syntax.base->get_if<ast::Subscript>();
      syntax.changes && sub && sub->index->is<ast::Range>()) {
    g_.report("E2034",
              fmt::format("Array index must be integer: `iter_mut` on a range of elements followed by "
                          "`{}` is not supported; change the elements through their indexes",
                          what));
  }
  // A variable holding a chain walked one element at a time is read here
  // to be walked on.
  const bool variable = syntax.base->is<ast::Var>();
  if (variable) g_.iterators_.start_lazy_read();
  uint32_t value = g_.lower_expr(*syntax.base);
  if (variable) g_.iterators_.end_lazy_read();
  if (syntax.user_iterator) return with_acts(user_iterator(value), acts(g_, *syntax.base));
  return collection(value, what, syntax.changes);
}

// The elements of `std::iter::once`, `repeat`, `from_fn` and
// `successors`. The closures run only when the walk asks for the next
// element, so a `take` in front of an endless one ends it.
std::optional<ChainLowering::Pipeline> ChainLowering::made_from(const ast::PathCall& call) {
  restarts_ = restarts_ || resumable_;
  const std::string_view kind = iter_source(ast::AstNode(call));
  if (kind == "once" || kind == "repeat") {
    const uint32_t value = g_.make_slot_like(g_.lower_expr(call.args[0]));
    const bool once = kind == "once";
    return fresh(
        [this, value, once](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
          if (once)
            return index_loop(g_.next_id_with_lit(0), g_.next_id_with_lit(1), ty::i64(), false, stops,
                              [&](uint32_t) { sink(value); });
          forever(stops, [&] { sink(value); });
        },
        once);
  }
  const bool from_fn = kind == "from_fn";
  const uint32_t first = from_fn ? 0 : g_.make_slot_like(g_.lower_expr(call.args[0]));
  const uint32_t step = g_.make_slot_like(g_.lower_expected(call.args[from_fn ? 0 : 1], nullptr));
  const std::string what(kind);
  const bool acting = may_act(call.args[from_fn ? 0 : 1], g_.declarations_);
  return with_acts(
      fresh(
          [this, first, step, from_fn, what](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
            // `successors`: the option the next element comes from, and
            // whether the walk has taken the first one yet.
            const uint32_t current = from_fn ? 0 : g_.make_slot_like(first);
            const uint32_t started = from_fn ? 0 : new_flag();
            forever(stops, [&] {
              uint32_t cell = current;
              if (from_fn) {
                cell = g_.call_closure(step, what, {}, g_.take_id());
              } else {
                MirBody next = g_.collect([&] {
                  const uint32_t made = g_.call_closure(step, what, {payload(current)}, g_.take_id());
                  g_.emit(MirStmt::Assign{current, made});
                });
                g_.emit(MirStmt::If{std::move(next), {}, std::nullopt, started});
                g_.emit(MirStmt::Assign{started, g_.next_id_with_lit(1)});
              }
              g_.emit(MirStmt::If{MirBody{MirStmt::Break{}},
                                  {},
                                  std::nullopt,
                                  g_.negate_bool(g_.variant_test("Option::Some", cell))});
              sink(payload(cell));
            });
          },
          false),
      acting);
}

ChainLowering::Pipeline ChainLowering::with_acts(Pipeline p, bool acts) {
  p.acts = acts;
  return p;
}

// A loop that only a stop or a `break` ends.
void ChainLowering::forever(const std::vector<uint32_t>& stops, const std::function<void()>& body) {
  MirBody round = g_.collect([&] {
    g_.in_scope([&] {
      check_stops(stops);
      body();
    });
  });
  g_.emit(MirStmt::While{std::move(round), g_.next_id_with_lit(1)});
}

// The `Some` value of an option cell, typed as the cell says.
uint32_t ChainLowering::payload(uint32_t cell) {
  const std::optional<Type> element = ty::cell_payload(g_.types.get(cell), false);
  uint32_t data = g_.take_id();
  g_.emit(MirStmt::Call{"option_get_data", {cell}, {}, data});
  if (element) {
    g_.set_slot(data, *element);
  } else {
    g_.set_unknown_slot(data);
  }
  return data;
}

// `next` of the value called until it gives `None`. The value is the
// address of its struct, so a walk that stops early (`take`, `find`, a
// `break`) leaves it where a later `next` goes on from.
ChainLowering::Pipeline ChainLowering::user_iterator(uint32_t value) {
  restarts_ = restarts_ || resumable_;
  const uint32_t held = g_.make_slot_like(value);
  return fresh(
      [this, held](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
        MirBody round = g_.collect([&] {
          g_.in_scope([&] {
            check_stops(stops);
            sink(user_next(held, MirBody{MirStmt::Break{}}));
          });
        });
        g_.emit(MirStmt::While{std::move(round), g_.next_id_with_lit(1)});
      },
      false);
}

// One `next()` of the program's iterator in `held`: its element, after
// `at_end` has run when it gave `None`. Call inside a scope of its own.
uint32_t ChainLowering::user_next(uint32_t held, MirBody at_end) {
  const std::string name = fmt::format("{{iterator {}}}", held);
  g_.bind_local(name, held);
  const ast::AstNode call(ast::Call{ast::NodeBox(ast::AstNode(ast::Var{name})), "next", {}, {}});
  const uint32_t cell = g_.lower_expr(call);
  g_.emit(MirStmt::If{
      std::move(at_end), {}, std::nullopt, g_.negate_bool(g_.variant_test("Option::Some", cell))});
  return payload(cell);
}

// A closure argument of an adapter or end, lowered before the loop.
std::optional<uint32_t> ChainLowering::closure_arg(const ast::Call& call, size_t k) {
  if (call.args.size() <= k) {
    g_.report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}", call.method, k + 1,
                                   k == 0 ? "" : "s"));
    return std::nullopt;
  }
  return g_.lower_expected(call.args[k], nullptr);
}

std::optional<uint32_t> ChainLowering::count_arg(const ast::Call& call) {
  if (call.args.size() != 1) {
    g_.report("E2007", fmt::format("Wrong argument count: `{}` takes one count", call.method));
    return std::nullopt;
  }
  return g_.make_slot(g_.lower_expr(call.args[0]), ty::i64());
}

uint32_t ChainLowering::counter() { return g_.make_slot(g_.next_id_with_lit(0), ty::i64()); }

void ChainLowering::bump(uint32_t slot) {
  uint32_t next = g_.take_id();
  g_.set(next, MirExpr::BinaryOp{slot, "+", g_.next_id_with_lit(1)}, ty::i64());
  g_.emit(MirStmt::Assign{slot, next});
}

void ChainLowering::skip_unless(uint32_t test) {
  g_.emit(MirStmt::If{MirBody{MirStmt::Continue{}}, {}, std::nullopt, g_.negate_bool(test)});
}

// A new pipeline whose source is everything `p` gives.
ChainLowering::Pipeline ChainLowering::over(Pipeline p, bool single_loop) {
  auto held = std::make_shared<Pipeline>(std::move(p));
  Pipeline next = fresh(
      [this, held](bool, const std::vector<uint32_t>& stops, const Sink& sink) { run(*held, stops, sink); },
      false);
  next.single_loop = single_loop && held->single_loop;
  next.acts = held->acts;
  return next;
}
}  // namespace kivo::middle::mir::gen

// Methods of vectors and arrays that reorder, search or reshape them in
// place: sorting by a comparison or a key (a stable merge sort, as Rust's
// `sort_by` is stable, calling the program's closure for each comparison),
// `retain`, `dedup` (by key or closure), `insert`, `remove`, `truncate`,
// `split_off`, `swap`, `rotate_left`/`rotate_right`, `first`, `last`,
// `extend`, `drain`, `binary_search`, `join` and `concat`. A method that may
// grow a vector stores the address it ends at back where the vector came
// from, since growing moves the block.
#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

bool sorts_by(std::string_view m) {
  return m == "sort_by" || m == "sort_unstable_by" || m == "sort_by_key" || m == "sort_unstable_by_key" ||
         m == "sort_by_cached_key";
}

bool is_vector_method(std::string_view m) {
  static constexpr std::string_view kMethods[] = {
      "retain", "dedup", "insert",     "remove", "swap_remove", "truncate", "clear", "swap", "first",
      "last",   "extend", "extend_from_slice", "append", "binary_search", "binary_search_by",
      "binary_search_by_key", "join", "concat", "fill", "sort", "sort_unstable", "drain", "dedup_by_key",
      "dedup_by", "split_off", "rotate_left", "rotate_right", "split_at", "split_first", "split_last", "split"};
  for (std::string_view k : kMethods)
    if (m == k) return true;
  return sorts_by(m);
}

}  // namespace

std::optional<uint32_t> MirGen::lower_deque_method(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  const std::string& m = call.method;
  const bool known = m == "push_back" || m == "push_front" || m == "pop_front" || m == "pop_back" ||
                     m == "front" || m == "back" || m == "front_mut" || m == "back_mut";
  if (!known || !call.receiver || ids.size() != call.args.size() + 1) return std::nullopt;
  if (!ty::is_dynamic_array(type_or_i64(ids.front()))) return std::nullopt;
  if (m == "push_back" && ids.size() == 2) return lower_vector_method(call, "push", ids, id);
  // The rest are the vector's own methods on its first or last element.
  ast::Call as_vector = call;
  auto at_front = [&](std::string method, const mir::IdList& values, uint32_t out) {
    as_vector.method = std::move(method);
    as_vector.args.insert(as_vector.args.begin(), ast::AstNode(ast::Lit{0}));
    mir::IdList with_index{ids.front(), next_id_with_lit(0)};
    with_index.insert(with_index.end(), values.begin(), values.end());
    return *lower_sequence_call(as_vector, with_index, out);
  };
  if (m == "push_front" && ids.size() == 2) return at_front("insert", {ids[1]}, id);
  if ((m == "front" || m == "back") && ids.size() == 1) {
    as_vector.method = m == "front" ? "first" : "last";
    return lower_sequence_call(as_vector, ids, id);
  }
  if ((m == "front_mut" || m == "back_mut") && ids.size() == 1)
    return lower_sequence_get(m == "front_mut" ? "first_mut" : "last_mut", ids);
  if ((m == "pop_front" || m == "pop_back") && ids.size() == 1) {
    const ty::ValueType held = value_type(ids.front());
    const Type element = held.element ? *held.element : ty::i64();
    uint32_t present = take_id();
    set(present, MirExpr::BinaryOp{sequence_length(ids.front()), ">", next_id_with_lit(0)}, ty::boolean());
    return option_cell(present, element, [&] {
      if (m == "pop_back") return pop_last(ids.front());
      return at_front("remove", {}, take_id());
    });
  }
  return std::nullopt;
}

uint32_t MirGen::drain_range(uint32_t v, const ast::AstNode& written, uint32_t range, uint32_t id) {
  const auto* given = written.get_if<ast::Range>();
  const MirExpr* held = exprs.get(range);
  const auto* bounds = held ? held->as<MirExpr::Range>() : nullptr;
  if (!given || !bounds) {
    report("E2034", "Array index must be integer: `drain` takes a range written in the call, such as "
                    "`v.drain(1..3)` or `v.drain(..)`");
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  auto binary = [&](uint32_t l, std::string_view op, uint32_t r) {
    uint32_t out = take_id();
    set(out, MirExpr::BinaryOp{l, std::string(op), r}, ty::i64());
    return out;
  };
  const uint32_t n = make_slot(sequence_length(v), ty::i64());
  const uint32_t start = given->start->is<ast::Ignore>() ? next_id_with_lit(0) : make_slot(bounds->start, ty::i64());
  const uint32_t end = given->end->is<ast::Ignore>() ? n : make_slot(bounds->end, ty::i64());
  // start <= end <= length, or the program stops as Rust's drain panics.
  emit(MirStmt::VoidCall{"array_bounds_check", {end, binary(n, "+", next_id_with_lit(1))}});
  emit(MirStmt::VoidCall{"array_bounds_check", {start, binary(end, "+", next_id_with_lit(1))}});
  const uint32_t count = make_slot(binary(end, "-", start), ty::i64());
  const Type element = value_type(v).element ? *value_type(v).element : ty::i64();
  emit(MirStmt::Call{"kivo_vec_new", {count}, {}, id});
  set_slot(id, ty::dynamic_array(element));
  count_loop(count, [&](uint32_t k) { push_into(id, sequence_get(v, binary(start, "+", k))); });
  // The elements after the range move down over it.
  count_loop(binary(n, "-", end), [&](uint32_t k) {
    emit(MirStmt::VoidCall{"array_set", {v, binary(start, "+", k), sequence_get(v, binary(end, "+", k))}});
  });
  set_vector_length(v, binary(n, "-", count));
  return id;
}

uint32_t MirGen::sequence_length(uint32_t sequence) {
  const ty::ValueType held = value_type(sequence);
  if (held.is(ty::ValueType::Kind::Array) && held.length) return next_id_with_lit(static_cast<int64_t>(*held.length));
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_vec_len", {sequence}, {}, n});
  set_slot(n, ty::i64());
  return n;
}

uint32_t MirGen::sequence_get(uint32_t sequence, uint32_t index) {
  uint32_t e = take_id();
  emit(MirStmt::Call{"array_get", {sequence, index}, {}, e});
  if (const Type* t = value_type(sequence).element) {
    set_slot(e, *t);
  } else {
    set_unknown_slot(e);
  }
  return e;
}

void MirGen::set_vector_length(uint32_t vector, uint32_t n) {
  uint32_t header = take_id();
  set(header, MirExpr::BinaryOp{vector, "-", next_id_with_lit(8)}, ty::i64());
  emit(MirStmt::PtrStore{header, n, 8});
}

void MirGen::index_check(uint32_t index, uint32_t limit, std::string_view op, std::string message) {
  uint32_t inside = take_id();
  set(inside, MirExpr::BinaryOp{index, std::string(op), limit}, ty::boolean());
  uint32_t not_negative = take_id();
  set(not_negative, MirExpr::BinaryOp{index, ">=", next_id_with_lit(0)}, ty::boolean());
  emit(MirStmt::InvariantCheck{message, not_negative});
  emit(MirStmt::InvariantCheck{std::move(message), inside});
}

void MirGen::merge_sort(uint32_t sequence, const std::function<uint32_t(uint32_t a, uint32_t b)>& after) {
  const Type element = value_type(sequence).element ? *value_type(sequence).element : ty::i64();
  const uint32_t n = make_slot(sequence_length(sequence), ty::i64());
  auto binary = [&](uint32_t l, std::string_view op, uint32_t r, const Type& t) {
    uint32_t out = take_id();
    set(out, MirExpr::BinaryOp{l, std::string(op), r}, t);
    return out;
  };
  auto smaller = [&](uint32_t a, uint32_t b) { return pick(binary(a, "<", b, ty::boolean()), a, b, ty::i64()); };
  // The runs of each pass are merged from `from` into `into`, then the two
  // change places.
  uint32_t spare = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {n}, {}, spare});
  set_slot(spare, ty::dynamic_array(element));
  count_loop(n, [&](uint32_t i) { push_into(spare, sequence_get(sequence, i)); });
  const uint32_t from = make_slot(sequence, ty::dynamic_array(element));
  const uint32_t into = make_slot(spare, ty::dynamic_array(element));
  const uint32_t width = make_slot(next_id_with_lit(1), ty::i64());
  MirBody pass = collect([&] {
    const uint32_t lo = make_slot(next_id_with_lit(0), ty::i64());
    MirBody runs = collect([&] {
      const uint32_t mid = smaller(binary(lo, "+", width, ty::i64()), n);
      const uint32_t twice = binary(width, "+", width, ty::i64());
      const uint32_t hi = smaller(binary(lo, "+", twice, ty::i64()), n);
      const uint32_t i = make_slot(lo, ty::i64());
      const uint32_t j = make_slot(mid, ty::i64());
      const uint32_t k = make_slot(lo, ty::i64());
      MirBody merge = collect([&] {
        // The left run's element goes first unless the right one must come
        // before it; equal elements keep their order.
        const uint32_t left = make_slot(next_id_with_lit(0), ty::boolean());
        MirBody choose = collect([&] {
          MirBody compare = collect([&] {
            uint32_t later = after(sequence_get(from, i), sequence_get(from, j));
            emit(MirStmt::Assign{left, negate_bool(later)});
          });
          MirBody right_done{MirStmt::Assign{left, next_id_with_lit(1)}};
          emit(MirStmt::If{std::move(compare), std::move(right_done), std::nullopt, binary(j, "<", hi, ty::boolean())});
        });
        emit(MirStmt::If{std::move(choose), {}, std::nullopt, binary(i, "<", mid, ty::boolean())});
        MirBody take_left = collect([&] {
          emit(MirStmt::VoidCall{"array_set", {into, k, sequence_get(from, i)}});
          emit(MirStmt::Assign{i, binary(i, "+", next_id_with_lit(1), ty::i64())});
        });
        MirBody take_right = collect([&] {
          emit(MirStmt::VoidCall{"array_set", {into, k, sequence_get(from, j)}});
          emit(MirStmt::Assign{j, binary(j, "+", next_id_with_lit(1), ty::i64())});
        });
        emit(MirStmt::If{std::move(take_left), std::move(take_right), std::nullopt, left});
        emit(MirStmt::Assign{k, binary(k, "+", next_id_with_lit(1), ty::i64())});
      });
      emit(MirStmt::While{std::move(merge), binary(k, "<", hi, ty::boolean())});
      emit(MirStmt::Assign{lo, hi});
    });
    emit(MirStmt::While{std::move(runs), binary(lo, "<", n, ty::boolean())});
    const uint32_t held = make_slot(from, ty::dynamic_array(element));
    emit(MirStmt::Assign{from, into});
    emit(MirStmt::Assign{into, held});
    emit(MirStmt::Assign{width, binary(width, "+", width, ty::i64())});
  });
  emit(MirStmt::While{std::move(pass), binary(width, "<", n, ty::boolean())});
  // After an odd number of passes the sorted elements are in the spare.
  MirBody back = collect([&] {
    count_loop(n, [&](uint32_t i) { emit(MirStmt::VoidCall{"array_set", {sequence, i, sequence_get(from, i)}}); });
  });
  emit(MirStmt::If{std::move(back), {}, std::nullopt, binary(from, "!=", sequence, ty::boolean())});
}

void MirGen::shift_elements(uint32_t sequence, uint32_t from, uint32_t to, int64_t step) {
  // Element j takes the element at j + step, from `from` until j reaches `to`.
  const uint32_t j = make_slot(from, ty::i64());
  MirBody shift = collect([&] {
    uint32_t next = take_id();
    set(next, MirExpr::BinaryOp{j, "+", next_id_with_lit(step)}, ty::i64());
    emit(MirStmt::VoidCall{"array_set", {sequence, j, sequence_get(sequence, next)}});
    emit(MirStmt::Assign{j, next});
  });
  uint32_t more = take_id();
  set(more, MirExpr::BinaryOp{j, step < 0 ? ">" : "<", to}, ty::boolean());
  emit(MirStmt::While{std::move(shift), more});
}

std::optional<uint32_t> MirGen::lower_sequence_call(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  const std::string& m = call.method;
  if (!call.receiver || !is_vector_method(m) || ids.size() != call.args.size() + 1) return std::nullopt;
  const ast::AstNode& place = **call.receiver;
  uint32_t receiver = ids.front();
  ty::ValueType held = value_type(receiver);
  // A vector reached through an address (`&mut Vec<T>` parameters).
  uint32_t address = 0;
  if (held.is(ty::ValueType::Kind::Pointer) && held.element && ty::is_dynamic_array(*held.element)) {
    address = receiver;
    receiver = take_id();
    set(receiver, MirExpr::Deref{address, 8}, *held.element);
    held = value_type(receiver);
  }
  const bool vector = held.is(ty::ValueType::Kind::Vector);
  const bool array = held.is(ty::ValueType::Kind::Array) && held.length;
  if (!vector && !array) return std::nullopt;
  const Type element = held.element ? *held.element : ty::i64();
  const uint32_t v = make_slot_like(receiver);
  const size_t argc = call.args.size();
  auto arity = [&](size_t n) {
    if (argc == n) return true;
    report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}", m, n, n == 1 ? "" : "s"));
    return false;
  };
  auto unit = [&] {
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  };
  auto refuse = [&] {
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  };
  auto grows = [&](std::string_view what) {
    if (vector) return true;
    report("E2008", fmt::format("Argument type mismatch: `{}` changes the length, which an array's type fixes; "
                                "use a vector",
                                what));
    return false;
  };
  // After a method that may have moved the vector: its new address is
  // stored where it came from.
  auto store_back = [&](uint32_t moved) {
    if (address) {
      emit(MirStmt::PtrStore{address, moved, 8});
    } else {
      lower_assign_id(place, moved);
    }
  };
  auto argument = [&](size_t k) {
    uint32_t a = ids[k + 1];
    const ty::ValueType given = value_type(a);
    if (given.is(ty::ValueType::Kind::Pointer) && given.element) {
      uint32_t pointee = take_id();
      set(pointee, MirExpr::Deref{a, 8}, *given.element);
      return pointee;
    }
    return a;
  };
  auto binary = [&](uint32_t l, std::string_view op, uint32_t r, const Type& t) {
    uint32_t out = take_id();
    set(out, MirExpr::BinaryOp{l, std::string(op), r}, t);
    return out;
  };

  if (m == "sort" || m == "sort_unstable") {
    // Numbers and text sort in the runtime; tuples, the program's structs
    // and enums and borrowed values sort by their `Ordering`.
    const ty::ValueType kind = ty::classify(&element);
    const bool by_order = element.as<Type::Tuple>() || kind.is(ty::ValueType::Kind::Pointer) ||
                          (kind.is(ty::ValueType::Kind::Struct) && kind.name != kFormatterType);
    if (!by_order || !arity(0)) return std::nullopt;
    merge_sort(v, [&](uint32_t a, uint32_t b) {
      return binary(compare_values(a, b), "==", next_id_with_lit(2), ty::boolean());
    });
    return unit();
  }
  if (sorts_by(m)) {
    if (!arity(1)) return refuse();
    const uint32_t f = ids[1];
    const bool by_key = m.find("key") != std::string::npos;
    merge_sort(v, [&](uint32_t a, uint32_t b) {
      uint32_t order = 0;
      if (by_key) {
        uint32_t ka = take_id();
        call_closure(f, m, {a}, ka);
        uint32_t kb = take_id();
        call_closure(f, m, {b}, kb);
        order = compare_values(ka, kb);
      } else {
        order = take_id();
        call_closure(f, m, {a, b}, order);
      }
      return binary(order, "==", next_id_with_lit(2), ty::boolean());
    });
    return unit();
  }
  if (m == "drain") {
    if (!arity(1) || !grows(m)) return refuse();
    return drain_range(v, call.args[0], ids[1], id);
  }
  if (m == "retain") {
    if (!arity(1) || !grows(m)) return refuse();
    const uint32_t f = ids[1];
    const uint32_t kept = make_slot(next_id_with_lit(0), ty::i64());
    count_loop(sequence_length(v), [&](uint32_t i) {
      uint32_t e = sequence_get(v, i);
      uint32_t keep = take_id();
      call_closure(f, "retain", {e}, keep);
      MirBody move_down = collect([&] {
        emit(MirStmt::VoidCall{"array_set", {v, kept, e}});
        emit(MirStmt::Assign{kept, binary(kept, "+", next_id_with_lit(1), ty::i64())});
      });
      emit(MirStmt::If{std::move(move_down), {}, std::nullopt, keep});
    });
    set_vector_length(v, kept);
    return unit();
  }
  if (m == "dedup" || m == "dedup_by_key" || m == "dedup_by") {
    if (!arity(m == "dedup" ? 0 : 1) || !grows(m)) return refuse();
    const uint32_t n = sequence_length(v);
    const uint32_t kept = make_slot(pick(binary(n, ">", next_id_with_lit(0), ty::boolean()), next_id_with_lit(1),
                                         next_id_with_lit(0), ty::i64()),
                                    ty::i64());
    count_loop(n, [&](uint32_t i) {
      MirBody later = collect([&] {
        uint32_t e = sequence_get(v, i);
        uint32_t last = sequence_get(v, binary(kept, "-", next_id_with_lit(1), ty::i64()));
        uint32_t differ = make_slot(next_id_with_lit(1), ty::boolean());
        MirBody same{MirStmt::Assign{differ, next_id_with_lit(0)}};
        uint32_t equal = 0;
        uint32_t a = e;
        uint32_t b = last;
        if (m == "dedup_by_key") {
          a = call_closure(ids[1], m, {e}, take_id());
          b = call_closure(ids[1], m, {last}, take_id());
        }
        if (m == "dedup_by") {
          // Rust hands the later element first, then the one kept before it.
          equal = call_closure(ids[1], m, {e, last}, take_id());
        } else if (auto own = lower_method_operator("eq", {a, b})) {
          // A hand-written `PartialEq` decides what counts as a repeat.
          equal = *own;
        } else if (auto typed = lower_typed_equality(a, b, true)) {
          equal = *typed;
        } else {
          equal = binary(a, "==", b, ty::boolean());
        }
        emit(MirStmt::If{std::move(same), {}, std::nullopt, equal});
        MirBody move_down = collect([&] {
          emit(MirStmt::VoidCall{"array_set", {v, kept, e}});
          emit(MirStmt::Assign{kept, binary(kept, "+", next_id_with_lit(1), ty::i64())});
        });
        emit(MirStmt::If{std::move(move_down), {}, std::nullopt, differ});
      });
      emit(MirStmt::If{std::move(later), {}, std::nullopt, binary(i, ">", next_id_with_lit(0), ty::boolean())});
    });
    set_vector_length(v, kept);
    return unit();
  }
  if (m == "split_off") {
    if (!arity(1) || !grows(m)) return refuse();
    const uint32_t at = make_slot(ids[1], ty::i64());
    const uint32_t n = make_slot(sequence_length(v), ty::i64());
    index_check(at, binary(n, "+", next_id_with_lit(1), ty::i64()), "<", "`at` split index out of bounds");
    const uint32_t count = make_slot(binary(n, "-", at, ty::i64()), ty::i64());
    emit(MirStmt::Call{"kivo_vec_new", {count}, {}, id});
    set_slot(id, ty::dynamic_array(element));
    count_loop(count, [&](uint32_t k) { push_into(id, sequence_get(v, binary(at, "+", k, ty::i64()))); });
    set_vector_length(v, at);
    return id;
  }
  // The sides are copies: a slice borrowed from the vector is read only.
  auto copy_of = [&](uint32_t from, uint32_t count) {
    uint32_t side = take_id();
    emit(MirStmt::Call{"kivo_vec_new", {count}, {}, side});
    set_slot(side, ty::dynamic_array(element));
    count_loop(count, [&](uint32_t k) { push_into(side, sequence_get(v, binary(from, "+", k, ty::i64()))); });
    return side;
  };
  auto both = [&](uint32_t a, uint32_t b) {
    const Type type = Type::tuple({type_or_i64(a), type_or_i64(b)});
    uint32_t made = take_id();
    set(made, MirExpr::StackArray{2, {a, b}}, type);
    return make_slot(made, type);
  };
  if (m == "split_at") {
    if (!arity(1)) return refuse();
    const uint32_t at = make_slot(ids[1], ty::i64());
    const uint32_t n = make_slot(sequence_length(v), ty::i64());
    index_check(at, binary(n, "+", next_id_with_lit(1), ty::i64()), "<", "mid > len");
    return both(copy_of(next_id_with_lit(0), at), copy_of(at, binary(n, "-", at, ty::i64())));
  }
  if (m == "split") {
    // The runs between the elements the closure picks, each copied; an
    // element picked at either end leaves an empty run there.
    if (!arity(1)) return refuse();
    const Type run = ty::dynamic_array(element);
    auto fresh_run = [&] {
      uint32_t made = take_id();
      emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, made});
      set_slot(made, run);
      return made;
    };
    emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, id});
    set_slot(id, ty::dynamic_array(run));
    const uint32_t current = make_slot(fresh_run(), run);
    const uint32_t pick = ids[1];
    count_loop(sequence_length(v), [&](uint32_t k) {
      const uint32_t e = make_slot_like(sequence_get(v, k));
      const uint32_t picked = call_closure(pick, "split", {e}, take_id());
      MirBody cut = collect([&] {
        push_into(id, current);
        emit(MirStmt::Assign{current, fresh_run()});
      });
      MirBody keep = collect([&] { push_into(current, e); });
      emit(MirStmt::If{std::move(cut), std::move(keep), std::nullopt, picked});
    });
    push_into(id, current);
    return id;
  }
  if (m == "split_first" || m == "split_last") {
    if (!arity(0)) return refuse();
    const uint32_t n = make_slot(sequence_length(v), ty::i64());
    const uint32_t rest = make_slot(binary(n, "-", next_id_with_lit(1), ty::i64()), ty::i64());
    const bool first = m == "split_first";
    return option_cell(binary(n, ">", next_id_with_lit(0), ty::boolean()),
                       Type::tuple({element, ty::dynamic_array(element)}), [&] {
                         const uint32_t end = sequence_get(v, first ? next_id_with_lit(0) : rest);
                         return both(end, copy_of(first ? next_id_with_lit(1) : next_id_with_lit(0), rest));
                       });
  }
  if (m == "rotate_left" || m == "rotate_right") {
    if (!arity(1)) return refuse();
    const uint32_t by = make_slot(ids[1], ty::i64());
    const uint32_t n = make_slot(sequence_length(v), ty::i64());
    index_check(by, binary(n, "+", next_id_with_lit(1), ty::i64()), "<", "rotation past the length");
    // Each cell takes the element `by` places after it (before it, to the
    // right), read from a copy the writes cannot reach.
    MirBody turn = collect([&] {
      const uint32_t before = make_slot_like(copy_value(v));
      const uint32_t shift = m == "rotate_left" ? by : binary(n, "-", by, ty::i64());
      count_loop(n, [&](uint32_t i) {
        uint32_t from = take_id();
        emit(MirStmt::Call{"%", {binary(i, "+", shift, ty::i64()), n}, {}, from});
        set_slot(from, ty::i64());
        emit(MirStmt::VoidCall{"array_set", {v, i, sequence_get(before, from)}});
      });
    });
    emit(MirStmt::If{std::move(turn), {}, std::nullopt, binary(n, ">", next_id_with_lit(0), ty::boolean())});
    return unit();
  }
  if (m == "insert") {
    if (!arity(2) || !grows(m)) return refuse();
    const uint32_t at = make_slot(ids[1], ty::i64());
    const uint32_t value = make_slot_like(ids[2]);
    const uint32_t n = make_slot(sequence_length(v), ty::i64());
    index_check(at, n, "<=", "insertion index should be <= len");
    // Pushed at the end, then moved down to its place.
    const uint32_t grown = make_slot(v, type_or_i64(v));
    push_into(grown, value);
    shift_elements(grown, n, at, -1);
    emit(MirStmt::VoidCall{"array_set", {grown, at, value}});
    store_back(grown);
    return unit();
  }
  if (m == "remove" || m == "swap_remove") {
    if (!arity(1) || !grows(m)) return refuse();
    const uint32_t at = make_slot(ids[1], ty::i64());
    const uint32_t n = make_slot(sequence_length(v), ty::i64());
    index_check(at, n, "<", fmt::format("{} index should be < len", m == "remove" ? "removal" : "swap_remove"));
    const uint32_t taken = make_slot(sequence_get(v, at), element);
    const uint32_t last = binary(n, "-", next_id_with_lit(1), ty::i64());
    if (m == "swap_remove") {
      emit(MirStmt::VoidCall{"array_set", {v, at, sequence_get(v, last)}});
    } else {
      shift_elements(v, at, last, 1);
    }
    set_vector_length(v, last);
    return taken;
  }
  if (m == "truncate" || m == "clear") {
    if (!arity(m == "clear" ? 0 : 1) || !grows(m)) return refuse();
    const uint32_t keep = m == "clear" ? next_id_with_lit(0) : make_slot(ids[1], ty::i64());
    const uint32_t n = sequence_length(v);
    MirBody shorten = collect([&] { set_vector_length(v, keep); });
    emit(MirStmt::If{std::move(shorten), {}, std::nullopt, binary(keep, "<", n, ty::boolean())});
    return unit();
  }
  if (m == "swap") {
    if (!arity(2)) return refuse();
    const uint32_t a = make_slot(ids[1], ty::i64());
    const uint32_t b = make_slot(ids[2], ty::i64());
    const uint32_t n = sequence_length(v);
    index_check(a, n, "<", "index out of bounds");
    index_check(b, n, "<", "index out of bounds");
    const uint32_t first = make_slot(sequence_get(v, a), element);
    emit(MirStmt::VoidCall{"array_set", {v, a, sequence_get(v, b)}});
    emit(MirStmt::VoidCall{"array_set", {v, b, first}});
    return unit();
  }
  if (m == "fill") {
    if (!arity(1)) return refuse();
    const uint32_t value = make_slot_like(ids[1]);
    count_loop(sequence_length(v), [&](uint32_t i) { emit(MirStmt::VoidCall{"array_set", {v, i, value}}); });
    return unit();
  }
  if (m == "first" || m == "last") {
    if (!arity(0)) return refuse();
    const uint32_t n = make_slot(sequence_length(v), ty::i64());
    const uint32_t some = binary(n, ">", next_id_with_lit(0), ty::boolean());
    return option_cell(some, element, [&] {
      return sequence_get(v, m == "first" ? next_id_with_lit(0) : binary(n, "-", next_id_with_lit(1), ty::i64()));
    });
  }
  if (m == "extend" || m == "extend_from_slice" || m == "append") {
    if (!arity(1) || !grows(m)) return refuse();
    const uint32_t grown = make_slot(v, type_or_i64(v));
    // `a.append(&mut b)` also leaves b empty; b's block is the one given.
    const uint32_t other = make_slot_like(argument(0));
    const ty::ValueType kind = value_type(other);
    if (!kind.is(ty::ValueType::Kind::Vector) && !kind.is(ty::ValueType::Kind::Array)) {
      report("E2002", fmt::format("`{}` cannot iterate over this value: it takes vectors, arrays, ranges and "
                                  "iterator chains",
                                  m));
      return refuse();
    }
    count_loop(sequence_length(other), [&](uint32_t i) { push_into(grown, sequence_get(other, i)); });
    if (m == "append" && kind.is(ty::ValueType::Kind::Vector)) set_vector_length(other, next_id_with_lit(0));
    store_back(grown);
    return unit();
  }
  if (m == "binary_search" || m == "binary_search_by" || m == "binary_search_by_key") {
    const bool by_key = m == "binary_search_by_key";
    if (!arity(by_key ? 2 : 1)) return refuse();
    // How the element at `mid` orders against what is sought: by its own
    // order, by the closure's `Ordering`, or by the key the closure gives.
    auto order_at = [&](uint32_t mid) {
      const uint32_t e = sequence_get(v, mid);
      if (m == "binary_search") return compare_values(e, argument(0));
      const uint32_t f = ids[by_key ? 2 : 1];
      const uint32_t given = call_closure(f, m, {e}, take_id());
      return by_key ? compare_values(given, argument(0)) : given;
    };
    // Rust's answer: Ok(index) of a match, or Err(where it would go).
    const uint32_t lo = make_slot(next_id_with_lit(0), ty::i64());
    const uint32_t hi = make_slot(sequence_length(v), ty::i64());
    const uint32_t found = make_slot(next_id_with_lit(0), ty::boolean());
    MirBody step = collect([&] {
      uint32_t span = binary(hi, "-", lo, ty::i64());
      uint32_t half = take_id();
      emit(MirStmt::Call{"/", {span, next_id_with_lit(2)}, {}, half});
      set_slot(half, ty::i64());
      uint32_t mid = make_slot(binary(lo, "+", half, ty::i64()), ty::i64());
      uint32_t order = order_at(mid);
      MirBody less{MirStmt::Assign{lo, binary(mid, "+", next_id_with_lit(1), ty::i64())}};
      MirBody not_less = collect([&] {
        MirBody greater{MirStmt::Assign{hi, mid}};
        MirBody equal{MirStmt::Assign{lo, mid}, MirStmt::Assign{found, next_id_with_lit(1)}, MirStmt::Break{}};
        emit(MirStmt::If{std::move(greater), std::move(equal), std::nullopt,
                         binary(order, "==", next_id_with_lit(2), ty::boolean())});
      });
      emit(MirStmt::If{std::move(less), std::move(not_less), std::nullopt,
                       binary(order, "==", next_id_with_lit(0), ty::boolean())});
    });
    emit(MirStmt::While{std::move(step), binary(lo, "<", hi, ty::boolean())});
    const Type cell_type = Type::named("Result", {Type{Type::Usize{}}, Type{Type::Usize{}}});
    return result_cell(found, cell_type, [&] { return lo; }, [&] { return lo; });
  }
  if (m == "join" || m == "concat") {
    if (!arity(m == "join" ? 1 : 0)) return refuse();
    const ty::ValueType inner = ty::classify(&element);
    if (inner.is(ty::ValueType::Kind::Str)) {
      uint32_t separator = 0;
      if (m == "join") {
        separator = argument(0);
        if (const Type* t = types.get(separator); t && t->is(types::TypeTag::Char)) {
          uint32_t text = take_id();
          emit(MirStmt::Call{"to_string_char", {separator}, {}, text});
          set_slot(text, ty::str());
          separator = text;
        }
      }
      uint32_t empty = take_id();
      set(empty, MirExpr::StringLit{""}, ty::str());
      const uint32_t joined = make_slot(empty, ty::str());
      auto append = [&](uint32_t piece) {
        uint32_t next = take_id();
        emit(MirStmt::Call{"host_str_concat", {joined, piece}, {}, next});
        set_slot(next, ty::str());
        emit(MirStmt::Assign{joined, next});
      };
      count_loop(sequence_length(v), [&](uint32_t i) {
        if (separator) {
          MirBody between = collect([&] { append(separator); });
          emit(MirStmt::If{std::move(between), {}, std::nullopt, binary(i, ">", next_id_with_lit(0), ty::boolean())});
        }
        append(sequence_get(v, i));
      });
      return joined;
    }
    if (m == "concat" && (inner.is(ty::ValueType::Kind::Vector) || inner.is(ty::ValueType::Kind::Array))) {
      const Type part = inner.element ? *inner.element : ty::i64();
      uint32_t out = take_id();
      emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, out});
      set_slot(out, ty::dynamic_array(part));
      count_loop(sequence_length(v), [&](uint32_t i) {
        uint32_t piece = make_slot_like(sequence_get(v, i));
        count_loop(sequence_length(piece), [&](uint32_t k) { push_into(out, sequence_get(piece, k)); });
      });
      return out;
    }
    report("E2008", fmt::format("Argument type mismatch: `{}` joins vectors of text{}, not of `{}`", m,
                                m == "concat" ? " or of vectors" : "", element.display_name()));
    return refuse();
  }
  return std::nullopt;
}

}  // namespace kivo::middle::mir::gen

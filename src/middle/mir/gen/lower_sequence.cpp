// Methods of vectors and arrays that reorder, search or reshape them in
// place: sorting by a comparison or a key (a stable merge sort, as Rust's
// `sort_by` is stable, calling the program's closure for each comparison),
// `retain`, `dedup` (by key or closure), `insert`, `remove`, `truncate`,
// `split_off`, `swap`, `rotate_left`/`rotate_right`, `first`, `last`,
// `extend`, `drain`, `binary_search`, `join` and `concat`, each lowered by
// its row of `SequenceMethods::table()`. A method that may grow a vector
// stores the address it ends at back where the vector came from, since
// growing moves the block.
#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

// Only a local variable or one field of a local counts here. For a longer path such as `a.b.queue`
// the field's base is no variable, so `base` is null, the lookup ends at `locals.end()` and the
// answer is false.
bool MirGen::is_deque_receiver(const ast::AstNode& receiver) const {
  if (const auto* var = receiver.get_if<ast::Var>()) {
    auto local = locals.find(var->name);
    return local != locals.end() && local_facts_.is_deque(local->second);
  }
  // `self.queue`: the field's declared type says.
  const auto* field = receiver.get_if<ast::FieldAccess>();
  const auto* base = field ? field->base->get_if<ast::Var>() : nullptr;
  auto local = base ? locals.find(base->name) : locals.end();
  if (local == locals.end() || !declarations_) return false;
  const ty::ValueType held = value_type(local->second);
  // A local that holds the struct by address is looked through once, so `self.queue` finds the
  // same declared fields whether `self` is a value or a reference.
  const ty::ValueType owner = held.is(ty::ValueType::Kind::Pointer) && held.element ? ty::classify(held.element) : held;
  const ast::Params* fields = owner.is(ty::ValueType::Kind::Struct) ? declarations_->fields_of(owner.name) : nullptr;
  if (!fields) return false;
  for (const auto& [name, text] : *fields) {
    if (name == field->field) return ty::is_deque_text(text);
  }
  return false;
}

// `q.remove(i)` of a `VecDeque` gives the element as an option, None past
// the end, where a vector's stops the program.
std::optional<uint32_t> MirGen::deque_remove(const ast::Call& call, const mir::IdList& ids) {
  // The removal itself is the vector's `remove`, lowered under a fresh id in the callback given to
  // `option_cell`. That call gets the original `ids`, so it follows an address by itself; the load
  // below serves the length and the element type here.
  const ty::ValueType held = value_type(ids.front());
  const ty::ValueType vector =
      held.is(ty::ValueType::Kind::Pointer) && held.element ? ty::classify(held.element) : held;
  const Type element = vector.element ? *vector.element : ty::i64();
  uint32_t walked = ids.front();
  // `sequence_length` needs the vector and not the address of the variable that holds it, so a
  // receiver behind a reference is loaded first.
  if (held.is(ty::ValueType::Kind::Pointer) && held.element) {
    walked = take_id();
    set(walked, MirExpr::Deref{ids.front(), 8}, *held.element);
  }
  const uint32_t length = sequence_length(walked);
  uint32_t present = take_id();
  set(present, MirExpr::BinaryOp{ids[1], "<", length}, ty::boolean());
  return option_cell(present, element, [&] { return *lower_sequence_call(call, ids, take_id()); });
}

// Rewrites the double-ended calls as vector calls with an index put in, and answers nullopt for
// whatever it does not handle. `remove` comes first because vectors have a method of that name
// too: it takes the option-giving form only when the receiver is known to be a deque, while the
// other names are told by the name and a dynamic array receiver.
std::optional<uint32_t> MirGen::lower_deque_method(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  const std::string& m = call.method;
  if (m == "remove" && ids.size() == 2 && call.receiver &&
      (ty::is_deque(types.get(ids.front())) || is_deque_receiver(**call.receiver)))
    return deque_remove(call, ids);
  const bool known = m == "push_back" || m == "push_front" || m == "pop_front" || m == "pop_back" ||
                     m == "front" || m == "back" || m == "front_mut" || m == "back_mut";
  if (!known || !call.receiver || ids.size() != call.args.size() + 1) return std::nullopt;
  if (!ty::is_dynamic_array(type_or_i64(ids.front()))) return std::nullopt;
  if (m == "push_back" && ids.size() == 2) return lower_vector_method(call, "push", ids, id);
  // The rest are the vector's own methods on its first or last element.
  ast::Call as_vector = call;
  // Both lists get the index 0 in front of the other arguments, because `lower_sequence_call`
  // demands one id per argument plus the receiver. For `push_front(x)` the arguments {x} become
  // {0, x} and the ids {q, x} become {q, 0, x}, so 3 ids match 2 arguments. It changes
  // `as_vector`, so it may run once per call being lowered.
  auto at_front = [&](std::string method, const mir::IdList& values, uint32_t out) {
    as_vector.method = std::move(method);
    as_vector.args.insert(as_vector.args.begin(), ast::AstNode(ast::Lit{0}));
    mir::IdList with_index{ids.front(), next_id_with_lit(0)};
    with_index.insert(with_index.end(), values.begin(), values.end());
    return *lower_sequence_call(as_vector, with_index, out);
  };
  if (m == "push_front" && ids.size() == 2) return at_front("insert", {ids[1]}, id);
  // `first` and `last` already give an option, so no emptiness test is built here, unlike the pops
  // below.
  if ((m == "front" || m == "back") && ids.size() == 1) {
    as_vector.method = m == "front" ? "first" : "last";
    return lower_sequence_call(as_vector, ids, id);
  }
  if ((m == "front_mut" || m == "back_mut") && ids.size() == 1)
    return lower_sequence_get(m == "front_mut" ? "first_mut" : "last_mut", ids);
  if ((m == "pop_front" || m == "pop_back") && ids.size() == 1) {
    const ty::ValueType held = value_type(ids.front());
    const Type element = held.element ? *held.element : ty::i64();
    // The vector's `remove` stops the program on an empty vector, so the option's test is made
    // from the length before the element is taken: length 0 gives None, length 1 or more gives the
    // end element.
    uint32_t present = take_id();
    set(present, MirExpr::BinaryOp{sequence_length(ids.front()), ">", next_id_with_lit(0)}, ty::boolean());
    return option_cell(present, element, [&] {
      if (m == "pop_back") return pop_last(ids.front());
      return at_front("remove", {}, take_id());
    });
  }
  return std::nullopt;
}

// Copies the range into a new vector, closes the gap and shortens the source, in that order. With
// five elements a to e and `drain(1..3)`, start is 1, end is 3 and count is 2: the result is [b,
// c], then d and e move to cells 1 and 2, and the length becomes 3.
uint32_t MirGen::drain_range(uint32_t v, const ast::AstNode& written, uint32_t range, uint32_t id) {
  // The written range tells which ends were left open, and the lowered one holds the ids of the
  // bounds. Both are needed, so a range kept in a variable is refused with an error; the id still
  // gets a value so that lowering can go on.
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
  // The length is held in a slot because the open end, the tail's size and the new length are all
  // worked out from the length before the drain.
  const uint32_t n = make_slot(sequence_length(v), ty::i64());
  const uint32_t start = given->start->is<ast::Ignore>() ? next_id_with_lit(0) : make_slot(bounds->start, ty::i64());
  // An end noted as the last index is turned into one past it, so `1..=2` gives end 3, the same as
  // `1..3`. An end left open keeps the length.
  const std::optional<IteratorLocals::Bounds> noted = iterators_.written_end(range);
  uint32_t end = n;
  if (noted && noted->kind == RangeEnd::Last) {
    end = make_slot(past_last_index(make_slot(noted->end, ty::i64())), ty::i64());
  } else if (!given->end->is<ast::Ignore>()) {
    end = make_slot(bounds->end, ty::i64());
  }
  // start <= end <= length, or the program stops as Rust's drain panics.
  emit(MirStmt::VoidCall{"array_bounds_check", {end, binary(n, "+", next_id_with_lit(1))}});
  // Each limit is one more than the largest value allowed, so the ends may meet. On a length of 3,
  // `drain(3..3)` tests 3 against 4 twice and yields an empty vector, while `drain(2..4)` fails as
  // 4 is not below 4.
  emit(MirStmt::VoidCall{"array_bounds_check", {start, binary(end, "+", next_id_with_lit(1))}});
  const uint32_t count = make_slot(binary(end, "-", start), ty::i64());
  const Type element = value_type(v).element ? *value_type(v).element : ty::i64();
  emit(MirStmt::Call{"kivo_vec_new", {count}, {}, id});
  set_slot(id, ty::dynamic_array(element));
  // The elements must be copied out before the tail moves, since the move writes over these same
  // cells.
  count_loop(count, [&](uint32_t k) { push_into(id, sequence_get(v, binary(start, "+", k))); });
  // The elements after the range move down over it.
  count_loop(binary(n, "-", end), [&](uint32_t k) {
    emit(MirStmt::VoidCall{"array_set", {v, binary(start, "+", k), sequence_get(v, binary(end, "+", k))}});
  });
  // Draining does not move the block, so the new length is written in place and no address has to
  // be stored back.
  set_vector_length(v, binary(n, "-", count));
  return id;
}

// An array's length comes from its type, so `[i64; 4]` gives the literal 4 and emits no call. A
// vector's is asked of the runtime at this point of the program, so the result does not follow
// later pushes or removals.
uint32_t MirGen::sequence_length(uint32_t sequence) {
  const ty::ValueType held = value_type(sequence);
  if (held.is(ty::ValueType::Kind::Array) && held.length) return next_id_with_lit(static_cast<int64_t>(*held.length));
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_vec_len", {sequence}, {}, n});
  set_slot(n, ty::i64());
  return n;
}

// The read is emitted where this is called, so its order against `array_set` matters: a cell that
// is about to be overwritten must be read through here first.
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

// A vector's value is the address of its elements, and its length is the word 8 bytes before them.
// The receiver must therefore be a vector, as the store would otherwise hit memory in front of an
// array; `grows()` refuses arrays before the handlers get here. The elements are left as they are.
void MirGen::set_vector_length(uint32_t vector, uint32_t n) {
  uint32_t header = take_id();
  set(header, MirExpr::BinaryOp{vector, "-", next_id_with_lit(8)}, ty::i64());
  emit(MirStmt::PtrStore{header, n, 8});
}

// The comparison with the limit is signed, so a negative index would pass `index < limit`; hence
// the separate test against 0, made first. For a length of 3, index -1 stops at the first check
// and index 3 at the second. The message is copied for the first check because the second takes it
// over.
void MirGen::index_check(uint32_t index, uint32_t limit, std::string_view op, std::string message) {
  uint32_t inside = take_id();
  set(inside, MirExpr::BinaryOp{index, std::string(op), limit}, ty::boolean());
  uint32_t not_negative = take_id();
  set(not_negative, MirExpr::BinaryOp{index, ">=", next_id_with_lit(0)}, ty::boolean());
  emit(MirStmt::InvariantCheck{message, not_negative});
  emit(MirStmt::InvariantCheck{std::move(message), inside});
}

// The check comes before the addition because the largest unsigned value reads as -1 in a signed
// word, and -1 + 1 would give 0, an end that looks valid.
uint32_t MirGen::past_last_index(uint32_t last) {
  uint32_t below_top = take_id();
  set(below_top, MirExpr::BinaryOp{last, ">=", next_id_with_lit(0)}, ty::boolean());
  emit(MirStmt::InvariantCheck{"range end index out of range", below_top});
  uint32_t past = take_id();
  set(past, MirExpr::BinaryOp{last, "+", next_id_with_lit(1)}, ty::i64());
  return past;
}

// Sorts bottom-up: runs of 1, 2, 4 and so on are merged in pairs until one run covers the whole.
// `after(a, b)` emits the test whether a must come after b and gives its id; it has to be false
// for equal elements, or the sort would no longer be stable. The result ends up in the block of
// `sequence`, whose address stays the same, so callers store nothing back.
void MirGen::merge_sort(uint32_t sequence, const std::function<uint32_t(uint32_t a, uint32_t b)>& after) {
  const Type element = value_type(sequence).element ? *value_type(sequence).element : ty::i64();
  const uint32_t n = make_slot(sequence_length(sequence), ty::i64());
  auto binary = [&](uint32_t l, std::string_view op, uint32_t r, const Type& t) {
    uint32_t out = take_id();
    set(out, MirExpr::BinaryOp{l, std::string(op), r}, t);
    return out;
  };
  // Cuts a run's end at the length. With n = 5 and width = 2, the pair at lo = 4 would reach to 6
  // and 8, and both become 5.
  auto smaller = [&](uint32_t a, uint32_t b) { return pick(binary(a, "<", b, ty::boolean()), a, b, ty::i64()); };
  // The runs of each pass are merged from `from` into `into`, then the two
  // change places.
  uint32_t spare = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {n}, {}, spare});
  set_slot(spare, ty::dynamic_array(element));
  // The spare is filled by pushes so that it has n cells: the merge writes with `array_set`, which
  // replaces an element and does not lengthen the vector.
  count_loop(n, [&](uint32_t i) { push_into(spare, sequence_get(sequence, i)); });
  // These slots hold the addresses of the two blocks, so a pass can exchange them without moving
  // any element.
  const uint32_t from = make_slot(sequence, ty::dynamic_array(element));
  const uint32_t into = make_slot(spare, ty::dynamic_array(element));
  const uint32_t width = make_slot(next_id_with_lit(1), ty::i64());
  MirBody pass = collect([&] {
    const uint32_t lo = make_slot(next_id_with_lit(0), ty::i64());
    MirBody runs = collect([&] {
      // The left run is [lo, mid) and the right one [mid, hi). A last run without a partner has
      // mid == hi == n, and the merge then just copies it across.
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
          // The comparison sits inside both range tests, so neither element is read past its run
          // and the program's closure is not called when one run is already used up.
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
        // k counts what has been taken, so k - lo equals (i - lo) + (j - mid). While k is below
        // hi, at least one of the two runs still has an element for the turn to take.
        emit(MirStmt::Assign{k, binary(k, "+", next_id_with_lit(1), ty::i64())});
      });
      emit(MirStmt::While{std::move(merge), binary(k, "<", hi, ty::boolean())});
      // The next pair starts where this one ended. For the last pair hi is n, which ends the loop.
      emit(MirStmt::Assign{lo, hi});
    });
    emit(MirStmt::While{std::move(runs), binary(lo, "<", n, ty::boolean())});
    // The old address needs a slot of its own, because the next line overwrites `from`; without it
    // both names would end up on the same block.
    const uint32_t held = make_slot(from, ty::dynamic_array(element));
    emit(MirStmt::Assign{from, into});
    emit(MirStmt::Assign{into, held});
    emit(MirStmt::Assign{width, binary(width, "+", width, ty::i64())});
  });
  // The width is tested before each pass, so 0 or 1 elements make no pass and call no comparison.
  // Five elements take three passes, at widths 1, 2 and 4, and the loop stops at 8.
  emit(MirStmt::While{std::move(pass), binary(width, "<", n, ty::boolean())});
  // After an odd number of passes the sorted elements are in the spare.
  MirBody back = collect([&] {
    count_loop(n, [&](uint32_t i) { emit(MirStmt::VoidCall{"array_set", {sequence, i, sequence_get(from, i)}}); });
  });
  // The test compares addresses. After the three passes for five elements `from` is the spare, so
  // the elements are copied back; after an even number of passes, or none, it is the original
  // block and nothing is copied.
  emit(MirStmt::If{std::move(back), {}, std::nullopt, binary(from, "!=", sequence, ty::boolean())});
}

void MirGen::shift_elements(uint32_t sequence, uint32_t from, uint32_t to, int64_t step) {
  // Element j takes the element at j + step, from `from` until j reaches `to`.
  const uint32_t j = make_slot(from, ty::i64());
  // The walk goes towards the cells it reads, so each element is read before its cell is
  // overwritten. Opening a gap at 1 with from = 3 and step -1 sets cell 3 from 2 and cell 2 from
  // 1. Closing one at 1 with to = 3 and step 1 sets cell 1 from 2 and cell 2 from 3.
  MirBody shift = collect([&] {
    uint32_t next = take_id();
    set(next, MirExpr::BinaryOp{j, "+", next_id_with_lit(step)}, ty::i64());
    emit(MirStmt::VoidCall{"array_set", {sequence, j, sequence_get(sequence, next)}});
    emit(MirStmt::Assign{j, next});
  });
  // The end cell `to` is not written, and with `from` equal to `to` the loop makes no turn. The
  // condition is an expression over the slot j, so it is evaluated anew before each turn.
  uint32_t more = take_id();
  set(more, MirExpr::BinaryOp{j, step < 0 ? ">" : "<", to}, ty::boolean());
  emit(MirStmt::While{std::move(shift), more});
}

// One call of a vector's or an array's method: the receiver read once (a
// vector behind `&mut Vec<T>` through its address), what the handlers
// share, and the table of the methods by name.
class SequenceMethods {
 public:
  using Handler = std::optional<uint32_t> (SequenceMethods::*)();

  // Every method lowered here; a name outside it goes on to the general
  // call path untouched.
  static const MethodTable<Handler>& table();

  // The call's context, or none when the receiver is neither a vector nor
  // an array of known length.
  static std::optional<SequenceMethods> on(MirGen& gen, const ast::Call& call, const mir::IdList& ids, uint32_t id) {
    uint32_t receiver = ids.front();
    ty::ValueType held = gen.value_type(receiver);
    // A vector reached through an address (`&mut Vec<T>` parameters).
    uint32_t address = 0;
    // The address is kept beside the loaded vector, since a method that moves the block must write
    // the new address there. An array behind a pointer does not match here, and the call is then
    // declined below.
    if (held.is(ty::ValueType::Kind::Pointer) && held.element && ty::is_dynamic_array(*held.element)) {
      address = receiver;
      receiver = gen.take_id();
      gen.set(receiver, MirExpr::Deref{address, 8}, *held.element);
      held = gen.value_type(receiver);
    }
    const bool vector = held.is(ty::ValueType::Kind::Vector);
    const bool array = held.is(ty::ValueType::Kind::Array) && held.length;
    if (!vector && !array) return std::nullopt;
    return SequenceMethods(gen, call, ids, id, receiver, address, vector, held.element ? *held.element : ty::i64());
  }

  // A handler may itself answer nullopt, as `sort` does for elements it leaves to others; the
  // caller then treats the call as not lowered here.
  std::optional<uint32_t> run(Handler handler) { return (this->*handler)(); }

 private:
  // `v_` is built through `gen` at construction, so the code that reads the receiver stands before
  // the code of the handler, and a receiver with effects runs once however often the handler uses
  // it.
  SequenceMethods(MirGen& gen, const ast::Call& call, const mir::IdList& ids, uint32_t id, uint32_t receiver,
                  uint32_t address, bool vector, Type element)
      : gen_(gen),
        call_(call),
        m_(call.method),
        ids_(ids),
        id_(id),
        address_(address),
        vector_(vector),
        element_(std::move(element)),
        v_(gen.make_slot_like(receiver)) {}

  std::optional<uint32_t> sort();
  std::optional<uint32_t> sort_by();
  std::optional<uint32_t> drain();
  std::optional<uint32_t> retain();
  std::optional<uint32_t> dedup();
  std::optional<uint32_t> split_off();
  std::optional<uint32_t> split_at();
  std::optional<uint32_t> split();
  std::optional<uint32_t> split_first_or_last();
  std::optional<uint32_t> rotate();
  std::optional<uint32_t> insert();
  std::optional<uint32_t> remove();
  std::optional<uint32_t> truncate();
  std::optional<uint32_t> swap();
  std::optional<uint32_t> fill();
  std::optional<uint32_t> first_or_last();
  std::optional<uint32_t> extend();
  std::optional<uint32_t> binary_search();
  std::optional<uint32_t> join();
  uint32_t join_text();
  uint32_t concat_vectors(const ty::ValueType& inner);

  // Reports the mismatch by itself, so a caller that gets false has only to leave with `refuse()`.
  bool arity(size_t n) {
    if (call_.args.size() == n) return true;
    gen_.report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}", m_, n, n == 1 ? "" : "s"));
    return false;
  }
  uint32_t unit() {
    gen_.set(id_, MirExpr::Lit{0}, ty::unit());
    return id_;
  }
  // Gives the call a value after an error was reported. Answering nullopt instead would hand the
  // call on to the general path as if it had not been recognised.
  uint32_t refuse() {
    gen_.set(id_, MirExpr::Lit{0}, ty::i64());
    return id_;
  }
  // Guards shrinking as well as growing: `remove`, `retain` or `clear` on an array has no length
  // word to change.
  bool grows() {
    if (vector_) return true;
    gen_.report("E2008", fmt::format("Argument type mismatch: `{}` changes the length, which an array's type fixes; "
                                     "use a vector",
                                     m_));
    return false;
  }
  // After a method that may have moved the vector: its new address is
  // stored where it came from.
  void store_back(uint32_t moved) {
    // `moved` must be the slot that was pushed through, since `v_` keeps the address from before
    // the growth. Without an address the receiver is assigned as a place written in the program,
    // such as a variable or a field.
    if (address_) {
      gen_.emit(MirStmt::PtrStore{address_, moved, 8});
    } else {
      gen_.lower_assign_id(**call_.receiver, moved);
    }
  }
  // k counts the written arguments from 0, and `ids_[0]` is the receiver, hence the + 1. An
  // argument given by reference is loaded one level, so `binary_search(&x)` compares with x
  // itself.
  uint32_t argument(size_t k) {
    uint32_t a = ids_[k + 1];
    const ty::ValueType given = gen_.value_type(a);
    if (given.is(ty::ValueType::Kind::Pointer) && given.element) {
      uint32_t pointee = gen_.take_id();
      gen_.set(pointee, MirExpr::Deref{a, 8}, *given.element);
      return pointee;
    }
    return a;
  }
  // Gives an expression and not a stored value: one that names a slot is worked out from what the
  // slot holds when it is used. Loop conditions rely on this, and a value that must outlast a
  // change of its operands needs `make_slot`.
  uint32_t binary(uint32_t l, std::string_view op, uint32_t r, const Type& t) {
    uint32_t out = gen_.take_id();
    gen_.set(out, MirExpr::BinaryOp{l, std::string(op), r}, t);
    return out;
  }
  uint32_t length_slot() { return gen_.make_slot(gen_.sequence_length(v_), ty::i64()); }
  uint32_t lit(int64_t n) { return gen_.next_id_with_lit(n); }
  // The sides are copies: a slice borrowed from the vector is read only.
  uint32_t copy_of(uint32_t from, uint32_t count) {
    // Reads `count` elements from index `from` on, and a count of 0 gives an empty vector. The
    // caller must have checked the range beforehand.
    uint32_t side = gen_.take_id();
    gen_.emit(MirStmt::Call{"kivo_vec_new", {count}, {}, side});
    gen_.set_slot(side, ty::dynamic_array(element_));
    gen_.count_loop(count,
                    [&](uint32_t k) { gen_.push_into(side, gen_.sequence_get(v_, binary(from, "+", k, ty::i64()))); });
    return side;
  }
  uint32_t both(uint32_t a, uint32_t b) {
    const Type type = Type::tuple({gen_.type_or_i64(a), gen_.type_or_i64(b)});
    uint32_t made = gen_.take_id();
    gen_.set(made, MirExpr::StackArray{2, {a, b}}, type);
    return gen_.make_slot(made, type);
  }

  // The call, its method name and the ids are borrowed, so an object of this class may not outlive
  // the `lower_sequence_call` that makes it. `gen_` must stay declared before `v_`, since members
  // are initialised in this order.
  MirGen& gen_;
  const ast::Call& call_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t id_;
  const uint32_t address_;  // where a vector behind `&mut` lives, or 0
  const bool vector_;       // else an array of fixed length
  const Type element_;
  const uint32_t v_;  // the receiver, in a slot of its own
};

const MethodTable<SequenceMethods::Handler>& SequenceMethods::table() {
  // Names that share a handler are told apart inside it through `m_`, so a new row may also need a
  // case in its handler: `sort_by`, for one, looks for "key" in the name.
  static const MethodTable<Handler> rows = {
      {"sort", &SequenceMethods::sort},
      {"sort_unstable", &SequenceMethods::sort},
      {"sort_by", &SequenceMethods::sort_by},
      {"sort_unstable_by", &SequenceMethods::sort_by},
      {"sort_by_key", &SequenceMethods::sort_by},
      {"sort_unstable_by_key", &SequenceMethods::sort_by},
      {"sort_by_cached_key", &SequenceMethods::sort_by},
      {"drain", &SequenceMethods::drain},
      {"retain", &SequenceMethods::retain},
      {"dedup", &SequenceMethods::dedup},
      {"dedup_by_key", &SequenceMethods::dedup},
      {"dedup_by", &SequenceMethods::dedup},
      {"split_off", &SequenceMethods::split_off},
      {"split_at", &SequenceMethods::split_at},
      {"split", &SequenceMethods::split},
      {"split_first", &SequenceMethods::split_first_or_last},
      {"split_last", &SequenceMethods::split_first_or_last},
      {"rotate_left", &SequenceMethods::rotate},
      {"rotate_right", &SequenceMethods::rotate},
      {"insert", &SequenceMethods::insert},
      {"remove", &SequenceMethods::remove},
      {"swap_remove", &SequenceMethods::remove},
      {"truncate", &SequenceMethods::truncate},
      {"clear", &SequenceMethods::truncate},
      {"swap", &SequenceMethods::swap},
      {"fill", &SequenceMethods::fill},
      {"first", &SequenceMethods::first_or_last},
      {"last", &SequenceMethods::first_or_last},
      {"extend", &SequenceMethods::extend},
      {"extend_from_slice", &SequenceMethods::extend},
      {"append", &SequenceMethods::extend},
      {"binary_search", &SequenceMethods::binary_search},
      {"binary_search_by", &SequenceMethods::binary_search},
      {"binary_search_by_key", &SequenceMethods::binary_search},
      {"join", &SequenceMethods::join},
      {"concat", &SequenceMethods::join},
  };
  return rows;
}

// The name is looked up before the receiver is touched, so a method outside the table emits
// nothing here. `ids` must hold the receiver first and then one id per argument, as the handlers
// index it without further checks.
std::optional<uint32_t> MirGen::lower_sequence_call(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  const SequenceMethods::Handler* handler = SequenceMethods::table().find(call.method);
  if (!call.receiver || !handler || ids.size() != call.args.size() + 1) return std::nullopt;
  std::optional<SequenceMethods> methods = SequenceMethods::on(*this, call, ids, id);
  if (!methods) return std::nullopt;
  return methods->run(*handler);
}

std::optional<uint32_t> SequenceMethods::sort() {
  // Numbers and text sort in the runtime; tuples, the program's structs
  // and enums and borrowed values sort by their `Ordering`.
  const ty::ValueType kind = ty::classify(&element_);
  const bool by_order = element_.as<Type::Tuple>() || kind.is(ty::ValueType::Kind::Pointer) ||
                        (kind.is(ty::ValueType::Kind::Struct) && kind.name != kFormatterType);
  // Nullopt leaves the call to the path that sorts numbers and text. The comparison below is
  // lowered once and runs for each pair the merge looks at.
  if (!by_order || !arity(0)) return std::nullopt;
  gen_.merge_sort(v_, [&](uint32_t a, uint32_t b) {
    // An ordering is held as 0 for less, 1 for equal and 2 for greater. Testing for 2 alone keeps
    // equal elements in place.
    return binary(gen_.compare_values(a, b), "==", lit(2), ty::boolean());
  });
  return unit();
}

// `sort_by`, `sort_by_key` and their unstable and cached forms: all stable.
std::optional<uint32_t> SequenceMethods::sort_by() {
  if (!arity(1)) return refuse();
  const uint32_t f = ids_[1];
  // With a key, the closure gets one element at a time and the two keys are compared; without one,
  // it gets both elements and its own result is the ordering. The two forms meet in `order`, read
  // by the same test for greater.
  const bool by_key = m_.find("key") != std::string::npos;
  gen_.merge_sort(v_, [&](uint32_t a, uint32_t b) {
    uint32_t order = 0;
    if (by_key) {
      uint32_t ka = gen_.take_id();
      gen_.call_closure(f, m_, {a}, ka);
      uint32_t kb = gen_.take_id();
      gen_.call_closure(f, m_, {b}, kb);
      order = gen_.compare_values(ka, kb);
    } else {
      order = gen_.take_id();
      gen_.call_closure(f, m_, {a, b}, order);
    }
    return binary(order, "==", lit(2), ty::boolean());
  });
  return unit();
}

std::optional<uint32_t> SequenceMethods::drain() {
  if (!arity(1) || !grows()) return refuse();
  // The argument is passed both as written and as lowered, since `drain_range` needs to see which
  // ends of the range were left open.
  return gen_.drain_range(v_, call_.args[0], ids_[1], id_);
}

std::optional<uint32_t> SequenceMethods::retain() {
  if (!arity(1) || !grows()) return refuse();
  const uint32_t f = ids_[1];
  // `kept` is the next free cell and never passes i, so moving an element down overwrites nothing
  // still to be read. Keeping the even ones of [1, 2, 3, 4] writes 2 to cell 0 and 4 to cell 1,
  // and the length becomes 2.
  const uint32_t kept = gen_.make_slot(lit(0), ty::i64());
  gen_.count_loop(gen_.sequence_length(v_), [&](uint32_t i) {
    uint32_t e = gen_.sequence_get(v_, i);
    uint32_t keep = gen_.take_id();
    gen_.call_closure(f, "retain", {e}, keep);
    MirBody move_down = gen_.collect([&] {
      gen_.emit(MirStmt::VoidCall{"array_set", {v_, kept, e}});
      gen_.emit(MirStmt::Assign{kept, binary(kept, "+", lit(1), ty::i64())});
    });
    gen_.emit(MirStmt::If{std::move(move_down), {}, std::nullopt, keep});
  });
  // The length is cut after the loop, once `kept` has its final value. Keeping every element
  // writes the old length again.
  gen_.set_vector_length(v_, kept);
  return unit();
}

// `dedup`, `dedup_by_key`, `dedup_by`: each element is compared with the
// last one kept and moved down over the repeats.
std::optional<uint32_t> SequenceMethods::dedup() {
  if (!arity(m_ == "dedup" ? 0 : 1) || !grows()) return refuse();
  const uint32_t n = gen_.sequence_length(v_);
  // The first element has nothing before it and is kept, so the count starts at 1, or at 0 for an
  // empty vector. This keeps `kept - 1` a valid index in each turn that compares.
  const uint32_t kept =
      gen_.make_slot(gen_.pick(binary(n, ">", lit(0), ty::boolean()), lit(1), lit(0), ty::i64()), ty::i64());
  // Comparing with the last one kept removes neighbouring repeats only. [1, 1, 2, 1] drops the
  // second 1, moves 2 to cell 1 and the last 1 to cell 2, which gives [1, 2, 1] with kept = 3.
  gen_.count_loop(n, [&](uint32_t i) {
    MirBody later = gen_.collect([&] {
      uint32_t e = gen_.sequence_get(v_, i);
      uint32_t last = gen_.sequence_get(v_, binary(kept, "-", lit(1), ty::i64()));
      // Set to differ at first and cleared by the equality, so that the move can be written as a
      // branch taken when the two are not equal.
      uint32_t differ = gen_.make_slot(lit(1), ty::boolean());
      MirBody same{MirStmt::Assign{differ, lit(0)}};
      uint32_t equal = 0;
      uint32_t a = e;
      uint32_t b = last;
      // With a key, both sides are replaced by their keys, and the choice of equality below then
      // applies to the keys and not to the elements.
      if (m_ == "dedup_by_key") {
        a = gen_.call_closure(ids_[1], m_, {e}, gen_.take_id());
        b = gen_.call_closure(ids_[1], m_, {last}, gen_.take_id());
      }
      if (m_ == "dedup_by") {
        // Rust hands the later element first, then the one kept before it.
        equal = gen_.call_closure(ids_[1], m_, {e, last}, gen_.take_id());
      } else if (auto own = gen_.lower_method_operator("eq", {a, b})) {
        // A hand-written `PartialEq` decides what counts as a repeat.
        equal = *own;
      } else if (auto typed = gen_.lower_typed_equality(a, b, true)) {
        equal = *typed;
      } else {
        // Comparing the two words directly comes last, for types that have neither an `eq` of
        // their own nor a typed comparison.
        equal = binary(a, "==", b, ty::boolean());
      }
      gen_.emit(MirStmt::If{std::move(same), {}, std::nullopt, equal});
      MirBody move_down = gen_.collect([&] {
        gen_.emit(MirStmt::VoidCall{"array_set", {v_, kept, e}});
        gen_.emit(MirStmt::Assign{kept, binary(kept, "+", lit(1), ty::i64())});
      });
      gen_.emit(MirStmt::If{std::move(move_down), {}, std::nullopt, differ});
    });
    gen_.emit(MirStmt::If{std::move(later), {}, std::nullopt, binary(i, ">", lit(0), ty::boolean())});
  });
  gen_.set_vector_length(v_, kept);
  return unit();
}

std::optional<uint32_t> SequenceMethods::split_off() {
  if (!arity(1) || !grows()) return refuse();
  const uint32_t at = gen_.make_slot(ids_[1], ty::i64());
  const uint32_t n = length_slot();
  // The limit is n + 1 so that splitting at the length is allowed and gives an empty tail. With n
  // = 5, at = 5 passes and 6 stops the program.
  gen_.index_check(at, binary(n, "+", lit(1), ty::i64()), "<", "`at` split index out of bounds");
  const uint32_t count = gen_.make_slot(binary(n, "-", at, ty::i64()), ty::i64());
  gen_.emit(MirStmt::Call{"kivo_vec_new", {count}, {}, id_});
  gen_.set_slot(id_, ty::dynamic_array(element_));
  gen_.count_loop(count,
                  [&](uint32_t k) { gen_.push_into(id_, gen_.sequence_get(v_, binary(at, "+", k, ty::i64()))); });
  // The head keeps its block and is cut only after the tail was copied, so the reads above still
  // fall within the length. Five elements split at 2 leave 2 here and put 3 in the result.
  gen_.set_vector_length(v_, at);
  return id_;
}

std::optional<uint32_t> SequenceMethods::split_at() {
  if (!arity(1)) return refuse();
  const uint32_t at = gen_.make_slot(ids_[1], ty::i64());
  const uint32_t n = length_slot();
  gen_.index_check(at, binary(n, "+", lit(1), ty::i64()), "<", "mid > len");
  // Both sides are new vectors and the receiver is unchanged, so this works on arrays as well.
  // With at = 0 the left side is empty, with at = n the right one. The result has an id of its own
  // and not `id_`, so callers must use the id returned.
  return both(copy_of(lit(0), at), copy_of(at, binary(n, "-", at, ty::i64())));
}

// The runs between the elements the closure picks, each copied; an
// element picked at either end leaves an empty run there.
std::optional<uint32_t> SequenceMethods::split() {
  if (!arity(1)) return refuse();
  const Type run = ty::dynamic_array(element_);
  auto fresh_run = [&] {
    uint32_t made = gen_.take_id();
    gen_.emit(MirStmt::Call{"kivo_vec_new", {lit(0)}, {}, made});
    gen_.set_slot(made, run);
    return made;
  };
  gen_.emit(MirStmt::Call{"kivo_vec_new", {lit(0)}, {}, id_});
  gen_.set_slot(id_, ty::dynamic_array(run));
  // The run being collected lives in a slot because a push may move its block. It is handed to the
  // result once it is complete, so the address stored there stays the right one.
  const uint32_t current = gen_.make_slot(fresh_run(), run);
  const uint32_t pick = ids_[1];
  gen_.count_loop(gen_.sequence_length(v_), [&](uint32_t k) {
    const uint32_t e = gen_.make_slot_like(gen_.sequence_get(v_, k));
    const uint32_t picked = gen_.call_closure(pick, "split", {e}, gen_.take_id());
    // The finished run is pushed before `current` gets a new one; reusing the same vector would
    // let later elements reach the run already handed over. The picked element goes into neither
    // run.
    MirBody cut = gen_.collect([&] {
      gen_.push_into(id_, current);
      gen_.emit(MirStmt::Assign{current, fresh_run()});
    });
    MirBody keep = gen_.collect([&] { gen_.push_into(current, e); });
    gen_.emit(MirStmt::If{std::move(cut), std::move(keep), std::nullopt, picked});
  });
  // The last run has no picked element to close it. This makes one run more than there are picks:
  // [1, 0, 2, 0] split at the zeros gives [1], [2] and [], and an empty sequence gives one empty
  // run.
  gen_.push_into(id_, current);
  return id_;
}

// `split_first`, `split_last`: the end element and a copy of the rest.
std::optional<uint32_t> SequenceMethods::split_first_or_last() {
  if (!arity(0)) return refuse();
  const uint32_t n = length_slot();
  // n - 1 serves twice, as the size of the rest and as the index of the last element. It is -1 for
  // an empty sequence, where the answer is None.
  const uint32_t rest = gen_.make_slot(binary(n, "-", lit(1), ty::i64()), ty::i64());
  const bool first = m_ == "split_first";
  return gen_.option_cell(binary(n, ">", lit(0), ty::boolean()),
                          Type::tuple({element_, ty::dynamic_array(element_)}), [&] {
                            // With four elements, `split_first` pairs cell 0 with cells 1 to 3,
                            // and `split_last` pairs cell 3 with cells 0 to 2. The single element
                            // comes first in the tuple in both forms.
                            const uint32_t end = gen_.sequence_get(v_, first ? lit(0) : rest);
                            return both(end, copy_of(first ? lit(1) : lit(0), rest));
                          });
}

std::optional<uint32_t> SequenceMethods::rotate() {
  if (!arity(1)) return refuse();
  const uint32_t by = gen_.make_slot(ids_[1], ty::i64());
  const uint32_t n = length_slot();
  gen_.index_check(by, binary(n, "+", lit(1), ty::i64()), "<", "rotation past the length");
  // Each cell takes the element `by` places after it (before it, to the
  // right), read from a copy the writes cannot reach.
  MirBody turn = gen_.collect([&] {
    // Without the copy, the first cells written would be read again later: rotating left by 1, the
    // last cell takes what cell 0 held at the start.
    const uint32_t before = gen_.make_slot_like(gen_.copy_value(v_));
    // Turning right by `by` is turning left by n - by. For five elements and `rotate_right(2)` the
    // shift is 3, so cell 0 takes element 3, cell 1 takes 4 and cell 2 takes 5 % 5 = 0. A turn by
    // the whole length maps each cell to itself.
    const uint32_t shift = m_ == "rotate_left" ? by : binary(n, "-", by, ty::i64());
    gen_.count_loop(n, [&](uint32_t i) {
      uint32_t from = gen_.take_id();
      gen_.emit(MirStmt::Call{"%", {binary(i, "+", shift, ty::i64()), n}, {}, from});
      gen_.set_slot(from, ty::i64());
      gen_.emit(MirStmt::VoidCall{"array_set", {v_, i, gen_.sequence_get(before, from)}});
    });
  });
  // An empty sequence skips both the copy and the loop, so there is no remainder by a length of 0.
  gen_.emit(MirStmt::If{std::move(turn), {}, std::nullopt, binary(n, ">", lit(0), ty::boolean())});
  return unit();
}

std::optional<uint32_t> SequenceMethods::insert() {
  if (!arity(2) || !grows()) return refuse();
  const uint32_t at = gen_.make_slot(ids_[1], ty::i64());
  // The value is evaluated before the length is read and the vector changes, and the slot is used
  // twice below, for the push and for the final store.
  const uint32_t value = gen_.make_slot_like(ids_[2]);
  const uint32_t n = length_slot();
  // `<=` lets the index equal the length, which appends: the shift then makes no turn and the last
  // store writes the pushed value over itself.
  gen_.index_check(at, n, "<=", "insertion index should be <= len");
  // Pushed at the end, then moved down to its place.
  const uint32_t grown = gen_.make_slot(v_, gen_.type_or_i64(v_));
  // The push makes room for one more element and may move the block, so all that follows goes
  // through `grown`. Inserting x at 1 in [a, b, c] gives [a, b, c, x], then [a, b, b, c] after the
  // shift, then [a, x, b, c].
  gen_.push_into(grown, value);
  gen_.shift_elements(grown, n, at, -1);
  gen_.emit(MirStmt::VoidCall{"array_set", {grown, at, value}});
  store_back(grown);
  return unit();
}

// `remove` shifts the later elements down; `swap_remove` moves the last
// element into the gap.
std::optional<uint32_t> SequenceMethods::remove() {
  if (!arity(1) || !grows()) return refuse();
  const uint32_t at = gen_.make_slot(ids_[1], ty::i64());
  const uint32_t n = length_slot();
  // An empty vector fails here for any index, so the last index below is at least 0.
  gen_.index_check(at, n, "<", fmt::format("{} index should be < len", m_ == "remove" ? "removal" : "swap_remove"));
  // The element is read before its cell is overwritten, and its slot is the method's result in
  // place of `id_`.
  const uint32_t taken = gen_.make_slot(gen_.sequence_get(v_, at), element_);
  const uint32_t last = binary(n, "-", lit(1), ty::i64());
  if (m_ == "swap_remove") {
    // When the removed element is the last one, this writes the cell onto itself and the shorter
    // length drops it.
    gen_.emit(MirStmt::VoidCall{"array_set", {v_, at, gen_.sequence_get(v_, last)}});
  } else {
    gen_.shift_elements(v_, at, last, 1);
  }
  gen_.set_vector_length(v_, last);
  return taken;
}

// `truncate(n)`, and `clear` as truncating to nothing.
std::optional<uint32_t> SequenceMethods::truncate() {
  if (!arity(m_ == "clear" ? 0 : 1) || !grows()) return refuse();
  const uint32_t keep = m_ == "clear" ? lit(0) : gen_.make_slot(ids_[1], ty::i64());
  const uint32_t n = gen_.sequence_length(v_);
  // A length past i64's (a huge usize, read as a negative word) keeps all.
  MirBody shorten = gen_.collect([&] {
    // `clear` needs no sign test, as its new length is the literal 0. For `truncate`, a value of
    // -1 passes the outer `keep < n` and is caught by the inner test, so the length stays as it
    // was.
    if (m_ == "clear") return gen_.set_vector_length(v_, keep);
    MirBody set = gen_.collect([&] { gen_.set_vector_length(v_, keep); });
    gen_.emit(MirStmt::If{std::move(set), {}, std::nullopt, binary(keep, ">=", lit(0), ty::boolean())});
  });
  // A length at or above the present one changes nothing, so `truncate` cannot lengthen a vector
  // over cells that were not filled.
  gen_.emit(MirStmt::If{std::move(shorten), {}, std::nullopt, binary(keep, "<", n, ty::boolean())});
  return unit();
}

std::optional<uint32_t> SequenceMethods::swap() {
  if (!arity(2)) return refuse();
  const uint32_t a = gen_.make_slot(ids_[1], ty::i64());
  const uint32_t b = gen_.make_slot(ids_[2], ty::i64());
  const uint32_t n = gen_.sequence_length(v_);
  // Both indices are checked before the first write, so a bad second index does not leave the
  // sequence half swapped.
  gen_.index_check(a, n, "<", "index out of bounds");
  gen_.index_check(b, n, "<", "index out of bounds");
  // The first element is held aside because the next store overwrites it. Equal indices write the
  // same element back twice.
  const uint32_t first = gen_.make_slot(gen_.sequence_get(v_, a), element_);
  gen_.emit(MirStmt::VoidCall{"array_set", {v_, a, gen_.sequence_get(v_, b)}});
  gen_.emit(MirStmt::VoidCall{"array_set", {v_, b, first}});
  return unit();
}

std::optional<uint32_t> SequenceMethods::fill() {
  if (!arity(1)) return refuse();
  // The argument is evaluated once, before the loop, and also when the sequence is empty.
  const uint32_t value = gen_.make_slot_like(ids_[1]);
  gen_.count_loop(gen_.sequence_length(v_),
                  [&](uint32_t i) { gen_.emit(MirStmt::VoidCall{"array_set", {v_, i, value}}); });
  return unit();
}

// `first`, `last`.
std::optional<uint32_t> SequenceMethods::first_or_last() {
  if (!arity(0)) return refuse();
  // The test and the index of the last element both rest on this one length. The subtraction is
  // built in the callback, for the case where the length is above 0.
  const uint32_t n = length_slot();
  const uint32_t some = binary(n, ">", lit(0), ty::boolean());
  return gen_.option_cell(some, element_, [&] {
    return gen_.sequence_get(v_, m_ == "first" ? lit(0) : binary(n, "-", lit(1), ty::i64()));
  });
}

// `extend`, `extend_from_slice`, `append`: the other sequence's elements
// pushed one by one.
std::optional<uint32_t> SequenceMethods::extend() {
  if (!arity(1) || !grows()) return refuse();
  // Pushes go through this slot, which follows the block as it grows, and `store_back` then writes
  // the final address to the receiver's place. Pushing to `v_` itself would lose the old address
  // the other code was built on.
  const uint32_t grown = gen_.make_slot(v_, gen_.type_or_i64(v_));
  // `a.append(&mut b)` also leaves b empty; b's block is the one given.
  const uint32_t other = gen_.make_slot_like(argument(0));
  const ty::ValueType kind = gen_.value_type(other);
  if (!kind.is(ty::ValueType::Kind::Vector) && !kind.is(ty::ValueType::Kind::Array)) {
    gen_.report("E2002", fmt::format("`{}` cannot iterate over this value: it takes vectors, arrays, ranges and "
                                     "iterator chains",
                                     m_));
    return refuse();
  }
  gen_.count_loop(gen_.sequence_length(other),
                  [&](uint32_t i) { gen_.push_into(grown, gen_.sequence_get(other, i)); });
  // The other vector's length becomes 0 after its elements were pushed. Its block stays where it
  // is, so its owner needs no new address, and `extend` leaves the other sequence as it was.
  if (m_ == "append" && kind.is(ty::ValueType::Kind::Vector)) gen_.set_vector_length(other, lit(0));
  store_back(grown);
  return unit();
}

// `binary_search`, `binary_search_by`, `binary_search_by_key`.
std::optional<uint32_t> SequenceMethods::binary_search() {
  const bool by_key = m_ == "binary_search_by_key";
  if (!arity(by_key ? 2 : 1)) return refuse();
  // How the element at `mid` orders against what is sought: by its own
  // order, by the closure's `Ordering`, or by the key the closure gives.
  auto order_at = [&](uint32_t mid) {
    const uint32_t e = gen_.sequence_get(v_, mid);
    if (m_ == "binary_search") return gen_.compare_values(e, argument(0));
    // The key is the first argument and the closure the second, so the closure is `ids_[2]` with a
    // key and `ids_[1]` without one.
    const uint32_t f = ids_[by_key ? 2 : 1];
    const uint32_t given = gen_.call_closure(f, m_, {e}, gen_.take_id());
    return by_key ? gen_.compare_values(given, argument(0)) : given;
  };
  // Rust's answer: Ok(index) of a match, or Err(where it would go). Its
  // walk halves the span without stopping at a match and then looks where
  // it ended, so among equal elements it answers the same one Rust does.
  const uint32_t base = gen_.make_slot(lit(0), ty::i64());
  const uint32_t size = length_slot();
  const uint32_t found = gen_.make_slot(lit(0), ty::boolean());
  MirBody step = gen_.collect([&] {
    uint32_t half = gen_.take_id();
    gen_.emit(MirStmt::Call{"/", {size, lit(2)}, {}, half});
    gen_.set_slot(half, ty::i64());
    uint32_t mid = gen_.make_slot(binary(base, "+", half, ty::i64()), ty::i64());
    uint32_t order = order_at(mid);
    MirBody not_greater{MirStmt::Assign{base, mid}};
    // The branch for greater is empty and the other one moves base up to mid, so base advances on
    // a smaller or an equal element.
    gen_.emit(MirStmt::If{{}, std::move(not_greater), std::nullopt, binary(order, "==", lit(2), ty::boolean())});
    // The span shrinks by half of itself, rounded down, which is at least 1 while size is 2 or
    // more. The loop therefore ends with size 1, or 0 if the sequence was empty.
    gen_.emit(MirStmt::Assign{size, binary(size, "-", half, ty::i64())});
  });
  gen_.emit(MirStmt::While{std::move(step), binary(size, ">", lit(1), ty::boolean())});
  MirBody last = gen_.collect([&] {
    uint32_t order = order_at(base);
    MirBody equal{MirStmt::Assign{found, lit(1)}};
    // If the remaining element is less than what is sought, the place to insert is just after it.
    // If it is greater, base is already that place.
    MirBody other = gen_.collect([&] {
      MirBody less{MirStmt::Assign{base, binary(base, "+", lit(1), ty::i64())}};
      gen_.emit(MirStmt::If{std::move(less), {}, std::nullopt, binary(order, "==", lit(0), ty::boolean())});
    });
    gen_.emit(MirStmt::If{std::move(equal), std::move(other), std::nullopt, binary(order, "==", lit(1), ty::boolean())});
  });
  // An empty sequence is Err(0).
  gen_.emit(MirStmt::If{std::move(last), {}, std::nullopt, binary(size, ">", lit(0), ty::boolean())});
  const Type cell_type = Type::named("Result", {Type{Type::Usize{}}, Type{Type::Usize{}}});
  // Ok and Err both carry `base`, as a match's index and the place to insert end up in the same
  // slot; `found` alone tells them apart.
  return gen_.result_cell(found, cell_type, [&] { return base; }, [&] { return base; });
}

// `join(sep)` and `concat()` of text; `concat()` of vectors or arrays too.
std::optional<uint32_t> SequenceMethods::join() {
  if (!arity(m_ == "join" ? 1 : 0)) return refuse();
  const ty::ValueType inner = ty::classify(&element_);
  // Text comes first, so `concat()` of text yields text and the vector form is left for elements
  // that are sequences themselves.
  if (inner.is(ty::ValueType::Kind::Str)) return join_text();
  if (m_ == "concat" && (inner.is(ty::ValueType::Kind::Vector) || inner.is(ty::ValueType::Kind::Array)))
    return concat_vectors(inner);
  gen_.report("E2008", fmt::format("Argument type mismatch: `{}` joins vectors of text{}, not of `{}`", m_,
                                   m_ == "concat" ? " or of vectors" : "", element_.display_name()));
  return refuse();
}

uint32_t SequenceMethods::join_text() {
  // 0 stands for no separator, which is how `concat` shares this code with `join`.
  uint32_t separator = 0;
  if (m_ == "join") {
    separator = argument(0);
    // A character is turned into text once, before the loop, because `host_str_concat` joins text
    // with text.
    if (const Type* t = gen_.types.get(separator); t && t->is(types::TypeTag::Char)) {
      uint32_t text = gen_.take_id();
      gen_.emit(MirStmt::Call{"to_string_char", {separator}, {}, text});
      gen_.set_slot(text, ty::str());
      separator = text;
    }
  }
  uint32_t empty = gen_.take_id();
  gen_.set(empty, MirExpr::StringLit{""}, ty::str());
  // The slot gathers the result across the turns. An empty sequence makes no turn and gives this
  // starting text.
  const uint32_t joined = gen_.make_slot(empty, ty::str());
  auto append = [&](uint32_t piece) {
    uint32_t next = gen_.take_id();
    gen_.emit(MirStmt::Call{"host_str_concat", {joined, piece}, {}, next});
    gen_.set_slot(next, ty::str());
    gen_.emit(MirStmt::Assign{joined, next});
  };
  gen_.count_loop(gen_.sequence_length(v_), [&](uint32_t i) {
    // Whether there is a separator is settled while lowering, so `concat` emits no test at all. In
    // the program the test i > 0 puts it before each piece but the first: three pieces get two
    // separators.
    if (separator) {
      MirBody between = gen_.collect([&] { append(separator); });
      gen_.emit(MirStmt::If{std::move(between), {}, std::nullopt, binary(i, ">", lit(0), ty::boolean())});
    }
    append(gen_.sequence_get(v_, i));
  });
  return joined;
}

// Flattens one level: the outer loop takes each inner sequence and the inner loop pushes its
// elements into one new vector. [[1, 2], [], [3]] gives [1, 2, 3], as an empty piece adds no
// turns. The receiver and its pieces are only read, so arrays are accepted as well.
uint32_t SequenceMethods::concat_vectors(const ty::ValueType& inner) {
  const Type part = inner.element ? *inner.element : ty::i64();
  uint32_t out = gen_.take_id();
  gen_.emit(MirStmt::Call{"kivo_vec_new", {lit(0)}, {}, out});
  gen_.set_slot(out, ty::dynamic_array(part));
  gen_.count_loop(gen_.sequence_length(v_), [&](uint32_t i) {
    // The piece is held in a slot because both its length and its elements are read from it. When
    // the pieces are arrays, the inner length is a literal from their type.
    uint32_t piece = gen_.make_slot_like(gen_.sequence_get(v_, i));
    gen_.count_loop(gen_.sequence_length(piece), [&](uint32_t k) { gen_.push_into(out, gen_.sequence_get(piece, k)); });
  });
  return out;
}

}  // namespace kivo::middle::mir::gen

// Iterators held in variables. `let it = v.iter();` keeps a cursor: the
// elements gathered into a vector, and the index of the next one, in a
// pair whose address the methods below read and move on (`next`, `peek`,
// `next_if`, `len`, `as_str`). A chain whose closures act, or whose range is
// too long to gather, is held lazily instead: its pipeline pulls one element
// at a time into the cursor as `next` or a loop asks for it.
#include <memory>

#include <fmt/format.h>

#include "middle/mir/gen/chain_lowering.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

// One method call on a cursor: the receiver's parts, read once.
class CursorMethods {
 public:
  using Handler = std::optional<uint32_t> (CursorMethods::*)();

  // Everything read here is emitted once, before the handler's own code, so the handlers work from
  // the index as it stood when the call began. The cursor must therefore be up to date before this
  // object is built.
  CursorMethods(MirGen& gen, const std::string& method, const mir::IdList& ids, uint32_t id,
                const Type& element)
      : gen_(gen),
        m_(method),
        ids_(ids),
        id_(id),
        element_(element),
        items_type_(ty::dynamic_array(element)),
        cursor_(ids.front()) {
    // Part 0 of the pair is the vector and part 1 the index, the layout `cursor_over` builds.
    items_ = gen_.tuple_part(cursor_, 0, &items_type_);
    const Type index_type = ty::i64();
    at_ = gen_.tuple_part(cursor_, 1, &index_type);
    // A run-time flag: true while an element remains. With three elements, index 2 gives true and
    // index 3 gives false, which becomes `None`.
    left_ = gen_.take_id();
    gen_.set(left_, MirExpr::BinaryOp{at_, "<", gen_.sequence_length(items_)}, ty::boolean());
  }

  // The method's lowering; none when the cursor has no such method taking
  // these arguments.
  std::optional<uint32_t> lower() {
    // An unknown name and a wrong argument count both end as none, and `lower_cursor_method`
    // reports the two with one message.
    const Handler* handler = table().find(m_);
    return handler ? (this->*(*handler))() : std::nullopt;
  }

 private:
  // Several names share a handler, which looks at `m_` again to tell them apart.
  static const MethodTable<Handler>& table() {
    static const MethodTable<Handler> rows = {
        {"next", &CursorMethods::next_or_peek},  {"peek", &CursorMethods::next_or_peek},
        {"by_ref", &CursorMethods::by_ref},      {"len", &CursorMethods::remaining},
        {"is_empty", &CursorMethods::remaining}, {"as_str", &CursorMethods::as_str},
        {"next_if", &CursorMethods::next_if},    {"next_if_eq", &CursorMethods::next_if},
    };
    return rows;
  }

  // Moves the cursor past the element at its place.
  void advance() {
    // The index is the second 8-byte cell of the pair, hence the address plus 8. The stored value
    // comes from `at_`, read in the constructor, so one lowering can move the cursor by one place
    // only.
    uint32_t place = gen_.take_id();
    gen_.set(place, MirExpr::BinaryOp{cursor_, "+", gen_.next_id_with_lit(8)}, ty::i64());
    uint32_t next = gen_.take_id();
    gen_.set(next, MirExpr::BinaryOp{at_, "+", gen_.next_id_with_lit(1)}, ty::i64());
    gen_.emit(MirStmt::PtrStore{place, next, 8});
  }

  // With five elements and the index at 2 this gives 3. The cursor is not moved.
  uint32_t rest() {
    uint32_t count = gen_.take_id();
    gen_.set(count, MirExpr::BinaryOp{gen_.sequence_length(items_), "-", at_}, ty::usize());
    return count;
  }

  std::optional<uint32_t> next_or_peek() {
    if (ids_.size() != 1) return std::nullopt;
    // The element is read and the cursor advanced inside the callback that supplies the option's
    // value, with `left_` as the condition for having one. `peek` differs only in leaving out the
    // advance.
    return gen_.option_cell(left_, element_, [&] {
      uint32_t e = gen_.sequence_get(items_, at_);
      if (m_ == "next") advance();
      return e;
    });
  }

  std::optional<uint32_t> by_ref() {
    if (ids_.size() != 1) return std::nullopt;
    // The same address is handed back, not a copy of the pair, so taking elements through the
    // result moves the original cursor too.
    return cursor_;
  }

  // `len` and `is_empty`: of the elements not yet taken.
  std::optional<uint32_t> remaining() {
    if (ids_.size() != 1) return std::nullopt;
    const uint32_t count = rest();
    if (m_ == "len") return count;
    // The answer goes into the call's own id, whereas `len` returns the id that `rest` made.
    gen_.set(id_, MirExpr::BinaryOp{count, "==", gen_.next_id_with_lit(0)}, ty::boolean());
    return id_;
  }

  // The characters not yet taken, as text.
  std::optional<uint32_t> as_str() {
    if (ids_.size() != 1 || !element_.is(types::TypeTag::Char)) return std::nullopt;
    // The text grows in a slot that starts empty, so a finished cursor yields an empty string.
    // Over a, b, c with the index at 1, two rounds read places 1 and 2 and give "bc"; the index
    // itself stays at 1.
    uint32_t empty = gen_.take_id();
    gen_.set(empty, MirExpr::StringLit{""}, ty::str());
    const uint32_t text = gen_.make_slot(empty, ty::str());
    gen_.count_loop(rest(), [&](uint32_t k) {
      uint32_t i = gen_.take_id();
      gen_.set(i, MirExpr::BinaryOp{at_, "+", k}, ty::i64());
      uint32_t piece = gen_.take_id();
      gen_.emit(MirStmt::Call{"to_string_char", {gen_.sequence_get(items_, i)}, {}, piece});
      gen_.set_slot(piece, ty::str());
      uint32_t joined = gen_.take_id();
      gen_.emit(MirStmt::Call{"host_str_concat", {text, piece}, {}, joined});
      gen_.set_slot(joined, ty::str());
      // Written back to the same slot, so that the next round joins onto the longer text.
      gen_.emit(MirStmt::Assign{text, joined});
    });
    return text;
  }

  // `next_if(f)` and `next_if_eq(&x)`: taken only when the next element
  // passes the test.
  std::optional<uint32_t> next_if() {
    if (ids_.size() != 2) return std::nullopt;
    // Starts false and is changed only inside the guarded test below, so an exhausted cursor gives
    // `None`.
    uint32_t take = gen_.make_slot(gen_.bool_constant(false), ty::boolean());
    // The test is collected into a body of its own because it reads an element: run without the
    // `left_` guard, it would read past the end.
    MirBody test = gen_.collect([&] {
      uint32_t e = gen_.sequence_get(items_, at_);
      uint32_t passes = 0;
      if (m_ == "next_if") {
        passes = gen_.take_id();
        gen_.call_closure(ids_[1], m_, {e}, passes);
      } else {
        // `next_if_eq(&'*')`: the value borrowed, read from its slot.
        passes = gen_.compare_values(e, gen_.plain_key(ids_[1]));
        // `take` is a boolean slot, so the comparison's result is turned into a boolean by testing
        // it against 1.
        uint32_t same = gen_.take_id();
        gen_.set(same, MirExpr::BinaryOp{passes, "==", gen_.next_id_with_lit(1)}, ty::boolean());
        passes = same;
      }
      gen_.emit(MirStmt::Assign{take, passes});
    });
    gen_.emit(MirStmt::If{std::move(test), {}, std::nullopt, left_});
    // The condition is `take`, not `left_`: an element that fails the test stays in place. Over 4,
    // 7 with a test for more than 5, the result is `None` and the index remains 0.
    return gen_.option_cell(take, element_, [&] {
      uint32_t e = gen_.sequence_get(items_, at_);
      advance();
      return e;
    });
  }

  // The method name and the ids are held by reference, so this object must not outlive the call
  // that made it. The element type is copied, since it is read out of the type table, which
  // lowering keeps adding to.
  MirGen& gen_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t id_;
  const Type element_;
  const Type items_type_;
  const uint32_t cursor_;
  uint32_t items_ = 0;
  uint32_t at_ = 0;
  uint32_t left_ = 0;
};

// None means the receiver is not a cursor. Once it is one, an id always comes back, after an error
// if need be. `ids` starts with the receiver and so must not be empty.
std::optional<uint32_t> MirGen::lower_cursor_method(const std::string& m, const mir::IdList& ids,
                                                    uint32_t id) {
  const auto* named = types.get(ids.front()) ? types.get(ids.front())->as<Type::Named>() : nullptr;
  if (!named || named->name != kCursorType || named->args.size() != 1) return std::nullopt;
  CursorMethods method(*this, m, ids, id, named->args[0]);
  if (std::optional<uint32_t> lowered = method.lower()) return lowered;
  // The receiver is counted in `ids`, so a size of 2 means one argument and takes the singular.
  report("E2006",
         fmt::format("Undefined function: an iterator held in a variable has no method `{}` taking {} "
                     "argument{}",
                     m, ids.size() - 1, ids.size() == 2 ? "" : "s"));
  set(id, MirExpr::Lit{0}, ty::i64());
  return id;
}

// `let it = v.iter();`: the elements collected, walked by a cursor.
std::optional<uint32_t> MirGen::lower_held_iterator(const ast::AstNode& value) {
  // None means the value is not an iterator to be held here. `peekable` is left out because
  // `lower_collected_end` builds its cursor.
  const auto* call = value.get_if<ast::Call>();
  if (returns_iterator(value)) return cursor_over(make_slot_like(lower_expr(value)));
  if (!call || !call->receiver || is_end(call->method) || call->method == "peekable") return std::nullopt;
  if (is_producer(call->method) && calls_own_method(*call)) return std::nullopt;
  if (!read_chain(value, false) && !ChainLowering::held(*this, value)) return std::nullopt;
  // Walks back from the last call to the one that starts the chain: in `v.iter_mut().map(f)` it
  // goes from `map` to `iter_mut` and stops there, as `v` is not a method call.
  const ast::Call* start = call;
  while (is_adapter(start->method) && (*start->receiver)->is<ast::Call>() &&
         (*start->receiver)->as<ast::Call>().receiver)
    start = &(*start->receiver)->as<ast::Call>();
  if (start->method == "iter_mut" || start->method == "values_mut") {
    // The cursor walks a copy of the elements, which writes would not reach.
    report("E2006",
           fmt::format("Undefined function: an iterator of `{}` kept in a variable is not supported; write "
                       "the `for` over `{}` itself",
                       start->method, start->method));
    // A plain literal stands in after the error; returning none would say that the value is no
    // iterator.
    return next_id_with_lit(0);
  }
  // A chain whose closures act, or whose range is too long to gather, is
  // walked one element at a time as `next` or a loop asks for them.
  std::optional<ChainSyntax> syntax = read_chain(value, false);
  if (!syntax) syntax = ChainLowering::held(*this, value);
  const auto* base = syntax ? syntax->base->get_if<ast::Var>() : nullptr;
  // A chain built on a variable that is itself lazily held has to be lazy as well: its source
  // makes elements only on demand.
  const bool on_lazy = base && locals.count(base->name) && iterators_.is_lazy(locals.at(base->name));
  if (syntax && (on_lazy || is_long_range(*syntax->base) || ChainLowering::acts(*this, value))) {
    if (std::optional<uint32_t> held = ChainLowering::hold_lazily(*this, *syntax)) return *held;
    return next_id_with_lit(0);
  }
  // The ordinary case: the whole chain is run now, its elements are gathered, and the cursor
  // starts at the first.
  return cursor_over(make_slot_like(lower_expr(value)));
}

// A value that is not a vector is returned unchanged, and an unknown element type is taken as
// `i64`.
uint32_t MirGen::cursor_over(uint32_t items) {
  const ty::ValueType held = value_type(items);
  if (!held.is(ty::ValueType::Kind::Vector)) return items;
  const Type cursor = Type::named(std::string(kCursorType), {held.element ? *held.element : ty::i64()});
  // Two 8-byte cells: the vector at offset 0 and the index at offset 8, starting at 0. `advance`,
  // `pull` and `pulled` write to these offsets directly, so the layout must change in all of them
  // together.
  uint32_t made = take_id();
  set(made, MirExpr::StackArray{2, {items, next_id_with_lit(0)}}, cursor);
  return make_slot(made, cursor);
}

std::optional<uint32_t> MirGen::lower_collected_end(const ast::Call& call, uint32_t id) {
  // `partition` needs exactly one argument, its closure; `peekable` and `unzip` take none. Other
  // calls are passed over with none.
  const bool partition = call.method == "partition" && call.args.size() == 1;
  if (!call.receiver ||
      (!partition && (!call.args.empty() || (call.method != "peekable" && call.method != "unzip")))) {
    return std::nullopt;
  }
  if (call.method == "peekable" && ChainLowering::acts(*this, **call.receiver)) {
    report("E4004",
           "Unsupported feature: `peekable` of a chain whose closures print or change state: its "
           "elements are gathered first, so its closures would run before they are asked for");
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  // All three methods first gather the receiver's elements into one vector.
  const uint32_t items = make_slot_like(lower_expr(**call.receiver));
  const ty::ValueType held = value_type(items);
  if (!held.is(ty::ValueType::Kind::Vector)) {
    report("E2006",
           fmt::format("Undefined function: `{}` is supported on iterators over vectors, text and chains",
                       call.method));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  const Type element = held.element ? *held.element : ty::i64();
  if (call.method == "peekable") {
    // The elements and the place of the next one.
    const Type cursor = Type::named(std::string(kCursorType), {element});
    set(id, MirExpr::StackArray{2, {items, next_id_with_lit(0)}}, cursor);
    return make_slot(id, cursor);
  }
  // The closure is lowered once, ahead of the loop, and called for each element. Splitting 1, 2,
  // 3, 4 by evenness gives 2, 4 and 1, 3.
  if (partition) {
    // The elements the closure keeps, then the others, each in order.
    const uint32_t keep = make_slot_like(lower_expr(call.args[0]));
    std::vector<uint32_t> sides;
    for (int k = 0; k < 2; ++k) {
      uint32_t side = take_id();
      emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, side});
      set_slot(side, ty::dynamic_array(element));
      sides.push_back(side);
    }
    count_loop(sequence_length(items), [&](uint32_t i) {
      // Kept in a slot because the closure and both branches use the same element.
      const uint32_t e = make_slot_like(sequence_get(items, i));
      const uint32_t kept = call_closure(keep, "partition", {e}, take_id());
      MirBody yes = collect([&] { push_into(sides[0], e); });
      MirBody no = collect([&] { push_into(sides[1], e); });
      emit(MirStmt::If{std::move(yes), std::move(no), std::nullopt, kept});
    });
    const Type both = Type::tuple({ty::dynamic_array(element), ty::dynamic_array(element)});
    set(id, MirExpr::StackArray{2, {sides[0], sides[1]}}, both);
    return make_slot(id, both);
  }
  // `unzip`: the pairs taken apart into two vectors.
  const auto* pair = element.as<Type::Tuple>();
  if (!pair || pair->elements.size() != 2) {
    report("E2008",
           fmt::format("Argument type mismatch: `unzip` takes pairs, not `{}`", ty::display_name(element)));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  const std::vector<Type> parts = pair->elements;
  std::vector<uint32_t> halves;
  // Each half gets its element type before the loop, so unzipping no pairs still gives two typed,
  // empty vectors.
  for (const Type& part : parts) {
    uint32_t half = take_id();
    emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, half});
    set_slot(half, ty::dynamic_array(part));
    halves.push_back(half);
  }
  count_loop(sequence_length(items), [&](uint32_t i) {
    uint32_t e = sequence_get(items, i);
    // Both halves grow in the same round and so stay equally long: (1, a), (2, b) becomes 1, 2 and
    // a, b.
    for (size_t k = 0; k < 2; ++k) push_into(halves[k], tuple_part(e, k, &parts[k]));
  });
  const Type both = Type::tuple({ty::dynamic_array(parts[0]), ty::dynamic_array(parts[1])});
  set(id, MirExpr::StackArray{2, {halves[0], halves[1]}}, both);
  return make_slot(id, both);
}

// The chain of `syntax` kept by a variable and walked one element at a
// time: the cursor the variable holds, registered with the generator.
// None after a refusal.
std::optional<uint32_t> ChainLowering::hold_lazily(MirGen& g, const ChainSyntax& syntax) {
  // Shared, because the generator's register and the sources made by `pulled` both hold on to it.
  // The lowering object is kept with its pipeline, as each later pull runs through it.
  auto lazy = std::make_shared<LazyChain>();
  lazy->chain = std::make_unique<ChainLowering>(g);
  lazy->chain->resumable_ = true;
  std::optional<Pipeline> p = lazy->chain->build(syntax, "next");
  if (!p) return std::nullopt;
  // Each pull runs the pipeline anew and leaves after one element, so a source that starts over on
  // every run would give its first element again and again.
  if (lazy->chain->restarts_) {
    g.report("E4004",
             "Unsupported feature: an iterator kept in a variable whose closures print or change state, "
             "or whose range is too long to gather, made with `chain`, `flat_map`, `flatten`, `rev`, "
             "`windows`, `chunks`, a map's iterator or the program's own iterator: it cannot be walked "
             "one element at a time yet; walk the chain where it is made");
    return std::nullopt;
  }
  lazy->pipeline = std::move(*p);
  lazy->items = g.take_id();
  g.emit(MirStmt::Call{"kivo_vec_new", {g.next_id_with_lit(0)}, {}, lazy->items});
  // `i64` is provisional: the element type is known only once `pull` has run the pipeline, and
  // `pull` then corrects it.
  g.set_slot(lazy->items, ty::dynamic_array(ty::i64()));
  lazy->cursor = g.cursor_over(lazy->items);
  // Registered under the cursor's slot, which is how `lower_lazy_call` finds the chain from the
  // variable.
  g.iterators_.keep_lazy(lazy->cursor, lazy);
  return lazy->cursor;
}

// Takes the next element of a lazily held chain into its cursor's
// vector when the cursor has none left to give.
void ChainLowering::pull(LazyChain& lazy) {
  MirGen& g = g_;
  const Type index_type = ty::i64();
  const uint32_t at = g.tuple_part(lazy.cursor, 1, &index_type);
  uint32_t wanting = g.take_id();
  g.set(wanting, MirExpr::BinaryOp{at, ">=", length_of(lazy.items)}, ty::boolean());
  MirBody fill = g.collect([&] {
    // The flag is passed to the pipeline as a stop: the `Break` below leaves one loop, and the
    // flag lets the loops around it end too.
    const uint32_t got = new_flag();
    run(lazy.pipeline, {got}, [&](uint32_t value) {
      const Type element = g.type_or_i64(value);
      // Retyping happens while code is being generated, so whatever is lowered after this pull
      // sees the real element type in both the vector and the cursor.
      g.types.insert_or_assign(lazy.items, ty::dynamic_array(element));
      g.types.insert_or_assign(lazy.cursor, Type::named(std::string(kCursorType), {element}));
      g.push_into(lazy.items, value);
      // The pair holds its own copy of the vector's value, so it is stored again after the push to
      // match the vector as it now stands.
      g.emit(MirStmt::PtrStore{lazy.cursor, lazy.items, 8});
      g.emit(MirStmt::Assign{got, g.next_id_with_lit(1)});
      g.emit(MirStmt::Break{});
    });
  });
  // If the chain is finished nothing is pushed, the index still equals the length, and the reader
  // finds no element left.
  g.emit(MirStmt::If{std::move(fill), {}, std::nullopt, wanting});
}

// A source walking a lazily held chain on: each element is pulled, then
// taken from the cursor.
ChainLowering::Pipeline ChainLowering::pulled(const std::shared_ptr<LazyChain>& lazy) {
  return with_acts(
      fresh(
          [this, lazy](bool, const std::vector<uint32_t>& stops, const Sink& sink) {
            forever(stops, [&] {
              // Comes first, since it fills the cursor and also settles the element type that the
              // next lines look up.
              lazy->chain->pull(*lazy);
              MirGen& g = g_;
              const Type* held = g.types.get(lazy->cursor);
              const Type element = held->as<Type::Named>()->args.front();
              const Type items_type = ty::dynamic_array(element);
              const Type index_type = ty::i64();
              const uint32_t items = g.tuple_part(lazy->cursor, 0, &items_type);
              // Copied into a slot, because the place is still needed to read the element after
              // the stored index has moved on.
              const uint32_t at = g.make_slot(g.tuple_part(lazy->cursor, 1, &index_type), ty::i64());
              uint32_t left = g.take_id();
              g.set(left, MirExpr::BinaryOp{at, "<", length_of(items)}, ty::boolean());
              // Nothing left even after a pull means the chain has ended, so the loop does too.
              g.emit(MirStmt::If{MirBody{MirStmt::Break{}}, {}, std::nullopt, g.negate_bool(left)});
              uint32_t place = g.take_id();
              g.set(place, MirExpr::BinaryOp{lazy->cursor, "+", g.next_id_with_lit(8)}, ty::i64());
              uint32_t past = g.take_id();
              g.set(past, MirExpr::BinaryOp{at, "+", g.next_id_with_lit(1)}, ty::i64());
              // The index moves before the sink runs, so an element counts as taken even if the
              // sink leaves the loop, and a later walk resumes after it.
              g.emit(MirStmt::PtrStore{place, past, 8});
              sink(element_at(items, at));
            });
          },
          false),
      lazy->pipeline.acts);
}

std::optional<uint32_t> MirGen::lower_lazy_call(const ast::Call& call, uint32_t id) {
  if (!iterators_.any_lazy() || !call.receiver) return std::nullopt;
  const auto* var = (*call.receiver)->get_if<ast::Var>();
  auto local = var ? locals.find(var->name) : locals.end();
  std::shared_ptr<LazyChain> lazy = local == locals.end() ? nullptr : iterators_.lazy_chain(local->second);
  const std::string& m = call.method;
  // Only methods that need one element at most are handled; a count such as `len` would cover just
  // the elements pulled so far.
  if (!lazy || (m != "next" && m != "peek" && m != "next_if" && m != "next_if_eq"))
    return std::nullopt;
  mir::IdList ids{lazy->cursor};
  // Arguments are lowered before the pull, so their effects come ahead of those of the chain's
  // closures.
  for (const auto& arg : call.args) ids.push_back(lower_expected(arg, nullptr));
  // Has to precede `lower_cursor_method`, which reads the index, the length and the element type
  // as soon as it starts.
  lazy->chain->pull(*lazy);
  return lower_cursor_method(m, ids, id);
}

void MirGen::refuse_lazy_read(const std::string& name, uint32_t slot) {
  if (!iterators_.is_lazy(slot)) return;
  report("E4004",
         fmt::format("Unsupported feature: `{}` holds an iterator whose elements are made one at a time "
                     "(its closures print or change state, or its range is too long to gather): it can "
                     "be walked with `next`, `peek`, `for` and further adapters only",
                     name));
  // Once forgotten, the slot fails the check at the top, so further reads of the variable do not
  // repeat the error.
  iterators_.forget_lazy(slot);
}

}  // namespace kivo::middle::mir::gen

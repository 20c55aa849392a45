// The ends of iterator chains (`sum`, `count`, `collect`, `fold`, `any`,
// `min_by_key`, …) and `for` loops over chains: what the walk of a
// pipeline builds, element by element.
#include <functional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "frontend/ast/children.hpp"
#include "middle/mir/gen/chain_lowering.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// An empty collection's type before anything typed its parts: a map or
// set without arguments, a vector of untyped elements.
bool holds_untyped(const Type* t) {
  if (t == nullptr) return true;
  if (const auto* named = t->as<Type::Named>()) return ty::is_keyed_name(named->name) && named->args.empty();
  if (const auto* vector = t->as<Type::DynamicArray>())
    if (const auto* element = vector->element->as<Type::Named>()) return element->name == kUntypedElement;
  return false;
}

// The type text of a closure's first parameter (`|mut m: HashMap<K, V>, x|`);
// none when it declares none.
std::optional<std::string> declared_first_param(const ast::AstNode& node) {
  const auto* closure = node.get_if<ast::Closure>();
  if (!closure || closure->params.empty()) return std::nullopt;
  const std::string& param = closure->params.front();
  int depth = 0;
  for (size_t i = 0; i < param.size(); ++i) {
    const char c = param[i];
    if (c == '(' || c == '[' || c == '<') ++depth;
    if (c == ')' || c == ']' || c == '>') --depth;
    const bool path = (i + 1 < param.size() && param[i + 1] == ':') || (i > 0 && param[i - 1] == ':');
    if (c == ':' && depth == 0 && !path) return std::string(support::trim_white_space(param.substr(i + 1)));
  }
  return std::nullopt;
}

bool is_float_type(const Type& t) { return t.is(types::TypeTag::F64) || t.is(types::TypeTag::F32); }

// How a loop body jumps within its own loop: a `break` or a `continue`
// outside any loop of its own, or either naming the loop's label.
struct Jumps {
  bool breaks = false;
  bool continues = false;
  bool named = false;
};

void find_jumps(const ast::AstNode& node, const std::string& label, bool nested, Jumps& out) {
  if (const auto* b = node.get_if<ast::Break>()) {
    if (b->label.empty() && !nested) out.breaks = true;
    if (!label.empty() && b->label == label) out.named = true;
  }
  if (const auto* c = node.get_if<ast::Continue>()) {
    if (c->label.empty() && !nested) out.continues = true;
    if (!label.empty() && c->label == label) out.named = true;
  }
  if (node.is<ast::Closure>()) return;
  const bool inner = nested || node.is<ast::For>() || node.is<ast::Loop>() || node.is<ast::While>();
  ast::ChildRewriter walk;
  walk.node = [&](ast::AstNode& child) { find_jumps(child, label, inner, out); };
  ast::for_each_child_mut(const_cast<ast::AstNode&>(node), walk);
}

bool is_map_text(std::string_view text) {
  for (std::string_view head : {"HashMap", "BTreeMap", "HashSet", "BTreeSet", "std::collections::"})
    if (text.starts_with(head)) return true;
  return false;
}

}  // namespace

// One end of a chain as it is lowered: the pipeline it walks, the call
// that ends it, and what the loop builds. Each end is a row of `table()`
// naming how many arguments it takes, what its result is, and its handlers
// for each part of the lowering; a family of ends shares handlers.
class ChainEnd {
 public:
  using Pipeline = ChainLowering::Pipeline;
  // What the loop's result starts as: a number (or a vector), a `bool`, the
  // fold's start, or a value an option is made of once the loop ran.
  enum class Gives { Value, Truth, Accumulator, Option };
  struct Row {
    size_t arity = 0;
    Gives gives = Gives::Value;
    // Lowers the arguments before the loop, as Rust evaluates them. An
    // answer ends the lowering (a `collect` into a `Result`).
    std::optional<uint32_t> (ChainEnd::*open)() = nullptr;
    // Makes what the loop keeps besides its result.
    void (ChainEnd::*prepare)() = nullptr;
    // Lowers what the loop does with each element.
    void (ChainEnd::*each)(uint32_t value) = nullptr;
    // Emits the result's first value before the loop. An answer ends the
    // lowering (a total of structs, which their own `impl Sum` makes).
    std::optional<uint32_t> (ChainEnd::*start)() = nullptr;
    // What the end gives once the loop ran.
    uint32_t (ChainEnd::*give)() = nullptr;
  };

  ChainEnd(ChainLowering& chain, Pipeline& p, const ast::Call& call, const std::string& end, uint32_t id,
           const Row& row)
      : chain_(chain), g_(chain.g_), p_(p), call_(call), end_(end), id_(id), row_(row) {}

  static const MethodTable<Row>& table();
  uint32_t lower();

 private:
  uint32_t refused() {
    g_.set(id_, MirExpr::Lit{0}, ty::i64());
    return id_;
  }
  void learn(uint32_t value);
  void stop() { chain_.stop_here(p_); }
  // Keeps `kept` as the result, found, and ends the walk when `hit` holds.
  void take_when(uint32_t hit, uint32_t kept);
  void choose(uint32_t value, const std::function<uint32_t()>& keyed,
              const std::function<uint32_t(uint32_t)>& order);

  std::optional<uint32_t> open_collect();
  std::optional<uint32_t> open_closure();
  std::optional<uint32_t> open_fold();
  std::optional<uint32_t> open_nth();

  void prepare_total();
  void prepare_fold();
  void prepare_count();
  void prepare_position();
  void prepare_index();
  void prepare_key();

  void each_collect(uint32_t value);
  void each_total(uint32_t value);
  void each_count(uint32_t value);
  void each_fold(uint32_t value);
  void each_call(uint32_t value);
  void each_test(uint32_t value);
  void each_position(uint32_t value);
  void each_nth(uint32_t value);
  void each_find(uint32_t value);
  void each_find_map(uint32_t value);
  void each_last(uint32_t value);
  void each_next(uint32_t value);
  void each_reduce(uint32_t value);
  void each_extreme(uint32_t value);
  void each_extreme_by_key(uint32_t value);
  void each_extreme_by(uint32_t value);

  std::optional<uint32_t> start_collect();
  std::optional<uint32_t> start_total();
  std::optional<uint32_t> start_fold();
  std::optional<uint32_t> start_zero();
  std::optional<uint32_t> start_one();
  std::optional<uint32_t> start_keyed();

  uint32_t give_value();
  uint32_t give_option();
  uint32_t give_collected();

  ChainLowering& chain_;
  MirGen& g_;
  Pipeline& p_;
  const ast::Call& call_;
  const std::string& end_;
  const uint32_t id_;
  const Row& row_;
  // The arguments, lowered.
  uint32_t initial_ = 0;
  uint32_t callable_ = 0;
  uint32_t wanted_ = 0;
  uint32_t zero_ = 0;
  uint32_t one_ = 0;
  // What the loop builds; its type may be known only once the loop's body
  // is lowered.
  uint32_t result_ = 0;
  std::optional<Type> result_type_;
  // Whether an option's value was found; the index of the element (for
  // `position`, `nth`); the best key so far and its type (`max_by_key`).
  uint32_t found_ = 0;
  uint32_t index_ = 0;
  uint32_t best_key_ = 0;
  std::optional<Type> key_type_;
  // `collect::<HashSet<_>>()`, or into a `let` declared a map or set: the
  // elements are gathered as for a vector, then keyed.
  std::optional<Type> keyed_;
};

const MethodTable<ChainEnd::Row>& ChainEnd::table() {
  using E = ChainEnd;
  using G = Gives;
  // Each row: the end, its arity, what its result gives, and its handlers as Row orders them.
  // clang-format off
  static const MethodTable<Row> rows = {
      {"collect",    {0, G::Value,       &E::open_collect, nullptr,              &E::each_collect,        &E::start_collect, &E::give_collected}},
      {"sum",        {0, G::Value,       nullptr,          &E::prepare_total,    &E::each_total,          &E::start_total,   &E::give_value}},
      {"product",    {0, G::Value,       nullptr,          &E::prepare_total,    &E::each_total,          &E::start_total,   &E::give_value}},
      {"count",      {0, G::Value,       nullptr,          &E::prepare_count,    &E::each_count,          &E::start_zero,    &E::give_value}},
      {"fold",       {2, G::Accumulator, &E::open_fold,    &E::prepare_fold,     &E::each_fold,           &E::start_fold,    &E::give_value}},
      {"for_each",   {1, G::Value,       &E::open_closure, nullptr,              &E::each_call,           &E::start_zero,    &E::give_value}},
      {"any",        {1, G::Truth,       &E::open_closure, nullptr,              &E::each_test,           &E::start_zero,    &E::give_value}},
      {"all",        {1, G::Truth,       &E::open_closure, nullptr,              &E::each_test,           &E::start_one,     &E::give_value}},
      {"max",        {0, G::Option,      nullptr,          nullptr,              &E::each_extreme,        &E::start_zero,    &E::give_option}},
      {"min",        {0, G::Option,      nullptr,          nullptr,              &E::each_extreme,        &E::start_zero,    &E::give_option}},
      {"max_by_key", {1, G::Option,      &E::open_closure, &E::prepare_key,      &E::each_extreme_by_key, &E::start_keyed,   &E::give_option}},
      {"min_by_key", {1, G::Option,      &E::open_closure, &E::prepare_key,      &E::each_extreme_by_key, &E::start_keyed,   &E::give_option}},
      {"max_by",     {1, G::Option,      &E::open_closure, nullptr,              &E::each_extreme_by,     &E::start_zero,    &E::give_option}},
      {"min_by",     {1, G::Option,      &E::open_closure, nullptr,              &E::each_extreme_by,     &E::start_zero,    &E::give_option}},
      {"position",   {1, G::Option,      &E::open_closure, &E::prepare_position, &E::each_position,       &E::start_zero,    &E::give_option}},
      {"find",       {1, G::Option,      &E::open_closure, nullptr,              &E::each_find,           &E::start_zero,    &E::give_option}},
      {"find_map",   {1, G::Option,      &E::open_closure, nullptr,              &E::each_find_map,       &E::start_zero,    &E::give_option}},
      {"last",       {0, G::Option,      nullptr,          nullptr,              &E::each_last,           &E::start_zero,    &E::give_option}},
      {"next",       {0, G::Option,      nullptr,          nullptr,              &E::each_next,           &E::start_zero,    &E::give_option}},
      {"nth",        {1, G::Option,      &E::open_nth,     &E::prepare_index,    &E::each_nth,            &E::start_zero,    &E::give_option}},
      {"reduce",     {1, G::Option,      &E::open_closure, nullptr,              &E::each_reduce,         &E::start_zero,    &E::give_option}},
  };
  // clang-format on
  return rows;
}

uint32_t ChainEnd::lower() {
  if (end_ == call_.method && call_.args.size() != row_.arity) {
    g_.report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}", end_, row_.arity,
                                   row_.arity == 1 ? "" : "s"));
    return refused();
  }
  if (row_.open)
    if (std::optional<uint32_t> answer = (this->*row_.open)()) return *answer;
  zero_ = g_.next_id_with_lit(0);
  one_ = g_.next_id_with_lit(1);
  // A fold's accumulator has its start's type from the first round, so the
  // closure that takes it is typed by it.
  result_ = g_.take_id();
  g_.set_open(result_, MirExpr::Var{result_},
              row_.gives == Gives::Truth         ? ty::boolean()
              : row_.gives == Gives::Accumulator ? g_.part_type(initial_).value_or(ty::i64())
                                                 : ty::i64());
  if (row_.gives == Gives::Option) found_ = g_.make_slot(zero_, ty::boolean());
  if (row_.prepare) (this->*row_.prepare)();
  MirBody body = g_.collect([&] { chain_.run(p_, {}, [&](uint32_t value) { (this->*row_.each)(value); }); });
  if (std::optional<uint32_t> answer = (this->*row_.start)()) return *answer;
  for (auto& s : body) g_.emit(std::move(s));
  return (this->*row_.give)();
}

void ChainEnd::learn(uint32_t value) {
  if (result_type_) return;
  result_type_ = g_.type_or_i64(value);
  g_.types.insert_or_assign(result_, *result_type_);
}

std::optional<uint32_t> ChainEnd::open_collect() {
  if (!chain_.gather_)
    if (std::optional<uint32_t> cell = chain_.finish_into_cell(p_, call_, id_)) return *cell;
  if (!call_.type_args.empty() && is_map_text(call_.type_args.front())) {
    keyed_ = g_.declared_type(call_.type_args.front());
  } else if (call_.type_args.empty() && g_.target_.type() &&
             ty::classify(&*g_.target_.type()).is(ty::ValueType::Kind::Map)) {
    keyed_ = *g_.target_.type();
  }
  return std::nullopt;
}

std::optional<uint32_t> ChainEnd::open_closure() {
  callable_ = g_.lower_expected(call_.args[0], nullptr);
  return std::nullopt;
}

std::optional<uint32_t> ChainEnd::open_fold() {
  initial_ = g_.lower_expr(call_.args[0]);
  callable_ = g_.lower_expected(call_.args[1], nullptr);
  return std::nullopt;
}

std::optional<uint32_t> ChainEnd::open_nth() {
  wanted_ = g_.make_slot(g_.lower_expr(call_.args[0]), ty::i64());
  return std::nullopt;
}

// `sum::<f64>()`: the type written, also when no element comes.
void ChainEnd::prepare_total() {
  if (call_.type_args.empty()) return;
  result_type_ = g_.declared_type(call_.type_args.front());
  if (result_type_) g_.types.insert_or_assign(result_, *result_type_);
}

// An untyped start (`HashMap::new()`) is typed by the closure's first
// parameter when it declares one.
void ChainEnd::prepare_fold() {
  if (!holds_untyped(g_.types.get(initial_))) return;
  const std::optional<std::string> text = declared_first_param(call_.args[1]);
  if (const std::optional<Type> declared = text ? g_.declared_type(*text) : std::nullopt)
    g_.types.insert_or_assign(result_, *declared);
}

void ChainEnd::prepare_count() { result_type_ = ty::usize(); }

void ChainEnd::prepare_position() {
  index_ = chain_.counter();
  result_type_ = Type{Type::Usize{}};
}

void ChainEnd::prepare_index() { index_ = chain_.counter(); }

void ChainEnd::prepare_key() { best_key_ = g_.take_id(); }

void ChainEnd::each_collect(uint32_t value) {
  if (chain_.gather_) {
    const std::optional<uint32_t> payload = chain_.gathered_payload(p_, value);
    if (!payload) return;
    value = *payload;
  }
  learn(value);
  g_.push_into(result_, value);
}

// `sum` and `product`.
void ChainEnd::each_total(uint32_t value) {
  // Options and results are cells: adding them would add their addresses.
  const Type* item = g_.types.get(value);
  const auto* cell = item ? item->as<Type::Named>() : nullptr;
  if (cell && (cell->name == "Option" || cell->name == "Result")) {
    g_.report("E4004", fmt::format("Unsupported feature: `.{}()` of `{}` values; add the values inside in a loop "
                                   "or a `fold`",
                                   end_, cell->name));
    return;
  }
  learn(value);
  const char* op = end_ == "sum" ? "+" : "*";
  uint32_t next = g_.take_id();
  // An f32's running total is rounded to single precision at each step, as
  // the f32 operator does; a double total drifts from it.
  const bool single = result_type_->is(types::TypeTag::F32);
  g_.set(next, MirExpr::BinaryOp{result_, op, value}, single ? ty::f64() : *result_type_);
  if (single) {
    const uint32_t rounded = g_.take_id();
    g_.set(rounded, MirExpr::As{next, *result_type_}, *result_type_);
    next = rounded;
  }
  // A u8's sum wraps at 8 bits, as the operator does.
  g_.emit(MirStmt::Assign{result_, g_.wrapped_to_width(next, *result_type_, op)});
}

void ChainEnd::each_count(uint32_t) { chain_.bump(result_); }

void ChainEnd::each_fold(uint32_t value) {
  uint32_t next = g_.take_id();
  g_.call_closure(callable_, "fold", {result_, value}, next);
  // `fold(HashMap::new(), |mut m: HashMap<K, V>, x| ..)`: the closure says
  // what the empty start holds, and `fold(0, |a, &x| a ^ x)` of u64s that
  // the start is a u64.
  g_.join_at(result_, 0, g_.part_type(next));
  g_.emit(MirStmt::Assign{result_, next});
}

// `for_each`.
void ChainEnd::each_call(uint32_t value) {
  uint32_t ignored = g_.take_id();
  g_.call_closure(callable_, "for_each", {value}, ignored);
}

// `any` and `all`: the first element that decides ends the walk.
void ChainEnd::each_test(uint32_t value) {
  const bool any = end_ == "any";
  uint32_t test = g_.take_id();
  g_.call_closure(callable_, end_, {value}, test);
  MirBody decided{MirStmt::Assign{result_, any ? one_ : zero_}, MirStmt::Assign{p_.stop, one_},
                  MirStmt::Break{}};
  g_.emit(MirStmt::If{std::move(decided), {}, std::nullopt, any ? test : g_.negate_bool(test)});
}

void ChainEnd::take_when(uint32_t hit, uint32_t kept) {
  MirBody take = g_.collect([&] {
    g_.emit(MirStmt::Assign{result_, kept});
    g_.emit(MirStmt::Assign{found_, one_});
    stop();
  });
  g_.emit(MirStmt::If{std::move(take), {}, std::nullopt, hit});
}

void ChainEnd::each_position(uint32_t value) {
  uint32_t hit = g_.take_id();
  g_.call_closure(callable_, "position", {value}, hit);
  take_when(hit, index_);
  chain_.bump(index_);
}

void ChainEnd::each_nth(uint32_t value) {
  learn(value);
  uint32_t hit = g_.take_id();
  g_.set(hit, MirExpr::BinaryOp{index_, "==", wanted_}, ty::boolean());
  take_when(hit, value);
  chain_.bump(index_);
}

void ChainEnd::each_find(uint32_t value) {
  learn(value);
  uint32_t hit = g_.take_id();
  g_.call_closure(callable_, "find", {value}, hit);
  take_when(hit, value);
}

void ChainEnd::each_find_map(uint32_t value) {
  uint32_t cell = g_.take_id();
  g_.call_closure(callable_, "find_map", {value}, cell);
  if (!chain_.some_payload(cell, "find_map")) return;
  learn(chain_.last_payload_);
  g_.emit(MirStmt::Assign{result_, chain_.last_payload_});
  g_.emit(MirStmt::Assign{found_, one_});
  stop();
}

void ChainEnd::each_last(uint32_t value) {
  learn(value);
  g_.emit(MirStmt::Assign{result_, value});
  g_.emit(MirStmt::Assign{found_, one_});
}

// `next` of a chain made in place (`s.chars().next()`) is its first.
void ChainEnd::each_next(uint32_t value) {
  each_last(value);
  stop();
}

void ChainEnd::each_reduce(uint32_t value) {
  learn(value);
  MirBody first{MirStmt::Assign{result_, value}, MirStmt::Assign{found_, one_}};
  MirBody later = g_.collect([&] {
    uint32_t next = g_.take_id();
    g_.call_closure(callable_, "reduce", {result_, value}, next);
    g_.emit(MirStmt::Assign{result_, next});
  });
  g_.emit(MirStmt::If{std::move(later), std::move(first), std::nullopt, found_});
}

// The `max`/`min` family: `value` replaces the result unless `order` (of
// the best so far against it, given the element's key when `keyed` makes
// one) keeps the old. Rust keeps the last of equal maxima and the first of
// equal minima.
void ChainEnd::choose(uint32_t value, const std::function<uint32_t()>& keyed,
                      const std::function<uint32_t(uint32_t)>& order) {
  learn(value);
  const bool max = end_.starts_with("max");
  uint32_t take = g_.make_slot(one_, ty::boolean());
  const uint32_t key = keyed ? keyed() : 0;
  MirBody versus = g_.collect([&] {
    const uint32_t ordered = order(key);
    uint32_t keep_old = g_.take_id();
    g_.set(keep_old, MirExpr::BinaryOp{ordered, max ? "==" : "!=", g_.next_id_with_lit(2)}, ty::boolean());
    g_.emit(MirStmt::If{MirBody{MirStmt::Assign{take, zero_}}, {}, std::nullopt, keep_old});
  });
  g_.emit(MirStmt::If{std::move(versus), {}, std::nullopt, found_});
  MirBody keep{MirStmt::Assign{result_, value}, MirStmt::Assign{found_, one_}};
  if (best_key_) keep.push_back(MirStmt::Assign{best_key_, key});
  g_.emit(MirStmt::If{std::move(keep), {}, std::nullopt, take});
}

void ChainEnd::each_extreme(uint32_t value) {
  choose(value, nullptr, [&](uint32_t) { return g_.compare_values(result_, value); });
}

void ChainEnd::each_extreme_by_key(uint32_t value) {
  const auto keyed = [&] {
    uint32_t key = g_.take_id();
    g_.call_closure(callable_, end_, {value}, key);
    if (!key_type_) {
      key_type_ = g_.type_or_i64(key);
      g_.set_slot(best_key_, *key_type_);
    }
    return key;
  };
  choose(value, keyed, [&](uint32_t key) { return g_.compare_values(best_key_, key); });
}

void ChainEnd::each_extreme_by(uint32_t value) {
  choose(value, nullptr, [&](uint32_t) {
    uint32_t order = g_.take_id();
    g_.call_closure(callable_, end_, {result_, value}, order);
    return order;
  });
}

std::optional<uint32_t> ChainEnd::start_collect() {
  g_.emit(MirStmt::Call{"kivo_vec_new", {zero_}, {}, result_});
  return std::nullopt;
}

std::optional<uint32_t> ChainEnd::start_total() {
  if (result_type_ && ty::classify(&*result_type_).is(ty::ValueType::Kind::Struct))
    return chain_.struct_total(p_, end_, *result_type_, id_);
  if (end_ == "product" && result_type_ && is_float_type(*result_type_)) {
    uint32_t unit = g_.take_id();
    g_.set(unit, MirExpr::Lit{0x3FF0000000000000}, ty::f64());
    g_.emit(MirStmt::Assign{result_, unit});
    return std::nullopt;
  }
  // 0 is 0.0 too.
  g_.emit(MirStmt::Assign{result_, end_ == "product" ? one_ : zero_});
  return std::nullopt;
}

std::optional<uint32_t> ChainEnd::start_fold() {
  g_.emit(MirStmt::Assign{result_, initial_});
  return std::nullopt;
}

std::optional<uint32_t> ChainEnd::start_zero() {
  g_.emit(MirStmt::Assign{result_, zero_});
  return std::nullopt;
}

std::optional<uint32_t> ChainEnd::start_one() {
  g_.emit(MirStmt::Assign{result_, one_});
  return std::nullopt;
}

std::optional<uint32_t> ChainEnd::start_keyed() {
  start_zero();
  if (!key_type_) g_.set_slot(best_key_, ty::i64());
  g_.emit(MirStmt::Assign{best_key_, zero_});
  return std::nullopt;
}

uint32_t ChainEnd::give_value() {
  if (result_type_) g_.types.insert_or_assign(result_, *result_type_);
  return result_;
}

uint32_t ChainEnd::give_option() {
  give_value();
  const Type held = result_type_.value_or(ty::i64());
  return g_.option_cell(found_, held, [&] { return result_; });
}

// A vector; keyed into a map or a set; or, for `collect::<String>()` (or,
// without a turbofish, into a `let s: String`) of characters or texts,
// joined into text. `collect::<Vec<_>>()` stays a vector whatever the `let`
// declares (`.join("-")` may follow).
uint32_t ChainEnd::give_collected() {
  // Gathered into a `VecDeque`, by the turbofish or the type it is given to.
  const bool deque = call_.type_args.empty() ? ty::is_deque(g_.target_.type() ? &*g_.target_.type() : nullptr)
                                             : ty::is_deque_text(call_.type_args.front());
  Type element = result_type_.value_or(ty::i64());
  g_.types.insert_or_assign(result_, deque ? ty::deque(std::move(element)) : ty::dynamic_array(std::move(element)));
  if (keyed_ && ty::classify(&*keyed_).is(ty::ValueType::Kind::Map))
    return g_.collect_keyed(result_, *keyed_);
  const bool into_text = call_.type_args.empty()
                             ? g_.target_.type() && g_.target_.type()->is(types::TypeTag::Str)
                             : call_.type_args.front() == "String" || call_.type_args.front() == "str";
  const ty::ValueType built = g_.value_type(result_);
  if (!into_text || !built.element ||
      (!built.element->is(types::TypeTag::Char) && !built.element->is(types::TypeTag::Str)))
    return result_;
  uint32_t text = g_.take_id();
  const bool chars = built.element->is(types::TypeTag::Char);
  g_.emit(MirStmt::Call{"kivo_str_from_parts", {result_, g_.next_id_with_lit(chars ? 1 : 0)}, {}, text});
  g_.set_slot(text, ty::str());
  return text;
}

// Runs `p` into `end` (the method `call` names, or "collect" for a chain
// that ends in an adapter) and gives what the end builds.
uint32_t ChainLowering::finish(Pipeline& p, const ast::Call& call, const std::string& end, uint32_t id) {
  const ChainEnd::Row* row = ChainEnd::table().find(end);
  if (row == nullptr) {
    g_.report("E2006", fmt::format("Undefined function: the iterator method `{}` is not supported", end));
    g_.set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (end == "collect" && p.endless) {
    // Rust hands such a chain on unwalked; gathered here, it would never end.
    g_.report("E4004", fmt::format("Unsupported feature: an endless range gathered by `{}` (a chain returned "
                                   "or kept as a value is gathered first): give it an end or `take` what is "
                                   "needed, or walk it where it is made",
                                   call.method));
    p.endless = false;
  }
  return ChainEnd(*this, p, call, end, id, *row).lower();
}

// `collect` into a `Result` or an `Option`; none when `call` gathers into
// neither.
std::optional<uint32_t> ChainLowering::finish_into_cell(Pipeline& p, const ast::Call& call, uint32_t id) {
  MirGen& g = g_;
  const bool written = !call.type_args.empty();
  std::optional<Type> outer = written ? g.declared_type(call.type_args.front()) : g.target_.type();
  const auto* named = outer ? outer->as<Type::Named>() : nullptr;
  if (!named || (named->name != "Result" && named->name != "Option")) return std::nullopt;
  const bool option = named->name == "Option";
  const Type inner =
      named->args.empty() ? ty::dynamic_array(ty::named(std::string(kUntypedElement))) : named->args[0];
  const ty::ValueType kind = ty::classify(&inner);
  if (!inner.as<Type::DynamicArray>() && !inner.is(types::TypeTag::Str) &&
      !kind.is(ty::ValueType::Kind::Map)) {
    g.report("E2008",
             fmt::format("Argument type mismatch: `collect` into `{}` gathers a `Vec`, a `String`, a map or "
                         "a set inside the `{}`",
                         ty::display_name(*outer), named->name));
    g.set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  Gather gather;
  gather.option = option;
  if (named->args.size() == (option ? 1u : 2u)) gather.declared = *named;
  if (!option && named->args.size() == 2 && !is_untyped(named->args[1])) gather.error_type = named->args[1];
  gather.failed = g.make_slot(g.next_id_with_lit(0), ty::boolean());
  if (!option) {
    gather.error = g.take_id();
    g.set_slot(gather.error, gather.error_type.value_or(ty::i64()));
    g.emit(MirStmt::Assign{gather.error, g.next_id_with_lit(0)});
  }
  gather_ = gather;
  // The gathering itself is a `collect` into the inner collection, as if
  // the `let` had declared it.
  ast::Call bare;
  bare.method = call.method;
  ValueTarget::Saved saved = g.target_.aim_type(inner);
  const uint32_t collected = finish(p, bare, "collect", g.take_id());
  g.target_.restore(std::move(saved));
  gather = *gather_;
  gather_.reset();
  const uint32_t whole = g.negate_bool(gather.failed);
  const Type made = g.type_or_i64(collected);
  if (option) return g.option_cell(whole, made, [&] { return collected; });
  const Type error = gather.error_type.value_or(ty::i64());
  g.types.insert_or_assign(gather.error, error);
  return g.result_cell(
      whole, Type::named("Result", {made, error}), [&] { return collected; }, [&] { return gather.error; });
}

// The payload of the cell `value`, or the walk ends with the cell's `Err`
// or `None` kept; none (after a refusal) when `value` is no such cell.
std::optional<uint32_t> ChainLowering::gathered_payload(Pipeline& p, uint32_t value) {
  MirGen& g = g_;
  const Type* type = g.types.get(value);
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  const char* wanted = gather_->option ? "Option" : "Result";
  if (!named || named->name != wanted) {
    g.report("E2008",
             fmt::format("Argument type mismatch: `collect` into a `{}` gathers `{}` elements, not `{}`",
                         wanted, wanted, type ? ty::display_name(*type) : std::string("an unknown value")));
    return std::nullopt;
  }
  const uint32_t held = g.variant_test(gather_->option ? "Option::Some" : "Result::Ok", value);
  bool refused = false;
  MirBody fail = g.collect([&] {
    if (!gather_->option) {
      const std::optional<uint32_t> error = gathered_error(value);
      if (!error) {
        refused = true;
        return;
      }
      g.emit(MirStmt::Assign{gather_->error, *error});
    }
    g.emit(MirStmt::Assign{gather_->failed, g.next_id_with_lit(1)});
    stop_here(p);
  });
  if (refused) return std::nullopt;
  g.emit(MirStmt::If{std::move(fail), {}, std::nullopt, g.negate_bool(held)});
  return g.cell_content(value, false);
}

// The error of the failed cell `cell` as the gathered `Result` holds it;
// none (after a refusal) when it cannot be.
std::optional<uint32_t> ChainLowering::gathered_error(uint32_t cell) {
  MirGen& g = g_;
  const uint32_t error = g.cell_content(cell, true);
  const Type* have = g.types.get(error);
  if (!gather_->error_type || !have || is_untyped(*have)) {
    if (!gather_->error_type && have && !is_untyped(*have)) gather_->error_type = *have;
    return error;
  }
  if (*have == *gather_->error_type) return error;
  // `Result<Vec<_>, AppError>` of `Result<_, ParseIntError>` elements: Rust
  // converts nothing here, but an element whose `?` gave the other error
  // went through the closure's `impl From` there; read as the declared type,
  // its value would be another type's.
  const auto* owner = gather_->error_type->as<Type::Named>();
  const std::string from = owner ? owner->name + "::from" : std::string();
  if (!owner || (!g.program_defines(from) && !g.program_defines(from + "$0"))) {
    g.report("E2008",
             fmt::format("Argument type mismatch: `collect` into a `Result` with errors of `{}` is given "
                         "errors of `{}`",
                         ty::display_name(*gather_->error_type), ty::display_name(*have)));
    return std::nullopt;
  }
  const std::string name = fmt::format("\x01gathered_error{}", error);
  g.locals[name] = error;
  ast::Nodes args;
  args.emplace_back(ast::Var{name});
  const uint32_t converted =
      g.lower_expr(ast::AstNode(ast::PathCall{{owner->name}, "from", std::move(args), {}}));
  g.locals.erase(name);
  return converted;
}

// `.sum()` of structs is what the type's `impl Sum` makes of them: its
// `sum` is given the elements, gathered, as the iterator it walks. Adding
// the structs' addresses would be a wrong answer.
uint32_t ChainLowering::struct_total(Pipeline& p, const std::string& end, const Type& element, uint32_t id) {
  MirGen& g = g_;
  const std::string owner = ty::classify(&element).name;
  std::string method = end;
  if (!g.program_defines(owner + "::" + method) && g.program_defines(owner + "::" + method + "$0"))
    method += "$0";
  if (!g.program_defines(owner + "::" + method)) {
    g.report(
        "E2019",
        fmt::format("Invalid operator for type: `.{}()` of `{}` values needs `impl std::iter::{} for {}`",
                    end, owner, end == "sum" ? "Sum" : "Product", owner));
    g.set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  const uint32_t gathered = g.take_id();
  g.set_slot(gathered, ty::dynamic_array(element));
  g.emit(MirStmt::Call{"kivo_vec_new", {g.next_id_with_lit(0)}, {}, gathered});
  MirBody body = g.collect([&] { run(p, {}, [&](uint32_t value) { g.push_into(gathered, value); }); });
  for (auto& s : body) g.emit(std::move(s));
  g.types.insert_or_assign(gathered, ty::dynamic_array(element));
  const std::string hidden = fmt::format("\x01gathered{}", id);
  g.locals[hidden] = gathered;
  ast::Nodes args;
  args.emplace_back(ast::Var{hidden});
  const uint32_t total = g.lower_path_call(ast::PathCall{{owner}, method, std::move(args), {}}, id);
  g.locals.erase(hidden);
  return total;
}

// `for pattern in chain { body }`: the body is the walk's sink.
void ChainLowering::for_each_element(Pipeline& p, const ast::For& loop) {
  MirGen& g = g_;
  Jumps jumps;
  for (const auto& s : loop.body) find_jumps(s, loop.label, false, jumps);
  // Elements of a chain or `flat_map` come from several loops, and a
  // `break` leaves one loop only. A body that breaks but never continues
  // runs inside a loop of its own that goes round once: leaving it early
  // is a `break`, which then ends the walk. Otherwise the elements are
  // collected first and the body runs in a loop of its own.
  const bool once_round = !p.single_loop && jumps.breaks && !jumps.continues && !jumps.named;
  if (!p.single_loop && (jumps.named || (jumps.breaks && !once_round))) {
    const uint32_t vector = materialize(p);
    p = *collection(vector, "for");
  }
  run(p, {}, [&](uint32_t value) {
    uint32_t ran = 0;
    uint32_t done = 0;
    if (once_round) {
      ran = new_flag();
      done = new_flag();
    }
    auto body = [&] {
      g.in_scope([&] {
        uint32_t held = g.make_slot_like(value);
        g.bindings_.mark_pattern_bound(held);
        if (const auto* var = loop.pattern->get_if<ast::Var>()) {
          g.bind_local(var->name, held);
        } else {
          g.lower_pattern_test(*loop.pattern, held, g.types.get(held));
        }
        for (const auto& s : loop.body) g.lower_ast(s);
      });
    };
    if (!once_round) return body();
    MirBody once = g.collect([&] {
      g.emit(MirStmt::Assign{ran, g.next_id_with_lit(1)});
      body();
      g.emit(MirStmt::Assign{done, g.next_id_with_lit(1)});
    });
    uint32_t first = g.take_id();
    g.set(first, MirExpr::BinaryOp{ran, "==", g.next_id_with_lit(0)}, ty::boolean());
    g.emit(MirStmt::While{std::move(once), first});
    g.emit(MirStmt::If{MirBody{MirStmt::Assign{p.stop, g.next_id_with_lit(1)}, MirStmt::Break{}},
                       {},
                       std::nullopt,
                       g.negate_bool(done)});
  });
}

}  // namespace kivo::middle::mir::gen

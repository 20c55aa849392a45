// Lowering of a call by its name: the forms a fixed set of free names lower
// to (contract checks, pointer loads and stores, iterator arithmetic,
// printing, system calls), and the general path, where the receiver, when
// present, is the first operand and the arguments follow it. Methods any
// receiver has, or whose receiver kind is decided inside, are rows of
// `CallLowering`'s tables; each receiver kind's own methods have a table of
// their own, reached from here by one call.
#include <fmt/format.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string_view>

#include "frontend/macro_expand.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/gen/path_calls.hpp"
#include "runtime/c_signature.hpp"
#include "support/format_spec.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// Byte width of the element a pointer-arithmetic callee steps over.
uint8_t pointee_width(std::string_view callee) {
  struct Width {
    std::string_view text;
    uint8_t bytes;
  };
  static constexpr Width widths[] = {
      {"u64", 8}, {"i64", 8}, {"f64", 8}, {"usize", 8}, {"u32", 4}, {"i32", 4},
      {"f32", 4}, {"u16", 2}, {"i16", 2}, {"u8", 1},    {"i8", 1},  {"bool", 1},
  };
  for (const auto& w : widths)
    if (callee.find(w.text) != std::string_view::npos) return w.bytes;
  return 8;
}

// A host function's double result is kept as the double's bits; its type
// says so to everything that reads the value.
std::optional<Type> host_result_type(std::string_view name) {
  const std::string_view signature = runtime::host_signature(name);
  if (!signature.empty() && (signature[0] == 'd' || signature[0] == 'f')) return ty::f64();
  return std::nullopt;
}

int64_t literal_of(const ast::AstNode& node) {
  const auto* lit = node.get_if<ast::Lit>();
  return lit != nullptr ? lit->value : -1;
}

// `kPrintByType(x)` / `kTextByType(x)`, which the formatting macros write,
// optionally with a placeholder's options after `x` (packed flags, width,
// precision; a count taken from an argument is an expression): `x`
// printed, or turned into a new `str`, by its type.
uint32_t lower_format_by_type(MirGen& gen, const ast::Call& call, uint32_t id) {
  const bool print = call.method == frontend::macro_expand::kPrintByType;
  uint32_t value = gen.lower_expr(call.args[0]);
  if (is_lone_none(call.args[0])) {
    value = gen.take_id();
    gen.set(value, MirExpr::Lit{0}, Type::named("Option"));
  }
  FormatOptions options;
  if (call.args.size() == 4) {
    options.spec = support::FormatSpec::unpack(literal_of(call.args[1]), literal_of(call.args[2]),
                                               literal_of(call.args[3]));
    auto count = [&](const ast::AstNode& node, int64_t& written) -> std::optional<uint32_t> {
      if (node.is<ast::Lit>()) return std::nullopt;
      written = 0;
      const uint32_t taken = gen.lower_expr(node);
      // A text or float taken for a count would be its address or its bits.
      if (const Type* t = gen.types.get(taken); t && !ty::classify(t).is(ty::ValueType::Kind::Integer)) {
        gen.report("E2008", fmt::format("Argument type mismatch: a width or precision taken from an argument "
                                        "(`{{:1$}}`, `{{:w$}}`, `{{:.*}}`) must be a `usize`, not a `{}`",
                                        t->display_name()));
        return std::nullopt;
      }
      return taken;
    };
    options.width = count(call.args[2], options.spec.width);
    options.precision = count(call.args[3], options.spec.precision);
  }
  return gen.lower_formatted(value, options, print, id);
}

// Holds the place of an argument lowered after the others: an id no value
// has, so it binds no type parameter meanwhile.
constexpr uint32_t kPendingArgument = std::numeric_limits<uint32_t>::max();

}  // namespace

// One call lowered by its name. The free forms apply only with the arity
// (and without the receiver) their handler tests; the general path runs in
// stages, and a method's row is tried at the stage it names, so a receiver
// kind's own methods tried in between keep their turn.
class CallLowering {
 public:
  CallLowering(MirGen& gen, const ast::Call& call, uint32_t id) : gen_(gen), call_(call), m_(call.method), id_(id) {}

  std::optional<uint32_t> lower_recognised();
  uint32_t lower_ordinary();

 private:
  using Handler = std::optional<uint32_t> (CallLowering::*)();
  // Where on the general path a method's row is tried.
  enum class Stage {
    Operands,    // as soon as the operands are lowered
    Shown,       // after a formatter's own methods
    Conversion,  // before a number's own methods
    Copy,        // after an element read of a sequence
  };
  struct Row {
    Stage stage;
    Handler run;
  };

  static const MethodTable<Handler>& free_forms();
  static const MethodTable<Row>& methods();

  // The free forms.
  uint32_t unit_result();
  std::optional<uint32_t> process_exit();
  std::optional<uint32_t> drop();
  std::optional<uint32_t> copy();
  std::optional<uint32_t> syscall();
  std::optional<uint32_t> swap();
  std::optional<uint32_t> sink();
  std::optional<uint32_t> contract_check();
  std::optional<uint32_t> source();
  std::optional<uint32_t> step();
  std::optional<uint32_t> advance();
  std::optional<uint32_t> format_by_type();
  std::optional<uint32_t> write_text();
  std::optional<uint32_t> derived_debug();
  std::optional<uint32_t> eprint_text();
  std::optional<uint32_t> vector_repeat();
  std::optional<uint32_t> println();
  std::optional<uint32_t> named_function();

  // The general path, stage by stage.
  std::optional<uint32_t> before_receiver();
  std::optional<uint32_t> lower_receiver();
  const ast::FuncDef* callee_definition() const;
  void lower_operands();
  void refuse_unbound_receiver(const ast::FuncDef& def, size_t first, bool skip);
  void check_free_arguments();
  std::optional<uint32_t> after_operands();
  std::optional<uint32_t> run_row(Stage stage);
  bool receives_text() const;
  std::optional<uint32_t> vector_through_address();
  std::optional<uint32_t> vector_basics();
  uint32_t impl_method();
  uint32_t emit_call();
  std::optional<std::string> vector_callee();
  std::optional<uint32_t> pointer_step(const std::string& base);

  // The rows of `methods()`.
  std::optional<uint32_t> free_order();
  std::optional<uint32_t> array_length();
  std::optional<uint32_t> shown_text();
  std::optional<uint32_t> wrapping();
  std::optional<uint32_t> into_number();
  std::optional<uint32_t> into_program_standard(uint32_t receiver);
  std::optional<uint32_t> copied();
  std::optional<uint32_t> whole_slice();
  std::optional<uint32_t> boxed_borrow();

  MirGen& gen_;
  const ast::Call& call_;
  const std::string& m_;
  uint32_t id_;
  mir::IdList ids_;
  std::optional<Type> receiver_type_;
  // The impl type whose method a receiver call runs, when one does.
  std::optional<std::string> method_owner_;
  size_t written_back_ = 0;
};

// --- The free forms --------------------------------------------------------

const MethodTable<CallLowering::Handler>& CallLowering::free_forms() {
  namespace macro = frontend::macro_expand;
  static const MethodTable<Handler> table = {
      {"exit", &CallLowering::process_exit},
      {"drop", &CallLowering::drop},
      {"copy", &CallLowering::copy},
      {"move", &CallLowering::copy},
      {"syscall", &CallLowering::syscall},
      {"__builtin_swap", &CallLowering::swap},
      {"sink", &CallLowering::sink},
      {"pre", &CallLowering::contract_check},
      {"post", &CallLowering::contract_check},
      {"invariant", &CallLowering::contract_check},
      {"source", &CallLowering::source},
      {"begin", &CallLowering::step},
      {"end", &CallLowering::step},
      {"successor", &CallLowering::step},
      {"predecessor", &CallLowering::step},
      {"advance", &CallLowering::advance},
      {macro::kPrintByType, &CallLowering::format_by_type},
      {macro::kTextByType, &CallLowering::format_by_type},
      {macro::kWriteText, &CallLowering::write_text},
      {macro::kDerivedDebug, &CallLowering::derived_debug},
      {macro::kEprintText, &CallLowering::eprint_text},
      {macro::kVectorRepeat, &CallLowering::vector_repeat},
      {"println", &CallLowering::println},
  };
  return table;
}

std::optional<uint32_t> CallLowering::lower_recognised() {
  // The program's own function of a name always wins over the built-in
  // lowering of that name.
  const std::optional<std::string> in_module = gen_.in_own_module(m_);
  const bool plain = !call_.receiver && !gen_.program_defines(m_) && !(in_module && gen_.program_defines(*in_module));
  if (plain) {
    // `Circle(5)` for a variant that one enum declares.
    if (auto variant = gen_.variant_named(m_, nullptr); variant && !gen_.locals.count(m_)) {
      return gen_.lower_variant_call(*variant, call_.args);
    }
    if (const Handler* form = free_forms().find(m_))
      if (auto lowered = (this->*(*form))()) return lowered;
    if (std::string_view(m_).substr(0, 7) == "trait::") return gen_.lower_trait_answer(call_, id_);
  }
  return named_function();
}

uint32_t CallLowering::unit_result() {
  uint32_t r = gen_.take_id();
  gen_.set(r, MirExpr::Lit{0}, ty::unit());
  return r;
}

// `exit(code)` after `use std::process::exit;`: the C library's `exit`
// would run exit-time destructors while the program's threads run on.
std::optional<uint32_t> CallLowering::process_exit() {
  if (call_.args.size() != 1) return std::nullopt;
  return gen_.lower_call(ast::Call{std::nullopt, "kivo_process_exit", call_.args, {}, false}, id_);
}

std::optional<uint32_t> CallLowering::drop() {
  if (call_.args.size() != 1) return std::nullopt;
  return gen_.lower_mem_exchange("std::mem::drop", call_.args);
}

std::optional<uint32_t> CallLowering::copy() {
  if (call_.args.size() != 1) return std::nullopt;
  uint32_t a = gen_.lower_expr(call_.args[0]);
  gen_.set(id_, gen_.value_of(a), gen_.type_or_i64(a));
  return id_;
}

std::optional<uint32_t> CallLowering::syscall() {
  if (call_.args.empty()) return std::nullopt;
  mir::IdList ids;
  for (const auto& a : call_.args) ids.push_back(gen_.lower_expr(a));
  uint32_t number = ids.front();
  ids.erase(ids.begin());
  gen_.set(id_, MirExpr::Syscall{number, std::move(ids)}, ty::i64());
  return id_;
}

std::optional<uint32_t> CallLowering::swap() {
  if (call_.args.size() < 3) return std::nullopt;
  uint32_t p = gen_.lower_expr(call_.args[0]);
  uint32_t q = gen_.lower_expr(call_.args[1]);
  uint32_t n = gen_.lower_expr(call_.args[2]);
  gen_.emit(MirStmt::Swap{p, q, n});
  return unit_result();
}

std::optional<uint32_t> CallLowering::sink() {
  if (call_.args.size() != 2) return std::nullopt;
  uint32_t p = gen_.lower_expr(call_.args[0]);
  uint32_t v = gen_.lower_expr(call_.args[1]);
  gen_.emit(MirStmt::PtrStore{p, v, 8});
  return unit_result();
}

std::optional<uint32_t> CallLowering::contract_check() {
  const size_t argc = call_.args.size();
  if (argc < 1) return std::nullopt;
  uint32_t c = gen_.lower_expr(call_.args[0]);
  std::string message = fmt::format("{} assertion", m_);
  if (argc >= 2)
    if (auto text = call_.args[1].get_if<ast::StringLit>()) message = text->value;
  if (m_ == "pre")
    gen_.emit(MirStmt::PreCheck{std::move(message), c});
  else if (m_ == "post")
    gen_.emit(MirStmt::PostCheck{std::move(message), c});
  else
    gen_.emit(MirStmt::InvariantCheck{std::move(message), c});
  return unit_result();
}

std::optional<uint32_t> CallLowering::source() {
  if (call_.args.size() != 1) return std::nullopt;
  uint32_t p = gen_.lower_expr(call_.args[0]);
  gen_.set(id_, MirExpr::Deref{p, 8}, ty::i64());
  return id_;
}

// `begin`, `end`, `successor` and `predecessor` of an iterator position.
std::optional<uint32_t> CallLowering::step() {
  if (call_.args.size() != 1) return std::nullopt;
  uint32_t x = gen_.lower_expr(call_.args[0]);
  uint32_t k = gen_.next_id_with_lit(m_ == "successor" || m_ == "predecessor" ? 1 : 0);
  gen_.set(id_, MirExpr::BinaryOp{x, m_ == "predecessor" ? "-" : "+", k}, ty::i64());
  return id_;
}

std::optional<uint32_t> CallLowering::advance() {
  if (call_.args.size() != 2) return std::nullopt;
  uint32_t a = gen_.lower_expr(call_.args[0]);
  uint32_t b = gen_.lower_expr(call_.args[1]);
  gen_.set(id_, MirExpr::BinaryOp{a, "+", b}, ty::i64());
  return id_;
}

std::optional<uint32_t> CallLowering::format_by_type() {
  if (call_.args.size() != 1 && call_.args.size() != 4) return std::nullopt;
  return lower_format_by_type(gen_, call_, id_);
}

std::optional<uint32_t> CallLowering::write_text() {
  if (call_.args.size() != 2) return std::nullopt;
  return gen_.lower_write_text(call_, id_);
}

std::optional<uint32_t> CallLowering::derived_debug() {
  if (call_.args.size() != 2) return std::nullopt;
  return gen_.lower_derived_debug(call_, id_);
}

std::optional<uint32_t> CallLowering::eprint_text() {
  if (call_.args.size() != 1) return std::nullopt;
  gen_.emit(MirStmt::VoidCall{"eprint_str", {gen_.lower_expr(call_.args[0])}});
  return unit_result();
}

std::optional<uint32_t> CallLowering::vector_repeat() {
  if (call_.args.size() != 2) return std::nullopt;
  return gen_.lower_vector_repeat(call_.args[0], call_.args[1], id_);
}

std::optional<uint32_t> CallLowering::println() {
  mir::IdList ids;
  for (const auto& a : call_.args) ids.push_back(gen_.lower_expr(a));
  gen_.refuse_plain_println(ids);
  gen_.emit(MirStmt::VoidCall{"println", std::move(ids)});
  return unit_result();
}

// `f.call(x)` where no variable is named `f`: the program's function `f`.
std::optional<uint32_t> CallLowering::named_function() {
  if (m_ != "call" || !call_.receiver || !(*call_.receiver)->is<ast::Var>() ||
      gen_.locals.count((*call_.receiver)->as<ast::Var>().name))
    return std::nullopt;
  mir::IdList ids;
  for (const auto& a : call_.args) ids.push_back(gen_.lower_expr(a));
  gen_.emit(MirStmt::Call{(*call_.receiver)->as<ast::Var>().name, std::move(ids),
                          gen_.lower_type_args(call_.type_args), id_});
  gen_.set_slot(id_, ty::i64());
  return id_;
}

// --- The general path ------------------------------------------------------

const MethodTable<CallLowering::Row>& CallLowering::methods() {
  static const MethodTable<Row> table = {
      {"max", {Stage::Operands, &CallLowering::free_order}},
      {"min", {Stage::Operands, &CallLowering::free_order}},
      {"len", {Stage::Operands, &CallLowering::array_length}},
      {"to_string", {Stage::Shown, &CallLowering::shown_text}},
      {"wrapping_add", {Stage::Shown, &CallLowering::wrapping}},
      {"wrapping_sub", {Stage::Shown, &CallLowering::wrapping}},
      {"wrapping_mul", {Stage::Shown, &CallLowering::wrapping}},
      {"into", {Stage::Conversion, &CallLowering::into_number}},
      {"clone", {Stage::Copy, &CallLowering::copied}},
      {"to_owned", {Stage::Copy, &CallLowering::copied}},
      {"to_vec", {Stage::Copy, &CallLowering::copied}},
      {"as_slice", {Stage::Copy, &CallLowering::whole_slice}},
      {"as_mut_slice", {Stage::Copy, &CallLowering::whole_slice}},
      {"as_ref", {Stage::Copy, &CallLowering::boxed_borrow}},
      {"as_mut", {Stage::Copy, &CallLowering::boxed_borrow}},
  };
  return table;
}

std::optional<uint32_t> CallLowering::run_row(Stage stage) {
  const Row* row = methods().find(m_);
  if (!row || row->stage != stage) return std::nullopt;
  return (this->*row->run)();
}

uint32_t CallLowering::lower_ordinary() {
  if (auto early = before_receiver()) return *early;
  if (call_.receiver)
    if (auto done = lower_receiver()) return *done;
  lower_operands();
  if (auto done = after_operands()) return *done;
  return emit_call();
}

// The forms a call takes before any operand is lowered: a tuple struct
// built, a conversion into a declared type, a size asked of a type, an
// iterator chain, a map entry, an ordering's tie-break.
std::optional<uint32_t> CallLowering::before_receiver() {
  // `Version(1, 2, 3)` builds a tuple struct, whose fields are named "0", "1", ...
  if (const ast::Params* fields = !call_.receiver && !gen_.program_defines(m_) && gen_.declarations_
                                      ? gen_.declarations_->fields_of(m_)
                                      : nullptr;
      fields && !fields->empty() && fields->front().first == "0" && fields->size() == call_.args.size()) {
    ast::StructLit literal{m_, {}};
    for (size_t k = 0; k < call_.args.size(); ++k) literal.fields.emplace_back(std::to_string(k), call_.args[k]);
    return gen_.lower_struct_lit(literal, id_);
  }
  // `let p: Point = (1, 2).into();` is `Point::from((1, 2))`.
  if (m_ == "into" && call_.receiver && call_.args.empty() && gen_.target_.is_whole_value(call_)) {
    if (const auto* named = gen_.target_.type() ? gen_.target_.type()->as<Type::Named>() : nullptr;
        named &&
        (gen_.program_defines(named->name + "::from") || gen_.program_defines(named->name + "::from$0"))) {
      return gen_.lower_expr(ast::AstNode(ast::PathCall{{named->name}, "from", {**call_.receiver}, {}}));
    }
  }
  if (auto size = call_.receiver ? std::nullopt : gen_.lower_size_of(m_, call_.type_args, call_.args.size()))
    return size;
  if (auto chain = gen_.lower_iterator_chain(call_, id_)) return chain;
  if (auto entry = gen_.lower_map_entry(call_, id_)) return entry;
  if (auto order = gen_.lower_then_with(call_, id_)) return order;
  return std::nullopt;
}

// `let s: String = p.into()` (or `let n: i64 = p.into()`) of one of the
// program's own values is its `impl From<P> for String`: text and numbers
// are no named types, so the conversion is found only once the receiver's
// type is known.
std::optional<uint32_t> CallLowering::into_program_standard(uint32_t receiver) {
  const std::optional<Type>& target = gen_.target_.type();
  const Type* given = gen_.types.get(receiver);
  if (m_ != "into" || !call_.args.empty() || !gen_.target_.is_whole_value(call_) || !target ||
      !types::is_standard_from_source(*target) || !given || types::is_standard_from_source(*given)) {
    return std::nullopt;
  }
  const std::string owner = target->is(types::TypeTag::Str) ? "String" : target->display_name();
  const std::string from = owner + "::from";
  if (gen_.program_defines(from)) return gen_.call_impl_method(owner, "from", {receiver}, {}, id_);
  if (!gen_.program_defines(from + "$0")) return std::nullopt;
  const std::optional<std::string> chosen = gen_.choose_overload(from, 0, *given);
  if (!chosen) return std::nullopt;
  return gen_.call_impl_method(owner, chosen->substr(chosen->rfind("::") + 2), {receiver}, {}, id_);
}

// The receiver, lowered as the first operand; or the whole call, when a
// shared value's or a borrow's method answers it.
std::optional<uint32_t> CallLowering::lower_receiver() {
  // `v[1..3].sort()` would change a copy of those elements.
  static const std::set<std::string_view> kChangesInPlace = {
      "sort", "sort_unstable", "sort_by", "sort_by_key", "reverse", "swap", "fill", "copy_from_slice",
      "clone_from_slice", "iter_mut", "rotate_left", "rotate_right"};
  if (const auto* sub = (*call_.receiver)->get_if<ast::Subscript>();
      sub && sub->index->is<ast::Range>() && kChangesInPlace.contains(m_)) {
    gen_.report("E2034", fmt::format("Array index must be integer: `{}` on a range of elements is not supported; "
                                     "change the elements through their indexes",
                                     m_));
  }
  // `v.pop().unwrap()`: the pop as the option Rust's gives.
  static const std::set<std::string_view> kOptionMethods = {
      "unwrap", "expect", "unwrap_or", "is_some", "is_none", "map", "and_then", "or_else", "unwrap_or_else",
      "unwrap_or_default", "ok_or", "ok_or_else", "map_or", "map_or_else", "filter", "is_some_and", "is_none_or"};
  const bool on_option = kOptionMethods.contains(m_);
  uint32_t r = on_option ? gen_.lower_scrutinee(**call_.receiver) : gen_.lower_expr(**call_.receiver);
  if (auto text = into_program_standard(r)) return text;
  if (auto shared = gen_.lower_shared_method(call_, r, id_)) return shared;
  static const std::set<std::string_view> kTakesOut = {
      "pop", "remove", "clear", "truncate", "drain", "retain", "swap_remove", "split_off", "take", "replace",
      "dedup", "pop_front", "pop_back", "resize", "insert", "entry"};
  if (kTakesOut.contains(m_)) gen_.note_dropped(r, "a method that takes values out of a container drops them");
  if (auto through = gen_.lower_through_borrow(call_, r, id_)) return through;
  // `n.abs()` of `n: &i64` is the number's method, read through the
  // borrow as `(*n).abs()` is: the address itself is no number. The
  // elements `iter_mut` binds are such borrows too (`*x = x.round()`).
  if (const ty::ValueType held = gen_.value_type(r);
      held.is(ty::ValueType::Kind::Pointer) && held.element && ty::is_scalar(*held.element)) {
    r = gen_.lower_deref(r);
  }
  ids_.push_back(r);
  receiver_type_ = gen_.type_or_i64(r);
  method_owner_ = gen_.owner_of_method(m_, r);
  return std::nullopt;
}

// The program's function or method the call runs, whose parameters type
// the arguments; none for a built-in.
const ast::FuncDef* CallLowering::callee_definition() const {
  const ast::FuncDef* def = nullptr;
  if (gen_.declarations_) def = gen_.declarations_->definition_of(method_owner_ ? *method_owner_ + "::" + m_ : m_);
  // `v.push(x)` is the vector's own method even where the program has a
  // free function named `push`: a function without `self` is never called
  // on a receiver.
  if (def && call_.receiver && !method_owner_ &&
      (def->params.empty() || def->params.front().first.find("self") == std::string::npos))
    def = nullptr;
  // On a trait object, the parameters of any type's method are the trait's.
  if (const ty::ValueType object = receiver_type_ ? ty::classify(&*receiver_type_) : ty::ValueType{};
      gen_.declarations_ && object.is(ty::ValueType::Kind::Dyn)) {
    def = nullptr;
    for (const std::string& type : gen_.declarations_->implementors(object.name))
      if ((def = gen_.declarations_->definition_of(type + "::" + m_))) break;
  }
  if (!def && !call_.receiver && gen_.declarations_) {
    if (auto sibling = gen_.in_own_module(m_)) def = gen_.declarations_->definition_of(*sibling);
  }
  return def;
}

void CallLowering::lower_operands() {
  const ast::FuncDef* def = callee_definition();
  const bool skip =
      def && call_.receiver && !def->params.empty() && def->params.front().first.find("self") != std::string::npos;
  if (!def && receiver_type_ && ty::cell_payload(&*receiver_type_, false)) {
    // A function named for an option's or result's closure is one.
    for (const auto& a : call_.args) ids_.push_back(gen_.lower_expected(a, nullptr));
  } else {
    // A method's own name: `impl<T> W<T>`'s T is bound by the receiver.
    const std::string callee = def && method_owner_ ? *method_owner_ + "::" + m_ : m_;
    written_back_ = gen_.lower_arguments(def, callee, call_.args, skip ? 1 : 0, ids_);
  }
  // `&rc` given for `&T` is the value the `Rc` holds.
  const size_t first = ids_.size() >= call_.args.size() ? ids_.size() - call_.args.size() : 0;
  if (def && skip) refuse_unbound_receiver(*def, first, skip);
  for (size_t k = 0; def && first + k < ids_.size(); ++k) {
    const size_t at = k + (skip ? 1 : 0);
    if (at < def->params.size() && !gen_.wants_rc(*def, def->params[at].second))
      ids_[first + k] = gen_.see_through_rc(ids_[first + k]);
  }
}

// A generic struct built without its type arguments (`Tally { seen:
// Vec::new() }`, which Rust types by the calls that follow) runs its
// methods on words, as it would for integers: a `char`, float, text or
// struct given for one of its parameters would be read back as a number.
void CallLowering::refuse_unbound_receiver(const ast::FuncDef& def, size_t first, bool skip) {
  if (!method_owner_ || !receiver_type_ || !gen_.declarations_) return;
  const auto* named = receiver_type_->as<Type::Named>();
  const std::vector<std::string>* params = named ? gen_.declarations_->type_params_of(named->name) : nullptr;
  if (!named || !named->args.empty() || !params || params->empty()) return;
  const std::vector<std::string> written = ty::argument_texts(*method_owner_);
  for (size_t k = 0; first + k < ids_.size(); ++k) {
    const size_t at = k + (skip ? 1 : 0);
    if (at >= def.params.size()) break;
    const std::string_view param = without_borrow(def.params[at].second);
    if (std::find(written.begin(), written.end(), param) == written.end()) continue;
    const uint32_t given = ids_[first + k];
    const Type* type = gen_.types.get(given);
    const std::optional<Type> open = gen_.part_type(given);
    if (!type || type->is(types::TypeTag::I64) || (open && is_open_integer(*open)) ||
        gen_.value_type(given).is(ty::ValueType::Kind::Unknown))
      continue;
    const std::optional<std::string> text = source_text(**call_.receiver);
    gen_.report("E2005", fmt::format("Missing type annotation: `{}` is a `{}` whose type arguments nothing gave where "
                                     "it was made, and `{}` is given a `{}` for `{}`; write them, as in `let x: {}<{}> "
                                     "= ..`",
                                     text.value_or("the receiver"), named->name, m_, type->display_name(), param,
                                     named->name, support::join(*params, ", ")));
    return;
  }
}

// A free call's arguments against the parameters the program declares.
void CallLowering::check_free_arguments() {
  if (!call_.receiver && !gen_.program_defines(m_) && gen_.closures_.count() != 0) {
    for (uint32_t& arg : ids_) arg = gen_.host_argument(arg, m_);
  }
  const ast::FuncDef* def = !call_.receiver && gen_.declarations_ ? gen_.declarations_->definition_of(m_) : nullptr;
  if (!def) return;
  gen_.refuse_unwritten_constants(*def, call_);
  for (size_t k = 0; k < def->params.size() && k < call_.args.size(); ++k) {
    if (auto declared = gen_.declared_type(def->params[k].second)) {
      const std::string where = fmt::format("parameter `{}` of `{}`", def->params[k].first, m_);
      gen_.refuse_function_value(call_.args[k], *declared, where);
      ids_[k] = gen_.number_into(call_.args[k], ids_[k], *declared);
      ids_[k] = gen_.to_declared_float(call_.args[k], ids_[k], *declared, where);
    }
  }
}

// The built-in methods, in the order their receiver kinds are tried; none
// when the call goes out as a call of its name.
std::optional<uint32_t> CallLowering::after_operands() {
  const bool built_in = receiver_type_ && !method_owner_;
  if (call_.receiver) {
    if (auto dispatched = gen_.lower_trait_object_call(m_, ids_, id_)) {
      gen_.finish_arguments(written_back_);
      return dispatched;
    }
    if (auto on_map = gen_.lower_map_method(call_, ids_, id_)) return on_map;
  }
  if (auto done = run_row(Stage::Operands)) return done;
  check_free_arguments();
  if (!method_owner_)
    if (auto written = gen_.lower_formatter_method(m_, ids_, id_)) return written;
  if (auto done = run_row(Stage::Shown)) return done;
  if (built_in)
    if (auto order = gen_.lower_ordering_method(m_, ids_, id_)) return order;
  if (receives_text()) return gen_.lower_text_call(call_, ids_, id_);
  if (built_in) {
    if (auto done = run_row(Stage::Conversion)) return done;
    if (gen_.refuse_mixed_float_width(call_, ids_)) return gen_.next_id_with_lit(0);
    if (auto numeric = gen_.lower_numeric_method(m_, ids_, id_)) return numeric;
    if (auto cell = gen_.lower_cell_combinator(call_, ids_, id_)) return cell;
    if (auto element = gen_.lower_sequence_get(m_, ids_)) return element;
    if (auto done = run_row(Stage::Copy)) return done;
  }
  if (auto done = vector_through_address()) return done;
  if (built_in) {
    if (auto done = gen_.lower_cursor_method(m_, ids_, id_)) return done;
    if (auto done = gen_.lower_deque_method(call_, ids_, id_)) return done;
    if (auto done = gen_.lower_sequence_call(call_, ids_, id_)) return done;
    if (auto done = gen_.lower_sequence_method(m_, ids_, id_)) return done;
  }
  if (auto done = vector_basics()) return done;
  if (method_owner_) return impl_method();
  return std::nullopt;
}

// `use std::cmp::{max, min};` then `max(a, b)`: no function of the
// program has the name, so it is the standard one.
std::optional<uint32_t> CallLowering::free_order() {
  if (call_.receiver || ids_.size() != 2 || gen_.program_defines(m_) || gen_.locals.count(m_) ||
      gen_.in_own_module(m_))
    return std::nullopt;
  return gen_.choose_by_order(m_ == "max", gen_.make_slot_like(ids_[0]), gen_.make_slot_like(ids_[1]));
}

// The length of a fixed-size array is part of its type.
std::optional<uint32_t> CallLowering::array_length() {
  if (!receiver_type_ || ids_.size() != 1) return std::nullopt;
  if (auto array = receiver_type_->as<Type::Array>()) {
    if (auto n = std::get_if<types::ArraySize::Literal>(&array->size.v)) {
      gen_.set(id_, MirExpr::Lit{static_cast<int64_t>(n->count)}, ty::usize());
      return id_;
    }
  }
  return std::nullopt;
}

// A number's, `bool`'s or `char`'s text is what `{}` shows of it, and so
// is the text of a value whose type has a `Display` of the program's.
std::optional<uint32_t> CallLowering::shown_text() {
  if (!receiver_type_ || ids_.size() != 1 || method_owner_) return std::nullopt;
  if (auto text = gen_.lower_user_format(ids_[0], {}, false, id_)) return text;
  const std::optional<support::FormatKind> kind = format_kind(&*receiver_type_);
  if (kind && *kind != support::FormatKind::Str) return gen_.lower_value_text(ids_[0], *kind, {}, false, id_);
  return std::nullopt;
}

// Integer arithmetic wraps at the value's width already, so the wrapping
// methods are the operators themselves.
std::optional<uint32_t> CallLowering::wrapping() {
  if (!receiver_type_ || ids_.size() != 2 || method_owner_ ||
      !ty::classify(&*receiver_type_).is(ty::ValueType::Kind::Integer))
    return std::nullopt;
  const std::string op = m_ == "wrapping_add" ? "+" : m_ == "wrapping_sub" ? "-" : "*";
  // The operand is of the receiver's type: `b.wrapping_add(300)` of a u8
  // is refused, not wrapped.
  if (call_.args.size() == 1) gen_.refuse_unfitting_integers(call_.args[0], *receiver_type_);
  gen_.emit(MirStmt::Call{op, ids_, {}, id_});
  const std::optional<Type> kept = gen_.unsigned_result(op, ids_[0], ids_[1]);
  gen_.set_slot(id_, kept.value_or(*receiver_type_));
  return kept ? gen_.wrapped_to_width(id_, *kept, op) : id_;
}

std::optional<uint32_t> CallLowering::into_number() {
  if (ids_.size() != 1) return std::nullopt;
  return gen_.into_number(call_, ids_.front());
}

// `clone` of a value the program gives no `clone` of its own: a struct,
// array or vector is copied, any other value is the word itself (the C
// library's `clone` must never be reached by that name).
std::optional<uint32_t> CallLowering::copied() {
  if (ids_.size() != 1) return std::nullopt;
  // Only of a value surely owned: `r.clone()` of `r: &T` copies the
  // borrow, and lowering types a borrow as what it borrows (inside an
  // option too, so what a value holds is not looked at).
  const auto* named = receiver_type_ ? receiver_type_->as<Type::Named>() : nullptr;
  if (m_ == "clone" && named && call_.receiver && gen_.is_surely_owned(**call_.receiver, ids_.front()) &&
      gen_.declarations_ && gen_.declarations_->has_trait(named->name, "Clone") == false) {
    gen_.report("E2013", fmt::format("Undefined method: `.clone()` of a value of type `{}`, which neither derives "
                                     "nor implements `Clone`",
                                     ty::display_name(*receiver_type_)));
  }
  return gen_.copy_value(ids_.front());
}

// A slice of a whole vector or array is the sequence itself.
std::optional<uint32_t> CallLowering::whole_slice() {
  if (ids_.size() != 1) return std::nullopt;
  const ty::ValueType held = ty::classify(&*receiver_type_);
  if (held.is(ty::ValueType::Kind::Vector) || held.is(ty::ValueType::Kind::Array)) return ids_.front();
  return std::nullopt;
}

// `boxed.as_ref()` of a `Box<Expr>`: a box is the address of what it
// holds, so the borrow it gives is that same address.
std::optional<uint32_t> CallLowering::boxed_borrow() {
  if (ids_.size() != 1 || !ty::classify(&*receiver_type_).is(ty::ValueType::Kind::Struct)) return std::nullopt;
  return ids_.front();
}

// `offset` is pointer arithmetic whatever the receiver (a text's bytes are
// read through it), unless the program defines its own.
bool CallLowering::receives_text() const {
  const bool offset = m_ == "offset" && call_.receiver && ids_.size() >= 2;
  return receiver_type_ && !method_owner_ && !offset && ty::classify(&*receiver_type_).is(ty::ValueType::Kind::Str);
}

// A vector reached through an address (`map.entry(k).or_default()`): a
// push that moves it stores the new address there.
std::optional<uint32_t> CallLowering::vector_through_address() {
  const ty::ValueType held = receiver_type_ ? ty::classify(&*receiver_type_) : ty::ValueType{};
  if (!held.is(ty::ValueType::Kind::Pointer) || !held.element || !ty::is_dynamic_array(*held.element) ||
      (m_ != "push" && m_ != "len" && m_ != "pop"))
    return std::nullopt;
  const uint32_t address = ids_.front();
  uint32_t vector = gen_.take_id();
  gen_.set(vector, MirExpr::Deref{address, 8}, *held.element);
  ids_.front() = vector;
  if (m_ == "pop" && ids_.size() == 1 && !gen_.calls_.is_unused(call_)) return gen_.popped_option(vector);
  if (m_ != "push" || ids_.size() != 2) return gen_.lower_vector_method(call_, m_, ids_, id_);
  uint32_t moved = gen_.take_id();
  gen_.emit(MirStmt::Call{"kivo_vec_push", ids_, {}, moved});
  gen_.set_slot(moved, ty::i64());
  gen_.emit(MirStmt::PtrStore{address, moved, 8});
  gen_.set(id_, MirExpr::Lit{0}, ty::unit());
  return id_;
}

std::optional<uint32_t> CallLowering::vector_basics() {
  if (!receiver_type_ || !ty::is_dynamic_array(*receiver_type_) || (m_ != "push" && m_ != "len" && m_ != "pop"))
    return std::nullopt;
  if (m_ == "pop" && ids_.size() == 1 && !gen_.calls_.is_unused(call_))
    return gen_.kept_pop(call_, ids_.front());
  return gen_.lower_vector_method(call_, m_, ids_, id_);
}

uint32_t CallLowering::impl_method() {
  gen_.type_generic_receiver(call_, *method_owner_, m_, ids_);
  const uint32_t result =
      gen_.call_impl_method(*method_owner_, m_, std::move(ids_), gen_.lower_type_args(call_.type_args), id_);
  gen_.finish_arguments(written_back_);
  return result;
}

// The runtime function a vector's method goes by; none, with the call
// refused, when no runtime function answers to it.
std::optional<std::string> CallLowering::vector_callee() {
  std::string base;
  if (m_ == "len")
    base = "array_len";
  else if (m_ == "push")
    base = "array_push";
  else
    base = fmt::format("{}::{}", ty::display_name(*receiver_type_), m_);
  if (base != "array_len" && base != "array_push" && !gen_.program_defines(base)) {
    gen_.report("E2006", fmt::format("Undefined function: no method `{}` of a vector taking {} argument{}", m_,
                                     ids_.size() - 1, ids_.size() == 2 ? "" : "s"));
    gen_.set(id_, MirExpr::Lit{0}, ty::i64());
    return std::nullopt;
  }
  return base;
}

// `p.add(n)` of a raw pointer, `p.offset(n)`, and the `add_*` functions:
// the address moved by that many elements. With fewer than a base and a
// count it stays an ordinary call.
std::optional<uint32_t> CallLowering::pointer_step(const std::string& base) {
  bool pointer_receiver = false;
  if (call_.receiver && m_ == "add") {
    auto p = gen_.param_types.find(ids_.front());
    pointer_receiver = p != gen_.param_types.end() && (p->second.find("*mut") != std::string::npos ||
                                                       p->second.find("*const") != std::string::npos);
  }
  bool pointer_arithmetic =
      std::string_view(base).substr(0, 5) == "add_*" || (m_ == "offset" && call_.receiver) || pointer_receiver;
  if (!pointer_arithmetic || ids_.size() < 2) return std::nullopt;
  uint8_t w = m_ == "offset" ? 1 : pointee_width(base);
  uint32_t s = gen_.take_id();
  gen_.set_expr(s, MirExpr::Lit{w});
  uint32_t scaled = gen_.take_id();
  gen_.set_expr(scaled, MirExpr::BinaryOp{ids_[1], "*", s});
  gen_.set(id_, MirExpr::BinaryOp{ids_[0], "+", scaled}, ty::i64());
  gen_.pointer_widths[id_] = w;
  return id_;
}

// The call of the name's function, a program function or a runtime one.
uint32_t CallLowering::emit_call() {
  std::string base = m_;
  // A bare `Some(x)` builds the same option cell as `Option::Some(x)`.
  if (!call_.receiver && m_ == "Some" && ids_.size() == 1) base = "Option::Some";
  // Inside a module its own functions are called by their bare names.
  if (!call_.receiver && !gen_.program_defines(m_)) {
    if (auto sibling = gen_.in_own_module(m_); sibling && gen_.program_defines(*sibling)) base = *sibling;
  }
  if (receiver_type_ && ty::is_dynamic_array(*receiver_type_)) {
    std::optional<std::string> named = vector_callee();
    if (!named) return id_;
    base = std::move(*named);
  }
  if (auto stepped = pointer_step(base)) return *stepped;
  // A runtime cell or vector function put in the written name's place is
  // not one a program function of that spelling takes over.
  const bool written = base == m_ || gen_.program_defines(base);
  std::vector<Type> type_args =
      call_.receiver ? gen_.lower_type_args(call_.type_args) : gen_.call_type_args(call_.type_args);
  if (type_args.empty() && !call_.receiver && gen_.target_.is_whole_value(call_))
    type_args = gen_.type_args_from_target(base, ids_);
  std::optional<Type> declared = gen_.result_type(base, ids_, type_args);
  if (!declared && !call_.receiver && !gen_.program_defines(base)) {
    declared = host_result_type(base);
  }
  if (type_args.empty() && !call_.receiver) type_args = gen_.instance_type_args(m_, ids_);
  const mir::IdList ids_copy = ids_;
  gen_.emit(MirStmt::Call{base, std::move(ids_), std::move(type_args), id_, written});
  gen_.finish_arguments(written_back_);
  // The result is what the callee declares: a truth value that `!` negates,
  // an array to index, a struct to read fields of, text to print.
  std::optional<Type> cell = constructed_cell(base, gen_, ids_copy);
  if (base == "Option::Some" && call_.args.size() == 1 && is_lone_none(call_.args[0]))
    cell = Type::named("Option", {Type::named("Option")});
  if (base == "array_push") {
    gen_.set_slot(id_, ty::unit());
  } else if (cell && !declared) {
    gen_.set_open(id_, MirExpr::Var{id_}, *cell);
  } else if (declared) {
    gen_.set_slot(id_, std::move(*declared));
  } else if (base == "array_len") {
    gen_.set_slot(id_, ty::usize());
  } else {
    gen_.set_unknown_slot(id_);
  }
  return gen_.single_result(id_);
}

// The arguments of one call, each lowered for what receives it: a
// parameter's declared type (a slice, a vector changed in place, a callable),
// a container that stores it, or a built-in that reads it.
class ArgumentLowering {
 public:
  ArgumentLowering(MirGen& gen, const ast::FuncDef* def, std::string_view callee, const ast::Nodes& args,
                   size_t skip, mir::IdList& ids)
      : gen_(gen), def_(def), callee_(callee), args_(args), skip_(skip), ids_(ids) {}

  void lower();

 private:
  void lower_declared(size_t k, const std::string& text);
  bool lower_for_slice(size_t k, const std::string& text);
  void lower_stored(size_t k);
  std::string bound_text(size_t k, const std::string& text) const;
  void refuse_borrowed_text(size_t k, uint32_t value);
  bool lower_borrowed_literal(size_t k);
  void lower_deferred();

  MirGen& gen_;
  const ast::FuncDef* def_;
  std::string_view callee_;
  const ast::Nodes& args_;
  size_t skip_;
  mir::IdList& ids_;
  // The closures lowered once the arguments after them are.
  std::vector<size_t> deferred_;
};

void ArgumentLowering::lower() {
  // A struct, tuple or array handed to a container (`v.push(p)`,
  // `Some(p)`, `map.insert(k, p)`) is stored: the container gets its own
  // copy, as the variable stays usable (a `Copy` type) and must not change
  // with it. Other built-ins (`swap`, `write`, `copy`) work on the places.
  static const std::set<std::string_view> kStores = {
      "push", "push_back", "push_front", "insert",       "Some",       "Ok",         "Err",        "Box::new",
      "Rc::new", "or_insert", "resize", "send", "Option::Some", "Result::Ok", "Result::Err"};
  for (size_t k = 0; k < args_.size(); ++k) {
    if (def_ && k + skip_ < def_->params.size()) {
      lower_declared(k, def_->params[k + skip_].second);
    } else if (!def_ && kStores.contains(callee_)) {
      lower_stored(k);
    } else if (def_ || !lower_borrowed_literal(k)) {
      ids_.push_back(gen_.lower_expr(args_[k]));
    }
  }
  lower_deferred();
}

// An argument for a parameter the callee declares.
void ArgumentLowering::lower_declared(size_t k, const std::string& text) {
  gen_.type_by_parameter(*def_, callee_, args_[k], text);
  if (is_slice_text(without_borrow(text)) && lower_for_slice(k, text)) return;
  if (gen_.changes_vector(text)) {
    ids_.push_back(gen_.lower_vector_place(args_[k]));
    return;
  }
  // Closures and function names given for a parameter declared
  // callable are closure values typed by it.
  std::optional<Type> expected = gen_.bound_callable(*def_, callee_, text, ids_, k + skip_);
  if (!expected && gen_.waits_for_later_arguments(*def_, callee_, args_, k, text)) {
    // `apply(|x| x + x, 1.5)`: the value that binds `x`'s type comes
    // after; making a closure has no effect of its own to keep in order.
    deferred_.push_back(k);
    ids_.push_back(kPendingArgument);
    return;
  }
  if (!expected) expected = gen_.callable_type(text);
  if (expected) {
    ids_.push_back(gen_.lower_expected(args_[k], &*expected));
    return;
  }
  const bool iterator = gen_.takes_iterator(*def_, text);
  if (iterator) gen_.refuse_acting_chain(args_[k], fmt::format("given to `{}` for an iterator", callee_));
  const uint32_t given = gen_.lower_typed_by(args_[k], bound_text(k, text));
  // `&rc` given for `&T` is the value the `Rc` holds, which the caller
  // reads through it once every argument is lowered.
  const Type* given_type = gen_.types.get(given);
  const auto* named = given_type ? given_type->as<Type::Named>() : nullptr;
  const bool shared = named && named->name == "Rc";
  if (std::optional<Type> declared = iterator || shared ? std::nullopt : gen_.declared_type(text)) {
    gen_.refuse_other_kind(args_[k], given, *declared,
                           fmt::format("parameter `{}` of `{}`", def_->params[k + skip_].first, callee_));
  }
  ids_.push_back(iterator ? gen_.range_as_vector(given, "given for an iterator") : given);
}

// `s.push(chars.collect())` of a `Stack<String>` whose `push` takes a `T`:
// a `collect()` builds text where the receiver binds the parameter's type to
// text (or a map), else the parameter's type as written.
std::string ArgumentLowering::bound_text(size_t k, const std::string& text) const {
  const auto* call = args_[k].get_if<ast::Call>();
  if (!call || call->method != "collect" || !call->type_args.empty()) return text;
  const auto bindings = gen_.type_bindings(std::string(callee_), ids_);
  if (bindings.empty()) return text;
  std::string written = support::replace_words(text, type_texts(bindings));
  const std::optional<Type> bound = gen_.declared_type(written);
  return bound && ty::builds_other_than_vector(*bound) ? written : text;
}

// An array given for a slice: a vector of its elements, which the callee
// reads as it reads a vector (and, for `&mut [T]`, writes back into the
// array once the call returns). False when the argument is left to the
// other parameter kinds.
bool ArgumentLowering::lower_for_slice(size_t k, const std::string& text) {
  const ast::AstNode* place = &args_[k];
  if (const auto* borrow = place->get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut"))
    place = &*borrow->expr;
  const auto* var = place->get_if<ast::Var>();
  auto local = var ? gen_.locals.find(var->name) : gen_.locals.end();
  const Type* held = local != gen_.locals.end() ? gen_.types.get(local->second) : nullptr;
  const ty::ValueType kind = ty::classify(held);
  if (kind.is(ty::ValueType::Kind::Array) && kind.length && kind.element) {
    uint32_t array = gen_.lower_expr(*place);
    uint32_t vector = gen_.array_to_vector(array, *kind.length, *kind.element);
    if (gen_.changes_vector(text)) {
      uint32_t address = gen_.take_id();
      gen_.set(address, MirExpr::AddressOf{vector}, ty::i64());
      ids_.push_back(address);
      gen_.calls_.copy_back({array, vector, *kind.length});
    } else {
      ids_.push_back(vector);
    }
    return true;
  }
  if (const auto* sub = place->get_if<ast::Subscript>();
      sub && sub->index->is<ast::Range>() && gen_.changes_vector(text)) {
    // A range of elements is read as a copy, which the callee's
    // writes would not reach.
    gen_.report("E2034", "Array index must be integer: `&mut` of a range of elements is not supported; index the "
                         "elements one by one");
    ids_.push_back(gen_.next_id_with_lit(0));
    return true;
  }
  // A variable keeps its place; a constant (`&D` of `const D: [u64; 3]`)
  // is a value as a literal is.
  if (var && (local != gen_.locals.end() || gen_.changes_vector(text))) return false;
  // A value no variable holds (`&[1.5, 2.5]`): an array becomes a
  // vector of its elements; nothing is written back into it.
  // A literal reads the declared element: `&[&a, &b]` for a
  // `&[&dyn Shape]` holds trait objects.
  uint32_t value = place->is<ast::ArrayLit>() ? gen_.lower_typed_by(*place, text) : gen_.lower_expr(*place);
  const ty::ValueType given = gen_.value_type(value);
  if (given.is(ty::ValueType::Kind::Array) && given.length && given.element) {
    value = gen_.array_to_vector(value, *given.length, *given.element);
  }
  if (gen_.changes_vector(text)) {
    uint32_t slot = gen_.make_slot_like(value);
    value = gen_.take_id();
    gen_.set(value, MirExpr::AddressOf{slot}, ty::i64());
  }
  ids_.push_back(value);
  return true;
}

// A value a container stores, typed by what the container holds.
void ArgumentLowering::lower_stored(size_t k) {
  // `v.push(x.into())` makes the vector's element type, and
  // `Err(e.into())` where the result is declared the declared error.
  std::optional<Type> element;
  if (ids_.size() == 1 && callee_.starts_with("push") && gen_.value_type(ids_.front()).element)
    element = *gen_.value_type(ids_.front()).element;
  // `m.insert(k, v)` of a map takes its key and value types, `v.insert(i, x)`
  // of a vector its element type.
  if (!element && callee_ == "insert" && args_.size() == 2 && ids_.size() == k + 1) {
    const Type* held = gen_.types.get(ids_.front());
    const ty::ValueType shape = ty::classify(held);
    if (shape.is(ty::ValueType::Kind::Map) && held->as<Type::Named>()->args.size() == 2) {
      element = held->as<Type::Named>()->args[k];
    } else if (shape.is(ty::ValueType::Kind::Vector) && k == 1 && shape.element) {
      element = *shape.element;
    }
  }
  const bool error = callee_ == "Err" || callee_ == "Result::Err";
  if (!element && gen_.target_.type() && args_.size() == 1 &&
      (error || callee_ == "Ok" || callee_ == "Result::Ok" || callee_ == "Some" || callee_ == "Option::Some"))
    element = ty::cell_payload(&*gen_.target_.type(), error);
  const bool object = element && element->as<Type::TraitObject>();
  // A `collect()` or `into()` stored as text or a map builds that, not the
  // vector it builds left to itself.
  const bool aimed = element && (element->as<Type::Named>() || element->as<Type::Tuple>() || object ||
                                 ty::builds_other_than_vector(*element));
  ValueTarget::Saved outer =
      aimed ? gen_.target_.aim(*element, args_[k].get_if<ast::Call>()) : gen_.target_.save();
  // `Some(b)` where `b` is a `&mut Account` the option is to hold (the
  // declared option holds a reference, or the function gives one back)
  // holds the account itself, not a copy of it.
  const bool reference = !error && args_[k].is<ast::Var>() &&
                         ((element && element->as<Type::Ref>()) || gen_.gives_back_reference());
  // `Some(Box::new(Circle { .. }))` where an `Option<Box<dyn Shape>>`
  // is expected holds the trait object, not the bare struct.
  const uint32_t value = reference ? gen_.lower_expr(args_[k]) : gen_.lower_value_copy(args_[k]);
  refuse_borrowed_text(k, value);
  uint32_t stored = object ? gen_.to_trait_object(value, &*element) : value;
  // `Some(&fixed)` where an `Option<&[T]>` is expected, `parts.push(&row)`
  // of a `Vec<&[T]>`: the array becomes the vector a slice is read as.
  if (const ty::ValueType given = gen_.value_type(stored);
      element && given.is(ty::ValueType::Kind::Array) && given.length && given.element) {
    const ty::ValueType want = ty::classify(&*element);
    if (want.is(ty::ValueType::Kind::Vector) ||
        (want.is(ty::ValueType::Kind::Pointer) && want.element && ty::is_dynamic_array(*want.element)))
      stored = gen_.array_to_vector(stored, *given.length, *given.element);
  }
  ids_.push_back(stored);
  gen_.target_.restore(std::move(outer));
}

// `Some(&mut s)` of a String: the cell would hold the text as it is now,
// and a change through it (`t.push_str(..)`, which may move the text) would
// never reach `s`.
void ArgumentLowering::refuse_borrowed_text(size_t k, uint32_t value) {
  const auto* borrow = args_[k].get_if<ast::UnaryOp>();
  if (!borrow || borrow->op != "&mut" || !gen_.value_type(value).is(ty::ValueType::Kind::Str)) return;
  const std::optional<std::string> text = source_text(*borrow->expr);
  const std::string place = text ? fmt::format("`{}`", *text) : "the text borrowed";
  gen_.report("E4004", fmt::format("Unsupported feature: `{}(&mut {})` holds a `&mut String`, whose changes would not "
                                   "reach {}; pass the `&mut` itself, or change the text where it is declared",
                                   callee_, text.value_or(".."), place));
}

// `set.contains(&'b')`, `it.next_if_eq(&'*')`: what a built-in method
// reads through a borrowed literal is the literal. False for any other
// argument.
bool ArgumentLowering::lower_borrowed_literal(size_t k) {
  // A character literal reads as `'b' as char`, so its borrow may come
  // as the cast of a borrowed number.
  if (const auto* cast = args_[k].get_if<ast::Cast>()) {
    if (const auto* borrow = cast->expr->get_if<ast::UnaryOp>();
        borrow && borrow->op == "&" && borrow->expr->is<ast::Lit>()) {
      ids_.push_back(gen_.lower_expr(ast::AstNode(ast::Cast{*borrow->expr, cast->ty})));
      return true;
    }
  }
  if (const auto* borrow = args_[k].get_if<ast::UnaryOp>(); borrow && borrow->op == "&") {
    const ast::AstNode& held = *borrow->expr;
    const auto* cast = held.get_if<ast::Cast>();
    if (held.is<ast::Lit>() || held.is<ast::FloatLit>() || (cast && cast->expr->is<ast::Lit>())) {
      ids_.push_back(gen_.lower_expr(held));
      return true;
    }
  }
  return false;
}

void ArgumentLowering::lower_deferred() {
  for (size_t k : deferred_) {
    const std::string& text = def_->params[k + skip_].second;
    std::optional<Type> expected = gen_.bound_callable(*def_, callee_, text, ids_, k + skip_);
    if (!expected) expected = gen_.callable_type(text);
    ids_[k + skip_] = expected ? gen_.lower_expected(args_[k], &*expected) : gen_.lower_typed_by(args_[k], text);
  }
}

size_t MirGen::lower_arguments(const ast::FuncDef* def, std::string_view callee, const ast::Nodes& args, size_t skip,
                               mir::IdList& ids) {
  const size_t mark = calls_.copy_back_mark();
  ArgumentLowering(*this, def, callee, args, skip, ids).lower();
  return mark;
}

// The names with a lowering of their own. Each applies only with the arity
// (and without the receiver) it is listed with; anything else is an ordinary
// call.
std::optional<uint32_t> MirGen::lower_recognised_call(const ast::Call& call, uint32_t id) {
  return CallLowering(*this, call, id).lower_recognised();
}

// An ordinary call: the receiver, when present, is the first operand.
uint32_t MirGen::lower_ordinary_call(const ast::Call& call, uint32_t id) {
  return CallLowering(*this, call, id).lower_ordinary();
}

}  // namespace kivo::middle::mir::gen

// Calls written as a path: `geometry::shapes::unit()`, `Pair::new(1, 2)`,
// `Shape::Circle(r)`, and the standard library's functions lowering builds
// in (`String::from(s)`, `Vec::new()`, `std::cmp::max(a, b)`), one row each
// in a table by path.
//
// Needs: the program's declarations, to tell its own functions (which always
// win) from the built-in ones.
// Guarantees: a built-in path called with another argument count is lowered
// as a call of that name, which the back end refuses as undefined; a
// capitalised item of a path nothing declares is refused with E2028.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unicode/uchar.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/gen/path_calls.hpp"
#include "support/utf8.hpp"

namespace kivo::middle::mir::gen {

namespace {

bool starts_upper(std::string_view text) {
  if (text.empty()) return false;
  size_t pos = 0;
  char32_t cp = support::decode_utf8(text, pos);
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z';  // without opening ICU
  return u_isUUppercase(static_cast<UChar32>(cp));
}

// The constructors whose values are the runtime's option and result cells.
bool is_cell_constructor(std::string_view name) {
  return name == "Option::Some" || name == "Option::None" || name == "Result::Ok" || name == "Result::Err";
}

}  // namespace

std::optional<Type> constructed_cell(std::string_view name, const MirGen& gen, const mir::IdList& ids) {
  if (ids.size() != 1) return std::nullopt;
  const Type held = gen.part_type(ids.front()).value_or(ty::i64());
  if (name == "Option::Some" || name == "Some") return Type::named("Option", {held});
  if (name == "Result::Ok" || name == "Ok") return Type::named("Result", {held, ty::i64()});
  if (name == "Result::Err" || name == "Err") return Type::named("Result", {ty::i64(), held});
  return std::nullopt;
}

// One call written as a path, and the name it resolves to.
class PathCallLowering {
 public:
  using Handler = uint32_t (PathCallLowering::*)();
  // A built-in path function: the arguments it takes, its lowering, and
  // whether a program may name it as a function value.
  struct Row {
    size_t arity;
    Handler lower;
    bool value;
  };
  static const MethodTable<Row>& table();

  PathCallLowering(MirGen& gen, const ast::PathCall& call, uint32_t id) : gen_(gen), call_(call), id_(id) {
    name_ = call.path.empty() ? call.method : fmt::format("{}::{}", fmt::join(call.path, "::"), call.method);
  }

  uint32_t lower();

 private:
  bool defines(const std::string& name) const { return gen_.program_defines(name); }
  void resolve_name();
  std::optional<uint32_t> built_in();
  uint32_t program_call();
  std::optional<uint32_t> variant_or_refusal();
  uint32_t call_function(bool defined);

  uint32_t text_from();
  uint32_t standard_or_program_from();
  uint32_t text_of(uint32_t v);
  uint32_t vector_from();
  uint32_t number_from();
  uint32_t box_new();
  uint32_t text_new();
  uint32_t text_with_capacity();
  uint32_t map_new();
  uint32_t map_with_capacity();
  uint32_t set_new();
  uint32_t order_choice();
  uint32_t process_exit();
  uint32_t char_from_digit();
  uint32_t char_from_u32();
  uint32_t vector_new();

  MirGen& gen_;
  const ast::PathCall& call_;
  const uint32_t id_;
  std::string name_;
};

const MethodTable<PathCallLowering::Row>& PathCallLowering::table() {
  using P = PathCallLowering;
  // Named as a function value (`.map(String::from)`) or only called; a
  // value of a call-only row is an undefined name.
  constexpr bool kValue = true;
  constexpr bool kCallOnly = false;
  static const MethodTable<Row> kTable{
      {"String::from", {1, &P::text_from, kValue}},
      {"String::new", {0, &P::text_new, kValue}},
      {"String::with_capacity", {1, &P::text_with_capacity, kCallOnly}},
      {"Vec::from", {1, &P::vector_from, kCallOnly}},
      {"VecDeque::from", {1, &P::vector_from, kCallOnly}},
      {"Vec::new", {0, &P::vector_new, kValue}},
      {"VecDeque::new", {0, &P::vector_new, kCallOnly}},
      {"Vec::with_capacity", {1, &P::vector_new, kCallOnly}},
      {"VecDeque::with_capacity", {1, &P::vector_new, kCallOnly}},
      {"HashMap::new", {0, &P::map_new, kCallOnly}},
      {"BTreeMap::new", {0, &P::map_new, kCallOnly}},
      {"HashMap::with_capacity", {1, &P::map_with_capacity, kCallOnly}},
      {"HashSet::new", {0, &P::set_new, kCallOnly}},
      {"BTreeSet::new", {0, &P::set_new, kCallOnly}},
      {"Box::new", {1, &P::box_new, kValue}},
      {"std::cmp::max", {2, &P::order_choice, kValue}},
      {"std::cmp::min", {2, &P::order_choice, kValue}},
      {"cmp::max", {2, &P::order_choice, kValue}},
      {"cmp::min", {2, &P::order_choice, kValue}},
      {"std::process::exit", {1, &P::process_exit, kCallOnly}},
      {"process::exit", {1, &P::process_exit, kCallOnly}},
      {"char::from_digit", {2, &P::char_from_digit, kValue}},
      {"std::char::from_digit", {2, &P::char_from_digit, kCallOnly}},
      {"char::from_u32", {1, &P::char_from_u32, kValue}},
      {"std::char::from_u32", {1, &P::char_from_u32, kCallOnly}},
      // The conversions `From` offers between numbers and characters.
      {"i8::from", {1, &P::number_from, kCallOnly}},
      {"i16::from", {1, &P::number_from, kCallOnly}},
      {"i32::from", {1, &P::number_from, kValue}},
      {"i64::from", {1, &P::number_from, kValue}},
      {"isize::from", {1, &P::number_from, kCallOnly}},
      {"u8::from", {1, &P::number_from, kCallOnly}},
      {"u16::from", {1, &P::number_from, kCallOnly}},
      {"u32::from", {1, &P::number_from, kValue}},
      {"u64::from", {1, &P::number_from, kValue}},
      {"usize::from", {1, &P::number_from, kValue}},
      {"f32::from", {1, &P::number_from, kCallOnly}},
      {"f64::from", {1, &P::number_from, kValue}},
      {"char::from", {1, &P::number_from, kValue}},
  };
  return kTable;
}

std::optional<size_t> built_in_value_arity(std::string_view path) {
  const PathCallLowering::Row* row = PathCallLowering::table().find(path);
  if (!row || !row->value) return std::nullopt;
  return row->arity;
}

uint32_t PathCallLowering::lower() {
  if (auto reversed = gen_.lower_reverse(name_, call_.args)) return *reversed;
  resolve_name();
  if (const Row* row = table().find(name_);
      row && (row->lower == &PathCallLowering::text_from || row->lower == &PathCallLowering::number_from) &&
      call_.args.size() == 1 && (defines(name_) || defines(name_ + "$0"))) {
    return standard_or_program_from();
  }
  if (!defines(name_) && call_.args.size() == 1 && defines(name_ + "$0")) {
    return gen_.lower_overload_call(name_, call_.args[0], id_);
  }
  if (auto text = gen_.lower_text_from_bytes(name_, call_, id_)) return *text;
  if (!defines(name_)) {
    gen_.refuse_constant_lane(name_, call_.args, call_.type_args);
    if (auto set = gen_.lower_lane_set(name_, call_.args, id_, [&] { return program_call(); })) return *set;
    if (auto made = built_in()) return *made;
  }
  return program_call();
}

// `Self::new()` in an impl, `geometry::shapes::unit()` (a nested module's
// items are known by the innermost module's name, so the leading modules of
// a path are dropped), `std::collections::HashMap::new()` (the standard
// types are known by their own names).
void PathCallLowering::resolve_name() {
  const std::vector<std::string>& path = call_.path;
  if (!path.empty() && path.front() == "Self" && !gen_.context_.self_type().empty())
    name_ = fmt::format("{}::{}", gen_.context_.self_type(), call_.method);
  for (size_t drop = 1; drop < path.size() && !defines(name_); ++drop) {
    std::vector<std::string> rest(path.begin() + static_cast<std::ptrdiff_t>(drop), path.end());
    if (const std::string shorter = fmt::format("{}::{}", fmt::join(rest, "::"), call_.method);
        defines(shorter)) {
      name_ = shorter;
    }
  }
  for (std::string_view module :
       {"std::collections::", "std::string::", "std::vec::", "std::boxed::", "std::rc::", "std::cell::"}) {
    if (name_.starts_with(module) && !defines(name_)) name_ = name_.substr(module.size());
  }
}

// A function of the standard library the program does not define itself:
// a row of the table, or one of the families lowered elsewhere (shared
// handles, defaults, `std::mem`, a number's method by its path, sizes).
std::optional<uint32_t> PathCallLowering::built_in() {
  if (const Row* row = table().find(name_); row && row->arity == call_.args.size())
    return (this->*row->lower)();
  if (auto shared = gen_.lower_shared_path_call(name_, call_.args, id_)) return shared;
  if (name_.ends_with("::default") && call_.args.empty()) {
    if (auto made = gen_.lower_default(name_.substr(0, name_.size() - 9), id_)) return made;
  }
  if (auto exchanged = gen_.lower_mem_exchange(name_, call_.args)) return exchanged;
  if (auto method = gen_.lower_scalar_method_path(call_)) return method;
  return gen_.lower_size_of(name_, call_.type_args, call_.args.size());
}

// Text needs no owning copy in this value model: `String::from(s)` and
// `String::new()` are the text itself.
uint32_t PathCallLowering::text_from() { return text_of(gen_.lower_expr(call_.args[0])); }

// A program's `impl From<P> for String` (or for `i64`) adds a conversion
// beside the standard ones from numbers, chars and text, which still take
// those.
uint32_t PathCallLowering::standard_or_program_from() {
  const uint32_t v = gen_.lower_expr(call_.args[0]);
  const std::string owner = name_.substr(0, name_.find("::"));
  const Type* given = gen_.types.get(v);
  if (!given || !types::is_standard_from_source(*given)) {
    if (defines(name_)) return gen_.call_impl_method(owner, "from", {v}, {}, id_);
    const std::optional<std::string> chosen = gen_.choose_overload(name_, 0, gen_.type_or_i64(v));
    if (!chosen) return v;
    return gen_.call_impl_method(owner, chosen->substr(chosen->rfind("::") + 2), {v}, {}, id_);
  }
  if (owner == "String") return text_of(v);
  const std::string hidden = fmt::format("\x01from{}", id_);
  gen_.locals[hidden] = gen_.make_slot(v, *given);
  const uint32_t cast = gen_.lower_expr(ast::AstNode(ast::Cast{ast::NodeBox(ast::AstNode(ast::Var{hidden})), owner}));
  gen_.locals.erase(hidden);
  return cast;
}

uint32_t PathCallLowering::text_of(uint32_t v) {
  // `String::from('q')`: a char is a code point, not the address of text.
  if (const Type* given = gen_.types.get(v); given && given->is(types::TypeTag::Char))
    return gen_.lower_value_text(v, support::FormatKind::Char, {}, false, id_);
  gen_.set(id_, gen_.value_of(v), ty::str());
  return id_;
}

uint32_t PathCallLowering::text_new() {
  gen_.set(id_, MirExpr::StringLit{""}, ty::str());
  return id_;
}

// Strings grow as they are written; the capacity is only evaluated.
uint32_t PathCallLowering::text_with_capacity() {
  gen_.lower_expr(call_.args[0]);
  gen_.set(id_, MirExpr::StringLit{""}, ty::str());
  return id_;
}

// `Vec::from([1, 2])`, `VecDeque::from(v)`: a vector of copies of the
// elements, as `iter().cloned().collect()` gathers them.
uint32_t PathCallLowering::vector_from() {
  ast::AstNode walk(ast::Call{ast::NodeBox(call_.args[0]), "iter", {}, {}, false});
  ast::AstNode copies(ast::Call{ast::NodeBox(std::move(walk)), "cloned", {}, {}, false});
  const std::string made = name_.find("VecDeque::") != std::string::npos ? "VecDeque<_>" : "Vec<_>";
  return gen_.lower_call(ast::Call{ast::NodeBox(std::move(copies)), "collect", {}, {made}, false}, id_);
}

// `u64::from(n)`, `f64::from(i)`, `char::from(b)`: these conversions lose
// nothing, as `as` does then.
uint32_t PathCallLowering::number_from() {
  return gen_.lower_expr(
      ast::AstNode(ast::Cast{ast::NodeBox(call_.args[0]), name_.substr(0, name_.find("::"))}));
}

// A box is the value it holds (a closure, a struct's address). Boxed where
// a trait object is expected (a branch of an `if` that gives one), it is
// that object.
uint32_t PathCallLowering::box_new() {
  const uint32_t boxed = gen_.lower_value_copy(call_.args[0]);
  const Type* held = gen_.types.get(boxed);
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  const std::optional<Type>& wanted = gen_.target_.type();
  const ty::ValueType target = ty::classify(wanted ? &*wanted : nullptr);
  if (named && target.is(ty::ValueType::Kind::Dyn) && gen_.declarations_ &&
      gen_.declarations_->trait_object_tag(named->name) != 0)
    return gen_.to_trait_object(boxed, &*wanted);
  return boxed;
}

uint32_t PathCallLowering::map_new() { return gen_.new_map(name_ == "BTreeMap::new", id_); }

uint32_t PathCallLowering::map_with_capacity() {
  gen_.lower_expr(call_.args[0]);
  return gen_.new_map(false, id_);
}

uint32_t PathCallLowering::set_new() { return gen_.new_map(name_ == "BTreeSet::new", id_, true); }

uint32_t PathCallLowering::order_choice() {
  const uint32_t a = gen_.make_slot_like(gen_.lower_expr(call_.args[0]));
  const uint32_t b = gen_.make_slot_like(gen_.lower_expr(call_.args[1]));
  return gen_.choose_by_order(name_.ends_with("max"), a, b);
}

// `std::process::exit(code)` (also `process::exit` after `use
// std::process;`) ends the program with `code`, its output flushed.
uint32_t PathCallLowering::process_exit() {
  return gen_.lower_call(ast::Call{std::nullopt, "kivo_process_exit", call_.args, {}, false}, id_);
}

uint32_t PathCallLowering::char_from_digit() {
  return gen_.char_from_digit(gen_.lower_expr(call_.args[0]), gen_.lower_expr(call_.args[1]));
}

// Every code point but the surrogates and those past the last one.
uint32_t PathCallLowering::char_from_u32() {
  MirGen& g = gen_;
  const uint32_t code = g.make_slot(g.lower_expr(call_.args[0]), ty::i64());
  uint32_t low = g.take_id();
  g.set(low, MirExpr::BinaryOp{code, "<", g.next_id_with_lit(0xD800)}, ty::boolean());
  uint32_t high = g.take_id();
  g.set(high, MirExpr::BinaryOp{code, ">", g.next_id_with_lit(0xDFFF)}, ty::boolean());
  uint32_t below_end = g.take_id();
  g.set(below_end, MirExpr::BinaryOp{code, "<=", g.next_id_with_lit(0x10FFFF)}, ty::boolean());
  uint32_t upper = g.take_id();
  g.set(upper, MirExpr::BinaryOp{high, "&", below_end}, ty::boolean());
  uint32_t valid = g.take_id();
  g.set(valid, MirExpr::BinaryOp{low, "|", upper}, ty::boolean());
  return g.option_cell(valid, Type{Type::Char{}}, [&] { return g.make_slot(code, Type{Type::Char{}}); });
}

// An empty vector; its elements' type is what `let v: Vec<T>` declares,
// else what the first push gives it.
uint32_t PathCallLowering::vector_new() {
  uint32_t capacity = call_.args.empty() ? gen_.next_id_with_lit(0) : gen_.lower_expr(call_.args[0]);
  gen_.emit(MirStmt::Call{"kivo_vec_new", {capacity}, {}, id_});
  Type untyped = ty::named(std::string(kUntypedElement));
  gen_.set_slot(id_, name_.find("VecDeque::") != std::string::npos ? ty::deque(std::move(untyped)) : ty::dynamic_array(std::move(untyped)));
  return id_;
}

// A function of the program (or one the back end provides), or a variant
// of an enum.
uint32_t PathCallLowering::program_call() {
  // `Pair::new(..)` of `impl<T> Pair<T>`.
  if (!defines(name_)) {
    if (std::optional<std::string> owner = gen_.generic_impl_owner(name_, call_.method))
      name_ = fmt::format("{}::{}", *owner, call_.method);
  }
  // `Enum::Variant(a, b)` builds the variant. The option and result
  // constructors build the runtime's cells instead, which is what `match`,
  // `if let` and `?` test. A function of the program's own always wins.
  // A loaded module's functions are registered under their own names, so
  // `units::Meters` may name the function `Meters`.
  const auto* declarations = gen_.declarations_;
  const bool defined =
      declarations &&
      (declarations->definition_of(name_) ||
       (!call_.path.empty() && !gen_.enum_named(fmt::format("{}", fmt::join(call_.path, "::"))) &&
        !gen_.variant_named(name_, nullptr) && declarations->definition_of(call_.method)));
  if (!defined && !is_cell_constructor(name_)) {
    if (auto made = variant_or_refusal()) return *made;
  }
  return call_function(defined);
}

// `Shape::Circle(r)`; a capitalised item of a path nothing declares is
// refused as a variant.
std::optional<uint32_t> PathCallLowering::variant_or_refusal() {
  if (auto variant = gen_.variant_named(name_, nullptr)) return gen_.lower_variant_call(*variant, call_.args);
  if (!call_.path.empty() && call_.type_args.empty() && starts_upper(call_.method) &&
      !gen_.is_known_name(name_) && !(gen_.declarations_ && gen_.declarations_->result_of(name_))) {
    gen_.report("E2028", fmt::format("Invalid enum variant: nothing declares `{}`", name_));
    gen_.set(id_, MirExpr::Lit{0}, ty::i64());
    return id_;
  }
  return std::nullopt;
}

uint32_t PathCallLowering::call_function(bool defined) {
  MirGen& g = gen_;
  const auto* declarations = g.declarations_;
  mir::IdList ids;
  // A loaded module's function is registered under its own name.
  const std::string& known =
      declarations && !declarations->definition_of(name_) && defined ? call_.method : name_;
  const size_t written_back = g.lower_arguments(declarations ? declarations->definition_of(known) : nullptr,
                                                known, call_.args, 0, ids);
  std::vector<Type> type_args = g.call_type_args(call_.type_args);
  // `Grid::<f64>::new(2)`: arguments written on a generic impl's type are
  // its own, not the method's.
  const bool generic_impl_path =
      !type_args.empty() && g.is_plain_generic_impl_method(name_) &&
      type_args.size() == ty::argument_texts(*declarations->self_type_of(name_)).size();
  std::optional<Type> declared =
      g.result_type(name_, ids, generic_impl_path ? std::vector<Type>{} : type_args);
  if (!declared && known != name_) declared = g.result_type(known, ids, type_args);
  std::optional<Type> cell = declared || defined ? std::nullopt : constructed_cell(name_, g, ids);
  if (type_args.empty()) type_args = g.instance_type_args(name_, ids);
  if (type_args.empty() || generic_impl_path) {
    if (!generic_impl_path) type_args = g.impl_args_of_path_call(name_, call_);
    // `-> Self` of that instance is its own type.
    const std::string* owner = declarations ? declarations->self_type_of(name_) : nullptr;
    if (auto* made = declared ? declared->as<Type::Named>() : nullptr; made && owner && !type_args.empty() &&
                                                                       owner->starts_with(made->name + "<") &&
                                                                       made->args.size() == type_args.size())
      made->args = type_args;
  }
  g.emit(MirStmt::Call{known, std::move(ids), std::move(type_args), id_, true});
  g.finish_arguments(written_back);
  if (cell) {
    g.set_open(id_, MirExpr::Var{id_}, *cell);
  } else if (declared) {
    g.set_slot(id_, std::move(*declared));
  } else {
    g.set_unknown_slot(id_);
  }
  return id_;
}

uint32_t MirGen::lower_path_call(const ast::PathCall& call, uint32_t id) {
  return PathCallLowering(*this, call, id).lower();
}

}  // namespace kivo::middle::mir::gen

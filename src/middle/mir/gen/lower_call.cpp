// Call lowering. Most calls become a `Call` whose callee text the back end
// maps to a program function ("{name}_{operand count}") or a runtime
// function. `lower_call` picks a call's path (a closure called, a reversed
// range, a lazy call, a form of its own, the general path); the forms and
// the general path are in lower_method_call.cpp, and what several paths
// share is here.
#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cstdint>
#include <set>
#include <string_view>

#include "frontend/macro_expand.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "middle/mir/gen/path_calls.hpp"
#include "runtime/c_signature.hpp"
#include "support/debug_text.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

void MirGen::count_loop(uint32_t n, const std::function<void(uint32_t index)>& body) {
  uint32_t i = make_slot(next_id_with_lit(0), ty::i64());
  uint32_t more = take_id();
  set(more, MirExpr::BinaryOp{i, "<", n}, ty::boolean());
  MirBody round = collect([&] {
    uint32_t index = make_slot(i, ty::i64());
    uint32_t next = take_id();
    set(next, MirExpr::BinaryOp{i, "+", next_id_with_lit(1)}, ty::i64());
    emit(MirStmt::Assign{i, next});
    body(index);
  });
  emit(MirStmt::While{std::move(round), more});
}

void MirGen::push_into(uint32_t vector, uint32_t value) {
  uint32_t grown = take_id();
  emit(MirStmt::Call{"kivo_vec_push", {vector, value}, {}, grown});
  set_slot(grown, ty::i64());
  emit(MirStmt::Assign{vector, grown});
}

uint32_t MirGen::array_to_vector(uint32_t array, uint64_t n, const Type& element) {
  uint32_t vector = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(static_cast<int64_t>(n))}, {}, vector});
  set_slot(vector, ty::dynamic_array(element));
  count_loop(next_id_with_lit(static_cast<int64_t>(n)), [&](uint32_t i) {
    uint32_t e = take_id();
    emit(MirStmt::Call{"array_get", {array, i}, {}, e});
    set_slot(e, element);
    push_into(vector, e);
  });
  return vector;
}

void MirGen::finish_arguments(size_t mark) {
  for (const CallBookkeeping::CopyBack& c : calls_.take_copy_backs(mark)) {
    count_loop(next_id_with_lit(static_cast<int64_t>(c.length)), [&](uint32_t i) {
      uint32_t e = take_id();
      emit(MirStmt::Call{"array_get", {c.vector, i}, {}, e});
      set_slot(e, ty::i64());
      emit(MirStmt::VoidCall{"array_set", {c.array, i, e}});
    });
  }
}

namespace {

// A vector or map whose element, key or value type nothing has fixed yet.
bool holds_untyped(const Type& type) {
  const ty::ValueType kind = ty::classify(&type);
  // `vec![None; n]` holds options of a payload not yet known.
  if (kind.is(ty::ValueType::Kind::Vector)) return kind.element && (is_untyped(*kind.element) || holds_untyped(*kind.element));
  const auto* named = type.as<Type::Named>();
  if (!named) return false;
  // A map or set as `HashMap::new()` made it has no arguments until its
  // first insert.
  if (named->args.empty()) return ty::is_keyed_name(named->name);
  return std::any_of(named->args.begin(), named->args.end(),
                     [](const Type& arg) { return is_untyped(arg) || holds_untyped(arg); });
}

// Whether `text` names one of the type parameters of `def` or of the
// generic impl `callee` ("Stack<T>::fill") belongs to.
bool names_type_parameter(const ast::FuncDef& def, std::string_view callee, std::string_view text) {
  std::vector<std::string> params;
  for (const ast::GenericParam& p : def.generics)
    if (std::holds_alternative<ast::generic::Type>(p)) params.push_back(p.name());
  const size_t owner_end = callee.rfind("::");
  if (owner_end != std::string_view::npos)
    for (std::string& p : ty::argument_texts(callee.substr(0, owner_end))) params.push_back(std::move(p));
  for (size_t at = 0; at < text.size();) {
    if (!support::is_word_char(text[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && support::is_word_char(text[end])) ++end;
    if (std::find(params.begin(), params.end(), text.substr(at, end - at)) != params.end()) return true;
    at = end;
  }
  return false;
}

}  // namespace

// `let mut v = Vec::new(); fill(&mut v);`: the parameter's declared type
// fixes the element type the variable left open, as a first push would.
void MirGen::type_by_parameter(const ast::FuncDef& def, std::string_view callee, const ast::AstNode& arg,
                               std::string_view text) {
  const ast::AstNode* place = &arg;
  if (const auto* borrow = place->get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut"))
    place = &*borrow->expr;
  const auto* var = place->get_if<ast::Var>();
  auto local = var ? locals.find(var->name) : locals.end();
  if (local == locals.end()) return;
  const Type* held = types.get(local->second);
  if (!held || !holds_untyped(*held) || names_type_parameter(def, callee, text)) return;
  std::optional<Type> declared = declared_type(without_borrow(text));
  if (!declared || holds_untyped(*declared)) return;
  const auto* want = declared->as<Type::Named>();
  const auto* have = held->as<Type::Named>();
  const bool vectors = ty::is_dynamic_array(*held) && ty::is_dynamic_array(*declared);
  const bool same = want && have && want->name == have->name &&
                    (have->args.empty() || want->args.size() == have->args.size());
  if (!vectors && !same) return;
  types.insert_or_assign(local->second, *declared);
}

// `keep: P` with `P: Fn(T) -> bool`, or `keep: impl Fn(T) -> bool`: the
// closure's type, once the arguments before it bind every type parameter
// its callable type names (`pick(&xs, |v| v > 2.0)` types `v` by the
// elements of `xs`).
std::optional<Type> MirGen::bound_callable(const ast::FuncDef& def, std::string_view callee, std::string_view text,
                                           const mir::IdList& before, size_t position) const {
  const std::optional<std::string_view> bound = generic_callable_bound(def, callee, text);
  if (!bound || before.size() < position) return std::nullopt;
  const std::string written =
      support::replace_words(std::string(*bound), type_texts(type_bindings(std::string(callee), before)));
  if (!names_type_parameter(def, callee, written)) return callable_type(written);
  // `F: Fn(&T) -> U` with T bound and U left to the closure: the
  // parameters are known, the result is the closure body's own.
  const std::optional<ty::CallableTexts> parts = ty::callable_texts(without_borrow(written));
  if (!parts) return std::nullopt;
  std::vector<Type> params;
  for (std::string_view p : parts->params) {
    if (names_type_parameter(def, callee, p)) return std::nullopt;
    params.push_back(closure_param_type(p).value_or(ty::i64()));
  }
  return Type::function(std::move(params), ty::i64());
}

// Whether `args[k]` is a closure with a parameter left unwritten, given for
// a parameter whose callable type names type parameters, that can be made
// after the arguments behind it: none of them changes what it reads.
bool MirGen::waits_for_later_arguments(const ast::FuncDef& def, std::string_view callee, const ast::Nodes& args,
                                       size_t k, std::string_view text) const {
  const auto* closure = args[k].get_if<ast::Closure>();
  if (!closure || k + 1 >= args.size()) return false;
  for (size_t later = k + 1; later < args.size(); ++later)
    if (changes_what_closure_reads(args[later], *closure)) return false;
  const bool unwritten = std::any_of(closure->params.begin(), closure->params.end(),
                                     [](const std::string& p) { return p.find(':') == std::string::npos; });
  return unwritten && generic_callable_bound(def, callee, text).has_value();
}

// The callable type a parameter is bound by (`impl Fn(T) -> bool`, or `P`
// with `P: Fn(T) -> bool`), when it names one of the callee's type
// parameters: the closure given there is typed by what binds them.
std::optional<std::string_view> MirGen::generic_callable_bound(const ast::FuncDef& def, std::string_view callee,
                                                               std::string_view text) const {
  const std::string_view bound = callable_bound(def, text);
  if (!ty::callable_texts(without_borrow(bound)) || !names_type_parameter(def, callee, bound)) return std::nullopt;
  return bound;
}

std::vector<Type> MirGen::lower_type_args(const ast::Strings& type_args) const {
  std::vector<Type> out;
  for (const auto& t : type_args) out.push_back(ty::from_string(t));
  return out;
}

std::vector<Type> MirGen::call_type_args(const ast::Strings& type_args) const {
  if (std::ranges::any_of(type_args, [&](const std::string& t) { return mentions_own_type_parameter(t); })) return {};
  return lower_type_args(type_args);
}

namespace {

struct LaneAccess {
  size_t index_arg;  // the argument that names the lane
  int64_t lanes;
};

// A SIMD lane read or write, by the name the back end lowers it by; nothing
// for any other call.
std::optional<LaneAccess> lane_access(std::string_view name, const ast::Strings& type_args) {
  const bool method = name.starts_with("Vector::");
  struct Op {
    std::string_view prefix;
    size_t index_arg;
  };
  static constexpr Op kOps[] = {{"simd_extract", 1}, {"vector_get", 1},     {"simd_insert", 2},   {"vector_set", 1},
                                {"Vector::get", 1},  {"Vector::extract", 1}, {"Vector::set", 2},  {"Vector::insert", 2},
                                {"simd::get", 1},    {"simd::extract", 1}};
  const Op* op = nullptr;
  for (const Op& o : kOps) {
    if (name.starts_with(o.prefix) && (!method || name == o.prefix)) op = &o;
  }
  if (!op) return std::nullopt;
  if (method) return LaneAccess{op->index_arg, 8};
  if (name.starts_with("simd::")) {
    if (type_args.size() < 2) return LaneAccess{op->index_arg, 4};
    const std::string& count = type_args[1];
    if (count.empty() || !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    return LaneAccess{op->index_arg, std::stoll(count)};
  }
  // The first lane shape the name contains decides, as in the back end.
  static constexpr std::pair<std::string_view, int64_t> kShapes[] = {
      {"i32x4", 4}, {"i64x2", 2}, {"f32x4", 4}, {"u64x8", 8}, {"i64x4", 4}, {"i32x8", 8}};
  for (const auto& [text, lanes] : kShapes) {
    if (name.find(text) != std::string_view::npos) return LaneAccess{op->index_arg, lanes};
  }
  return std::nullopt;
}

// A lane index written as a number, negative ones included.
std::optional<int64_t> written_lane(const ast::AstNode& node) {
  if (const auto* lit = node.get_if<ast::Lit>()) return lit->value;
  if (const auto* unary = node.get_if<ast::UnaryOp>(); unary && unary->op == "-") {
    if (const auto* lit = unary->expr->get_if<ast::Lit>()) return -lit->value;
  }
  return std::nullopt;
}

// A place whose parts read the same when read again: a variable, a field
// of one, an element at a variable or a number, or what a variable points to.
bool reads_again_alike(const ast::AstNode& node) {
  if (node.is<ast::Var>()) return true;
  if (const auto* field = node.get_if<ast::FieldAccess>()) return reads_again_alike(*field->base);
  if (const auto* deref = node.get_if<ast::UnaryOp>(); deref && deref->op == "*")
    return deref->expr->is<ast::Var>();
  const auto* sub = node.get_if<ast::Subscript>();
  return sub && reads_again_alike(*sub->base) && (sub->index->is<ast::Var>() || sub->index->is<ast::Lit>());
}

}  // namespace

// A vector is a value: a set makes a new vector and the place it names
// takes it, so a copy made by `let`, a field, an element pushed or a
// caller's argument keeps the lanes it had. The place is read twice (for
// the old lanes, then to store), so only places that read alike both times
// are taken; a vector no place holds has nothing to change.
bool is_lane_set(std::string_view name) {
  return name.starts_with("vector_set") || name == "Vector::set" || name == "Vector::insert" ||
         name == "Vector__set" || name == "Vector__insert";
}

std::optional<uint32_t> MirGen::lower_lane_set(const std::string& name, const ast::Nodes& args, uint32_t id,
                                               const std::function<uint32_t()>& lower) {
  if (args.empty() || !is_lane_set(name) || program_defines(name)) return std::nullopt;
  const ast::AstNode& vector = args.front();
  const auto* var = vector.get_if<ast::Var>();
  if (!reads_again_alike(vector) || (var && !locals.count(var->name))) {
    report("E4004", fmt::format("Unsupported feature: `{}` of a vector that is not a variable, a field or an "
                                "element at a variable or number; bind the vector to a variable and set that",
                                name));
    return lower();
  }
  const uint32_t done = lower();
  const uint32_t made = take_id();
  emit(MirStmt::Assign{made, id});
  set_slot(made, ty::i64());
  lower_assign_id(vector, made);
  return done;
}

void MirGen::refuse_constant_lane(const std::string& name, const ast::Nodes& args, const ast::Strings& type_args) {
  if (program_defines(name)) return;
  const std::optional<LaneAccess> access = lane_access(name, type_args);
  if (!access || access->index_arg >= args.size()) return;
  const std::optional<int64_t> lane = written_lane(args[access->index_arg]);
  if (lane && (*lane < 0 || *lane >= access->lanes)) {
    report("E2035", fmt::format("Array index out of bounds: lane {} of a vector of {} lanes in `{}`", *lane,
                                access->lanes, name));
  }
}

uint32_t MirGen::lower_call(const ast::Call& call, uint32_t id) {
  // `collect::<BinaryHeap<_>>()`: a turbofish names a type as a `let` does.
  for (const std::string& written : call.type_args) refuse_unheld_type(written);
  if (!call.receiver) refuse_constant_lane(call.method, call.args, call.type_args);
  if (!call.receiver)
    if (auto set = lower_lane_set(call.method, call.args, id, [&] { return lower_ordinary_call(call, id); }))
      return *set;
  // A variable called: the closure it holds. A variable of another type
  // hides a function of its name only when it holds a callable.
  if (auto local = call.receiver ? locals.end() : locals.find(call.method); local != locals.end()) {
    const Type* held = types.get(local->second);
    const bool callable = closures_.holds_closure(local->second) || (held && held->is(types::TypeTag::Function));
    if (callable || (!program_defines(call.method) && runtime::host_signature(call.method).empty()))
      return lower_closure_call(local->second, call.method, call.args, id);
  }
  if (!call.receiver)
    if (auto reversed = lower_reverse(call.method, call.args)) return *reversed;
  // `f.call(x)`, and a closure called where it is written: `(|x| x + 1)(41)`.
  if (call.method == "call" && call.receiver) {
    const auto* var = (*call.receiver)->get_if<ast::Var>();
    // A struct or enum with a method named `call` is not a closure.
    const auto local = var ? locals.find(var->name) : locals.end();
    const std::string owner = local != locals.end() ? value_type(local->second).name : std::string();
    const bool own_method = !owner.empty() && program_defines(owner + "::call");
    if (!own_method && (!var || local != locals.end())) {
      uint32_t callee = lower_expr(**call.receiver);
      return lower_closure_call(callee, var ? var->name : std::string("the closure"), call.args, id);
    }
  }
  if (auto lazy = lower_lazy_call(call, id)) return *lazy;
  if (auto contained = lower_range_contains(call)) return *contained;
  if (auto recognised = lower_recognised_call(call, id)) return *recognised;
  return lower_ordinary_call(call, id);
}

// A function declared to give an f32 may give a literal's double; its
// result rounds to single precision where it is called.
std::optional<uint32_t> MirGen::lower_through_borrow(const ast::Call& call, uint32_t borrow, uint32_t id) {
  const ty::ValueType held = value_type(borrow);
  if (!held.is(ty::ValueType::Kind::Pointer) || !held.element) return std::nullopt;
  const ty::ValueType pointee = ty::classify(held.element);
  if (!pointee.is(ty::ValueType::Kind::Str) && !pointee.is(ty::ValueType::Kind::Vector)) return std::nullopt;
  // Text or a vector reached through a borrow (`map.get_mut(k)`,
  // `v.last_mut()`): the method runs on `*p`, so text that `push_str` makes
  // anew, or a block a push moved, is stored through p, not into the
  // variable holding p. The borrow is held under a name no program can
  // write, so the receiver runs once.
  const std::string name = fmt::format("\x01borrow{}", id);
  locals[name] = make_slot(borrow, *types.get(borrow));
  ast::Call through = call;
  through.receiver = ast::NodeBox(ast::AstNode(ast::UnaryOp{"*", ast::NodeBox(ast::AstNode(ast::Var{name}))}));
  const uint32_t result = lower_ordinary_call(through, id);
  locals.erase(name);
  return result;
}

uint32_t MirGen::single_result(uint32_t id) {
  const Type* type = types.get(id);
  if (type == nullptr || !type->is(types::TypeTag::F32)) return id;
  uint32_t rounded = take_id();
  set(rounded, MirExpr::As{id, *type}, *type);
  return rounded;
}

// `recv.m(args)` as `Owner::m(recv, args)`, the receiver first in `ids`; a
// method of a generic impl runs the instance for its receiver's type.
uint32_t MirGen::call_impl_method(const std::string& owner, const std::string& m, mir::IdList ids,
                                  std::vector<Type> type_args, uint32_t id) {
  const std::string callee = fmt::format("{}::{}", owner, m);
  std::optional<Type> declared = result_type(callee, ids);
  if (type_args.empty()) type_args = instance_type_args(callee, ids);
  emit(MirStmt::Call{callee, std::move(ids), std::move(type_args), id, true});
  if (declared) {
    set_slot(id, std::move(*declared));
  } else {
    set_unknown_slot(id);
  }
  return single_result(id);
}

// A variable made by `Stack::new()` holds a `Stack` whose type arguments
// the first call that binds them decides: `names.push("ann")` makes it a
// `Stack<str>` from there on.
void MirGen::type_generic_receiver(const ast::Call& call, const std::string& owner, const std::string& m,
                                   mir::IdList& ids) {
  const auto* var = call.receiver ? (*call.receiver)->get_if<ast::Var>() : nullptr;
  const Type* held = ids.empty() ? nullptr : types.get(ids.front());
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  auto local = var ? locals.find(var->name) : locals.end();
  if (!named || local == locals.end() || std::none_of(named->args.begin(), named->args.end(), is_untyped)) return;
  const std::map<std::string, Type, std::less<>> bound = type_bindings(fmt::format("{}::{}", owner, m), ids);
  std::vector<Type> args;
  for (const std::string& param : ty::argument_texts(owner)) {
    auto found = bound.find(param);
    if (found == bound.end()) return;
    args.push_back(found->second);
  }
  if (args.size() != named->args.size()) return;
  const Type typed = Type::named(named->name, std::move(args));
  types.insert_or_assign(local->second, typed);
  types.insert_or_assign(ids.front(), typed);
}

// The generic impl ("Pair<T>") that defines `m` for the type a path
// ("Pair::m", or "Pair<f64>::m" written in an instance) names.
std::optional<std::string> MirGen::generic_impl_owner(const std::string& path, const std::string& m) const {
  if (!declarations_ || !path.ends_with("::" + m)) return std::nullopt;
  const std::string_view type = std::string_view(path).substr(0, path.size() - m.size() - 2);
  const std::string_view head = type.substr(0, std::min(type.find('<'), type.size()));
  for (const std::string& owner : declarations_->method_owners(m)) {
    if (owner.size() > head.size() && owner.starts_with(head) && owner[head.size()] == '<') return owner;
  }
  return std::nullopt;
}

// The impl type whose `m` a call on the value in `receiver` runs: the
// receiver's own type when it defines `m`, else the one type that does when
// the receiver's type is unknown. Several candidates and no type to choose
// by stop the compile: a guess would run another type's code on the value.
namespace {

bool names_integer_type(std::string_view name) {
  static constexpr std::string_view kIntegers[] = {"i8",  "i16", "i32", "i64",  "i128",  "u8",
                                                   "u16", "u32", "u64", "u128", "isize", "usize"};
  return std::ranges::find(kIntegers, name) != std::end(kIntegers);
}

}  // namespace

// A trait implemented for a number, `bool`, `char` or text (`impl Double
// for i64`): the impl of the receiver's own type. A number literal is
// typed only by its default, so an integer (or float) receiver takes the one
// impl for an integer (float) type when there is exactly one.
std::optional<std::string> MirGen::builtin_type_owner(const std::vector<std::string>& owners, const Type& type) {
  const std::string name = type.display_name();
  for (const std::string& owner : owners)
    if (owner == name || (ty::classify(&type).is(ty::ValueType::Kind::Str) && (owner == "String" || owner == "str")))
      return owner;
  const bool integer = names_integer_type(name);
  const bool floating = name == "f64" || name == "f32";
  if (!integer && !floating) return std::nullopt;
  std::optional<std::string> only;
  for (const std::string& owner : owners) {
    if (integer ? !names_integer_type(owner) : owner != "f64" && owner != "f32") continue;
    if (only) return std::nullopt;
    only = owner;
  }
  return only;
}

std::optional<std::string> MirGen::owner_of_method(const std::string& m, uint32_t receiver) {
  if (!declarations_) return std::nullopt;
  const std::vector<std::string> owners = declarations_->method_owners(m);
  if (owners.empty()) return std::nullopt;
  auto head = [](const std::string& type) {
    size_t open = type.find('<');
    return open == std::string::npos ? type : type.substr(0, open);
  };
  const ty::ValueType type = value_type(receiver);
  if (type.is(ty::ValueType::Kind::Struct)) {
    for (const std::string& owner : owners)
      if (head(owner) == type.name || owner == type.name) return owner;
    return std::nullopt;
  }
  // An option, a result or a tuple has methods of its own (`cmp`, `map`)
  // that no struct's method of that name stands in for.
  const Type* known = types.get(receiver);
  const auto* cell = known ? known->as<Type::Named>() : nullptr;
  const bool own_methods = (cell && (cell->name == "Option" || cell->name == "Result")) ||
                           (known && known->as<Type::Tuple>());
  if (known && (!type.is(ty::ValueType::Kind::Unknown) || own_methods))
    return builtin_type_owner(owners, *known);
  if (!type.is(ty::ValueType::Kind::Unknown)) return std::nullopt;
  if (owners.size() == 1) return owners.front();
  if (context_.is_generic()) {
    // The body of a generic function: each call with a struct or an enum
    // runs an instance where the receiver's type is known. Reaching this
    // copy means the type was not known at the call, so it stops there.
    emit(MirStmt::PreCheck{
        fmt::format("`.{}()` of a generic function's parameter needs the parameter's type; it "
                    "was not known where `{}` was called",
                    m, context_.name()),
        next_id_with_lit(0)});
    return std::nullopt;
  }
  report("E2013", fmt::format("Undefined method: `.{}()` is called on a value of unknown type, and {} define it; "
                              "declare the value's type",
                              m, support::join(owners, ", ")));
  return std::nullopt;
}

// `println(x)` (no `!`) prints one number, float or text: an option,
// vector or struct would print as its address, and a second argument
// would not print at all.
void MirGen::refuse_plain_println(const mir::IdList& ids) {
  if (ids.size() > 1) {
    report("E2008", fmt::format("Argument type mismatch: `println(..)` prints one value, but is given {}; "
                                "use `println!(\"{{}} {{}}\", ..)`",
                                ids.size()));
    return;
  }
  if (ids.empty()) return;
  const Type* t = types.get(ids.front());
  const ty::ValueType held = ty::classify(t);
  const auto* named = t ? t->as<Type::Named>() : nullptr;
  const bool cell = named && (named->name == "Option" || named->name == "Result");
  const bool tuple = t && t->is(types::TypeTag::Tuple) && !held.is(ty::ValueType::Kind::Unit);
  using Kind = ty::ValueType::Kind;
  if (cell || tuple || held.is(Kind::Array) || held.is(Kind::Vector) || held.is(Kind::Struct) || held.is(Kind::Map) ||
      held.is(Kind::Range) || held.is(Kind::Dyn)) {
    report("E2008", fmt::format("Argument type mismatch: `println(..)` prints a number or text, not a value of "
                                "type `{}`; use `println!(\"{{:?}}\", ..)`",
                                t->display_name()));
  }
}

// `v.push(x)` stores the address the push returns back where `v` came from,
// since growing moves the block.
uint32_t MirGen::lower_vector_method(const ast::Call& call, const std::string& m, const mir::IdList& given,
                                     uint32_t id) {
  mir::IdList ids = given;
  if (m == "push" && ids.size() == 2) {
    if (const Type* element = value_type(ids.front()).element) give_callable_type(ids[1], *element);
    if (const Type* element = value_type(ids.front()).element) ids[1] = to_trait_object(ids[1], element);
    // `v.push(0.1)` into a `Vec<f32>` pushes the literal as an f32.
    if (const Type* element = value_type(ids.front()).element; element && call.args.size() == 1) {
      refuse_other_kind(call.args[0], ids[1], *element, "an element of the vector", false);
      ids[1] = to_declared_float(call.args[0], ids[1], *element, "an element of the vector");
    }
    // A vector made empty takes the type of the first element pushed.
    if (const auto* var = (*call.receiver)->get_if<ast::Var>()) {
      auto local = locals.find(var->name);
      const ty::ValueType held = value_type(ids.front());
      if (local != locals.end() && held.element && is_untyped(*held.element)) {
        const Type typed = ty::dynamic_array(type_or_i64(ids[1]));
        types.insert_or_assign(local->second, typed);
        types.insert_or_assign(ids.front(), typed);
      }
    }
    uint32_t moved = take_id();
    emit(MirStmt::Call{"kivo_vec_push", ids, {}, moved});
    set_slot(moved, ty::i64());
    lower_assign_id(**call.receiver, moved);
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  }
  if (m == "pop") return calls_.is_unused(call) ? pop_last(ids.front()) : kept_pop(call, ids.front());
  emit(MirStmt::Call{"kivo_vec_len", ids, {}, id});
  set_slot(id, ty::usize());
  return id;
}

// `pop()` of a vector is Rust's option wherever it stands (`let top =
// v.pop();`, `v.pop()?`, `{:?}`): the bare element would print as a value
// and read 0 for an empty vector.
uint32_t MirGen::popped_option(uint32_t vector) {
  const Type element = value_type(vector).element ? *value_type(vector).element : ty::i64();
  uint32_t n = take_id();
  emit(MirStmt::Call{"kivo_vec_len", {vector}, {}, n});
  set_slot(n, ty::i64());
  uint32_t some = take_id();
  set(some, MirExpr::BinaryOp{n, ">", next_id_with_lit(0)}, ty::boolean());
  return option_cell(some, element, [&] { return pop_last(vector); });
}

// Matched, unwrapped or tried, any pop is an option (`lower_scrutinee`).
uint32_t MirGen::kept_pop(const ast::Call& call, uint32_t vector) {
  const auto* var = call.receiver ? (*call.receiver)->get_if<ast::Var>() : nullptr;
  auto local = var ? locals.find(var->name) : locals.end();
  if (local != locals.end() && local_facts_.is_language_array(local->second)) return pop_last(vector);
  return popped_option(vector);
}

void MirGen::note_language_array(const ast::Let& let) {
  const auto* name = let.pattern->get_if<ast::Var>();
  auto local = name ? locals.find(name->name) : locals.end();
  if (local == locals.end()) return;
  // `vec![..]` is a literal too, but of a Rust vector: it leaves no type.
  const auto* literal = let.expr->get_if<ast::DynamicArrayLit>();
  const bool written = let.ty ? support::trim_white_space(*let.ty).starts_with("[dynamic]")
                              : literal && !literal->elem_type.empty();
  if (written) {
    local_facts_.mark_language_array(local->second);
  } else {
    local_facts_.unmark_language_array(local->second);
  }
}

// The last element, taken off a vector known to hold one.
uint32_t MirGen::pop_last(uint32_t vector) {
  uint32_t last = take_id();
  emit(MirStmt::Call{"kivo_vec_pop", {vector}, {}, last});
  set_slot(last, value_type(vector).element ? *value_type(vector).element : ty::i64());
  return last;
}

std::optional<uint32_t> MirGen::lower_sequence_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const ty::ValueType held = value_type(ids.front());
  const bool vector = held.is(ty::ValueType::Kind::Vector);
  if (!vector && !(held.is(ty::ValueType::Kind::Array) && held.length)) return std::nullopt;
  const bool sort = (m == "sort" || m == "sort_unstable") && ids.size() == 1;
  const bool reverse = m == "reverse" && ids.size() == 1;
  const bool contains = m == "contains" && ids.size() == 2;
  const bool empty = m == "is_empty" && ids.size() == 1;
  if (!sort && !reverse && !contains && !empty) return std::nullopt;
  uint32_t n = 0;
  if (vector) {
    n = take_id();
    emit(MirStmt::Call{"kivo_vec_len", {ids.front()}, {}, n});
    set_slot(n, ty::i64());
  } else {
    n = next_id_with_lit(static_cast<int64_t>(*held.length));
  }
  if (empty) {
    set(id, MirExpr::BinaryOp{n, "==", next_id_with_lit(0)}, ty::boolean());
    return id;
  }
  const Type* element = held.element;
  auto kind_of = [](const Type* element) -> int64_t {
    return !element ? 0
           : element->is(types::TypeTag::F64) || element->is(types::TypeTag::F32)   ? 2
           : ty::classify(element).is(ty::ValueType::Kind::Str)                      ? 3
           : element->is(types::TypeTag::U64) || element->is(types::TypeTag::Usize) ? 1
                                                                                      : 0;
  };
  int64_t kind = kind_of(element);
  if (sort && element && !ty::classify(element).is(ty::ValueType::Kind::Integer) &&
      !ty::classify(element).is(ty::ValueType::Kind::Str) && !ty::classify(element).is(ty::ValueType::Kind::Bool)) {
    report("E2008", fmt::format("Argument type mismatch: `sort` orders numbers and text, not `{}`",
                                element->display_name()));
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  }
  if (contains) {
    uint32_t value = ids[1];
    const ty::ValueType given = value_type(value);
    if (given.is(ty::ValueType::Kind::Pointer) && given.element) {
      value = take_id();
      set(value, MirExpr::Deref{ids[1], 8}, *given.element);
    }
    // A vector whose elements are pushed after this read (`let mut seen =
    // Vec::new();` filled in the loop that asks) holds what is sought.
    if (!element || is_untyped(*element)) {
      element = types.get(value);
      kind = kind_of(element);
    }
    if (refuse_equality_without_partial_eq("contains", element, false)) {
      set(id, MirExpr::Lit{0}, ty::boolean());
      return id;
    }
    // Structs, enums, tuples, options and collections are addresses: equal ones sit at
    // other addresses, so each element is found by its `==` (the program's
    // own `eq`, else the derived one, part by part).
    if (element && (ty::changed_in_place(*element) || ty::is_dynamic_array(*element) || ty::is_cell(element)) &&
        !ty::classify(element).is(ty::ValueType::Kind::Str)) {
      const uint32_t wanted = make_slot(value, *element);
      const uint32_t found = make_slot(bool_constant(false), ty::boolean());
      count_loop(n, [&](uint32_t i) {
        const uint32_t e = make_slot(sequence_get(ids.front(), i), *element);
        std::optional<uint32_t> same = lower_binary_operator("==", e, wanted);
        if (!same) same = lower_typed_equality(e, wanted, true);
        if (!same) {
          same = take_id();
          set(*same, MirExpr::BinaryOp{e, "==", wanted}, ty::boolean());
        }
        emit(MirStmt::If{MirBody{MirStmt::Assign{found, next_id_with_lit(1)}}, {}, std::nullopt, *same});
      });
      return found;
    }
    emit(MirStmt::Call{"kivo_cells_contain", {ids.front(), n, value, next_id_with_lit(kind)}, {}, id});
    set_slot(id, ty::boolean());
    return id;
  }
  if (sort) {
    emit(MirStmt::VoidCall{"kivo_sort_cells", {ids.front(), n, next_id_with_lit(kind)}});
  } else {
    emit(MirStmt::VoidCall{"kivo_reverse_cells", {ids.front(), n}});
  }
  set(id, MirExpr::Lit{0}, ty::unit());
  return id;
}

namespace {

bool binds_by_reference(const ast::AstNode& pattern) {
  if (const auto* u = pattern.get_if<ast::UnaryOp>()) return u->op == "ref mut";
  if (const auto* sp = pattern.get_if<ast::StructPattern>())
    return std::any_of(sp->fields.begin(), sp->fields.end(), [](const auto& f) { return binds_by_reference(f.second); });
  if (const auto* t = pattern.get_if<ast::Tuple>())
    return std::any_of(t->elements.begin(), t->elements.end(), binds_by_reference);
  if (const auto* o = pattern.get_if<ast::OrPattern>())
    return std::any_of(o->alternatives.begin(), o->alternatives.end(), binds_by_reference);
  if (const auto* b = pattern.get_if<ast::BindPattern>()) return binds_by_reference(*b->pattern);
  if (const auto* a = pattern.get_if<ast::TypeAnnotatedPattern>()) return binds_by_reference(*a->pattern);
  return false;
}

}  // namespace

bool MirGen::borrows_option_mutably(const ast::AstNode& name) {
  const Type* held = types.get(lower_expr(name));
  const auto* ref = held ? held->as<Type::Ref>() : nullptr;
  if (ref) held = &*ref->referent;
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  if (!named || named->name != "Option") return false;
  return holds_mut_ref(name) || (ref && ref->mutability == types::Mutability::Mutable);
}

uint32_t MirGen::lower_matched(const ast::AstNode& node, const std::vector<const ast::AstNode*>& patterns) {
  const bool by_reference = std::any_of(patterns.begin(), patterns.end(),
                                        [](const ast::AstNode* p) { return binds_by_reference(*p); });
  const ast::AstNode* place = &node;
  const auto* borrow = node.get_if<ast::UnaryOp>();
  if (borrow && borrow->op == "&mut") place = &*borrow->expr;
  // A name holding `&mut Option<T>` (a parameter, `let r = &mut opt;`, an
  // element of `iter_mut()`) binds its payload by reference as `&mut opt`
  // does: the Some of `r.as_mut()` holds the address a write goes to.
  if (!borrow && node.is<ast::Var>() && borrows_option_mutably(node)) {
    ast::Call as_mut{ast::NodeBox(node), "as_mut", {}, {}};
    return lower_expr(ast::AstNode(std::move(as_mut)));
  }
  if (!by_reference && !(borrow && borrow->op == "&mut")) return lower_scrutinee(node);
  // An option matched as a place (`&mut opt`, `Some(ref mut n)`) is matched
  // as `opt.as_mut()`, whose Some holds the address of the value: a write
  // through the binding lands in the option.
  const uint32_t read = is_place(*place) ? lower_expr(*place) : 0;
  const Type* held = read ? types.get(read) : nullptr;
  if (const auto* named = held ? held->as<Type::Named>() : nullptr; named && named->name == "Option") {
    ast::Call as_mut{ast::NodeBox(*place), "as_mut", {}, {}};
    return lower_expr(ast::AstNode(std::move(as_mut)));
  }
  // An enum's, a struct's and a tuple's fields lie in its block, which the
  // names bound to them write back to (`note_payload_cell`).
  if (read && (enum_of(read) || value_type(read).is(ty::ValueType::Kind::Struct) || (held && held->as<Type::Tuple>())))
    return read;
  if (by_reference) {
    report("E4004", "Unsupported feature: a `ref mut` binding changes what it binds only in an option here; "
                    "match `&mut` of the value or change it through its place");
  }
  return lower_scrutinee(node);
}

uint32_t MirGen::matched_slot(const ast::AstNode& node, const std::vector<const ast::AstNode*>& patterns) {
  const uint32_t s = make_slot_like(lower_matched(node, patterns));
  bool by_reference = false;
  if (const auto* borrow = node.get_if<ast::UnaryOp>()) by_reference = borrow->op == "&mut";
  // `v.get_mut(i)`, `m.get_mut(&k)`, `v.last_mut()`: the names bound in
  // the Some are places in the container.
  if (const auto* call = node.get_if<ast::Call>()) {
    static const std::set<std::string_view> kPlaceGetters = {"as_mut", "get_mut", "first_mut", "last_mut"};
    by_reference = kPlaceGetters.contains(call->method) &&
                   call->args.size() == (call->method == "get_mut" ? 1u : 0u);
  }
  if (node.is<ast::Var>()) by_reference = holds_mut_ref(node);
  // `Some(ref mut t)` of an option is matched as its `as_mut()` (see
  // `lower_matched`): `t` is a place in the option as a binding of that is.
  const auto* named = types.get(s) ? types.get(s)->as<Type::Named>() : nullptr;
  if (named && named->name == "Option" &&
      std::any_of(patterns.begin(), patterns.end(), [](const ast::AstNode* p) { return binds_by_reference(*p); }))
    by_reference = true;
  if (by_reference) bindings_.mark_mut_ref_scrutinee(s);
  return s;
}

uint32_t MirGen::lower_pattern_test_top(const ast::AstNode& pattern, uint32_t s, const Type* type) {
  const bool outer = bindings_.matching_by_reference;
  bindings_.matching_by_reference = bindings_.is_mut_ref_scrutinee(s);
  const uint32_t t = lower_pattern_test(pattern, s, type);
  bindings_.matching_by_reference = outer;
  return t;
}

void MirGen::write_back_payload(uint32_t binding, uint32_t v, bool through_deref) {
  auto cell = bindings_.payload_cell(binding);
  if (!cell || !(through_deref || cell->by_reference)) return;
  emit(MirStmt::PtrStore{cell->address, v, 8});
}

uint32_t MirGen::lower_scrutinee(const ast::AstNode& node) {
  const auto* call = node.get_if<ast::Call>();
  if (!call || call->method != "pop" || !call->receiver || !call->args.empty()) return lower_expr(node);
  uint32_t vector = lower_expr(**call->receiver);
  const ty::ValueType held = value_type(vector);
  if (!held.is(ty::ValueType::Kind::Vector)) {
    // Not a vector's pop: the call as it is, on the value already read.
    uint32_t id = take_id();
    if (std::optional<std::string> owner = owner_of_method("pop", vector)) return call_impl_method(*owner, "pop", {vector}, {}, id);
    if (held.is(ty::ValueType::Kind::Str)) return lower_text_call(*call, {vector}, id);
    emit(MirStmt::Call{"pop", {vector}, {}, id, true});
    set_unknown_slot(id);
    return id;
  }
  return popped_option(vector);
}

namespace {

// `Vec::new()`, `HashMap::new()`, `String::new()`, `Vec::with_capacity(n)`:
// building one again has no effect but the new collection.
bool builds_empty_collection(const ast::AstNode& value) {
  const auto* call = value.get_if<ast::PathCall>();
  if (!call || call->path.size() != 1) return false;
  static constexpr std::string_view kTypes[] = {"Vec",     "VecDeque", "String",  "HashMap",
                                                "HashSet", "BTreeMap", "BTreeSet"};
  const bool collection = std::find(std::begin(kTypes), std::end(kTypes), call->path.front()) != std::end(kTypes);
  return collection && ((call->method == "new" && call->args.empty()) ||
                        (call->method == "with_capacity" && call->args.size() == 1 &&
                         (call->args.front().is<ast::Lit>() || call->args.front().is<ast::Var>())));
}

}  // namespace

uint32_t MirGen::lower_vector_repeat(const ast::AstNode& value, const ast::AstNode& count, uint32_t id) {
  uint32_t n = make_slot(lower_expr(count), ty::i64());
  uint32_t vector = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {n}, {}, vector});
  set_slot(vector, ty::dynamic_array(ty::i64()));
  // Rust clones the value into each element: a collection literal or an
  // empty collection's constructor is built again for each, anything else
  // is evaluated once and copied, so rows of a grid are vectors of their own.
  const bool fresh = value.is<ast::DynamicArrayLit>() || value.is<ast::ArrayLit>() || value.is<ast::ArrayRepeat>() ||
                     value.is<ast::StructLit>() ||
                     (value.is<ast::Call>() && value.as<ast::Call>().method == frontend::macro_expand::kVectorRepeat) ||
                     builds_empty_collection(value);
  uint32_t once = fresh ? 0 : make_slot_like(lower_expr(value));
  std::optional<Type> element;
  count_loop(n, [&](uint32_t) {
    in_scope([&] {
      uint32_t v = fresh ? lower_expr(value) : value_type(once).is(ty::ValueType::Kind::Map) ? copy_keyed(once)
                                                                                            : copy_value(once);
      element = part_type(v).value_or(ty::i64());
      push_into(vector, v);
    });
  });
  // `vec![None; n]`: options whose payload the first `v[i] = Some(x)` types.
  if (is_lone_none(value)) element = Type::named("Option", {ty::named(std::string(kUntypedElement))});
  const Type type = ty::dynamic_array(element.value_or(ty::i64()));
  set_open(vector, MirExpr::Var{vector}, type);
  set_open(id, MirExpr::Var{vector}, type);
  return vector;
}

namespace {

bool is_integer_type(const Type& t) {
  switch (t.tag()) {
    case types::TypeTag::I8: case types::TypeTag::I16: case types::TypeTag::I32: case types::TypeTag::I64:
    case types::TypeTag::U8: case types::TypeTag::U16: case types::TypeTag::U32: case types::TypeTag::U64:
    case types::TypeTag::Usize: return true;
    default: break;
  }
  const auto* named = t.as<Type::Named>();
  return named && named->args.empty() && (named->name == "i128" || named->name == "u128");
}

bool is_float_type(const Type& t) { return t.is(types::TypeTag::F32) || t.is(types::TypeTag::F64); }

// The identifiers of a type text, in order.
std::vector<std::string_view> type_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t k = 0;
  while (k < text.size()) {
    if (std::isalpha(static_cast<unsigned char>(text[k])) || text[k] == '_') {
      const size_t start = k;
      while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_')) ++k;
      words.push_back(text.substr(start, k - start));
    } else {
      ++k;
    }
  }
  return words;
}

}  // namespace

bool MirGen::mentions_own_type_parameter(std::string_view type_text) const {
  if (!context_.is_generic() || !declarations_) return false;
  const ast::FuncDef* def = declarations_->definition_of(context_.name());
  if (!def) return false;
  for (std::string_view word : type_words(type_text)) {
    for (const ast::GenericParam& g : def->generics) {
      if (std::holds_alternative<ast::GenericParam::Type>(g) && g.name() == word) return true;
    }
  }
  return false;
}

// The type a `trait::` question names, with the program's aliases read
// through, so `type Real = f64;` asks about `f64`.
Type MirGen::trait_question_type(std::string_view text) const {
  std::string current(support::trim_white_space(text));
  for (int depth = 0; depth < 32; ++depth) {
    auto local = type_decls.find(current);
    if (local == type_decls.end()) break;
    const auto* alias = std::get_if<TypeDecl::Alias>(&local->second.kind);
    if (!alias) break;
    current = std::string(support::trim_white_space(alias->target));
  }
  return Type::from_string(current);
}

uint32_t MirGen::lower_trait_answer(const ast::Call& call, uint32_t id) {
  const std::string_view question = std::string_view(call.method).substr(7);
  std::vector<Type> args;
  for (const ast::AstNode& arg : call.args) {
    const auto* text = arg.get_if<ast::StringLit>();
    if (!text) break;
    if (mentions_own_type_parameter(text->value)) {
      // Each call that knows the type runs an instance where the question
      // names it.
      emit(MirStmt::PreCheck{
          fmt::format("`{}` needs the type its generic function was called with; it was not "
                      "known where `{}` was called",
                      call.method, context_.name()),
          next_id_with_lit(0)});
      set(id, MirExpr::Lit{0}, ty::boolean());
      return id;
    }
    args.push_back(trait_question_type(text->value));
  }
  std::optional<bool> answer;
  if (args.size() == call.args.size()) {
    if (question == "is_same" && args.size() == 2) answer = args[0] == args[1];
    if (question == "is_regular" && args.size() == 1) answer = args[0].is_regular();
    if (question == "is_integer" && args.size() == 1) answer = is_integer_type(args[0]);
    if (question == "is_floating_point" && args.size() == 1) answer = is_float_type(args[0]);
  }
  if (answer) {
    set(id, MirExpr::Lit{*answer ? 1 : 0}, ty::boolean());
    return id;
  }
  // Type-valued questions give a type, never a value a program computes with.
  struct TypeAnswer {
    std::string_view question;
    const char* result;
  };
  static constexpr TypeAnswer type_answers[] = {
      {"value_type", "i64"},
      {"difference_type", "i64"},
      {"iterator_category", "RandomAccessIterator"},
  };
  for (const auto& a : type_answers) {
    if (a.question == question && call.args.size() == 1) {
      set(id, MirExpr::Lit{0}, ty::trait_result(a.result));
      return id;
    }
  }
  report("E2006", fmt::format("Undefined function: `{}` taking {} type argument{} is not a question kivo answers",
                              call.method, call.args.size(), call.args.size() == 1 ? "" : "s"));
  set(id, MirExpr::Lit{0}, ty::i64());
  return id;
}

std::optional<uint32_t> MirGen::lower_default(std::string_view type_name, uint32_t id) {
  // `Default::default()` is the default of the type its place declares.
  std::string name(type_name);
  if (name == "Default") {
    if (!target_.type()) {
      report("E2008", "Argument type mismatch: `Default::default()` needs a declared type here (`let x: T = ...`)");
      return next_id_with_lit(0);
    }
    name = ty::display_name(*target_.type());
    if (program_defines(name + "::default")) return lower_expr(ast::AstNode(ast::PathCall{{name}, "default", {}, {}}));
  }
  const Type type = ty::from_string(name);
  const ty::ValueType kind = ty::classify(&type);
  if (kind.is(ty::ValueType::Kind::Integer) || kind.is(ty::ValueType::Kind::Bool)) {
    set(id, MirExpr::Lit{0}, type);
    return id;
  }
  if (kind.is(ty::ValueType::Kind::Str) || name == "String") {
    set(id, MirExpr::StringLit{""}, ty::str());
    return id;
  }
  if (kind.is(ty::ValueType::Kind::Vector)) return lower_expr(ast::AstNode(ast::PathCall{{"Vec"}, "new", {}, {}}));
  if (name != type_name) {
    report("E2006", fmt::format("Undefined function: `{}` has no `default()` (derive or implement `Default`)", name));
    return next_id_with_lit(0);
  }
  return std::nullopt;
}

// A function with a constant parameter runs only as the instances its calls
// ask for with a number in that place (`size::<4>()`); a call that leaves
// the number to be inferred from an argument is refused.
void MirGen::refuse_unwritten_constants(const ast::FuncDef& def, const ast::Call& call) {
  size_t at = 0;
  for (const ast::GenericParam& param : def.generics) {
    if (std::holds_alternative<ast::GenericParam::Lifetime>(param)) continue;
    const size_t place = at++;
    if (!std::holds_alternative<ast::GenericParam::Const>(param)) continue;
    const bool written = place < call.type_args.size() && !call.type_args[place].empty() &&
                         call.type_args[place].find_first_not_of("0123456789") == std::string::npos;
    if (written) continue;
    report("E4004", fmt::format("Unsupported feature: the call of `{}` must write out the number its constant parameter "
                                "`{}` stands for (`{}::<..>(..)`); it is not inferred from the arguments",
                                call.method, param.name(), call.method));
    return;
  }
}

namespace {

// The place a `&mut` argument names: `&mut a` is `a`; a reference held in a
// variable is what it points at.
ast::AstNode borrowed_place(const ast::AstNode& arg) {
  if (const auto* u = arg.get_if<ast::UnaryOp>(); u && (u->op == "&mut" || u->op == "&")) return *u->expr;
  return ast::AstNode(ast::UnaryOp{"*", arg});
}

}  // namespace

// `std::mem::swap`, `replace` and `take` move values between places: each
// place is read whole before any is written, so a value written in place
// (a struct behind a reference) cannot change the one read first.
std::optional<uint32_t> MirGen::lower_mem_exchange(const std::string& name, const ast::Nodes& args) {
  const std::string_view bare = std::string_view(name).substr(name.starts_with("std::") ? 5 : 0);
  if (bare == "mem::swap" && args.size() == 2) {
    const ast::AstNode a = borrowed_place(args[0]);
    const ast::AstNode b = borrowed_place(args[1]);
    const uint32_t first = make_slot_like(copy_value(lower_expr(a)));
    const uint32_t second = make_slot_like(copy_value(lower_expr(b)));
    lower_assign_id(a, second);
    lower_assign_id(b, first);
    return next_id_with_lit(0);
  }
  if ((bare == "drop" || bare == "mem::drop") && args.size() == 1) {
    // Nothing runs when a value goes (no type implements `Drop` here), but
    // a dropped `Rc` handle leaves the count `strong_count` would give.
    note_dropped(lower_expr(args[0]), "`drop` drops a handle");
    return next_id_with_lit(0);
  }
  if ((bare == "mem::replace" && args.size() == 2) || (bare == "mem::take" && args.size() == 1)) {
    const ast::AstNode place = borrowed_place(args[0]);
    const uint32_t old = make_slot_like(copy_value(lower_expr(place)));
    std::optional<uint32_t> fresh;
    if (args.size() == 2) {
      fresh = lower_value_copy(args[1]);
    } else if (const Type* type = types.get(old)) {
      fresh = default_value(*type, "std::mem::take");
    } else {
      report("E2006", "Undefined function: `std::mem::take` of a value whose type is not known here");
    }
    if (fresh) lower_assign_id(place, *fresh);
    return old;
  }
  return std::nullopt;
}

MirGen::TextPattern MirGen::text_pattern_kind(uint32_t pattern) const {
  const Type* t = types.get(pattern);
  if (closures_.holds_closure(pattern) || (t && t->is(types::TypeTag::Function))) return TextPattern::Closure;
  const ty::ValueType shape = ty::classify(t);
  if (shape.is(ty::ValueType::Kind::Array) || shape.is(ty::ValueType::Kind::Vector)) return TextPattern::CharSet;
  return TextPattern::Text;
}

bool MirGen::refuse_text_pattern(const std::string& m, uint32_t pattern) {
  const TextPattern kind = text_pattern_kind(pattern);
  if (kind == TextPattern::Text) return false;
  // Read as text, a closure's or an array's address would match garbage.
  report("E2008", fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` as its pattern here, "
                              "not {}",
                              m, kind == TextPattern::Closure ? "a closure" : "a set of characters"));
  return true;
}

uint32_t MirGen::lower_text_predicate(const std::string& m, uint32_t text, uint32_t test, uint32_t id) {
  // Walks the characters with the byte offset of each: `split` cuts the
  // text around those the test holds for, `find` stops at the first.
  const bool split = m == "split";
  const uint32_t start = make_slot(next_id_with_lit(0), ty::i64());
  const uint32_t at = make_slot(next_id_with_lit(0), ty::i64());
  const uint32_t found = make_slot(next_id_with_lit(-1), ty::i64());
  const uint32_t pieces = take_id();
  emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, pieces});
  set_slot(pieces, ty::dynamic_array(ty::str()));
  auto piece = [&](uint32_t from, uint32_t to) {
    uint32_t cut = take_id();
    emit(MirStmt::Call{"kivo_str_slice", {text, from, to}, {}, cut});
    set_slot(cut, ty::str());
    push_into(pieces, cut);
  };
  walk_text_chars(text, at, [&](uint32_t c, uint32_t width) {
    const uint32_t hit = call_closure(test, m, {c}, take_id());
    uint32_t unfound = take_id();
    set(unfound, MirExpr::BinaryOp{found, "<", next_id_with_lit(0)}, ty::boolean());
    uint32_t take = take_id();
    set(take, MirExpr::BinaryOp{hit, "&", split ? hit : unfound}, ty::boolean());
    MirBody on_hit = collect([&] {
      uint32_t after = take_id();
      set(after, MirExpr::BinaryOp{at, "+", width}, ty::i64());
      if (split) piece(start, at);
      emit(MirStmt::Assign{start, after});
      emit(MirStmt::Assign{found, at});
    });
    emit(MirStmt::If{std::move(on_hit), {}, std::nullopt, take});
  });
  if (split) {
    piece(start, at);
    set(id, MirExpr::Var{pieces}, ty::dynamic_array(ty::str()));
    return id;
  }
  uint32_t present = take_id();
  set(present, MirExpr::BinaryOp{found, ">=", next_id_with_lit(0)}, ty::boolean());
  return option_cell(present, Type{Type::Usize{}}, [&] { return found; });
}

uint32_t MirGen::utf8_width(uint32_t c) {
  const uint32_t code = make_slot(c, ty::i64());
  // One byte more past each boundary of the encoding.
  uint32_t width = next_id_with_lit(1);
  for (int64_t bound : {0x80, 0x800, 0x10000}) {
    uint32_t past = take_id();
    set(past, MirExpr::BinaryOp{code, ">=", next_id_with_lit(bound)}, ty::i64());
    uint32_t sum = take_id();
    set(sum, MirExpr::BinaryOp{width, "+", past}, ty::i64());
    width = sum;
  }
  return width;
}

uint32_t MirGen::text_of_char(uint32_t value) {
  if (const Type* t = types.get(value); !t || !t->is(types::TypeTag::Char)) return value;
  uint32_t text = take_id();
  emit(MirStmt::Call{"to_string_char", {value}, {}, text});
  set_slot(text, ty::str());
  return text;
}

}  // namespace kivo::middle::mir::gen

namespace kivo::middle::mir::gen {

// `E::from(x)` where several `impl From<..> for E` each define one
// (renamed "E::from$0", "E::from$1", ..): the one whose parameter has x's
// type, else the only one of x's kind (an integer literal for an `i32`).
// None fitting stops the compile: another impl's code would misread x.
std::optional<std::string> MirGen::choose_overload(const std::string& name, size_t param, const Type& given) {
  const ty::ValueType given_kind = ty::classify(&given);
  std::vector<std::string> exact;
  std::vector<std::string> alike;
  for (size_t k = 0;; ++k) {
    const std::string candidate = fmt::format("{}${}", name, k);
    const ast::FuncDef* def = declarations_ ? declarations_->definition_of(candidate) : nullptr;
    if (!def) break;
    const std::optional<Type> declared =
        def->params.size() <= param ? std::nullopt : declared_type(without_borrow(def->params[param].second));
    // `impl Mul for V` takes a `Self`.
    const std::optional<Type> wanted =
        declared ? declared : (def->params.size() > param && without_borrow(def->params[param].second) == "Self"
                                   ? declared_type(name.substr(0, name.rfind("::")))
                                   : std::nullopt);
    if (!wanted) continue;
    if (*wanted == given) exact.push_back(candidate);
    const ty::ValueType kind = ty::classify(&*wanted);
    if (kind.kind == given_kind.kind && kind.name == given_kind.name) alike.push_back(candidate);
  }
  if (exact.empty() && alike.size() == 1) exact = alike;
  if (exact.size() == 1) return exact.front();
  // `impl From<&str>` and `impl From<String>` both take text: the value
  // cannot tell which one is meant.
  const std::string what = exact.empty() ? "no" : "more than one";
  report("E2008", fmt::format("Argument type mismatch: {} `{}` takes a value of type `{}`{}", what, name,
                              given.display_name(), exact.empty() ? "" : " (`&str` and `String` are both text)"));
  return std::nullopt;
}

uint32_t MirGen::lower_overload_call(const std::string& name, const ast::AstNode& arg, uint32_t id) {
  const uint32_t value = lower_expr(arg);
  const Type given = type_or_i64(value);
  const std::optional<std::string> chosen = choose_overload(name, 0, given);
  if (!chosen) return value;
  const std::string hidden = fmt::format("\x01overload{}", id);
  locals[hidden] = make_slot(value, given);
  ast::Nodes args;
  args.emplace_back(ast::Var{hidden});
  const size_t split = chosen->rfind("::");
  ast::PathCall call{{chosen->substr(0, split)}, chosen->substr(split + 2), std::move(args), {}};
  const uint32_t result = lower_path_call(call, id);
  locals.erase(hidden);
  return result;
}

}  // namespace kivo::middle::mir::gen

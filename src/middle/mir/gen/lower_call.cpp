// Call lowering. Most calls become a `Call` whose callee text the back end
// maps to a program function ("{name}_{operand count}") or a runtime
// function; a fixed set of names lowers to other forms (contract checks,
// pointer loads and stores, iterator arithmetic, printing, system calls,
// compile-time answers, pointer arithmetic).
#include <algorithm>
#include <cctype>
#include <limits>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unicode/uchar.h>

#include <cstdint>
#include <set>
#include <string_view>

#include "frontend/macro_expand.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "runtime/c_signature.hpp"
#include "support/debug_text.hpp"
#include "support/format_spec.hpp"
#include "support/text.hpp"
#include "support/text_methods.hpp"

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

// The type of a cell `Some(x)`, `Ok(x)` or `Err(x)` makes: what it holds is
// typed by `x`; the other side of a result is left a word.
std::optional<Type> constructed_cell(std::string_view name, const MirGen& gen, const mir::IdList& ids) {
  if (ids.size() != 1) return std::nullopt;
  const Type held = gen.type_or_i64(ids.front());
  if (name == "Option::Some" || name == "Some") return Type::named("Option", {held});
  if (name == "Result::Ok" || name == "Ok") return Type::named("Result", {held, ty::i64()});
  if (name == "Result::Err" || name == "Err") return Type::named("Result", {ty::i64(), held});
  return std::nullopt;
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

}  // namespace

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
  for (size_t k = mark; k < copy_back_.size(); ++k) {
    const CopyBack c = copy_back_[k];
    count_loop(next_id_with_lit(static_cast<int64_t>(c.length)), [&](uint32_t i) {
      uint32_t e = take_id();
      emit(MirStmt::Call{"array_get", {c.vector, i}, {}, e});
      set_slot(e, ty::i64());
      emit(MirStmt::VoidCall{"array_set", {c.array, i, e}});
    });
  }
  copy_back_.resize(mark);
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
// Holds the place of an argument lowered after the others: an id no value
// has, so it binds no type parameter meanwhile.
constexpr uint32_t kPendingArgument = std::numeric_limits<uint32_t>::max();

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

size_t MirGen::lower_arguments(const ast::FuncDef* def, std::string_view callee, const ast::Nodes& args, size_t skip,
                               mir::IdList& ids) {
  const size_t mark = copy_back_.size();
  std::vector<size_t> deferred;
  for (size_t k = 0; k < args.size(); ++k) {
    if (def && k + skip < def->params.size()) {
      const std::string& text = def->params[k + skip].second;
      type_by_parameter(*def, callee, args[k], text);
      if (is_slice_text(without_borrow(text))) {
        // An array given for a slice: a vector of its elements, which the
        // callee reads as it reads a vector (and, for `&mut [T]`, writes
        // back into the array once the call returns).
        const ast::AstNode* place = &args[k];
        if (const auto* borrow = place->get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut"))
          place = &*borrow->expr;
        const auto* var = place->get_if<ast::Var>();
        auto local = var ? locals.find(var->name) : locals.end();
        const Type* held = local != locals.end() ? types.get(local->second) : nullptr;
        const ty::ValueType kind = ty::classify(held);
        if (kind.is(ty::ValueType::Kind::Array) && kind.length && kind.element) {
          uint32_t array = lower_expr(*place);
          uint32_t vector = array_to_vector(array, *kind.length, *kind.element);
          if (changes_vector(text)) {
            uint32_t address = take_id();
            set(address, MirExpr::AddressOf{vector}, ty::i64());
            ids.push_back(address);
            copy_back_.push_back(CopyBack{array, vector, *kind.length});
          } else {
            ids.push_back(vector);
          }
          continue;
        }
        if (const auto* sub = place->get_if<ast::Subscript>();
            sub && sub->index->is<ast::Range>() && changes_vector(text)) {
          // A range of elements is read as a copy, which the callee's
          // writes would not reach.
          report("E2034", "Array index must be integer: `&mut` of a range of elements is not supported; index the "
                          "elements one by one");
          ids.push_back(next_id_with_lit(0));
          continue;
        }
        if (!var) {
          // A value no variable holds (`&[1.5, 2.5]`): an array becomes a
          // vector of its elements; nothing is written back into it.
          // A literal reads the declared element: `&[&a, &b]` for a
          // `&[&dyn Shape]` holds trait objects.
          uint32_t value = place->is<ast::ArrayLit>() ? lower_typed_by(*place, text) : lower_expr(*place);
          const ty::ValueType given = value_type(value);
          if (given.is(ty::ValueType::Kind::Array) && given.length && given.element) {
            value = array_to_vector(value, *given.length, *given.element);
          }
          if (changes_vector(text)) {
            uint32_t slot = make_slot_like(value);
            value = take_id();
            set(value, MirExpr::AddressOf{slot}, ty::i64());
          }
          ids.push_back(value);
          continue;
        }
      }
      if (changes_vector(text)) {
        ids.push_back(lower_vector_place(args[k]));
        continue;
      }
      // Closures and function names given for a parameter declared
      // callable are closure values typed by it.
      std::optional<Type> expected = bound_callable(*def, callee, text, ids, k + skip);
      if (!expected && waits_for_later_arguments(*def, callee, args, k, text)) {
        // `apply(|x| x + x, 1.5)`: the value that binds `x`'s type comes
        // after; making a closure has no effect of its own to keep in order.
        deferred.push_back(k);
        ids.push_back(kPendingArgument);
        continue;
      }
      if (!expected) expected = callable_type(text);
      if (expected) {
        ids.push_back(lower_expected(args[k], &*expected));
        continue;
      }
      const bool iterator = takes_iterator(*def, text);
      if (iterator) refuse_acting_chain(args[k], fmt::format("given to `{}` for an iterator", callee));
      const uint32_t given = lower_typed_by(args[k], text);
      ids.push_back(iterator ? range_as_vector(given, "given for an iterator") : given);
      continue;
    }
    // A struct, tuple or array handed to a container (`v.push(p)`,
    // `Some(p)`, `map.insert(k, p)`) is stored: the container gets its own
    // copy, as the variable stays usable (a `Copy` type) and must not change
    // with it. Other built-ins (`swap`, `write`, `copy`) work on the places.
    static const std::set<std::string_view> kStores = {
        "push", "push_back", "push_front", "insert",       "Some",       "Ok",         "Err",        "Box::new",
        "Rc::new", "or_insert", "resize", "send", "Option::Some", "Result::Ok", "Result::Err"};
    if (!def && kStores.contains(callee)) {
      // `v.push(x.into())` makes the vector's element type, and
      // `Err(e.into())` where the result is declared the declared error.
      std::optional<Type> element;
      if (ids.size() == 1 && callee.starts_with("push") && value_type(ids.front()).element)
        element = *value_type(ids.front()).element;
      const bool error = callee == "Err" || callee == "Result::Err";
      if (!element && parse_target_ && args.size() == 1 &&
          (error || callee == "Ok" || callee == "Result::Ok" || callee == "Some" || callee == "Option::Some"))
        element = ty::cell_payload(&*parse_target_, error);
      std::optional<Type> outer = parse_target_;
      const ast::Call* outer_call = target_call_;
      const bool object = element && element->as<Type::TraitObject>();
      if (element && (element->as<Type::Named>() || object)) {
        parse_target_ = *element;
        target_call_ = args[k].get_if<ast::Call>();
      }
      // `Some(Box::new(Circle { .. }))` where an `Option<Box<dyn Shape>>`
      // is expected holds the trait object, not the bare struct.
      ids.push_back(object ? to_trait_object(lower_value_copy(args[k]), &*element) : lower_value_copy(args[k]));
      parse_target_ = std::move(outer);
      target_call_ = outer_call;
      continue;
    }
    // `set.contains(&'b')`, `it.next_if_eq(&'*')`: what a built-in method
    // reads through a borrowed literal is the literal.
    // A character literal reads as `'b' as char`, so its borrow may come
    // as the cast of a borrowed number.
    if (const auto* cast = args[k].get_if<ast::Cast>(); !def && cast) {
      if (const auto* borrow = cast->expr->get_if<ast::UnaryOp>();
          borrow && borrow->op == "&" && borrow->expr->is<ast::Lit>()) {
        ids.push_back(lower_expr(ast::AstNode(ast::Cast{*borrow->expr, cast->ty})));
        continue;
      }
    }
    if (const auto* borrow = args[k].get_if<ast::UnaryOp>(); !def && borrow && borrow->op == "&") {
      const ast::AstNode& held = *borrow->expr;
      const auto* cast = held.get_if<ast::Cast>();
      if (held.is<ast::Lit>() || held.is<ast::FloatLit>() || (cast && cast->expr->is<ast::Lit>())) {
        ids.push_back(lower_expr(held));
        continue;
      }
    }
    ids.push_back(lower_expr(args[k]));
  }
  for (size_t k : deferred) {
    const std::string& text = def->params[k + skip].second;
    std::optional<Type> expected = bound_callable(*def, callee, text, ids, k + skip);
    if (!expected) expected = callable_type(text);
    ids[k + skip] = expected ? lower_expected(args[k], &*expected) : lower_typed_by(args[k], text);
  }
  return mark;
}

std::vector<Type> MirGen::lower_type_args(const ast::Strings& type_args) const {
  std::vector<Type> out;
  for (const auto& t : type_args) out.push_back(ty::from_string(t));
  return out;
}

namespace {

struct LaneAccess {
  size_t index_arg;  // the argument that names the lane
  int64_t lanes;
};

// A SIMD lane read or write, by the name the back end lowers it by; nothing
// for any other call.
std::optional<LaneAccess> lane_access(const ast::Call& call) {
  std::string_view name = call.method;
  const bool method = name.starts_with("Vector::");
  struct Op {
    std::string_view prefix;
    size_t index_arg;
  };
  static constexpr Op kOps[] = {{"simd_extract", 1}, {"vector_get", 1},     {"simd_insert", 2},   {"vector_set", 2},
                                {"Vector::get", 1},  {"Vector::extract", 1}, {"Vector::set", 2},  {"Vector::insert", 2},
                                {"simd::get", 1},    {"simd::extract", 1}};
  const Op* op = nullptr;
  for (const Op& o : kOps) {
    if (name.starts_with(o.prefix) && (!method || name == o.prefix)) op = &o;
  }
  if (!op) return std::nullopt;
  if (method) return LaneAccess{op->index_arg, 4};
  if (name.starts_with("simd::")) {
    if (call.type_args.size() < 2) return LaneAccess{op->index_arg, 4};
    const std::string& count = call.type_args[1];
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

}  // namespace

void MirGen::refuse_constant_lane(const ast::Call& call) {
  if (call.receiver || program_defines(call.method)) return;
  const std::optional<LaneAccess> access = lane_access(call);
  if (!access || access->index_arg >= call.args.size()) return;
  const std::optional<int64_t> lane = written_lane(call.args[access->index_arg]);
  if (lane && (*lane < 0 || *lane >= access->lanes)) {
    report("E2035", fmt::format("Array index out of bounds: lane {} of a vector of {} lanes in `{}`", *lane,
                                access->lanes, call.method));
  }
}

uint32_t MirGen::lower_call(const ast::Call& call, uint32_t id) {
  // `collect::<BinaryHeap<_>>()`: a turbofish names a type as a `let` does.
  for (const std::string& written : call.type_args) refuse_unheld_type(written);
  refuse_constant_lane(call);
  // A variable called: the closure it holds. A variable of another type
  // hides a function of its name only when it holds a callable.
  if (auto local = call.receiver ? locals.end() : locals.find(call.method); local != locals.end()) {
    const Type* held = types.get(local->second);
    const bool callable = closure_values_.count(local->second) || (held && held->is(types::TypeTag::Function));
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

// The names with a lowering of their own. Each applies only with the arity
// (and without the receiver) it is listed with; anything else is an ordinary
// call.
std::optional<uint32_t> MirGen::lower_recognised_call(const ast::Call& call, uint32_t id) {
  const std::string& m = call.method;
  const size_t argc = call.args.size();
  // The program's own function of a name always wins over the built-in
  // lowering of that name.
  const std::optional<std::string> in_module = in_own_module(m);
  const bool plain = !call.receiver && !program_defines(m) && !(in_module && program_defines(*in_module));
  if (plain) {
    // `Circle(5)` for a variant that one enum declares.
    if (auto variant = variant_named(m, nullptr); variant && !locals.count(m)) {
      return lower_variant_call(*variant, call.args);
    }
  }
  auto unit_result = [&] {
    uint32_t r = take_id();
    set(r, MirExpr::Lit{0}, ty::unit());
    return r;
  };

  // `exit(code)` after `use std::process::exit;`: the C library's `exit`
  // would run exit-time destructors while the program's threads run on.
  if (plain && m == "exit" && argc == 1) {
    return lower_call(ast::Call{std::nullopt, "kivo_process_exit", call.args, {}, false}, id);
  }
  if (plain && m == "drop" && argc == 1) {
    if (auto dropped = lower_mem_exchange("std::mem::drop", call.args)) return *dropped;
  }
  if (plain && (m == "copy" || m == "move") && argc == 1) {
    uint32_t a = lower_expr(call.args[0]);
    set(id, value_of(a), type_or_i64(a));
    return id;
  }
  if (plain && m == "syscall" && argc >= 1) {
    mir::IdList ids;
    for (const auto& a : call.args) ids.push_back(lower_expr(a));
    uint32_t number = ids.front();
    ids.erase(ids.begin());
    set(id, MirExpr::Syscall{number, std::move(ids)}, ty::i64());
    return id;
  }
  if (plain && m == "__builtin_swap" && argc >= 3) {
    uint32_t p = lower_expr(call.args[0]);
    uint32_t q = lower_expr(call.args[1]);
    uint32_t n = lower_expr(call.args[2]);
    emit(MirStmt::Swap{p, q, n});
    return unit_result();
  }
  if (plain && m == "sink" && argc == 2) {
    uint32_t p = lower_expr(call.args[0]);
    uint32_t v = lower_expr(call.args[1]);
    emit(MirStmt::PtrStore{p, v, 8});
    return unit_result();
  }
  if (plain && (m == "pre" || m == "post" || m == "invariant") && argc >= 1) {
    uint32_t c = lower_expr(call.args[0]);
    std::string message = fmt::format("{} assertion", m);
    if (argc >= 2)
      if (auto text = call.args[1].get_if<ast::StringLit>()) message = text->value;
    if (m == "pre")
      emit(MirStmt::PreCheck{std::move(message), c});
    else if (m == "post")
      emit(MirStmt::PostCheck{std::move(message), c});
    else
      emit(MirStmt::InvariantCheck{std::move(message), c});
    return unit_result();
  }
  if (plain && m == "source" && argc == 1) {
    uint32_t p = lower_expr(call.args[0]);
    set(id, MirExpr::Deref{p, 8}, ty::i64());
    return id;
  }
  if (plain && (m == "begin" || m == "end" || m == "successor" || m == "predecessor") && argc == 1) {
    uint32_t x = lower_expr(call.args[0]);
    uint32_t k = next_id_with_lit(m == "successor" || m == "predecessor" ? 1 : 0);
    set(id, MirExpr::BinaryOp{x, m == "predecessor" ? "-" : "+", k}, ty::i64());
    return id;
  }
  if (plain && m == "advance" && argc == 2) {
    uint32_t a = lower_expr(call.args[0]);
    uint32_t b = lower_expr(call.args[1]);
    set(id, MirExpr::BinaryOp{a, "+", b}, ty::i64());
    return id;
  }
  if (plain && (argc == 1 || argc == 4) &&
      (m == frontend::macro_expand::kPrintByType || m == frontend::macro_expand::kTextByType)) {
    return lower_format_by_type(*this, call, id);
  }
  if (plain && m == frontend::macro_expand::kWriteText && argc == 2) return lower_write_text(call, id);
  if (plain && m == frontend::macro_expand::kDerivedDebug && argc == 2) return lower_derived_debug(call, id);
  if (plain && m == frontend::macro_expand::kEprintText && argc == 1) {
    emit(MirStmt::VoidCall{"eprint_str", {lower_expr(call.args[0])}});
    return unit_result();
  }
  if (plain && m == frontend::macro_expand::kVectorRepeat && argc == 2) return lower_vector_repeat(call.args[0], call.args[1], id);
  if (plain && m == "println") {
    mir::IdList ids;
    for (const auto& a : call.args) ids.push_back(lower_expr(a));
    refuse_plain_println(ids);
    emit(MirStmt::VoidCall{"println", std::move(ids)});
    return unit_result();
  }
  if (plain && std::string_view(m).substr(0, 7) == "trait::") return lower_trait_answer(call, id);
  if (m == "call" && call.receiver && (*call.receiver)->is<ast::Var>() &&
      !locals.count((*call.receiver)->as<ast::Var>().name)) {
    mir::IdList ids;
    for (const auto& a : call.args) ids.push_back(lower_expr(a));
    emit(MirStmt::Call{(*call.receiver)->as<ast::Var>().name, std::move(ids), lower_type_args(call.type_args),
                       id});
    set_slot(id, ty::i64());
    return id;
  }
  return std::nullopt;
}

// An ordinary call: the receiver, when present, is the first operand.
uint32_t MirGen::lower_ordinary_call(const ast::Call& call, uint32_t id) {
  const std::string& m = call.method;
  // `Version(1, 2, 3)` builds a tuple struct, whose fields are named "0", "1", ...
  if (const ast::Params* fields = !call.receiver && !program_defines(m) && declarations_
                                      ? declarations_->fields_of(m)
                                      : nullptr;
      fields && !fields->empty() && fields->front().first == "0" && fields->size() == call.args.size()) {
    ast::StructLit literal{m, {}};
    for (size_t k = 0; k < call.args.size(); ++k) literal.fields.emplace_back(std::to_string(k), call.args[k]);
    return lower_struct_lit(literal, id);
  }
  // `let p: Point = (1, 2).into();` is `Point::from((1, 2))`.
  if (m == "into" && call.receiver && call.args.empty() && &call == target_call_) {
    if (const auto* named = parse_target_ ? parse_target_->as<Type::Named>() : nullptr;
        named && (program_defines(named->name + "::from") || program_defines(named->name + "::from$0"))) {
      return lower_expr(ast::AstNode(ast::PathCall{{named->name}, "from", {**call.receiver}, {}}));
    }
  }
  if (auto size = call.receiver ? std::nullopt : lower_size_of(m, call.type_args, call.args.size())) return *size;
  if (auto chain = lower_iterator_chain(call, id)) return *chain;
  if (auto entry = lower_map_entry(call, id)) return *entry;
  if (auto order = lower_then_with(call, id)) return *order;
  mir::IdList ids;
  std::optional<Type> receiver_type;
  // The impl type whose method a receiver call runs, when one does.
  std::optional<std::string> method_owner;
  if (call.receiver) {
    // `v[1..3].sort()` would change a copy of those elements.
    static const std::set<std::string_view> kChangesInPlace = {
        "sort", "sort_unstable", "sort_by", "sort_by_key", "reverse", "swap", "fill", "copy_from_slice",
        "clone_from_slice", "iter_mut", "rotate_left", "rotate_right"};
    if (const auto* sub = (*call.receiver)->get_if<ast::Subscript>();
        sub && sub->index->is<ast::Range>() && kChangesInPlace.contains(m)) {
      report("E2034", fmt::format("Array index must be integer: `{}` on a range of elements is not supported; "
                                  "change the elements through their indexes",
                                  m));
    }
    // `v.pop().unwrap()`: the pop as the option Rust's gives.
    static const std::set<std::string_view> kOptionMethods = {
        "unwrap", "expect", "unwrap_or", "is_some", "is_none", "map", "and_then", "or_else", "unwrap_or_else",
        "unwrap_or_default", "ok_or", "ok_or_else", "map_or", "map_or_else", "filter", "is_some_and", "is_none_or"};
    const bool on_option = kOptionMethods.contains(m);
    uint32_t r = on_option ? lower_scrutinee(**call.receiver) : lower_expr(**call.receiver);
    if (auto shared = lower_shared_method(call, r, id)) return *shared;
    static const std::set<std::string_view> kTakesOut = {
        "pop", "remove", "clear", "truncate", "drain", "retain", "swap_remove", "split_off", "take", "replace",
        "dedup", "pop_front", "pop_back", "resize", "insert", "entry"};
    if (kTakesOut.contains(m)) note_dropped(r, "a method that takes values out of a container drops them");
    if (auto through = lower_through_borrow(call, r, id)) return *through;
    // `n.abs()` of `n: &i64` is the number's method, read through the
    // borrow as `(*n).abs()` is: the address itself is no number. The
    // elements `iter_mut` binds are such borrows too (`*x = x.round()`).
    if (const ty::ValueType held = value_type(r);
        held.is(ty::ValueType::Kind::Pointer) && held.element &&
        ty::is_scalar(*held.element)) {
      r = lower_deref(r);
    }
    ids.push_back(r);
    receiver_type = type_or_i64(r);
    method_owner = owner_of_method(m, r);
  }
  size_t written_back = 0;
  {
    const ast::FuncDef* def = nullptr;
    if (declarations_) def = declarations_->definition_of(method_owner ? *method_owner + "::" + m : m);
    // `v.push(x)` is the vector's own method even where the program has a
    // free function named `push`: a function without `self` is never called
    // on a receiver.
    if (def && call.receiver && !method_owner &&
        (def->params.empty() || def->params.front().first.find("self") == std::string::npos))
      def = nullptr;
    // On a trait object, the parameters of any type's method are the trait's.
    if (const ty::ValueType object = receiver_type ? ty::classify(&*receiver_type) : ty::ValueType{};
        declarations_ && object.is(ty::ValueType::Kind::Dyn)) {
      def = nullptr;
      for (const std::string& type : declarations_->implementors(object.name))
        if ((def = declarations_->definition_of(type + "::" + m))) break;
    }
    if (!def && !call.receiver && declarations_) {
      if (auto sibling = in_own_module(m)) def = declarations_->definition_of(*sibling);
    }
    const bool skip = def && call.receiver && !def->params.empty() && def->params.front().first.find("self") != std::string::npos;
    if (!def && receiver_type && ty::cell_payload(&*receiver_type, false)) {
      // A function named for an option's or result's closure is one.
      for (const auto& a : call.args) ids.push_back(lower_expected(a, nullptr));
    } else {
      // A method's own name: `impl<T> W<T>`'s T is bound by the receiver.
      const std::string callee = def && method_owner ? *method_owner + "::" + m : m;
      written_back = lower_arguments(def, callee, call.args, skip ? 1 : 0, ids);
    }
    // `&rc` given for `&T` is the value the `Rc` holds.
    const size_t first = ids.size() >= call.args.size() ? ids.size() - call.args.size() : 0;
    for (size_t k = 0; def && first + k < ids.size(); ++k) {
      const size_t at = k + (skip ? 1 : 0);
      if (at < def->params.size() && !wants_rc(*def, def->params[at].second))
        ids[first + k] = see_through_rc(ids[first + k]);
    }
  }
  if (call.receiver) {
    if (auto dispatched = lower_trait_object_call(m, ids, id)) {
      finish_arguments(written_back);
      return *dispatched;
    }
    if (auto on_map = lower_map_method(call, ids, id)) return *on_map;
  }
  // `use std::cmp::{max, min};` then `max(a, b)`: no function of the
  // program has the name, so it is the standard one.
  if (!call.receiver && (m == "max" || m == "min") && ids.size() == 2 && !program_defines(m) && !locals.count(m) &&
      !in_own_module(m)) {
    return choose_by_order(m == "max", make_slot_like(ids[0]), make_slot_like(ids[1]));
  }
  if (!call.receiver && !program_defines(m) && !closure_values_.empty()) {
    for (uint32_t& arg : ids) arg = host_argument(arg, m);
  }
  if (const ast::FuncDef* def = !call.receiver && declarations_ ? declarations_->definition_of(m) : nullptr) {
    refuse_unwritten_constants(*def, call);
    for (size_t k = 0; k < def->params.size() && k < call.args.size(); ++k) {
      if (auto declared = declared_type(def->params[k].second)) {
        const std::string where = fmt::format("parameter `{}` of `{}`", def->params[k].first, m);
        refuse_function_value(call.args[k], *declared, where);
        ids[k] = number_into(call.args[k], ids[k], *declared);
        refuse_mismatched_struct(call.args[k], ids[k], *declared, where);
        ids[k] = to_declared_float(call.args[k], ids[k], *declared, where);
      }
    }
  }

  // The length of a fixed-size array is part of its type.
  if (receiver_type && m == "len" && ids.size() == 1) {
    if (auto array = receiver_type->as<Type::Array>()) {
      if (auto n = std::get_if<types::ArraySize::Literal>(&array->size.v)) {
        set(id, MirExpr::Lit{static_cast<int64_t>(n->count)}, ty::i64());
        return id;
      }
    }
  }

  if (!method_owner) {
    if (auto written = lower_formatter_method(m, ids, id)) return *written;
  }
  // A number's, `bool`'s or `char`'s text is what `{}` shows of it, and so
  // is the text of a value whose type has a `Display` of the program's.
  if (receiver_type && m == "to_string" && ids.size() == 1 && !method_owner) {
    if (auto text = lower_user_format(ids[0], {}, false, id)) return *text;
    const std::optional<support::FormatKind> kind = format_kind(&*receiver_type);
    if (kind && *kind != support::FormatKind::Str) return lower_value_text(ids[0], *kind, {}, false, id);
  }

  // Integer arithmetic wraps at the value's width already, so the wrapping
  // methods are the operators themselves.
  if (receiver_type && ids.size() == 2 && !method_owner &&
      ty::classify(&*receiver_type).is(ty::ValueType::Kind::Integer)) {
    static const std::pair<std::string_view, std::string_view> kWrapping[] = {
        {"wrapping_add", "+"}, {"wrapping_sub", "-"}, {"wrapping_mul", "*"}};
    for (const auto& [method, op] : kWrapping) {
      if (m != method) continue;
      emit(MirStmt::Call{std::string(op), ids, {}, id});
      const std::optional<Type> kept = unsigned_result(op, ids[0], ids[1]);
      set_slot(id, kept.value_or(*receiver_type));
      return kept ? wrapped_to_width(id, *kept, op) : id;
    }
  }

  if (receiver_type && !method_owner) {
    if (auto order = lower_ordering_method(m, ids, id)) return *order;
  }

  // `offset` is pointer arithmetic whatever the receiver (a text's bytes are
  // read through it), unless the program defines its own.
  const bool offset = m == "offset" && call.receiver && ids.size() >= 2;
  if (receiver_type && !method_owner && !offset && ty::classify(&*receiver_type).is(ty::ValueType::Kind::Str)) {
    if (m == "extend" && ids.size() == 2 && call.receiver) return lower_text_extend(**call.receiver, ids, id);
    for (size_t k = 1; k < ids.size(); ++k) {
      const bool trim = m == "trim_matches" || m == "trim_start_matches" || m == "trim_end_matches";
      if (trim && ids.size() == 2 && text_pattern_kind(ids[1]) == TextPattern::Closure) {
        return lower_text_trim_predicate(m, ids[0], ids[1], id);
      }
      if (m != "split" && m != "find" && refuse_text_pattern(m, ids[k])) {
        set(id, MirExpr::Lit{0}, ty::i64());
        return id;
      }
    }
    if (auto mapped = lower_case_mapping_use(call, ids, id)) return *mapped;
    if (auto taken = lower_text_method(call, ids, id)) return *taken;
    if (auto option = lower_text_option(m, ids)) return *option;
    if (auto changed = lower_text_mutation(call, ids, id)) return *changed;
    // `s.push_str(t)` / `s.push(c)`: the variable holds the joined text.
    if ((m == "push_str" || m == "push") && ids.size() == 2 && call.receiver) {
      const uint32_t added = text_of_char(ids[1]);
      uint32_t joined = take_id();
      emit(MirStmt::Call{"host_str_concat", {ids[0], added}, {}, joined});
      set_slot(joined, ty::str());
      lower_assign_id(**call.receiver, joined);
      set(id, MirExpr::Lit{0}, ty::unit());
      return id;
    }
    // `s.clear()`: the variable holds empty text.
    if (m == "clear" && ids.size() == 1 && call.receiver) {
      uint32_t empty = take_id();
      set(empty, MirExpr::StringLit{""}, ty::str());
      lower_assign_id(**call.receiver, empty);
      set(id, MirExpr::Lit{0}, ty::unit());
      return id;
    }
    if ((m == "to_string" || m == "clone" || m == "to_owned" || m == "as_str" || m == "into") && ids.size() == 1) {
      set(id, value_of(ids.front()), ty::str());
      return id;
    }
    // The rest are one call of the runtime's string functions each.
    const support::TextMethod* method = support::find_text_method(m);
    if (!method) {
      report("E2006", fmt::format("Undefined function: no method `{}` of text taking {} argument{}", m,
                                  ids.size() - 1, ids.size() == 2 ? "" : "s"));
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
    // A character argument is the text of that character.
    for (size_t k = 1; k < ids.size(); ++k) ids[k] = text_of_char(ids[k]);
    emit(MirStmt::Call{std::string(method->runtime), std::move(ids), {}, id});
    set_slot(id, method->result == support::TextResult::Truth    ? ty::boolean()
                 : method->result == support::TextResult::Number ? ty::i64()
                                                                 : ty::str());
    return id;
  }

  if (receiver_type && !method_owner) {
    if (m == "into" && ids.size() == 1)
      if (auto converted = into_number(call, ids.front())) return *converted;
    if (auto numeric = lower_numeric_method(m, ids, id)) return *numeric;
    if (auto cell = lower_cell_combinator(call, ids, id)) return *cell;
    if (auto element = lower_sequence_get(m, ids)) return *element;
    // `clone` of a value the program gives no `clone` of its own: a struct,
    // array or vector is copied, any other value is the word itself (the C
    // library's `clone` must never be reached by that name).
    if ((m == "clone" || m == "to_owned" || m == "to_vec") && ids.size() == 1) return copy_value(ids.front());
    // A slice of a whole vector or array is the sequence itself.
    if ((m == "as_slice" || m == "as_mut_slice") && ids.size() == 1) {
      const ty::ValueType held = ty::classify(&*receiver_type);
      if (held.is(ty::ValueType::Kind::Vector) || held.is(ty::ValueType::Kind::Array)) return ids.front();
    }
    // `boxed.as_ref()` of a `Box<Expr>`: a box is the address of what it
    // holds, so the borrow it gives is that same address.
    if ((m == "as_ref" || m == "as_mut") && ids.size() == 1 &&
        ty::classify(&*receiver_type).is(ty::ValueType::Kind::Struct)) {
      return ids.front();
    }
  }
  // A vector reached through an address (`map.entry(k).or_default()`): a
  // push that moves it stores the new address there.
  if (const ty::ValueType held = receiver_type ? ty::classify(&*receiver_type) : ty::ValueType{};
      held.is(ty::ValueType::Kind::Pointer) && held.element && ty::is_dynamic_array(*held.element) &&
      (m == "push" || m == "len" || m == "pop")) {
    const uint32_t address = ids.front();
    uint32_t vector = take_id();
    set(vector, MirExpr::Deref{address, 8}, *held.element);
    ids.front() = vector;
    if (m == "pop" && ids.size() == 1 && unused_result_ != &call) return popped_option(vector);
    if (m != "push" || ids.size() != 2) return lower_vector_method(call, m, ids, id);
    uint32_t moved = take_id();
    emit(MirStmt::Call{"kivo_vec_push", ids, {}, moved});
    set_slot(moved, ty::i64());
    emit(MirStmt::PtrStore{address, moved, 8});
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  }
  if (receiver_type && !method_owner) {
    if (auto done = lower_cursor_method(m, ids, id)) return *done;
    if (auto done = lower_deque_method(call, ids, id)) return *done;
    if (auto done = lower_sequence_call(call, ids, id)) return *done;
    if (auto done = lower_sequence_method(m, ids, id)) return *done;
  }
  if (receiver_type && ty::is_dynamic_array(*receiver_type) && (m == "push" || m == "len" || m == "pop")) {
    if (m == "pop" && ids.size() == 1 && unused_result_ != &call) return kept_pop(call, ids.front());
    return lower_vector_method(call, m, ids, id);
  }

  if (method_owner) {
    type_generic_receiver(call, *method_owner, m, ids);
    const uint32_t result = call_impl_method(*method_owner, m, std::move(ids), lower_type_args(call.type_args), id);
    finish_arguments(written_back);
    return result;
  }

  std::string base = m;
  // A bare `Some(x)` builds the same option cell as `Option::Some(x)`.
  if (!call.receiver && m == "Some" && ids.size() == 1) base = "Option::Some";
  // Inside a module its own functions are called by their bare names.
  if (!call.receiver && !program_defines(m)) {
    if (auto sibling = in_own_module(m); sibling && program_defines(*sibling)) base = *sibling;
  }
  if (receiver_type && ty::is_dynamic_array(*receiver_type)) {
    if (m == "len")
      base = "array_len";
    else if (m == "push")
      base = "array_push";
    else
      base = fmt::format("{}::{}", ty::display_name(*receiver_type), m);
    if (base != "array_len" && base != "array_push" && !program_defines(base)) {
      // No runtime function answers to it: stop here, naming the method.
      report("E2006", fmt::format("Undefined function: no method `{}` of a vector taking {} argument{}", m,
                                  ids.size() - 1, ids.size() == 2 ? "" : "s"));
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
  }

  bool pointer_receiver = false;
  if (call.receiver && m == "add") {
    auto p = param_types.find(ids.front());
    pointer_receiver = p != param_types.end() && (p->second.find("*mut") != std::string::npos ||
                                                  p->second.find("*const") != std::string::npos);
  }
  bool pointer_arithmetic =
      std::string_view(base).substr(0, 5) == "add_*" || (m == "offset" && call.receiver) || pointer_receiver;
  // With fewer than a base and a count it stays an ordinary call.
  if (pointer_arithmetic && ids.size() >= 2) {
    uint8_t w = m == "offset" ? 1 : pointee_width(base);
    uint32_t s = take_id();
    set_expr(s, MirExpr::Lit{w});
    uint32_t scaled = take_id();
    set_expr(scaled, MirExpr::BinaryOp{ids[1], "*", s});
    set(id, MirExpr::BinaryOp{ids[0], "+", scaled}, ty::i64());
    pointer_widths[id] = w;
    return id;
  }

  std::string callee = fmt::format("{}_{}", base, ids.size());
  std::vector<Type> type_args = lower_type_args(call.type_args);
  if (type_args.empty() && !call.receiver && &call == target_call_) type_args = type_args_from_target(base, ids);
  std::optional<Type> declared = result_type(base, ids, type_args);
  if (!declared && !call.receiver && !program_defines(base)) {
    declared = host_result_type(base);
  }
  if (type_args.empty() && !call.receiver) type_args = instance_type_args(m, ids);
  const mir::IdList ids_copy = ids;
  emit(MirStmt::Call{std::move(callee), std::move(ids), std::move(type_args), id});
  finish_arguments(written_back);
  // The result is what the callee declares: a truth value that `!` negates,
  // an array to index, a struct to read fields of, text to print.
  std::optional<Type> cell = constructed_cell(base, *this, ids_copy);
  if (base == "Option::Some" && call.args.size() == 1 && is_lone_none(call.args[0]))
    cell = Type::named("Option", {Type::named("Option")});
  if (base == "array_push") {
    set_slot(id, ty::unit());
  } else if (cell && !declared) {
    set_slot(id, std::move(*cell));
  } else if (declared) {
    set_slot(id, std::move(*declared));
  } else if (base == "array_len") {
    set_slot(id, ty::i64());
  } else {
    set_unknown_slot(id);
  }
  return single_result(id);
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
  emit(MirStmt::Call{fmt::format("{}_{}", callee, ids.size()), std::move(ids), std::move(type_args), id});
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
  if (generic_function_) {
    // The body of a generic function: each call with a struct or an enum
    // runs an instance where the receiver's type is known. Reaching this
    // copy means the type was not known at the call, so it stops there.
    emit(MirStmt::PreCheck{fmt::format("`.{}()` of a generic function's parameter needs the parameter's type; it "
                                       "was not known where `{}` was called",
                                       m, function_),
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
  if (m == "pop") return unused_result_ == &call ? pop_last(ids.front()) : kept_pop(call, ids.front());
  emit(MirStmt::Call{"kivo_vec_len", ids, {}, id});
  set_slot(id, ty::i64());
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

namespace {

// The values an integer type narrower than 64 bits (or unsigned) holds,
// for `parse`; none for i64, which the runtime's reading checks itself.
std::optional<std::pair<int64_t, int64_t>> parse_bounds(const Type& type) {
  using types::TypeTag;
  struct Bounds {
    TypeTag tag;
    int64_t low;
    int64_t high;
  };
  static constexpr Bounds kBounds[] = {
      {TypeTag::I8, -128, 127},        {TypeTag::I16, -32768, 32767},
      {TypeTag::I32, INT32_MIN, INT32_MAX}, {TypeTag::U8, 0, 255},
      {TypeTag::U16, 0, 65535},        {TypeTag::U32, 0, UINT32_MAX},
  };
  for (const Bounds& b : kBounds)
    if (type.is(b.tag)) return std::pair{b.low, b.high};
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> MirGen::lower_text_method(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  const std::string& m = call.method;
  auto vector_of = [&](std::string_view function, mir::IdList args, Type element) {
    emit(MirStmt::Call{std::string(function), std::move(args), {}, id});
    set_slot(id, ty::dynamic_array(std::move(element)));
    return id;
  };
  if (auto searched = lower_text_search(m, ids, id)) return searched;
  if (m == "chars" && ids.size() == 1) return vector_of("kivo_str_chars", {ids[0]}, Type{Type::Char{}});
  if (m == "is_empty" && ids.size() == 1) {
    uint32_t n = take_id();
    emit(MirStmt::Call{"host_str_len", {ids[0]}, {}, n});
    set_slot(n, ty::i64());
    set(id, MirExpr::BinaryOp{n, "==", next_id_with_lit(0)}, ty::boolean());
    return id;
  }
  if ((m == "bytes" || m == "as_bytes" || m == "into_bytes") && ids.size() == 1) {
    // The text's bytes as `u8`s, read one at a time from where it lies.
    const Type byte{Type::U8{}};
    uint32_t n = take_id();
    emit(MirStmt::Call{"host_str_len", {ids[0]}, {}, n});
    set_slot(n, ty::i64());
    emit(MirStmt::Call{"kivo_vec_new", {n}, {}, id});
    set_slot(id, ty::dynamic_array(byte));
    const uint32_t text = make_slot(ids[0], ty::str());
    count_loop(n, [&](uint32_t i) {
      uint32_t at = take_id();
      set(at, MirExpr::BinaryOp{text, "+", i}, ty::i64());
      uint32_t b = take_id();
      set(b, MirExpr::Deref{at, 1}, byte);
      push_into(id, make_slot(b, byte));
    });
    return id;
  }
  if ((m == "split_whitespace" || m == "lines") && ids.size() == 1) {
    return vector_of(m == "lines" ? "kivo_str_lines" : "kivo_str_split_whitespace", {ids[0]}, ty::str());
  }
  if ((m == "split" || m == "find") && ids.size() == 2) {
    const TextPattern pattern = text_pattern_kind(ids[1]);
    if (pattern == TextPattern::Closure) return lower_text_predicate(m, ids[0], ids[1], id);
    if (pattern == TextPattern::CharSet && refuse_text_pattern(m, ids[1])) {
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
  }
  if (m == "split" && ids.size() == 2) {
    return vector_of("kivo_str_split", {ids[0], text_of_char(ids[1])}, ty::str());
  }
  if ((m == "trim_matches" || m == "trim_start_matches" || m == "trim_end_matches") && ids.size() == 2) {
    const uint32_t by = text_of_char(ids[1]);
    if (!ty::classify(types.get(by)).is(ty::ValueType::Kind::Str)) {
      report("E2008", fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here, not a "
                                  "closure",
                                  m));
      set(id, MirExpr::Lit{0}, ty::str());
      return id;
    }
    const int64_t sides = m == "trim_matches" ? 3 : m == "trim_start_matches" ? 1 : 2;
    emit(MirStmt::Call{"host_str_trim_matches", {ids[0], by, next_id_with_lit(sides)}, {}, id});
    set_slot(id, ty::str());
    return id;
  }
  if ((m == "rsplit" && ids.size() == 2) || ((m == "splitn" || m == "rsplitn") && ids.size() == 3)) {
    const bool limited = ids.size() == 3;
    const uint32_t by = text_of_char(ids.back());
    if (!ty::classify(types.get(by)).is(ty::ValueType::Kind::Str)) {
      report("E2008", fmt::format("Argument type mismatch: text's `{}` takes a `&str` or a `char` here", m));
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
    const uint32_t limit = limited ? ids[1] : next_id_with_lit(-1);
    const uint32_t from_end = next_id_with_lit(m.starts_with('r') ? 1 : 0);
    return vector_of("kivo_str_splitn", {ids[0], by, limit, from_end}, ty::str());
  }
  if (m == "matches" && ids.size() == 2) {
    // The non-overlapping occurrences of a text or character: as many as
    // the pieces a split at it makes, less one, each the pattern itself.
    const uint32_t by = text_of_char(ids[1]);
    if (!ty::classify(types.get(by)).is(ty::ValueType::Kind::Str)) {
      report("E2008", "Argument type mismatch: `matches` takes a text or a character here, not a closure");
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
    const uint32_t pieces = make_slot_like(vector_of("kivo_str_split", {ids[0], by}, ty::str()));
    uint32_t found = take_id();
    set(found, MirExpr::BinaryOp{sequence_length(pieces), "-", next_id_with_lit(1)}, ty::i64());
    uint32_t out = take_id();
    emit(MirStmt::Call{"kivo_vec_new", {next_id_with_lit(0)}, {}, out});
    set_slot(out, ty::dynamic_array(ty::str()));
    count_loop(make_slot(found, ty::i64()), [&](uint32_t) { push_into(out, by); });
    return out;
  }
  if (m == "find" && ids.size() == 2) {
    // Rust's option: Some(byte index of the first match) or None.
    const uint32_t by = text_of_char(ids[1]);
    if (!ty::classify(types.get(by)).is(ty::ValueType::Kind::Str)) {
      report("E2008", "Argument type mismatch: text's `find` takes a `&str` or a `char` here");
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
    const auto [at, found] = searched_position("host_str_find", ids[0], by);
    return option_cell(found, Type{Type::Usize{}}, [&] { return at; });
  }
  if (m == "parse" && ids.size() == 1) {
    // The number type: `parse::<T>()`, else what the `let` declares.
    std::optional<Type> target;
    if (!call.type_args.empty()) target = declared_type(call.type_args.front());
    if (!target && parse_target_) target = *parse_target_;
    // Read where an option or a result of a number is wanted: that number;
    // where a vector of numbers is, its element.
    if (std::optional<Type> held = ty::cell_payload(target ? &*target : nullptr, false)) target = held;
    if (const ty::ValueType shape = ty::classify(target ? &*target : nullptr);
        call.type_args.empty() && shape.is(ty::ValueType::Kind::Vector) && shape.element) {
      target = *shape.element;
    }
    // A type of the program's own reads itself through its `impl FromStr`.
    if (const auto* named = target ? target->as<Type::Named>() : nullptr;
        named && program_defines(named->name + "::from_str")) {
      return call_impl_method(named->name, "from_str", {ids[0]}, {}, id);
    }
    const bool floating = target && (target->is(types::TypeTag::F64) || target->is(types::TypeTag::F32));
    if (!target || (!floating && !ty::classify(&*target).is(ty::ValueType::Kind::Integer)) ||
        target->is(types::TypeTag::Char)) {
      report("E2008", "Argument type mismatch: `parse` needs the number type it reads, as `parse::<i64>()` or "
                      "`let n: i64 = s.parse().unwrap()`");
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
    const Type cell_type = Type::named("Result", {*target, ty::parse_error(floating)});
    uint32_t ok = take_id();
    // An unsigned number takes no '-' (not even "-0"), and u64 reads up to
    // its own largest value, past i64's.
    const bool word = target->is(types::TypeTag::U64) || target->is(types::TypeTag::Usize);
    const bool unsigned_int = word || target->is(types::TypeTag::U8) || target->is(types::TypeTag::U16) ||
                              target->is(types::TypeTag::U32);
    emit(MirStmt::Call{floating ? "kivo_str_is_f64" : unsigned_int ? "kivo_str_is_u64" : "kivo_str_is_i64", {ids[0]},
                       {}, ok});
    set_slot(ok, ty::boolean());
    // Read as an i64 (range checks compare it signed), then typed as the target.
    uint32_t read = take_id();
    emit(MirStmt::Call{floating ? "kivo_str_to_f64" : "kivo_str_to_i64", {ids[0]}, {}, read});
    set_slot(read, floating ? ty::f64() : ty::i64());
    // An f32 is the double read rounded to single precision, as every f32
    // value is held.
    const bool single = target->is(types::TypeTag::F32);
    uint32_t value = take_id();
    if (single) {
      set(value, MirExpr::As{read, *target}, *target);
    } else {
      set(value, MirExpr::Var{read}, floating ? ty::f64() : *target);
    }
    auto message = [&] {
      uint32_t text = take_id();
      emit(MirStmt::Call{"kivo_str_parse_error", {ids[0], next_id_with_lit(floating ? 1 : unsigned_int ? 2 : 0)}, {},
                         text});
      set_slot(text, ty::str());
      return text;
    };
    std::function<uint32_t()> bad = message;
    if (std::optional<std::pair<int64_t, int64_t>> bounds = floating ? std::nullopt : parse_bounds(*target)) {
      // A number outside the type's range is an error, as Rust's parse of
      // a narrower type gives (a sign on an unsigned type is a bad digit).
      auto compare = [&](const char* op, int64_t limit) {
        uint32_t t = take_id();
        set(t, MirExpr::BinaryOp{read, op, next_id_with_lit(limit)}, ty::boolean());
        return t;
      };
      auto text = [&](std::string_view words) {
        uint32_t t = take_id();
        set(t, MirExpr::StringLit{std::string(words)}, ty::str());
        return t;
      };
      const uint32_t parsed = ok;
      const uint32_t small = either(parsed, [&] { return compare("<", bounds->first); },
                                    [&] { return bool_constant(false); }, ty::boolean());
      const uint32_t large = either(parsed, [&] { return compare(">", bounds->second); },
                                    [&] { return bool_constant(false); }, ty::boolean());
      const uint32_t inside = either(small, [&] { return bool_constant(false); }, [&] { return negate_bool(large); },
                                     ty::boolean());
      ok = either(parsed, [&] { return inside; }, [&] { return bool_constant(false); }, ty::boolean());
      const bool unsigned_target = bounds->first == 0;
      // Runs after this block: what it uses from the block is copied.
      bad = [&, text, small, large, unsigned_target] {
        return either(large, [&] { return text("number too large to fit in target type"); }, [&] {
          if (unsigned_target) return message();
          return either(small, [&] { return text("number too small to fit in target type"); }, message, ty::str());
        }, ty::str());
      };
    }
    return result_cell(ok, cell_type, [&] { return value; }, bad);
  }
  return std::nullopt;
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
  const int64_t kind = !element ? 0
                       : element->is(types::TypeTag::F64) || element->is(types::TypeTag::F32) ? 2
                       : ty::classify(element).is(ty::ValueType::Kind::Str)                  ? 3
                       : element->is(types::TypeTag::U64) || element->is(types::TypeTag::Usize) ? 1
                                                                                                : 0;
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
    // Structs, enums, tuples and collections are addresses: equal ones sit at
    // other addresses, so each element is found by its `==` (the program's
    // own `eq`, else the derived one, part by part).
    if (element && (ty::changed_in_place(*element) || ty::is_dynamic_array(*element)) &&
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

uint32_t MirGen::lower_matched(const ast::AstNode& node, const std::vector<const ast::AstNode*>& patterns) {
  const bool by_reference = std::any_of(patterns.begin(), patterns.end(),
                                        [](const ast::AstNode* p) { return binds_by_reference(*p); });
  const ast::AstNode* place = &node;
  const auto* borrow = node.get_if<ast::UnaryOp>();
  if (borrow && borrow->op == "&mut") place = &*borrow->expr;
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
  // An enum's fields lie in its block, which the names bound to them write
  // back to (`note_payload_cell`).
  if (read && enum_of(read)) return read;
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
    if (held.is(ty::ValueType::Kind::Str)) return *lower_text_mutation(*call, {vector}, id);
    emit(MirStmt::Call{"pop_1", {vector}, {}, id});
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
      element = type_or_i64(v);
      push_into(vector, v);
    });
  });
  // `vec![None; n]`: options whose payload the first `v[i] = Some(x)` types.
  if (is_lone_none(value)) element = Type::named("Option", {ty::named(std::string(kUntypedElement))});
  const Type type = ty::dynamic_array(element.value_or(ty::i64()));
  types.insert_or_assign(vector, type);
  set(id, MirExpr::Var{vector}, type);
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
  if (!generic_function_ || !declarations_) return false;
  const ast::FuncDef* def = declarations_->definition_of(function_);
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
      emit(MirStmt::PreCheck{fmt::format("`{}` needs the type its generic function was called with; it was not "
                                         "known where `{}` was called",
                                         call.method, function_),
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

uint32_t MirGen::lower_path_call(const ast::PathCall& call, uint32_t id) {
  std::string name = call.method;
  if (!call.path.empty()) name = fmt::format("{}::{}", fmt::join(call.path, "::"), call.method);
  if (auto reversed = lower_reverse(name, call.args)) return *reversed;
  if (!call.path.empty() && call.path.front() == "Self" && !self_type_.empty())
    name = fmt::format("{}::{}", self_type_, call.method);
  // `geometry::shapes::unit()`: a nested module's items are known by the
  // innermost module's name, so the leading modules of a path are dropped.
  for (size_t drop = 1; drop < call.path.size() && !program_defines(name); ++drop) {
    std::vector<std::string> rest(call.path.begin() + static_cast<std::ptrdiff_t>(drop), call.path.end());
    if (const std::string shorter = fmt::format("{}::{}", fmt::join(rest, "::"), call.method);
        program_defines(shorter)) {
      name = shorter;
    }
  }

  // `std::collections::HashMap::new()` is `HashMap::new()`: the standard
  // types are known by their own names.
  for (std::string_view module :
       {"std::collections::", "std::string::", "std::vec::", "std::boxed::", "std::rc::", "std::cell::"}) {
    if (name.starts_with(module) && !program_defines(name)) name = name.substr(module.size());
  }
  if (!program_defines(name) && call.args.size() == 1 && program_defines(name + "$0")) {
    return lower_overload_call(name, call.args[0], id);
  }
  if (auto text = lower_text_from_bytes(name, call, id)) return *text;
  // Text needs no owning copy in this value model: `String::from(s)` and
  // `String::new()` are the text itself.
  if (!program_defines(name)) {
    if (name == "String::from" && call.args.size() == 1) {
      uint32_t v = lower_expr(call.args[0]);
      set(id, value_of(v), ty::str());
      return id;
    }
    // `Vec::from([1, 2])`, `VecDeque::from(v)`: a vector of copies of the
    // elements, as `iter().cloned().collect()` gathers them.
    if ((name == "Vec::from" || name == "VecDeque::from") && call.args.size() == 1) {
      ast::AstNode walk(ast::Call{ast::NodeBox(call.args[0]), "iter", {}, {}, false});
      ast::AstNode copies(ast::Call{ast::NodeBox(std::move(walk)), "cloned", {}, {}, false});
      return lower_call(ast::Call{ast::NodeBox(std::move(copies)), "collect", {}, {"Vec<_>"}, false}, id);
    }
    // `u64::from(n)`, `f64::from(i)`, `char::from(b)`: the conversions `From`
    // offers between numbers and characters lose nothing, as `as` does then.
    static const std::set<std::string_view> kConvertible = {"i8",  "i16", "i32",   "i64", "isize", "u8",  "u16",
                                                            "u32", "u64", "usize", "f32", "f64",   "char"};
    if (const size_t split = name.find("::"); call.args.size() == 1 && split != std::string::npos &&
                                               name.substr(split) == "::from" &&
                                               kConvertible.contains(name.substr(0, split))) {
      return lower_expr(ast::AstNode(ast::Cast{ast::NodeBox(call.args[0]), name.substr(0, split)}));
    }
    // A box is the value it holds (a closure, a struct's address).
    // Boxed where a trait object is expected (a branch of an `if` that
    // gives one), it is that object.
    if (auto shared = lower_shared_path_call(name, call.args, id)) return *shared;
    if (name == "Box::new" && call.args.size() == 1) {
      const uint32_t boxed = lower_value_copy(call.args[0]);
      const Type* held = types.get(boxed);
      const auto* named = held ? held->as<Type::Named>() : nullptr;
      const ty::ValueType target = ty::classify(parse_target_ ? &*parse_target_ : nullptr);
      if (named && target.is(ty::ValueType::Kind::Dyn) && declarations_ &&
          declarations_->trait_object_tag(named->name) != 0)
        return to_trait_object(boxed, &*parse_target_);
      return boxed;
    }
    if (name.ends_with("::default") && call.args.empty()) {
      if (auto made = lower_default(name.substr(0, name.size() - 9), id)) return *made;
    }
    if (name == "String::new" && call.args.empty()) {
      set(id, MirExpr::StringLit{""}, ty::str());
      return id;
    }
    // Strings grow as they are written; the capacity is only evaluated.
    if (name == "String::with_capacity" && call.args.size() == 1) {
      lower_expr(call.args[0]);
      set(id, MirExpr::StringLit{""}, ty::str());
      return id;
    }
    if ((name == "HashMap::new" || name == "BTreeMap::new") && call.args.empty()) {
      return new_map(name == "BTreeMap::new", id);
    }
    if ((name == "std::cmp::max" || name == "cmp::max" || name == "std::cmp::min" || name == "cmp::min") &&
        call.args.size() == 2) {
      const uint32_t a = make_slot_like(lower_expr(call.args[0]));
      const uint32_t b = make_slot_like(lower_expr(call.args[1]));
      return choose_by_order(name.ends_with("max"), a, b);
    }
    // `std::process::exit(code)` (also `process::exit` after `use
    // std::process;`) ends the program with `code`, its output flushed.
    if ((name == "std::process::exit" || name == "process::exit") && call.args.size() == 1) {
      return lower_call(ast::Call{std::nullopt, "kivo_process_exit", call.args, {}, false}, id);
    }
    if (auto exchanged = lower_mem_exchange(name, call.args)) return *exchanged;
    if (auto method = lower_scalar_method_path(call)) return *method;
    if (auto size = lower_size_of(name, call.type_args, call.args.size())) return *size;
    if ((name == "char::from_digit" || name == "std::char::from_digit") && call.args.size() == 2) {
      return char_from_digit(lower_expr(call.args[0]), lower_expr(call.args[1]));
    }
    if ((name == "char::from_u32" || name == "std::char::from_u32") && call.args.size() == 1) {
      // Every code point but the surrogates and those past the last one.
      const uint32_t code = make_slot(lower_expr(call.args[0]), ty::i64());
      uint32_t low = take_id();
      set(low, MirExpr::BinaryOp{code, "<", next_id_with_lit(0xD800)}, ty::boolean());
      uint32_t high = take_id();
      set(high, MirExpr::BinaryOp{code, ">", next_id_with_lit(0xDFFF)}, ty::boolean());
      uint32_t below_end = take_id();
      set(below_end, MirExpr::BinaryOp{code, "<=", next_id_with_lit(0x10FFFF)}, ty::boolean());
      uint32_t upper = take_id();
      set(upper, MirExpr::BinaryOp{high, "&", below_end}, ty::boolean());
      uint32_t valid = take_id();
      set(valid, MirExpr::BinaryOp{low, "|", upper}, ty::boolean());
      return option_cell(valid, Type{Type::Char{}}, [&] { return make_slot(code, Type{Type::Char{}}); });
    }
    if ((name == "HashSet::new" || name == "BTreeSet::new") && call.args.empty()) {
      return new_map(name == "BTreeSet::new", id, true);
    }
    if (name == "HashMap::with_capacity" && call.args.size() == 1) {
      lower_expr(call.args[0]);
      return new_map(false, id);
    }
    // An empty vector; its elements' type is what `let v: Vec<T>` declares,
    // else what the first push gives it.
    if (((name == "Vec::new" || name == "VecDeque::new") && call.args.empty()) ||
        ((name == "Vec::with_capacity" || name == "VecDeque::with_capacity") && call.args.size() == 1)) {
      uint32_t capacity = call.args.empty() ? next_id_with_lit(0) : lower_expr(call.args[0]);
      emit(MirStmt::Call{"kivo_vec_new", {capacity}, {}, id});
      set_slot(id, ty::dynamic_array(ty::named(std::string(kUntypedElement))));
      return id;
    }
  }

  // `Pair::new(..)` of `impl<T> Pair<T>`; the standard library's own
  // stand-ins (`HashMap::new`) are built in above.
  if (!program_defines(name)) {
    if (std::optional<std::string> owner = generic_impl_owner(name, call.method))
      name = fmt::format("{}::{}", *owner, call.method);
  }

  // `Enum::Variant(a, b)` builds the variant. The option and result
  // constructors build the runtime's cells instead, which is what `match`,
  // `if let` and `?` test. A function of the program's own always wins.
  // A loaded module's functions are registered under their own names, so
  // `units::Meters` may name the function `Meters`.
  const bool defined =
      declarations_ && (declarations_->definition_of(name) ||
                        (!call.path.empty() && !enum_named(fmt::format("{}", fmt::join(call.path, "::"))) &&
                         !variant_named(name, nullptr) && declarations_->definition_of(call.method)));
  if (!defined && !is_cell_constructor(name)) {
    if (auto variant = variant_named(name, nullptr)) return lower_variant_call(*variant, call.args);
    if (!call.path.empty() && call.type_args.empty() && starts_upper(call.method) && !is_known_name(name) &&
        !(declarations_ && declarations_->result_of(name))) {
      report("E2028", fmt::format("Invalid enum variant: nothing declares `{}`", name));
      set(id, MirExpr::Lit{0}, ty::i64());
      return id;
    }
  }
  mir::IdList ids;
  // A loaded module's function is registered under its own name.
  const std::string& known = declarations_ && !declarations_->definition_of(name) && defined ? call.method : name;
  const size_t written_back = lower_arguments(declarations_ ? declarations_->definition_of(known) : nullptr, known, call.args, 0, ids);
  std::string callee = fmt::format("{}_{}", name, ids.size());
  std::vector<Type> type_args = lower_type_args(call.type_args);
  // `Grid::<f64>::new(2)`: arguments written on a generic impl's type are
  // its own, not the method's.
  const bool generic_impl_path = !type_args.empty() && is_plain_generic_impl_method(name) &&
                                 type_args.size() == ty::argument_texts(*declarations_->self_type_of(name)).size();
  std::optional<Type> declared = result_type(name, ids, generic_impl_path ? std::vector<Type>{} : type_args);
  if (!declared && known != name) declared = result_type(known, ids, type_args);
  if (!declared && !defined) declared = constructed_cell(name, *this, ids);
  if (type_args.empty()) type_args = instance_type_args(name, ids);
  if (type_args.empty() || generic_impl_path) {
    if (!generic_impl_path) type_args = impl_args_of_path_call(name, call);
    // `-> Self` of that instance is its own type.
    const std::string* owner = declarations_ ? declarations_->self_type_of(name) : nullptr;
    if (auto* made = declared ? declared->as<Type::Named>() : nullptr;
        made && owner && !type_args.empty() && owner->starts_with(made->name + "<") &&
        made->args.size() == type_args.size())
      made->args = type_args;
  }
  emit(MirStmt::Call{std::move(callee), std::move(ids), std::move(type_args), id});
  finish_arguments(written_back);
  if (declared) {
    set_slot(id, std::move(*declared));
  } else {
    set_unknown_slot(id);
  }
  return id;
}

std::optional<uint32_t> MirGen::lower_default(std::string_view type_name, uint32_t id) {
  // `Default::default()` is the default of the type its place declares.
  std::string name(type_name);
  if (name == "Default") {
    if (!parse_target_) {
      report("E2008", "Argument type mismatch: `Default::default()` needs a declared type here (`let x: T = ...`)");
      return next_id_with_lit(0);
    }
    name = ty::display_name(*parse_target_);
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
  if (closure_values_.count(pattern) != 0 || (t && t->is(types::TypeTag::Function))) return TextPattern::Closure;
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

std::optional<uint32_t> MirGen::lower_text_mutation(const ast::Call& call, const mir::IdList& ids, uint32_t id) {
  const std::string& m = call.method;
  const bool insert = (m == "insert" || m == "insert_str") && ids.size() == 3;
  const bool truncate = m == "truncate" && ids.size() == 2;
  const bool remove = m == "remove" && ids.size() == 2;
  const bool pop = m == "pop" && ids.size() == 1;
  if (!call.receiver || (!insert && !truncate && !remove && !pop)) return std::nullopt;
  // The variable takes the changed text, as `push_str` leaves it.
  const uint32_t text = make_slot(ids[0], ty::str());
  const uint32_t zero = next_id_with_lit(0);
  auto call_of = [&](std::string_view function, mir::IdList args, Type type) {
    uint32_t out = take_id();
    emit(MirStmt::Call{std::string(function), std::move(args), {}, out});
    set_slot(out, std::move(type));
    return out;
  };
  auto binary = [&](uint32_t l, std::string_view op, uint32_t r, Type type) {
    uint32_t out = take_id();
    set(out, MirExpr::BinaryOp{l, std::string(op), r}, std::move(type));
    return out;
  };
  // Slicing stops the program off a character boundary or past the end, as Rust's panics.
  auto slice = [&](uint32_t from, uint32_t to) { return call_of("kivo_str_slice", {text, from, to}, ty::str()); };
  auto concat = [&](uint32_t a, uint32_t b) { return call_of("host_str_concat", {a, b}, ty::str()); };
  auto store = [&](uint32_t changed) { lower_assign_id(**call.receiver, changed); };
  const uint32_t len = call_of("host_str_len", {text}, ty::i64());
  auto unit = [&] {
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  };
  if (truncate) {
    // A length past the end leaves the text as it is.
    store(slice(zero, pick(binary(ids[1], "<", len, ty::boolean()), ids[1], len, ty::i64())));
    return unit();
  }
  if (insert) {
    store(concat(concat(slice(zero, ids[1]), text_of_char(ids[2])), slice(ids[1], len)));
    return unit();
  }
  const Type char_type{Type::Char{}};
  if (remove) {
    // The character starting at the byte index; at the end there is none, which stops the program.
    const uint32_t rest = slice(ids[1], len);
    const uint32_t first = call_of("kivo_str_chars", {rest}, ty::dynamic_array(char_type));
    const uint32_t some = binary(call_of("kivo_vec_len", {first}, ty::i64()), ">", zero, ty::boolean());
    emit(MirStmt::InvariantCheck{"cannot remove a char from the end of a string", some});
    const uint32_t c = call_of("kivo_vec_get", {first, zero}, char_type);
    store(concat(slice(zero, ids[1]), slice(binary(ids[1], "+", utf8_width(c), ty::i64()), len)));
    set(id, MirExpr::Var{c}, char_type);
    return id;
  }
  const uint32_t chars = call_of("kivo_str_chars", {text}, ty::dynamic_array(char_type));
  const uint32_t n = call_of("kivo_vec_len", {chars}, ty::i64());
  return option_cell(binary(n, ">", zero, ty::boolean()), char_type, [&] {
    const uint32_t c = call_of("kivo_vec_get", {chars, binary(n, "-", next_id_with_lit(1), ty::i64())}, char_type);
    store(slice(zero, binary(len, "-", utf8_width(c), ty::i64())));
    return c;
  });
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

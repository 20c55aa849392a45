// Orderings. `a.cmp(&b)` and `a.partial_cmp(&b)` of numbers, characters,
// truth values, text and tuples of them give the built-in `Ordering` enum
// (Less, Equal, Greater at positions 0, 1, 2, so a value is its position as
// for any enum without fields; `as` gives -1, 0, 1). Every method that sorts or chooses by order
// (`sort_by_key`, `max_by_key`, `max` of text, `binary_search`) compares
// through `compare_values`, so they agree with `cmp`.
#include <fmt/format.h>

#include <algorithm>
#include <bit>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

// The position of the order of a float and NaN, past Greater; no
// `Ordering` value has it.
constexpr int64_t kUnordered = 3;

bool is_float_type(const Type* t) { return t && (t->is(types::TypeTag::F64) || t->is(types::TypeTag::F32)); }

}  // namespace

const ast::EnumDef& MirGen::builtin_ordering() {
  static const ast::EnumDef def = [] {
    ast::EnumDef d;
    d.name = "Ordering";
    d.variants = {{"Less", {}}, {"Equal", {}}, {"Greater", {}}};
    d.variant_fields = {{}, {}, {}};
    // `Ordering::Less as i32` is -1, as the standard one is.
    d.discriminants = {-1, 0, 1};
    // `{:?}` of an ordering reads `Less`, as the standard one does.
    d.attrs = {"derive(Debug, Clone, Copy, PartialEq, Eq, PartialOrd, Ord)"};
    return d;
  }();
  return def;
}

bool MirGen::is_ordering(uint32_t id) const {
  const ty::ValueType t = value_type(id);
  return t.is(ty::ValueType::Kind::Struct) && t.name == "Ordering" && enum_named("Ordering") == &builtin_ordering();
}

uint32_t MirGen::ordering_of(uint32_t less, uint32_t greater) {
  const Type ordering = ty::named("Ordering");
  uint32_t above = pick(greater, next_id_with_lit(2), next_id_with_lit(1), ordering);
  return pick(less, next_id_with_lit(0), above, ordering);
}

uint32_t MirGen::compare_in_turn(size_t count, const std::function<std::pair<uint32_t, uint32_t>(size_t)>& parts) {
  // A later part is compared only while the earlier ones are equal.
  const Type ordering = ty::named("Ordering");
  uint32_t result = make_slot(next_id_with_lit(1), ordering);
  std::function<void(size_t)> from = [&](size_t k) {
    auto [a, b] = parts(k);
    emit(MirStmt::Assign{result, compare_values(a, b)});
    if (k + 1 == count) return;
    uint32_t equal = take_id();
    set(equal, MirExpr::BinaryOp{result, "==", next_id_with_lit(1)}, ty::boolean());
    MirBody rest = collect([&] { from(k + 1); });
    emit(MirStmt::If{std::move(rest), {}, std::nullopt, equal});
  };
  if (count > 0) from(0);
  return result;
}

// Derived ordering of an enum: by variant, then the variant's fields in turn.
uint32_t MirGen::compare_enum_values(uint32_t a, uint32_t b, const ast::EnumDef& def) {
  const Type ordering = ty::named("Ordering");
  const Type* own = types.get(a);
  const NameInUse comparing = unfolding_.comparing(own ? own->mangled_name() : def.name);
  if (!comparing.fresh) {
    report("E4004", fmt::format("Unsupported feature: ordering `{}`, whose fields hold it again", def.name));
    return next_id_with_lit(1);
  }
  if (!std::is_sorted(def.discriminants.begin(), def.discriminants.end(), std::less_equal<>())) {
    report("E4004", fmt::format("Unsupported feature: ordering `{}`, whose discriminants do not increase with "
                                "its variants",
                                def.name));
    return next_id_with_lit(1);
  }
  uint32_t ea = make_slot(a, enum_value_type(a, def));
  uint32_t eb = make_slot(b, enum_value_type(b, def));
  uint32_t ta = make_slot(enum_tag(ea, def), ty::i64());
  uint32_t tb = make_slot(enum_tag(eb, def), ty::i64());
  uint32_t result = make_slot(compare_values(ta, tb), ordering);
  uint32_t same_tag = take_id();
  set(same_tag, MirExpr::BinaryOp{ta, "==", tb}, ty::boolean());
  MirBody by_fields = collect([&] {
    for_each_payload_variant(def, ta, [&](const ast::Strings& fields) {
      uint32_t order = compare_in_turn(fields.size(), [&](size_t k) {
        return std::pair{payload_field(ea, k, fields[k]), payload_field(eb, k, fields[k])};
      });
      emit(MirStmt::Assign{result, order});
    });
  });
  emit(MirStmt::If{std::move(by_fields), {}, std::nullopt, same_tag});
  return result;
}

std::optional<uint32_t> MirGen::compare_own_type(uint32_t a, uint32_t b, const std::string& name) {
  const Type ordering = ty::named("Ordering");
  // A hand-written `impl Ord` decides; derived ordering goes by variant,
  // then field by field in declaration order.
  if (const std::string callee = name + "::cmp"; declarations_ && declarations_->definition_of(callee) &&
                                                 declarations_->definition_of(callee)->params.size() == 2) {
    uint32_t order = take_id();
    emit(MirStmt::Call{callee, {a, b}, {}, order, true});
    set_slot(order, ordering);
    return order;
  }
  // A hand-written `partial_cmp` alone: its None is the unordered position,
  // which every comparison operator answers false.
  if (const std::string callee = name + "::partial_cmp"; declarations_ && declarations_->definition_of(callee) &&
                                                         declarations_->definition_of(callee)->params.size() == 2) {
    uint32_t cell = take_id();
    emit(MirStmt::Call{callee, {a, b}, {}, cell, true});
    set_slot(cell, Type::named("Option", {ordering}));
    const uint32_t holds = variant_test("Option::Some", cell);
    const uint32_t result = make_slot(next_id_with_lit(kUnordered), ordering);
    MirBody ordered = collect([&] {
      uint32_t order = take_id();
      emit(MirStmt::Call{"option_get_data", {cell}, {}, order});
      set_slot(order, ordering);
      emit(MirStmt::Assign{result, order});
    });
    emit(MirStmt::If{std::move(ordered), {}, std::nullopt, holds});
    return result;
  }
  if (program_defines(name + "::partial_cmp")) {
    report("E4004", fmt::format("Unsupported feature: ordering `{}` by a hand-written `partial_cmp` without `cmp`; "
                                "implement `Ord` or compare with `sort_by`",
                                name));
    return next_id_with_lit(1);
  }
  if (const ast::EnumDef* def = enum_named(name)) return compare_enum_values(a, b, *def);
  const ast::Params* fields = declarations_ ? declarations_->fields_of(name) : nullptr;
  if (!fields) return std::nullopt;
  // By the whole type: `Wrap<Wrap<i32>>` holds a `Wrap`, not itself.
  const Type* own = types.get(a);
  const NameInUse comparing = unfolding_.comparing(own ? own->mangled_name() : name);
  if (!comparing.fresh) {
    report("E4004", fmt::format("Unsupported feature: ordering `{}`, whose fields hold it again", name));
    return next_id_with_lit(1);
  }
  return compare_in_turn(fields->size(), [&](size_t k) {
    const auto& [field, text] = (*fields)[k];
    std::optional<Type> declared = field_type(a, field);
    std::pair<uint32_t, uint32_t> read{take_id(), take_id()};
    for (auto [id, base] : {std::pair{read.first, a}, std::pair{read.second, b}}) {
      if (declared) {
        set(id, MirExpr::FieldAccess{base, field}, *declared);
      } else {
        set_expr(id, MirExpr::FieldAccess{base, field});
      }
    }
    return std::pair{make_slot_like(read.first), make_slot_like(read.second)};
  });
}

std::optional<uint32_t> MirGen::lower_reverse(std::string_view name, const ast::Nodes& args) {
  const bool named = name == "Reverse" || name == "cmp::Reverse" || name == "std::cmp::Reverse";
  if (!named || args.size() != 1 || program_defines("Reverse") || declared_fields("Reverse") != nullptr)
    return std::nullopt;
  const uint32_t held = make_slot_like(lower_expr(args[0]));
  return make_slot(held, Type::named("Reverse", {type_or_i64(held)}));
}

uint32_t MirGen::compare_values(uint32_t a, uint32_t b) {
  a = compared_through_borrow(a);
  b = compared_through_borrow(b);
  for (uint32_t* side : {&a, &b}) {
    const ty::ValueType seen = value_type(*side);
    if (seen.is(ty::ValueType::Kind::Pointer) && seen.element) {
      uint32_t pointee = take_id();
      set(pointee, MirExpr::Deref{*side, 8}, *seen.element);
      *side = pointee;
    }
  }
  const Type* type = types.get(a);
  if (type == nullptr) type = types.get(b);
  // `Reverse(k)` holds k itself and orders the other way round.
  if (const auto* reverse = type ? type->as<Type::Named>() : nullptr;
      reverse && reverse->name == "Reverse" && reverse->args.size() == 1) {
    const Type held = reverse->args[0];
    return compare_values(make_slot(b, held), make_slot(a, held));
  }
  const Type ordering = ty::named("Ordering");
  if (const auto* tuple = type ? type->as<Type::Tuple>() : nullptr; tuple && !tuple->elements.empty()) {
    const std::vector<Type> parts = tuple->elements;
    return compare_in_turn(parts.size(), [&](size_t k) {
      return std::pair{tuple_part(a, k, &parts[k]), tuple_part(b, k, &parts[k])};
    });
  }
  if (const auto* cell = type ? type->as<Type::Named>() : nullptr; cell && cell->name == "Option") {
    // None orders before Some, and two Somes by what they hold; only a
    // Some's content is ever read.
    const uint32_t a_some = make_slot(variant_test("Option::Some", a), ty::boolean());
    const uint32_t b_some = make_slot(variant_test("Option::Some", b), ty::boolean());
    const uint32_t result = make_slot(compare_values(a_some, b_some), ordering);
    uint32_t both = take_id();
    set(both, MirExpr::BinaryOp{a_some, "&", b_some}, ty::boolean());
    MirBody held = collect([&] { emit(MirStmt::Assign{result, compare_values(cell_content(a, false), cell_content(b, false))}); });
    emit(MirStmt::If{std::move(held), {}, std::nullopt, both});
    return result;
  }
  const ty::ValueType kind = ty::classify(type);
  if (kind.is(ty::ValueType::Kind::Str)) {
    uint32_t sign = take_id();
    emit(MirStmt::Call{"host_str_compare", {a, b}, {}, sign});
    set_slot(sign, ty::i64());
    uint32_t order = take_id();
    set(order, MirExpr::BinaryOp{sign, "+", next_id_with_lit(1)}, ordering);
    return make_slot(order, ordering);
  }
  const bool ordered_enum = kind.is(ty::ValueType::Kind::Struct) && kind.name == "Ordering";
  if (kind.is(ty::ValueType::Kind::Struct) && !ordered_enum) {
    if (auto order = compare_own_type(a, b, kind.name)) return *order;
  }
  if (type != nullptr && !is_float_type(type) && !ordered_enum && !kind.is(ty::ValueType::Kind::Integer) &&
      !kind.is(ty::ValueType::Kind::Bool)) {
    report("E2008", fmt::format("Argument type mismatch: values of type `{}` cannot be ordered (numbers, `char`, "
                                "`bool`, text and tuples of them can)",
                                ty::display_name(*type)));
    return next_id_with_lit(1);
  }
  uint32_t less = take_id();
  set(less, MirExpr::BinaryOp{a, "<", b}, ty::boolean());
  uint32_t greater = take_id();
  set(greater, MirExpr::BinaryOp{a, ">", b}, ty::boolean());
  if (!is_float_type(type)) return ordering_of(less, greater);
  // A float beside NaN is neither less, greater nor equal: that is the
  // position after Greater, which `partial_cmp` gives as None and every
  // comparison operator as false, and which stops a field-by-field walk.
  uint32_t equal = take_id();
  set(equal, MirExpr::BinaryOp{a, "==", b}, ty::boolean());
  const uint32_t level = pick(equal, next_id_with_lit(1), next_id_with_lit(kUnordered), ordering);
  const uint32_t above = pick(greater, next_id_with_lit(2), level, ordering);
  return pick(less, next_id_with_lit(0), above, ordering);
}

// `a.total_cmp(&b)` of floats: -0.0 orders before 0.0, and NaN after
// every number and level with another NaN. A NaN is taken as the positive
// one, which `f64::NAN` is.
uint32_t MirGen::total_order(uint32_t a, uint32_t b, const Type& type) {
  const Type ordering = ty::named("Ordering");
  const uint32_t order = make_slot(compare_values(a, b), ordering);
  // Equal numbers differ only as zeros of two signs, which their
  // reciprocals, -inf and inf, tell apart.
  uint32_t equal = take_id();
  set(equal, MirExpr::BinaryOp{order, "==", next_id_with_lit(1)}, ty::boolean());
  MirBody by_sign = collect([&] {
    uint32_t one = take_id();
    set(one, MirExpr::Lit{std::bit_cast<int64_t>(1.0)}, type);
    uint32_t a_inverse = take_id();
    set(a_inverse, MirExpr::BinaryOp{one, "/", a}, type);
    uint32_t b_inverse = take_id();
    set(b_inverse, MirExpr::BinaryOp{one, "/", b}, type);
    emit(MirStmt::Assign{order, compare_values(a_inverse, b_inverse)});
  });
  emit(MirStmt::If{std::move(by_sign), {}, std::nullopt, equal});
  uint32_t unordered = take_id();
  set(unordered, MirExpr::BinaryOp{order, "==", next_id_with_lit(kUnordered)}, ty::boolean());
  MirBody by_nan = collect([&] {
    uint32_t a_nan = take_id();
    set(a_nan, MirExpr::BinaryOp{compare_values(a, a), "==", next_id_with_lit(kUnordered)}, ty::boolean());
    uint32_t b_nan = take_id();
    set(b_nan, MirExpr::BinaryOp{compare_values(b, b), "==", next_id_with_lit(kUnordered)}, ty::boolean());
    const uint32_t nan_first = pick(b_nan, next_id_with_lit(1), next_id_with_lit(2), ordering);
    emit(MirStmt::Assign{order, pick(a_nan, nan_first, next_id_with_lit(0), ordering)});
  });
  emit(MirStmt::If{std::move(by_nan), {}, std::nullopt, unordered});
  return order;
}

bool MirGen::ordered_by_parts(uint32_t id) const {
  const Type* type = types.get(id);
  const auto* tuple = type ? type->as<Type::Tuple>() : nullptr;
  const ty::ValueType kind = value_type(id);
  const bool own = kind.is(ty::ValueType::Kind::Struct) && kind.name != kFormatterType &&
                   (enum_named(kind.name) || (declarations_ && declarations_->fields_of(kind.name)));
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  const bool reversed = named && named->name == "Reverse" && named->args.size() == 1;
  return (tuple && !tuple->elements.empty()) || own || (named && named->name == "Option") || reversed;
}

uint32_t MirGen::compared_through_borrow(uint32_t value) {
  // A borrowed tuple is the tuple's own address, as a borrowed struct is:
  // reading through it as a pointer would compare its first part's word.
  const ty::ValueType seen = value_type(value);
  if (!seen.is(ty::ValueType::Kind::Pointer) || !seen.element) return value;
  // A borrowed option or result points at the word that holds the cell.
  if (ty::is_cell(seen.element)) {
    uint32_t cell = take_id();
    set(cell, MirExpr::Deref{value, 8}, *seen.element);
    return make_slot_like(cell);
  }
  const auto* tuple = seen.element->as<Type::Tuple>();
  if (!tuple || tuple->elements.empty()) return value;
  uint32_t held = take_id();
  set(held, value_of(value), *seen.element);
  return make_slot_like(held);
}

uint32_t MirGen::choose_by_order(bool max, uint32_t a, uint32_t b) {
  // `max(0, b)` is of b's type, whichever side the literal stands on.
  const std::optional<Type> both = join_parts({a, b}, max ? "`max`" : "`min`");
  if (both) settle_parts({a, b}, *both);
  // Of equal values `max` gives the second and `min` the first, as Rust's.
  uint32_t greater = take_id();
  set(greater, MirExpr::BinaryOp{compare_values(a, b), "==", next_id_with_lit(2)}, ty::boolean());
  const uint32_t chosen = max ? pick(greater, a, b, type_or_i64(a)) : pick(greater, b, a, type_or_i64(a));
  if (both) note_open(chosen, *both);
  return chosen;
}

std::optional<uint32_t> MirGen::lower_ordered_comparison(std::string_view op, uint32_t l, uint32_t r) {
  if (op != "<" && op != "<=" && op != ">" && op != ">=") return std::nullopt;
  if (!ordered_by_parts(l)) return std::nullopt;
  // Less, Equal, Greater are 0, 1, 2: `a < b` is `cmp(a, b) < Equal`.
  // Unordered, past Greater, makes `>` and `>=` false too.
  uint32_t order = compare_values(l, r);
  uint32_t result = take_id();
  set(result, MirExpr::BinaryOp{order, std::string(op), next_id_with_lit(1)}, ty::boolean());
  if (op == "<" || op == "<=") return result;
  uint32_t ordered = take_id();
  set(ordered, MirExpr::BinaryOp{order, "<", next_id_with_lit(kUnordered)}, ty::boolean());
  uint32_t both = take_id();
  set(both, MirExpr::BinaryOp{result, "&", ordered}, ty::boolean());
  return both;
}

std::optional<uint32_t> MirGen::lower_ordering_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const Type ordering = ty::named("Ordering");
  const size_t argc = ids.size() - 1;
  if ((m == "cmp" || m == "partial_cmp" || m == "total_cmp") && argc == 1) {
    const uint32_t a = ids[0];
    const uint32_t b = ids[1];
    if (m == "total_cmp" && is_float_type(types.get(a))) return total_order(a, b, *types.get(a));
    uint32_t order = make_slot(compare_values(a, b), ordering);
    // A float beside NaN, also in a field, has no order: `partial_cmp`
    // gives None; `cmp` and `total_cmp` keep Equal for it.
    uint32_t present = take_id();
    set(present, MirExpr::BinaryOp{order, "<", next_id_with_lit(kUnordered)}, ty::boolean());
    if (m != "partial_cmp") return pick(present, order, next_id_with_lit(1), ordering);
    return option_cell(present, ordering, [&] { return order; });
  }
  if ((m == "max" || m == "min") && argc == 1 && ordered_by_parts(ids[0])) {
    return choose_by_order(m == "max", ids[0], ids[1]);
  }
  if (!is_ordering(ids.front())) return std::nullopt;
  const uint32_t self = ids.front();
  auto test = [&](std::string_view op, int64_t position) {
    set(id, MirExpr::BinaryOp{self, std::string(op), next_id_with_lit(position)}, ty::boolean());
    return id;
  };
  if (argc == 0) {
    if (m == "reverse") {
      set(id, MirExpr::BinaryOp{next_id_with_lit(2), "-", self}, ordering);
      return make_slot(id, ordering);
    }
    if (m == "is_lt") return test("==", 0);
    if (m == "is_eq") return test("==", 1);
    if (m == "is_gt") return test("==", 2);
    if (m == "is_ne") return test("!=", 1);
    if (m == "is_le") return test("!=", 2);
    if (m == "is_ge") return test("!=", 0);
  }
  if (m == "then" && argc == 1) {
    uint32_t equal = take_id();
    set(equal, MirExpr::BinaryOp{self, "==", next_id_with_lit(1)}, ty::boolean());
    return pick(equal, ids[1], self, ordering);
  }
  return std::nullopt;
}

// `o.then_with(|| ..)`: the closure runs only when `o` is Equal.
std::optional<uint32_t> MirGen::lower_then_with(const ast::Call& call, uint32_t id) {
  if (call.method != "then_with" || call.args.size() != 1 || !call.receiver) return std::nullopt;
  const Type ordering = ty::named("Ordering");
  uint32_t self = make_slot_like(lower_expr(**call.receiver));
  if (!is_ordering(self)) {
    report("E2008", "Argument type mismatch: `then_with` is a method of an `Ordering`");
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  uint32_t later = lower_expected(call.args[0], nullptr);
  uint32_t result = make_slot(self, ordering);
  uint32_t equal = take_id();
  set(equal, MirExpr::BinaryOp{self, "==", next_id_with_lit(1)}, ty::boolean());
  MirBody then = collect([&] {
    uint32_t order = take_id();
    call_closure(later, "then_with", {}, order);
    emit(MirStmt::Assign{result, order});
  });
  emit(MirStmt::If{std::move(then), {}, std::nullopt, equal});
  return result;
}

}  // namespace kivo::middle::mir::gen

// Enum values and typed equality.
//
// An enum value is one 64-bit word: a unit variant is its position in its
// enum (its tag); a variant with fields is the address of a block holding
// the tag, then the fields in declaration order. Blocks come from the
// runtime allocator, so their addresses lie far above any tag, and
// `tag(v) = v < variants ? v : *v` tells the two apart.
#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

bool has_payload(const ast::EnumDef& def) {
  return std::any_of(def.variants.begin(), def.variants.end(), [](const auto& v) { return !v.second.empty(); });
}

// "m::E::V" -> ("m::E", "V"); a bare "V" -> ("", "V").
std::pair<std::string, std::string> split_variant(const std::string& path) {
  size_t at = path.rfind("::");
  if (at == std::string::npos) return {"", path};
  return {path.substr(0, at), path.substr(at + 2)};
}

std::optional<size_t> variant_index(const ast::EnumDef& def, const std::string& name) {
  for (size_t i = 0; i < def.variants.size(); ++i)
    if (def.variants[i].first == name) return i;
  return std::nullopt;
}

}  // namespace

const ast::Strings* MirGen::VariantRef::field_names() const {
  static const ast::Strings none;
  return index < def->variant_fields.size() ? &def->variant_fields[index] : &none;
}

const ast::EnumDef* MirGen::enum_named(const std::string& name) const {
  if (name.empty()) return nullptr;
  if (const ast::EnumDef* def = context_.local_enum(name)) return def;
  if (!declarations_) return nullptr;
  if (const ast::EnumDef* def = declarations_->enum_named(name)) return def;
  // Inside a module its own enums are named without the module.
  if (auto qualified = in_own_module(name)) {
    if (const ast::EnumDef* def = declarations_->enum_named(*qualified)) return def;
  }
  // `std::cmp::Ordering`, unless the program declares an `Ordering` itself.
  if (name == "Ordering") return &builtin_ordering();
  return nullptr;
}

const ast::EnumDef* MirGen::enum_of(uint32_t id) const {
  const ty::ValueType t = value_type(id);
  if (!t.is(ty::ValueType::Kind::Struct)) return nullptr;
  return enum_named(t.name);
}

std::optional<MirGen::VariantRef> MirGen::variant_named(const std::string& path,
                                                        const ast::EnumDef* expected) const {
  auto [owner, name] = split_variant(path);
  if (owner == "Self" && !context_.self_type().empty()) owner = context_.self_type();
  if (!owner.empty()) {
    const ast::EnumDef* def = enum_named(owner);
    if (!def) {
      // `module::E::V` with the enum registered as "E", or "module::E".
      size_t at = owner.rfind("::");
      if (at != std::string::npos) def = enum_named(owner.substr(at + 2));
    }
    if (!def) return std::nullopt;
    if (auto i = variant_index(*def, name)) return VariantRef{def, *i};
    return std::nullopt;
  }
  if (expected)
    if (auto i = variant_index(*expected, name)) return VariantRef{expected, *i};
  std::vector<const ast::EnumDef*> owners;
  for (const auto& [enum_name, def] : context_.local_enums())
    if (variant_index(def, name)) owners.push_back(&def);
  if (declarations_) {
    for (const ast::EnumDef* def : declarations_->enums_with_variant(name))
      if (std::find_if(owners.begin(), owners.end(), [&](const ast::EnumDef* o) { return o->name == def->name; }) ==
          owners.end())
        owners.push_back(def);
  }
  if (owners.size() != 1) return std::nullopt;
  return VariantRef{owners.front(), *variant_index(*owners.front(), name)};
}

// The type of a variant built from `fields`: a generic enum's type
// arguments are the types of the fields declared as its parameters
// (`One::Just(1.25)` is a `One<f64>`), so its methods run the instance for
// them; without all of them known, the bare name.
Type MirGen::variant_type(const VariantRef& variant, const mir::IdList& fields) const {
  const ast::Generics& generics = variant.def->generics;
  const ast::Strings& declared = variant.field_types();
  std::vector<Type> args;
  for (const ast::GenericParam& g : generics) {
    if (!std::holds_alternative<ast::generic::Type>(g)) return ty::named(variant.def->name);
    std::optional<Type> bound;
    for (size_t k = 0; k < declared.size() && k < fields.size(); ++k) {
      const Type* given = types.get(fields[k]);
      if (support::trim_white_space(declared[k]) == g.name() && given && !is_untyped(*given)) bound = *given;
    }
    if (!bound) return ty::named(variant.def->name);
    args.push_back(std::move(*bound));
  }
  if (args.empty()) return ty::named(variant.def->name);
  return Type::named(variant.def->name, std::move(args));
}

uint32_t MirGen::lower_variant_value(const VariantRef& variant, const mir::IdList& fields) {
  const Type type = variant_type(variant, fields);
  const auto tag = static_cast<int64_t>(variant.index);
  if (variant.field_types().empty()) {
    uint32_t v = take_id();
    set(v, MirExpr::Lit{tag}, type);
    return v;
  }
  mir::IdList cells;
  cells.push_back(next_id_with_lit(tag));
  for (uint32_t f : fields) cells.push_back(f);
  uint32_t block = take_id();
  const size_t n = cells.size();
  set(block, MirExpr::StackArray{n, std::move(cells)}, type);
  // Made once here: the block is the value wherever it goes.
  return make_slot(block, type);
}

uint32_t MirGen::lower_variant_call(const VariantRef& variant, const ast::Nodes& args) {
  const ast::Strings& declared = variant.field_types();
  const std::string name = fmt::format("{}::{}", variant.def->name, variant.def->variants[variant.index].first);
  if (args.size() != declared.size() || !variant.field_names()->empty()) {
    report("E2028", fmt::format("Invalid enum variant: `{}` takes {} field{}, {} given", name, declared.size(),
                                declared.size() == 1 ? "" : "s", args.size()));
  }
  mir::IdList fields;
  for (size_t i = 0; i < declared.size(); ++i) {
    fields.push_back(i < args.size() ? lower_stored(args[i], declared[i]) : next_id_with_lit(0));
  }
  return lower_variant_value(variant, fields);
}

uint32_t MirGen::lower_variant_struct(const VariantRef& variant,
                                      const std::vector<std::pair<std::string, ast::AstNode>>& given) {
  const ast::Strings& names = *variant.field_names();
  const std::string name = fmt::format("{}::{}", variant.def->name, variant.def->variants[variant.index].first);
  // Values are computed in the order written, stored in the declared order.
  std::map<std::string, uint32_t> by_name;
  for (const auto& [field, value] : given) {
    if (std::find(names.begin(), names.end(), field) == names.end()) {
      report("E2032", fmt::format("Extra struct field: `{}` has no field `{}`", name, field));
      continue;
    }
    const size_t at = static_cast<size_t>(std::find(names.begin(), names.end(), field) - names.begin());
    const uint32_t v = lower_value_copy(value);
    by_name[field] = at < variant.field_types().size() ? array_as_slice(v, variant.field_types()[at]) : v;
  }
  mir::IdList fields;
  for (const std::string& field : names) {
    auto it = by_name.find(field);
    if (it == by_name.end()) {
      report("E2031", fmt::format("Missing struct field: `{}` needs a value for `{}`", name, field));
      fields.push_back(next_id_with_lit(0));
    } else {
      fields.push_back(it->second);
    }
  }
  return lower_variant_value(variant, fields);
}

// A copy of an enum value with fields is a block of its own: fields lie in
// the block, and a `&mut` binding writes into it. A clone (`deep`) is the
// derived `clone`, which copies to any depth; a copy made by `let` or an
// assignment copies one level, as the value is `Copy` or moved.
uint32_t MirGen::copy_enum(uint32_t value, const ast::EnumDef& def, int depth, bool deep) {
  if (!has_payload(def) || depth > 8) return value;
  // A generic enum's copy keeps its type arguments.
  const Type* held = types.get(value);
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  const Type type = named && named->name == def.name ? *held : ty::named(def.name);
  const std::string clone_function = def.name + "::__clone";
  if (deep && declarations_ && declarations_->definition_of(clone_function)) {
    uint32_t copy = take_id();
    emit(MirStmt::Call{clone_function, {value}, {}, copy, true});
    set_slot(copy, type);
    return copy;
  }
  const uint32_t source = make_slot(value, type);
  const uint32_t copy = make_slot(source, type);
  const uint32_t tag = enum_tag(source, def);
  for (size_t v = 0; v < def.variants.size(); ++v) {
    const ast::Strings& fields = def.variants[v].second;
    if (fields.empty()) continue;
    uint32_t is_v = take_id();
    set(is_v, MirExpr::BinaryOp{tag, "==", next_id_with_lit(static_cast<int64_t>(v))}, ty::boolean());
    MirBody rebuild = collect([&] {
      mir::IdList parts;
      for (size_t k = 0; k < fields.size(); ++k) {
        const uint32_t field = payload_field(source, k, fields[k]);
        // A field holding the enum again is shared: copying it here would
        // unfold the copy once per level.
        const bool nested = fields[k].find(def.name) != std::string::npos;
        // An array or a tuple is copied as a struct is; a clone also owns
        // the vectors.
        parts.push_back(nested                             ? field
                        : deep || is_array_or_tuple(field) ? copy_value(field, depth + 1)
                                                           : copy_struct(field, depth + 1));
      }
      emit(MirStmt::Assign{copy, lower_variant_value(VariantRef{&def, v}, parts)});
    });
    emit(MirStmt::If{std::move(rebuild), {}, std::nullopt, is_v});
  }
  return copy;
}

// `Level::High as i32` of an enum whose variants give their values: the
// value of the variant the tag names.
uint32_t MirGen::discriminant_of(uint32_t value, const ast::EnumDef& def) {
  if (has_payload(def)) {
    report("E4004", fmt::format("Unsupported feature: `as` of `{}`, whose variants hold fields", def.name));
    return value;
  }
  uint32_t result = make_slot(next_id_with_lit(def.discriminants.front()), ty::i64());
  for (size_t v = 1; v < def.discriminants.size(); ++v) {
    uint32_t is_v = take_id();
    set(is_v, MirExpr::BinaryOp{value, "==", next_id_with_lit(static_cast<int64_t>(v))}, ty::boolean());
    MirBody take;
    take.push_back(MirStmt::Assign{result, next_id_with_lit(def.discriminants[v])});
    emit(MirStmt::If{std::move(take), {}, std::nullopt, is_v});
  }
  return result;
}

uint32_t MirGen::enum_tag(uint32_t value, const ast::EnumDef& def) {
  if (!has_payload(def)) return value;
  uint32_t tag = take_id();
  set_slot(tag, ty::i64());
  uint32_t small = take_id();
  set(small, MirExpr::BinaryOp{value, "<", next_id_with_lit(static_cast<int64_t>(def.variants.size()))},
      ty::boolean());
  uint32_t stored = take_id();
  set(stored, MirExpr::Deref{value, 8}, ty::i64());
  MirBody unit;
  unit.push_back(MirStmt::Assign{tag, value});
  MirBody block;
  block.push_back(MirStmt::Assign{tag, stored});
  emit(MirStmt::If{std::move(unit), std::move(block), std::nullopt, small});
  return tag;
}

// A payload declared with a type parameter has the type the value's own
// type argument gives it (`Just(T)` of a `One<f64>` holds an f64).
std::string MirGen::payload_text(uint32_t value, const std::string& type_text) const {
  const Type* held = types.get(value);
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  const ast::EnumDef* def = enum_of(value);
  if (!def || !named || named->args.empty() || named->args.size() != def->generics.size()) return type_text;
  std::map<std::string, Type, std::less<>> bound;
  for (size_t g = 0; g < def->generics.size(); ++g)
    if (!is_untyped(named->args[g])) bound.emplace(def->generics[g].name(), named->args[g]);
  return support::replace_words(type_text, type_texts(bound));
}

Type MirGen::enum_value_type(uint32_t value, const ast::EnumDef& def) const {
  const Type* held = types.get(value);
  const auto* named = held ? held->as<Type::Named>() : nullptr;
  return named && named->name == def.name ? *held : ty::named(def.name);
}

uint32_t MirGen::payload_field(uint32_t value, size_t k, const std::string& type_text) {
  uint32_t offset = next_id_with_lit(static_cast<int64_t>(8 * (k + 1)));
  uint32_t address = take_id();
  set(address, MirExpr::BinaryOp{value, "+", offset}, ty::i64());
  uint32_t read = take_id();
  std::optional<Type> declared = declared_type(payload_text(value, type_text));
  set(read, MirExpr::Deref{address, 8}, declared.value_or(ty::i64()));
  if (!declared) types.erase(read);
  return make_slot_like(read);
}

uint32_t MirGen::tuple_part(uint32_t value, size_t k, const Type* type) {
  uint32_t offset = next_id_with_lit(static_cast<int64_t>(8 * k));
  uint32_t address = take_id();
  set(address, MirExpr::BinaryOp{value, "+", offset}, ty::i64());
  uint32_t read = take_id();
  set(read, MirExpr::Deref{address, 8}, type ? *type : ty::i64());
  if (!type) types.erase(read);
  const uint32_t part = make_slot_like(read);
  tuple_part_cells_[part] = address;
  return part;
}

void MirGen::clear_unless_equal(uint32_t a, uint32_t b, uint32_t same) {
  uint32_t eq = 0;
  if (auto typed = lower_typed_equality(a, b, true)) {
    eq = *typed;
  } else {
    eq = take_id();
    set(eq, MirExpr::BinaryOp{a, "==", b}, ty::boolean());
  }
  MirBody differ;
  differ.push_back(MirStmt::Assign{same, next_id_with_lit(0)});
  emit(MirStmt::If{{}, std::move(differ), std::nullopt, eq});
}

// For each variant of `def` that has fields: `each` of its fields, run
// when `tag` is that variant.
void MirGen::for_each_payload_variant(const ast::EnumDef& def, uint32_t tag,
                                      const std::function<void(const ast::Strings&)>& each) {
  for (size_t v = 0; v < def.variants.size(); ++v) {
    const ast::Strings& fields = def.variants[v].second;
    if (fields.empty()) continue;
    uint32_t is_v = take_id();
    set(is_v, MirExpr::BinaryOp{tag, "==", next_id_with_lit(static_cast<int64_t>(v))}, ty::boolean());
    MirBody body = collect([&] { each(fields); });
    emit(MirStmt::If{std::move(body), {}, std::nullopt, is_v});
  }
}

// `==` (or `!=`) of two values of an enum with payloads: its compiled
// equality where the program has one, else tag then fields inline.
std::optional<uint32_t> MirGen::lower_enum_equality(uint32_t l, uint32_t r, const ast::EnumDef& def, bool equal) {
  const std::string eq_function = def.name + "::__eq";
  if (declarations_ && declarations_->definition_of(eq_function)) {
    // The program's compiled equality, which recurses into fields that
    // hold the enum again.
    uint32_t same = take_id();
    emit(MirStmt::Call{eq_function, {l, r}, {}, same, true});
    set_slot(same, ty::boolean());
    return equal ? same : negate_bool(same);
  }
  // Without it, inline: same variant, then field by field. A field of the
  // enum itself would unfold forever here (one of another instance of a
  // generic enum would not).
  const Type* own = types.get(l);
  const NameInUse comparing = unfolding_.comparing(own ? own->mangled_name() : def.name);
  if (!comparing.fresh) {
    report("E4004", fmt::format("Unsupported feature: `==` on `{}`, whose fields hold it again", def.name));
    return bool_constant(false);
  }
  uint32_t a = make_slot(l, enum_value_type(l, def));
  uint32_t b = make_slot(r, enum_value_type(r, def));
  uint32_t ta = enum_tag(a, def);
  uint32_t tb = enum_tag(b, def);
  uint32_t same = make_slot(next_id_with_lit(0), ty::boolean());
  uint32_t same_tag = take_id();
  set(same_tag, MirExpr::BinaryOp{ta, "==", tb}, ty::boolean());
  MirBody compare = collect([&] {
    emit(MirStmt::Assign{same, next_id_with_lit(1)});
    for_each_payload_variant(def, ta, [&](const ast::Strings& fields) {
      for (size_t k = 0; k < fields.size(); ++k) {
        clear_unless_equal(payload_field(a, k, fields[k]), payload_field(b, k, fields[k]), same);
      }
    });
  });
  emit(MirStmt::If{std::move(compare), {}, std::nullopt, same_tag});
  return equal ? same : negate_bool(same);
}

// `==` (or `!=`) of two structs of one type, field by field.
std::optional<uint32_t> MirGen::lower_struct_equality(uint32_t l, uint32_t r, const std::string& name, bool equal) {
  const ast::Params* fields = declarations_->fields_of(name);
  if (!fields) return std::nullopt;
  if (const std::string eq_function = name + "::__eq"; declarations_->definition_of(eq_function)) {
    uint32_t same = take_id();
    emit(MirStmt::Call{eq_function, {l, r}, {}, same, true});
    set_slot(same, ty::boolean());
    return equal ? same : negate_bool(same);
  }
  // A generic struct that holds itself has no such function; inline, its
  // own type reached again would unfold forever. Known by its arguments
  // too: `Wrap<Wrap<i32>>` holds a `Wrap`, not itself.
  const Type* own = types.get(l);
  const NameInUse comparing = unfolding_.comparing(own ? own->mangled_name() : name);
  if (!comparing.fresh) {
    report("E4004", fmt::format("Unsupported feature: `==` on `{}`, whose fields hold it again", name));
    return bool_constant(false);
  }
  uint32_t same = make_slot(next_id_with_lit(1), ty::boolean());
  for (const auto& [field, text] : *fields) {
    // Through the value's own type, so a field of a type parameter has the
    // type this instance gives it.
    std::optional<Type> declared = field_type(l, field);
    uint32_t fa = take_id();
    uint32_t fb = take_id();
    if (declared) {
      set(fa, MirExpr::FieldAccess{l, field}, *declared);
      set(fb, MirExpr::FieldAccess{r, field}, *declared);
    } else {
      set_expr(fa, MirExpr::FieldAccess{l, field});
      set_expr(fb, MirExpr::FieldAccess{r, field});
    }
    clear_unless_equal(make_slot_like(fa), make_slot_like(fb), same);
  }
  return equal ? same : negate_bool(same);
  return std::nullopt;
}

std::optional<uint32_t> MirGen::lower_typed_equality(uint32_t l, uint32_t r, bool equal) {
  using K = ty::ValueType::Kind;
  const ty::ValueType lt = value_type(l);
  const ty::ValueType rt = value_type(r);
  auto finish = [&](uint32_t same) {
    if (equal) return same;
    return negate_bool(same);
  };
  if (lt.is(K::Str) || rt.is(K::Str)) {
    uint32_t order = take_id();
    emit(MirStmt::Call{"host_str_compare", {l, r}, {}, order});
    set_slot(order, ty::i64());
    uint32_t same = take_id();
    set(same, MirExpr::BinaryOp{order, "==", next_id_with_lit(0)}, ty::boolean());
    return finish(same);
  }
  // Tuples part by part: their words are addresses, equal only for one tuple.
  const Type* lt_type = types.get(l);
  if (const auto* tuple = lt_type ? lt_type->as<Type::Tuple>() : nullptr; tuple && !tuple->elements.empty()) {
    const std::vector<Type> parts = tuple->elements;
    const uint32_t a = make_slot_like(l);
    const uint32_t b = make_slot_like(r);
    uint32_t same = make_slot(next_id_with_lit(1), ty::boolean());
    for (size_t k = 0; k < parts.size(); ++k) clear_unless_equal(tuple_part(a, k, &parts[k]), tuple_part(b, k, &parts[k]), same);
    return finish(same);
  }
  if (auto cells = lower_cell_equality(l, r)) return finish(*cells);
  if (auto sequences = lower_sequence_equality(l, r)) return finish(*sequences);
  if (auto keyed = lower_keyed_equality(l, r)) return finish(*keyed);
  const ast::EnumDef* def = enum_of(l);
  if (!def) def = enum_of(r);
  if (def && has_payload(*def)) return lower_enum_equality(l, r, *def, equal);
  if (def) return std::nullopt;
  if (lt.is(K::Struct) && rt.is(K::Struct) && lt.name == rt.name && declarations_)
    return lower_struct_equality(l, r, lt.name, equal);
  return std::nullopt;
}

namespace {

// "Option" or "Result" for a cell type, else empty.
std::string cell_name(const Type* t) {
  const auto* named = t ? t->as<Type::Named>() : nullptr;
  if (!named || (named->name != "Option" && named->name != "Result")) return {};
  return named->name;
}

}  // namespace

// A cell's word is its address, so two cells holding the same value differ
// as words: compare the variants, then what they hold, by its type.
std::optional<uint32_t> MirGen::lower_cell_equality(uint32_t l, uint32_t r) {
  const Type* lt = types.get(l);
  const Type* rt = types.get(r);
  const std::string name = cell_name(lt).empty() ? cell_name(rt) : cell_name(lt);
  if (name.empty()) return std::nullopt;
  const bool result = name == "Result";
  const uint32_t a = make_slot_like(l);
  const uint32_t b = make_slot_like(r);
  auto tag = [&](uint32_t cell) {
    uint32_t k = take_id();
    emit(MirStmt::Call{"host_result_is_ok", {cell}, {}, k});
    set_slot(k, ty::i64());
    return k;
  };
  const uint32_t ta = tag(a);
  const uint32_t tb = tag(b);
  uint32_t same = make_slot(next_id_with_lit(0), ty::boolean());
  uint32_t same_tag = take_id();
  set(same_tag, MirExpr::BinaryOp{ta, "==", tb}, ty::boolean());
  auto compare_held = [&](bool error) {
    std::optional<Type> held = ty::cell_payload(lt, error);
    if (!held) held = ty::cell_payload(rt, error);
    auto read = [&](uint32_t cell) {
      uint32_t data = take_id();
      emit(MirStmt::Call{result ? "host_result_get_data" : "option_get_data", {cell}, {}, data});
      if (held) {
        set_slot(data, *held);
      } else {
        set_unknown_slot(data);
      }
      return data;
    };
    clear_unless_equal(read(a), read(b), same);
  };
  MirBody compare = collect([&] {
    emit(MirStmt::Assign{same, next_id_with_lit(1)});
    uint32_t holds = take_id();
    set(holds, MirExpr::BinaryOp{ta, "==", next_id_with_lit(1)}, ty::boolean());
    MirBody ok = collect([&] { compare_held(false); });
    MirBody err = result ? collect([&] { compare_held(true); }) : MirBody{};
    emit(MirStmt::If{std::move(ok), std::move(err), std::nullopt, holds});
  });
  emit(MirStmt::If{std::move(compare), {}, std::nullopt, same_tag});
  return same;
}

// Arrays and vectors are addresses: equal when their lengths agree and
// their elements do, one by one, by the elements' type.
std::optional<uint32_t> MirGen::lower_sequence_equality(uint32_t l, uint32_t r) {
  using K = ty::ValueType::Kind;
  auto sequence = [](const ty::ValueType& t) { return t.is(K::Array) || t.is(K::Vector); };
  const ty::ValueType lt = value_type(l);
  const ty::ValueType rt = value_type(r);
  if (!sequence(lt) && !sequence(rt)) return std::nullopt;
  const uint32_t a = make_slot_like(l);
  const uint32_t b = make_slot_like(r);
  const uint32_t n = sequence_length(a);
  const uint32_t m = sequence_length(b);
  uint32_t equal_lengths = take_id();
  set(equal_lengths, MirExpr::BinaryOp{n, "==", m}, ty::boolean());
  uint32_t same = make_slot(equal_lengths, ty::boolean());
  MirBody each = collect([&] {
    count_loop(n, [&](uint32_t i) { clear_unless_equal(sequence_get(a, i), sequence_get(b, i), same); });
  });
  emit(MirStmt::If{std::move(each), {}, std::nullopt, same});
  return same;
}

}  // namespace kivo::middle::mir::gen

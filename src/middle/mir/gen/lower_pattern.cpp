// Pattern tests: `match` arms, `if let`, destructuring `let` and `for`.
// Each test is a truth value over the scrutinee's slot; the names a pattern
// binds enter the current scope. A part of the value (a field, a tuple
// element, a variant's payload) is read only once the tests before it held,
// so a test never reads through a value of another shape.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

// Whether `sub` names what it binds (a name, or a `ref mut` of one), and
// whether the name is a `ref mut`.
std::optional<bool> binds_name(const ast::AstNode& sub) {
  const auto* by_ref = sub.get_if<ast::UnaryOp>();
  const bool ref_mut = by_ref && by_ref->op == "ref mut";
  const ast::AstNode& named = ref_mut ? *by_ref->expr : sub;
  if (!named.is<ast::Var>()) return std::nullopt;
  return ref_mut;
}

// `Some(x)` and `Option::Some(x)` are the same pattern; so are the other
// variants of options and results.
std::string qualified_cell_variant(const std::string& name) {
  if (name == "Some" || name == "None") return "Option::" + name;
  if (name == "Ok" || name == "Err") return "Result::" + name;
  return name;
}

bool is_cell_variant(const std::string& qualified) {
  return qualified == "Option::Some" || qualified == "Option::None" || qualified == "Result::Ok" ||
         qualified == "Result::Err";
}

// How a slice pattern reads in a message: names and literals as written,
// a variant by its name, anything else shortened to `_`.
std::string pattern_text(const ast::SlicePattern& sp) {
  auto item = [](const ast::AstNode& p) -> std::string {
    if (auto v = p.get_if<ast::Var>()) return v->name;
    if (auto l = p.get_if<ast::Lit>()) return std::to_string(l->value);
    if (auto t = p.get_if<ast::StringLit>()) return "\"" + t->value + "\"";
    if (auto v = p.get_if<ast::StructPattern>()) return v->variant + "(..)";
    return "_";
  };
  std::vector<std::string> items;
  for (const auto& p : sp.before) items.push_back(item(p));
  if (sp.rest) items.push_back(sp.rest_name.empty() ? ".." : sp.rest_name + " @ ..");
  for (const auto& p : sp.after) items.push_back(item(p));
  std::string out;
  for (const auto& i : items) out += (out.empty() ? "" : ", ") + i;
  return "[" + out + "]";
}

}  // namespace

// Whether `pattern` matches every value: `_`, a plain name, or a tuple,
// binding or or-pattern made of such.
bool MirGen::matches_anything(const ast::AstNode& pattern, const ast::EnumDef* expected) const {
  if (pattern.is<ast::Ignore>()) return true;
  if (auto var = pattern.get_if<ast::Var>()) {
    if (var->name == "_") return true;
    if (var->name.find("::") != std::string::npos || var->name == "None" || var->name == "Err") return false;
    if (global_consts.count(var->name) || const_exprs.count(var->name)) return false;
    return !variant_named(var->name, expected);
  }
  if (auto t = pattern.get_if<ast::Tuple>())
    return std::all_of(t->elements.begin(), t->elements.end(), [&](const auto& e) { return matches_anything(e, nullptr); });
  if (auto b = pattern.get_if<ast::BindPattern>()) return matches_anything(*b->pattern, expected);
  if (auto a = pattern.get_if<ast::TypeAnnotatedPattern>()) return matches_anything(*a->pattern, expected);
  if (auto o = pattern.get_if<ast::OrPattern>())
    return std::any_of(o->alternatives.begin(), o->alternatives.end(),
                       [&](const auto& e) { return matches_anything(e, expected); });
  return false;
}

// The arms without a guard that leave no value unmatched: one that matches
// anything, every variant of the scrutinee's enum (each with fields that
// match anything), `true` and `false`, or both cells of an option or result.
bool MirGen::arms_cover_everything(const ast::Match& match, uint32_t scrutinee) const {
  const ast::EnumDef* def = enum_of(scrutinee);
  std::set<std::string> covered;
  std::function<void(const ast::AstNode&)> cover = [&](const ast::AstNode& p) {
    if (auto o = p.get_if<ast::OrPattern>()) {
      for (const auto& a : o->alternatives) cover(a);
      return;
    }
    if (auto b = p.get_if<ast::BindPattern>()) return cover(*b->pattern);
    if (auto bl = p.get_if<ast::Bool>()) covered.insert(bl->value ? "true" : "false");
    std::string name;
    bool fields_free = true;
    if (auto v = p.get_if<ast::Var>()) name = v->name;
    if (auto sp = p.get_if<ast::StructPattern>()) {
      name = sp->variant;
      for (const auto& [field, sub] : sp->fields) fields_free = fields_free && matches_anything(sub, nullptr);
    }
    if (name.empty() || !fields_free) return;
    if (auto variant = variant_named(name, def)) {
      covered.insert(variant->def->name + "::" + variant->def->variants[variant->index].first);
      return;
    }
    const std::string tail = name.substr(name.rfind(':') == std::string::npos ? 0 : name.rfind(':') + 1);
    covered.insert(tail);
  };
  for (const auto& arm : match.arms) {
    if (arm.guard) continue;
    if (matches_anything(*arm.pattern, def)) return true;
    cover(*arm.pattern);
  }
  if (covered.count("true") && covered.count("false")) return true;
  if (covered.count("Some") && covered.count("None")) return true;
  if (covered.count("Ok") && covered.count("Err")) return true;
  if (!def) return false;
  for (const auto& v : def->variants)
    if (!covered.count(def->name + "::" + v.first)) return false;
  return true;
}

uint32_t MirGen::bool_constant(bool value) {
  uint32_t t = take_id();
  set(t, MirExpr::Lit{value ? 1 : 0}, ty::boolean());
  return t;
}

uint32_t MirGen::all_of(const std::vector<std::function<uint32_t()>>& tests) {
  if (tests.empty()) return bool_constant(true);
  if (tests.size() == 1) return tests.front()();
  uint32_t held = make_slot(next_id_with_lit(0), ty::boolean());
  std::function<void(size_t)> step = [&](size_t i) {
    uint32_t c = tests[i]();
    MirBody then = collect([&] {
      if (i + 1 == tests.size()) {
        emit(MirStmt::Assign{held, next_id_with_lit(1)});
      } else {
        step(i + 1);
      }
    });
    emit(MirStmt::If{std::move(then), {}, std::nullopt, c});
  };
  step(0);
  return held;
}

// `s == k` of a pattern's value: the typed equality where the value has one.
uint32_t MirGen::pattern_equals(uint32_t s, uint32_t k) {
  uint32_t t = take_id();
  if (auto typed = lower_typed_equality(s, k, true)) return *typed;
  set(t, MirExpr::BinaryOp{s, "==", k}, ty::boolean());
  return t;
}

// A name as a pattern: `_`, a variant without fields, a constant, or a new binding.
uint32_t MirGen::lower_name_pattern_test(const ast::Var& name, const ast::AstNode& pattern, uint32_t s) {
  if (name.name == "_") return bool_constant(true);
  std::string cell = qualified_cell_variant(name.name);
  if (cell == "Result::Err" || cell == "Option::None") return variant_test(cell, cell_through_reference(s));
  const ast::EnumDef* expected = enum_of(s);
  if (auto variant = variant_named(name.name, expected)) {
    if (expected && expected != variant->def) {
      report("E2028", fmt::format("Invalid enum variant: pattern `{}` is a variant of `{}`, but the value is a `{}`",
                                  name.name, variant->def->name, expected->name));
      return bool_constant(false);
    }
    uint32_t tag = enum_tag(s, *variant->def);
    uint32_t t = take_id();
    set(t, MirExpr::BinaryOp{tag, "==", next_id_with_lit(static_cast<int64_t>(variant->index))}, ty::boolean());
    return t;
  }
  // A constant names its value, as in `MAX => ...`.
  if (global_consts.count(name.name) || const_exprs.count(name.name)) return pattern_equals(s, lower_expr(pattern));
  if (name.name.find("::") != std::string::npos) {
    report("E2028", fmt::format("Invalid enum variant: no enum declares the pattern `{}`", name.name));
    return bool_constant(false);
  }
  bind_local(name.name, s);
  bindings_.mark_pattern_bound(s);
  return bool_constant(true);
}

uint32_t MirGen::lower_tuple_pattern_test(const ast::Tuple& tuple, uint32_t s, const Type* type) {
  const auto* tuple_type = type ? type->as<Type::Tuple>() : nullptr;
  // A tuple behind a reference (a `&(i64, String)` parameter) is the
  // address of its block all the same; behind `&mut` its parts are
  // bound as places.
  const auto* ref = type ? type->as<Type::Ref>() : nullptr;
  if (ref && ref->referent->as<Type::Tuple>()) tuple_type = ref->referent->as<Type::Tuple>();
  const bool outer = bindings_.matching_by_reference;
  if (ref && tuple_type && ref->mutability == types::Mutability::Mutable) bindings_.matching_by_reference = true;
  std::vector<std::function<uint32_t()>> tests;
  for (size_t i = 0; i < tuple.elements.size(); ++i) {
    tests.push_back([&, i] {
      const Type* element =
          tuple_type && i < tuple_type->elements.size() ? &tuple_type->elements[i] : nullptr;
      uint32_t e = tuple_part(s, i, element);
      // Matched through `&mut` (`match &mut pair`, `iter_mut`) or bound
      // `ref mut`: a name bound to a part writes back into the tuple. A
      // `&mut` tuple is the tuple's own address, so its type may not say
      // it was borrowed: a part that is no reference itself still keeps
      // its place, which `*n = ..` (written only of a reference) reaches.
      const uint32_t t = lower_pattern_test(tuple.elements[i], e, types.get(e));
      const auto* by_ref = tuple.elements[i].get_if<ast::UnaryOp>();
      const bool ref_mut = by_ref && by_ref->op == "ref mut";
      const ast::AstNode& named = ref_mut ? *by_ref->expr : tuple.elements[i];
      const bool plain_part = types.get(e) && !value_type(e).is(ty::ValueType::Kind::Pointer);
      if (const auto* var = named.get_if<ast::Var>(); (bindings_.matching_by_reference || ref_mut || plain_part) && var) {
        auto local = locals.find(var->name);
        if (local != locals.end() && local->second == e) {
          uint32_t address = take_id();
          set(address, MirExpr::BinaryOp{s, "+", next_id_with_lit(static_cast<int64_t>(8 * i))}, ty::i64());
          bindings_.set_payload_cell(e, PayloadCell{make_slot(address, ty::i64()), bindings_.matching_by_reference || ref_mut});
        }
      }
      return t;
    });
  }
  const uint32_t all = all_of(tests);
  bindings_.matching_by_reference = outer;
  return all;
}

uint32_t MirGen::lower_pattern_test(const ast::AstNode& pattern, uint32_t s, const Type* type) {
  auto equals = [&](uint32_t k) { return pattern_equals(s, k); };
  if (auto lit = pattern.get_if<ast::Lit>()) return equals(next_id_with_lit(lit->value));
  if (auto b = pattern.get_if<ast::Bool>()) return equals(next_id_with_lit(b->value ? 1 : 0));
  // `ref mut x`: the scrutinee was read as a place (`lower_scrutinee`).
  if (const auto* by_ref = pattern.get_if<ast::UnaryOp>(); by_ref && by_ref->op == "ref mut")
    return lower_pattern_test(*by_ref->expr, s, type);
  if (pattern.is<ast::StringLit>() || pattern.is<ast::UnaryOp>() || pattern.is<ast::Cast>()) return equals(lower_expr(pattern));
  if (pattern.is<ast::Ignore>()) return bool_constant(true);
  if (auto var = pattern.get_if<ast::Var>()) return lower_name_pattern_test(*var, pattern, s);
  if (auto tuple = pattern.get_if<ast::Tuple>()) return lower_tuple_pattern_test(*tuple, s, type);
  if (auto sp = pattern.get_if<ast::StructPattern>()) return lower_struct_pattern_test(*sp, s, type);
  if (auto range = pattern.get_if<ast::RangePattern>()) return lower_range_test(*range, s);
  if (auto bind = pattern.get_if<ast::BindPattern>()) {
    uint32_t inner = lower_pattern_test(*bind->pattern, s, type);
    bind_local(bind->name, s);
    return inner;
  }
  if (auto alt = pattern.get_if<ast::OrPattern>()) {
    if (alt->alternatives.empty()) return bool_constant(true);
    return lower_or_test(*alt, s, type);
  }
  if (auto annotated = pattern.get_if<ast::TypeAnnotatedPattern>()) {
    return lower_pattern_test(*annotated->pattern, s, type);
  }
  if (auto slice = pattern.get_if<ast::SlicePattern>()) return lower_slice_pattern_test(*slice, s);
  report("E1021", fmt::format("Invalid pattern: {} cannot be matched", ast::debug_text(pattern)));
  return bool_constant(false);
}

// Matched through a reference to an option or result (`let cur =
// &self.head;`, a parameter `&Option<T>`): the cell it points at. A bare
// `None` or `Err` arm tests it too, so it must not test the address.
uint32_t MirGen::cell_through_reference(uint32_t s) {
  const ty::ValueType through = value_type(s);
  if (!through.is(ty::ValueType::Kind::Pointer) || !through.element || !ty::cell_payload(through.element, false))
    return s;
  uint32_t cell = take_id();
  set(cell, MirExpr::Deref{s, 8}, *through.element);
  return make_slot(cell, *through.element);
}

// `Some(x)`, `Ok(x)`, `Err(e)`, `None` (qualified or not): tested through
// the option and result runtime; empty for any other pattern.
std::optional<uint32_t> MirGen::lower_cell_test(const ast::StructPattern& sp, uint32_t s) {
  std::string variant = qualified_cell_variant(sp.variant);
  if (!is_cell_variant(variant)) return std::nullopt;
  s = cell_through_reference(s);
  uint32_t test = variant_test(variant, s);
  if (variant == "Option::None" || sp.fields.empty()) return test;
  const bool is_result = variant.rfind("Result::", 0) == 0;
  std::vector<std::function<uint32_t()>> tests;
  tests.push_back([&] { return test; });
  // What the cell holds is typed by the cell's declared type.
  const std::optional<Type> payload = ty::cell_payload(types.get(s), variant == "Result::Err");
  tests.push_back([&] {
    // Matched through `&mut` (`as_mut()`), a name bound to text or a
    // vector reads and writes the cell's word, which a push that moves
    // the value must reach.
    // A `ref mut t` binds the same way.
    const ast::AstNode& written = sp.fields.front().second;
    const bool ref_mut = binds_name(written).value_or(false);
    const ast::AstNode& sub = ref_mut ? *written.as<ast::UnaryOp>().expr : written;
    if (bindings_.matching_by_reference && !is_result && sub.is<ast::Var>() && payload &&
        (ty::classify(&*payload).is(ty::ValueType::Kind::Str) || ty::is_dynamic_array(*payload))) {
      uint32_t address = take_id();
      set(address, MirExpr::BinaryOp{s, "+", next_id_with_lit(8)}, ty::i64());
      const uint32_t at = make_slot(address, ty::i64());
      uint32_t through = take_id();
      set(through, MirExpr::Deref{at, 8}, *payload);
      closures_.read_through(through, at);
      return lower_pattern_test(sub, through, &*payload);
    }
    uint32_t b = take_id();
    emit(MirStmt::Call{is_result ? "host_result_get_data" : "option_get_data", {s}, {}, b});
    set_slot(b, payload.value_or(ty::i64()));
    uint32_t matched = lower_pattern_test(sp.fields.front().second, b, payload ? &*payload : nullptr);
    // A struct bound through `&mut` (`Some(next) = &mut cur.next`, `Some(ref
    // mut next)`) is the one the cell holds: `let r = next;` and `cur =
    // next;` hand on that struct, not a copy of it.
    if ((bindings_.matching_by_reference || ref_mut) && sub.is<ast::Var>() &&
        ty::classify(types.get(b)).is(ty::ValueType::Kind::Struct)) {
      if (auto local = locals.find(sub.as<ast::Var>().name); local != locals.end()) {
        local_facts_.mark_mut_ref(local->second);
      }
    }
    return matched;
  });
  return all_of(tests);
}

namespace {

// The index a positional field pattern names among `count` fields: "0",
// "1", ... from the front; "-1", "-2", ... (written after `..`) from the end.
std::optional<size_t> positional_field(std::string_view field, size_t count) {
  const bool from_end = field.starts_with("-");
  if (from_end) field.remove_prefix(1);
  if (field.empty() || !std::all_of(field.begin(), field.end(), ::isdigit)) return std::nullopt;
  const size_t n = std::stoul(std::string(field));
  if (!from_end) return n;
  if (n == 0 || n > count) return std::nullopt;
  return count - n;
}

}  // namespace

// `E::V(a, b)`, `E::V { f, .. }`, `V(a)` and `P { x, y: 0 }`.
uint32_t MirGen::lower_struct_pattern_test(const ast::StructPattern& sp, uint32_t s, const Type* type) {
  if (auto cell = lower_cell_test(sp, s)) return *cell;
  const ast::EnumDef* expected = enum_of(s);
  // `Shape::Circle(Circle { r })`: the bare name a struct declares is the
  // struct, though the enum has a variant of the name.
  if (auto variant = names_declared_struct(sp.variant) ? std::nullopt : variant_named(sp.variant, expected)) {
    if (expected && expected != variant->def) {
      report("E2028", fmt::format("Invalid enum variant: pattern `{}` is a variant of `{}`, but the value is a `{}`",
                                  sp.variant, variant->def->name, expected->name));
      return bool_constant(false);
    }
    const VariantRef v = *variant;
    const ast::Strings& field_types = v.field_types();
    const ast::Strings* names = v.field_names();
    std::vector<std::function<uint32_t()>> tests;
    tests.push_back([&, v] {
      uint32_t tag = enum_tag(s, *v.def);
      uint32_t t = take_id();
      set(t, MirExpr::BinaryOp{tag, "==", next_id_with_lit(static_cast<int64_t>(v.index))}, ty::boolean());
      return t;
    });
    for (const auto& [field, sub] : sp.fields) {
      // Positional fields are named "0", "1", ...; named ones by the variant.
      std::optional<size_t> k;
      if (names && !names->empty()) {
        for (size_t i = 0; i < names->size(); ++i)
          if ((*names)[i] == field) k = i;
      } else if (const std::optional<size_t> at = positional_field(field, field_types.size())) {
        k = at;
      }
      if (!k || *k >= field_types.size()) {
        report("E2028", fmt::format("Invalid enum variant: `{}` has no field `{}` ({} declared)", sp.variant, field,
                                    field_types.size()));
        return bool_constant(false);
      }
      tests.push_back([&, k = *k] {
        uint32_t f = payload_field(s, k, field_types[k]);
        note_payload_cell(sub, f, s, k);
        return lower_pattern_test(sub, f, types.get(f));
      });
    }
    if (!sp.rest && names && names->empty() && sp.fields.size() != field_types.size()) {
      report("E2028", fmt::format("Invalid enum variant: pattern `{}` gives {} fields, the variant has {}", sp.variant,
                                  sp.fields.size(), field_types.size()));
    }
    return all_of(tests);
  }
  const std::string struct_name =
      sp.variant == "Self" && !context_.self_type().empty() ? context_.self_type() : sp.variant;
  if (const ast::Params* fields = declared_fields(struct_name)) {
    std::vector<std::function<uint32_t()>> tests;
    for (const auto& [written, sub] : sp.fields) {
      const std::optional<size_t> at = written.starts_with("-") ? positional_field(written, fields->size()) : std::nullopt;
      const std::string field = at ? std::to_string(*at) : written;
      const std::string* field_type = nullptr;
      for (const auto& [name, text] : *fields)
        if (name == field) field_type = &text;
      if (!field_type) {
        report("E2012", fmt::format("Undefined field: struct `{}` has no field `{}`", struct_name, field));
        return bool_constant(false);
      }
      tests.push_back([&, field, field_type] {
        uint32_t access = take_id();
        std::optional<Type> declared = declared_type(*field_type);
        if (declared) {
          set(access, MirExpr::FieldAccess{s, field}, *declared);
        } else {
          set_expr(access, MirExpr::FieldAccess{s, field});
        }
        uint32_t f = make_slot_like(access);
        // `P { y: ref mut y, .. }`, or matched through `&mut`: the name
        // keeps the field's place, which a write through it reaches.
        if (const std::optional<bool> ref_mut = binds_name(sub);
            ref_mut && (*ref_mut || bindings_.matching_by_reference)) {
          uint32_t address = take_id();
          set(address, MirExpr::AddressOf{access}, ty::i64());
          bindings_.set_payload_cell(f, PayloadCell{make_slot(address, ty::i64()), true});
        }
        return lower_pattern_test(sub, f, types.get(f));
      });
    }
    (void)type;
    return all_of(tests);
  }
  report("E2028", fmt::format("Invalid enum variant: no enum or struct declares the pattern `{}`", sp.variant));
  return bool_constant(false);
}

// A name bound to field k of a variant's block keeps the field's address,
// so a write through the name reaches the value matched.
void MirGen::note_payload_cell(const ast::AstNode& sub, uint32_t binding, uint32_t block, size_t k) {
  const std::optional<bool> ref_mut = binds_name(sub);
  if (!ref_mut) return;
  uint32_t address = take_id();
  set(address, MirExpr::BinaryOp{block, "+", next_id_with_lit(static_cast<int64_t>(8 * (k + 1)))}, ty::i64());
  bindings_.set_payload_cell(binding, PayloadCell{make_slot(address, ty::i64()), *ref_mut || bindings_.matching_by_reference});
}

// A name bound to an element of a sequence keeps the element's address, a
// word per element, so `*first = 0` of `[first, ..]` matched against
// `&mut v` writes into `v`.
void MirGen::note_slice_cell(const ast::AstNode& sub, uint32_t binding, uint32_t sequence, uint32_t index) {
  const std::optional<bool> ref_mut = binds_name(sub);
  if (!ref_mut) return;
  uint32_t offset = take_id();
  set(offset, MirExpr::BinaryOp{index, "*", next_id_with_lit(8)}, ty::i64());
  uint32_t address = take_id();
  set(address, MirExpr::BinaryOp{sequence, "+", offset}, ty::i64());
  bindings_.set_payload_cell(binding, PayloadCell{make_slot(address, ty::i64()), *ref_mut || bindings_.matching_by_reference});
}

// The option or result test of a variant, negated for None and Err.
uint32_t MirGen::variant_test(const std::string& variant, uint32_t s) {
  bool is_result = variant.rfind("Result::", 0) == 0;
  uint32_t k = take_id();
  emit(MirStmt::Call{is_result ? "host_result_is_ok" : "option_is_some", {s}, {}, k});
  set_slot(k, ty::boolean());
  bool negated = variant == "Result::Err" || variant == "Option::None";
  return negated ? negate_bool(k) : k;
}

// `[a, b]` matches exactly two elements, `[first, .., last]` at least two.
// The elements after the `..` count from the end; the rest is a copy of
// what lies between, as a range of a vector is.
uint32_t MirGen::lower_slice_pattern_test(const ast::SlicePattern& sp, uint32_t s) {
  ty::ValueType held = value_type(s);
  if (held.is(ty::ValueType::Kind::Pointer) && held.element &&
      (ty::is_dynamic_array(*held.element) || ty::is_array(*held.element))) {
    uint32_t pointee = take_id();
    set(pointee, MirExpr::Deref{s, 8}, *held.element);
    s = make_slot_like(pointee);
    held = value_type(s);
  }
  const bool array = held.is(ty::ValueType::Kind::Array) && held.length;
  if (!array && !held.is(ty::ValueType::Kind::Vector)) {
    // Without a length to test, any element read could be past the end.
    report("E1021", fmt::format("Invalid pattern: slice pattern `{}` needs an array, a vector or a slice, not "
                                "{}",
                                pattern_text(sp), held.is(ty::ValueType::Kind::Unknown)
                                                      ? std::string("a value of a type lowering cannot see")
                                                      : "`" + ty::display_name(*types.get(s)) + "`"));
    return bool_constant(false);
  }
  const size_t fixed = sp.before.size() + sp.after.size();
  if (array && (sp.rest ? fixed > *held.length : fixed != *held.length)) {
    report("E1021", fmt::format("Invalid pattern: slice pattern `{}` needs {}{} elements, the array has {}",
                                pattern_text(sp), sp.rest ? "at least " : "", fixed, *held.length));
    return bool_constant(false);
  }
  const Type element = held.element ? *held.element : ty::i64();
  const uint32_t n = make_slot(sequence_length(s), ty::i64());
  auto index_from_end = [&](size_t k) {
    uint32_t at = take_id();
    set(at, MirExpr::BinaryOp{n, "-", next_id_with_lit(static_cast<int64_t>(sp.after.size() - k))}, ty::i64());
    return at;
  };
  std::vector<std::function<uint32_t()>> tests;
  tests.push_back([&] {
    uint32_t t = take_id();
    set(t, MirExpr::BinaryOp{n, sp.rest ? ">=" : "==", next_id_with_lit(static_cast<int64_t>(fixed))}, ty::boolean());
    return t;
  });
  for (size_t k = 0; k < sp.before.size(); ++k) {
    tests.push_back([&, k] {
      const uint32_t at = next_id_with_lit(static_cast<int64_t>(k));
      uint32_t e = make_slot(sequence_get(s, at), element);
      note_slice_cell(sp.before[k], e, s, at);
      return lower_pattern_test(sp.before[k], e, types.get(e));
    });
  }
  for (size_t k = 0; k < sp.after.size(); ++k) {
    tests.push_back([&, k] {
      const uint32_t at = index_from_end(k);
      uint32_t e = make_slot(sequence_get(s, at), element);
      note_slice_cell(sp.after[k], e, s, at);
      return lower_pattern_test(sp.after[k], e, types.get(e));
    });
  }
  if (!sp.rest_name.empty()) {
    tests.push_back([&] {
      const uint32_t first = next_id_with_lit(static_cast<int64_t>(sp.before.size()));
      uint32_t count = take_id();
      set(count, MirExpr::BinaryOp{n, "-", next_id_with_lit(static_cast<int64_t>(fixed))}, ty::i64());
      uint32_t rest = take_id();
      emit(MirStmt::Call{"kivo_vec_new", {count}, {}, rest});
      set_slot(rest, ty::dynamic_array(element));
      count_loop(count, [&](uint32_t k) {
        uint32_t at = take_id();
        set(at, MirExpr::BinaryOp{first, "+", k}, ty::i64());
        push_into(rest, make_slot(sequence_get(s, at), element));
      });
      bind_local(sp.rest_name, make_slot_like(rest));
      return bool_constant(true);
    });
  }
  return all_of(tests);
}

// `a..b` matches a <= x < b and `a..=b` matches a <= x <= b, as the same
// ranges do in `for`.
uint32_t MirGen::lower_range_test(const ast::RangePattern& range, uint32_t s) {
  uint32_t lo = lower_expr(*range.start);
  uint32_t hi = lower_expr(*range.end);
  uint32_t above = take_id();
  set(above, MirExpr::BinaryOp{s, ">=", lo}, ty::boolean());
  uint32_t below = take_id();
  set(below, MirExpr::BinaryOp{s, range.inclusive ? "<=" : "<", hi}, ty::boolean());
  uint32_t both = take_id();
  set(both, MirExpr::BinaryOp{above, "&", below}, ty::boolean());
  return both;
}

// Alternatives are tried in order until one holds. Names they bind (each
// alternative binds the same names) are bound to slots that the matching
// alternative fills.
uint32_t MirGen::lower_or_test(const ast::OrPattern& alt, uint32_t s, const Type* type) {
  uint32_t held = make_slot(next_id_with_lit(0), ty::boolean());
  uint32_t zero = next_id_with_lit(0);
  std::map<std::string, uint32_t> shared;
  // A name bound to a variant's field in every alternative writes through
  // to the field of whichever matched (`A { n, .. } | B { n, .. } => *n += 1`).
  std::map<std::string, PayloadCell> shared_cells;
  std::map<std::string, size_t> cell_count;
  for (const ast::AstNode& a : alt.alternatives) {
    uint32_t not_yet = take_id();
    set(not_yet, MirExpr::BinaryOp{held, "==", zero}, ty::boolean());
    MirBody attempt = collect([&] {
      scopes_.open();
      uint32_t t = lower_pattern_test(a, s, type);
      // What this alternative bound, before the scope forgets it.
      std::vector<std::pair<std::string, uint32_t>> bound;
      for (const auto& [name, previous] : scopes_.innermost()) bound.emplace_back(name, locals.at(name));
      close_scope();
      MirBody on_match = collect([&] {
        emit(MirStmt::Assign{held, next_id_with_lit(1)});
        for (const auto& [name, id] : bound) {
          auto [it, fresh] = shared.try_emplace(name, 0);
          if (fresh) {
            it->second = take_id();
            if (const Type* t = types.get(id)) {
              set_slot(it->second, *t);
            } else {
              set_unknown_slot(it->second);
            }
          }
          emit(MirStmt::Assign{it->second, id});
          const auto cell = bindings_.payload_cell(id);
          if (!cell) continue;
          auto [at, first] = shared_cells.try_emplace(name, PayloadCell{0, false});
          if (first) {
            at->second.address = take_id();
            set_slot(at->second.address, ty::i64());
          }
          at->second.by_reference = at->second.by_reference || cell->by_reference;
          emit(MirStmt::Assign{at->second.address, cell->address});
          ++cell_count[name];
        }
      });
      emit(MirStmt::If{std::move(on_match), {}, std::nullopt, t});
    });
    emit(MirStmt::If{std::move(attempt), {}, std::nullopt, not_yet});
  }
  for (const auto& [name, slot] : shared) {
    bind_local(name, slot);
    if (cell_count[name] == alt.alternatives.size()) bindings_.set_payload_cell(slot, shared_cells.at(name));
  }
  return held;
}

}  // namespace kivo::middle::mir::gen

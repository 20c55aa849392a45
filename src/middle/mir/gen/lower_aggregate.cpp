// Aggregate lowering: array literals and repeats, dynamic arrays, structure
// literals and structure patterns used as values. An array literal is one
// `StackArray` expression, whatever its length; a repeat up to the inline
// limit is too, and a longer one is built with runtime calls.
#include <fmt/format.h>

#include <algorithm>

#include "middle/ctfe/evaluator.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// Longest repeat built as one `StackArray`.
constexpr uint64_t kInlineLimit = 20000;
// Arrays up to this length are copied without a loop.
constexpr uint64_t kUnrolledCopy = 8;

}  // namespace

uint32_t MirGen::new_runtime_array(uint64_t n) {
  uint32_t a = take_id();
  uint32_t s = take_id();
  set_expr(s, MirExpr::Lit{static_cast<int64_t>(n)});
  uint32_t unused = take_id();
  set_expr(unused, MirExpr::Lit{0});
  emit(MirStmt::Call{"array_new", {s, unused}, {}, a});
  set_expr(a, MirExpr::Var{a});
  uint32_t w = take_id();
  set_expr(w, MirExpr::Lit{static_cast<int64_t>(n)});
  emit(MirStmt::VoidCall{"array_set_len", {a, w}});
  return a;
}

uint32_t MirGen::lower_array_lit(const ast::ArrayLit& lit, uint32_t id) {
  const uint64_t n = lit.elements.size();
  mir::IdList ids;
  // `[&circle, &square]` where `[&dyn Shape]` is declared: each element
  // becomes a trait object, or a method call would read a bare address.
  std::optional<Type> dyn_element;
  std::optional<Type> declared_element;
  if (const ty::ValueType target = ty::classify(target_.type() ? &*target_.type() : nullptr);
      (target.is(ty::ValueType::Kind::Array) || target.is(ty::ValueType::Kind::Vector)) && target.element) {
    declared_element = *target.element;
    if (ty::classify(target.element).is(ty::ValueType::Kind::Dyn)) dyn_element = *target.element;
  }
  auto lower_element = [&](const ast::AstNode& e) {
    const uint32_t v = this->lower_element(e);
    return dyn_element ? to_trait_object(v, &*dyn_element) : v;
  };
  for (const auto& e : lit.elements) ids.push_back(lower_element(e));
  round_single_elements(lit.elements, ids);
  Type element = arrays_as_slices(ids, declared_element) ? *declared_element : joined_element(ids, "an array");
  // Code generation stores a long literal chunk by chunk in a loop; one
  // runtime call per element would be a straight run as long as the literal.
  set_open(id, MirExpr::StackArray{n, std::move(ids)}, ty::array(std::move(element), n));
  return id;
}

// `[1.5f32, 2.2]`: one f32 element makes every element an f32, and a float
// literal beside it is rounded to single precision as it would be written
// `2.2f32`; left a double, it would print and compute as another number.
void MirGen::round_single_elements(const ast::Nodes& elements, mir::IdList& ids) {
  const auto single = std::find_if(ids.begin(), ids.end(), [&](uint32_t v) {
    const Type* t = types.get(v);
    return t && t->is(types::TypeTag::F32);
  });
  if (single == ids.end()) return;
  const Type f32 = *types.get(*single);
  for (size_t k = 0; k < ids.size() && k < elements.size(); ++k) {
    ids[k] = to_declared_float(elements[k], ids[k], f32, "an element of an f32 array");
  }
}

// The count of `[v; N]`. Constant evaluation has folded sizes written with
// top-level constants and `const fn` calls; constants of the function itself
// are read here.
std::optional<int64_t> MirGen::constant_count(const ast::AstNode& size) const {
  if (auto lit = size.get_if<ast::Lit>()) return lit->value;
  if (auto var = size.get_if<ast::Var>(); var && locals.count(var->name)) return std::nullopt;
  ctfe::ConstEvaluator evaluator(constant_context());
  auto value = evaluator.eval_const_expr(size);
  if (!value || !value->is_i64()) return std::nullopt;
  return value->as_i64();
}

namespace {

// Source-like text of a size expression, for the message that refuses it.
std::string size_text(const ast::AstNode& node) {
  if (auto v = node.get_if<ast::Var>()) return v->name;
  if (auto l = node.get_if<ast::Lit>()) return std::to_string(l->value);
  if (auto b = node.get_if<ast::BinaryOp>()) return size_text(*b->left) + " " + b->op + " " + size_text(*b->right);
  if (auto c = node.get_if<ast::Call>()) {
    std::string out = c->receiver ? size_text(**c->receiver) + "." + c->method : c->method;
    out += "(";
    for (size_t i = 0; i < c->args.size(); ++i) out += (i ? ", " : "") + size_text(c->args[i]);
    return out + ")";
  }
  if (auto f = node.get_if<ast::FieldAccess>()) return size_text(*f->base) + "." + f->field;
  if (auto u = node.get_if<ast::UnaryOp>()) return u->op + size_text(*u->expr);
  return ast::debug_text(node);
}

}  // namespace

uint32_t MirGen::lower_array_repeat(const ast::ArrayRepeat& rep, uint32_t id) {
  uint32_t v = lower_expr(*rep.value);
  Type element = part_type(v).value_or(ty::i64());
  // `[None; n]`: options whose payload the first `a[i] = Some(x)` types.
  if (const auto* none = rep.value->get_if<ast::Var>(); none && (none->name == "None" || none->name == "Option::None"))
    element = Type::named("Option", {ty::named(std::string(kUntypedElement))});
  std::optional<int64_t> count = constant_count(*rep.size);
  if (!count) {
    // An array of nothing would make every later index a wrong answer.
    report("E2036", fmt::format("Array size is not a compile-time constant: {}", size_text(*rep.size)));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (*count < 0) {
    // Always a slip in the size's arithmetic; an empty array would hide it.
    // Constant evaluation has usually folded the size to its value already.
    std::string written = size_text(*rep.size);
    if (written != std::to_string(*count)) written += fmt::format(" is {}", *count);
    report("E2036", fmt::format("Array size is negative: {}", written));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  const auto n = static_cast<uint64_t>(*count);
  // `[p; 3]` of a struct or an array: three values, not three names for one.
  const ty::ValueType held = value_type(v);
  const bool aggregate = held.is(ty::ValueType::Kind::Struct) || (held.is(ty::ValueType::Kind::Array) && held.length);
  if (n <= kInlineLimit) {
    mir::IdList ids;
    for (uint64_t k = 0; k < n; ++k) ids.push_back(aggregate ? copy_value(v) : v);
    set_open(id, MirExpr::StackArray{n, std::move(ids)}, ty::array(std::move(element), n));
    return id;
  }
  uint32_t a = new_runtime_array(n);
  const MirExpr* value = exprs.get(v);
  const auto* lit = value ? value->as<MirExpr::Lit>() : nullptr;
  // array_new hands out a zeroed block: a zero fill has nothing to write,
  // and clearing it again would touch every page of it up front.
  if (!lit || lit->value != 0) {
    // One loop instead of one statement per element keeps large fills
    // small and fast to lower.
    uint32_t zero = next_id_with_lit(0);
    uint32_t end = next_id_with_lit(static_cast<int64_t>(n));
    uint32_t i = make_slot(zero, ty::i64());
    uint32_t range = take_id();
    set(range, MirExpr::Range{zero, end}, ty::range());
    MirBody body = collect([&] { emit(MirStmt::VoidCall{"array_set", {a, i, aggregate ? copy_value(v) : v}}); });
    emit(MirStmt::ForRange{"_fill_", std::move(body), range, i});
  }
  set_open(id, MirExpr::Var{a}, ty::array(std::move(element), n));
  return id;
}

// A growable vector: every push may move the block, so the slot takes the
// address each push returns.
uint32_t MirGen::lower_dynamic_array(const ast::DynamicArrayLit& lit, uint32_t id) {
  // Without a written element type (`vec![..]`) the elements give it.
  std::optional<Type> element;
  if (!lit.elem_type.empty()) element = ty::from_string(lit.elem_type);
  // In `let v: Vec<Box<dyn Fn(f64) -> f64>> = vec![..]` the closures are
  // typed by the declared element.
  std::optional<Type> declared_element;
  if (const ty::ValueType target = ty::classify(target_.type() ? &*target_.type() : nullptr);
      target.is(ty::ValueType::Kind::Vector) && target.element) {
    declared_element = *target.element;
  }
  // An empty `vec![]` is `Vec::new()`: the first push types its elements.
  if (!element && lit.elements.empty()) element = ty::named(std::string(kUntypedElement));
  uint32_t a = take_id();
  uint32_t s = take_id();
  set_expr(s, MirExpr::Lit{static_cast<int64_t>(lit.elements.size())});
  emit(MirStmt::Call{"kivo_vec_new", {s}, {}, a});
  set(a, MirExpr::Var{a}, ty::dynamic_array(element.value_or(ty::i64())));
  mir::IdList values;
  for (const auto& e : lit.elements) {
    // `vec![a.into(), b.into()]` of a declared `Vec<E>` converts each to E.
    const auto* call = e.get_if<ast::Call>();
    const bool converts = declared_element && call &&
                          (call->method == "into" || ty::builds_other_than_vector(*declared_element));
    // A tuple's parts take the declared element's types (closures in it).
    const bool tuple = declared_element && declared_element->is(types::TypeTag::Tuple) && e.is<ast::Tuple>();
    ValueTarget::Saved outer = converts ? target_.aim(*declared_element, call)
                               : tuple  ? target_.aim_type(*declared_element)
                                        : target_.save();
    uint32_t v = lower_element(e);
    target_.restore(std::move(outer));
    if (declared_element) give_callable_type(v, *declared_element);
    if (declared_element) v = to_trait_object(v, &*declared_element);
    values.push_back(v);
  }
  round_single_elements(lit.elements, values);
  if (arrays_as_slices(values, declared_element) && !element) element = *declared_element;
  if (!element && !values.empty()) {
    element = joined_element(values, "a `vec!`");
    set_open(a, MirExpr::Var{a}, ty::dynamic_array(*element));
  }
  for (uint32_t v : values) {
    uint32_t t = take_id();
    emit(MirStmt::Call{"kivo_vec_push", {a, v}, {}, t});
    set_slot(t, ty::i64());
    emit(MirStmt::Assign{a, t});
  }
  set_open(id, MirExpr::Var{a}, ty::dynamic_array(element.value_or(ty::i64())));
  return a;
}

// `vec![&[1, 2], &[3, 4, 5]]` of a declared `Vec<&[T]>`, or of arrays of
// different lengths: each array becomes a vector of its elements, as a
// slice parameter takes it, so that each keeps its own length.
bool MirGen::arrays_as_slices(mir::IdList& values, const std::optional<Type>& declared_element) {
  const bool slices = declared_element && declared_element->as<Type::DynamicArray>();
  std::set<uint64_t> lengths;
  bool all_arrays = true;
  for (uint32_t v : values) {
    const ty::ValueType held = value_type(v);
    if (!held.is(ty::ValueType::Kind::Array) || !held.length || !held.element) {
      all_arrays = false;
    } else {
      lengths.insert(*held.length);
    }
  }
  // Of a declared `Vec<&[T]>`, the slices given as they are (`&v[1..]`)
  // sit beside the arrays made vectors.
  if (values.empty() || (!slices && (!all_arrays || lengths.size() < 2))) return false;
  for (uint32_t& v : values) {
    const ty::ValueType held = value_type(v);
    if (held.is(ty::ValueType::Kind::Array) && held.length && held.element)
      v = array_to_vector(v, *held.length, *held.element);
  }
  return slices;
}

// A bare name that a struct declares is that struct, though an enum has a
// variant of the name: the variant is written with its enum's path.
bool MirGen::names_declared_struct(const std::string& name) const {
  return name.find("::") == std::string::npos && declarations_ && declarations_->fields_of(name) != nullptr;
}

uint32_t MirGen::lower_struct_lit(const ast::StructLit& lit, uint32_t id) {
  // `Self { .. }` in an impl is the impl's struct, whose fields are declared.
  const std::string self = context_.self_type().substr(0, context_.self_type().find('<'));
  const std::string& named = lit.variant == "Self" && names_declared_struct(self) ? self : lit.variant;
  if (!names_declared_struct(named)) {
    if (auto variant = variant_named(named, nullptr)) return lower_variant_struct(*variant, lit.fields);
  }
  mir::FieldIds fields;
  const ast::Params* declared = declarations_ ? declarations_->fields_of(named) : nullptr;
  if (declared) refuse_unknown_fields(lit, named, *declared);
  for (const auto& [name, value] : lit.fields) {
    if (name == ast::kStructBase) continue;
    // A field declared callable holds a closure value.
    std::optional<Type> callable;
    std::string_view field_text;
    if (declared) {
      for (const auto& [field, text] : *declared)
        if (field == name) {
          callable = callable_type(text);
          field_text = text;
        }
    }
    if (!callable) claim_into(value);
    uint32_t v = callable ? lower_expected(value, &*callable) : lower_stored(value, field_text);
    if (std::optional<Type> type = callable ? std::nullopt : declared_type(field_text)) {
      v = number_into(value, v, *type);
      refuse_other_kind(value, v, *type, fmt::format("field `{}` of `{}`", name, named));
    }
    // A field declared a standard iterator (`inner: Chars<'a>`) holds a
    // cursor over the elements the value gives, walked by its `next`.
    if (!field_text.empty() && iterator_field_type(field_text) && !holds_cursor_value(v))
      v = cursor_over(make_slot_like(range_as_vector(v, "kept in a struct's field")));
    // A field declared f32 holds its value rounded to single precision.
    for (const auto& [field, text] : declared ? *declared : ast::Params{}) {
      if (field != name) continue;
      refuse_unheld_type(text);
      refuse_foreign_trait_object(text);
      refuse_growing_borrow_field(text, name, named);
      if (std::optional<Type> type = declared_type(text); type && type->is(types::TypeTag::F32)) {
        v = to_declared_float(value, v, *type, fmt::format("field `{}` of `{}`", name, named));
      }
    }
    fields.emplace_back(name, v);
  }
  if (!lit.fields.empty() && lit.fields.back().first == ast::kStructBase) {
    fill_from_base(lit, named, declared, fields);
  }
  // Typed by its struct, so its fields read with their declared types; a
  // generic struct's type arguments are the types of the fields declared
  // with them, so `Wrapper { value: "four" }.value` is text and
  // `Stack { items: vec![1.5] }` is a `Stack<f64>`.
  Type type = ty::named(named);
  const std::vector<std::string>* params = declarations_ ? declarations_->type_params_of(named) : nullptr;
  if (params && declared) {
    std::vector<Type> args;
    for (const std::string& param : *params) {
      std::optional<Type> found;
      for (const auto& [field, text] : *declared) {
        for (const auto& [name, value_id] : fields)
          if (name == field && !found) found = bound_by(text, param, types.get(value_id));
      }
      if (!found) {
        args.clear();
        break;
      }
      args.push_back(std::move(*found));
    }
    if (args.size() == params->size()) type = Type::named(named, std::move(args));
  }
  set(id, MirExpr::Struct{named, std::move(fields)}, std::move(type));
  return id;
}

bool MirGen::borrows_growing_value(std::string_view type_text) const {
  const std::optional<ty::BorrowText> borrow = ty::read_borrow(type_text);
  // A slice keeps its length, so what is written through it stays in place.
  if (!borrow || !borrow->unique || borrow->referent.starts_with('[')) return false;
  const std::optional<Type> held = declared_type(borrow->referent);
  return held && (ty::is_dynamic_array(*held) || ty::classify(&*held).is(ty::ValueType::Kind::Str));
}

void MirGen::refuse_growing_borrow_field(std::string_view type_text, const std::string& field,
                                         const std::string& named) {
  if (!borrows_growing_value(type_text)) return;
  report("E4004", fmt::format("Unsupported feature: field `{}` of `{}` is declared `{}`, which would keep the value "
                              "as it was when the struct was made; pass the `&mut` to each call that changes it",
                              field, named, support::trim_white_space(type_text)));
}

// Fields are placed by name: one the struct does not declare has no place,
// and one left out would hold nothing.
void MirGen::refuse_unknown_fields(const ast::StructLit& lit, const std::string& named, const ast::Params& declared) {
  auto declares = [&](const std::string& name) {
    return std::any_of(declared.begin(), declared.end(), [&](const auto& field) { return field.first == name; });
  };
  for (const auto& [name, value] : lit.fields) {
    if (name == ast::kStructBase || declares(name)) continue;
    report("E2012", fmt::format("Undefined field: struct `{}` has no field `{}`", named, name));
  }
  if (!lit.fields.empty() && lit.fields.back().first == ast::kStructBase) return;
  for (const auto& [field, text] : declared) {
    const bool given = std::any_of(lit.fields.begin(), lit.fields.end(), [&](const auto& f) { return f.first == field; });
    if (!given) report("E2031", fmt::format("Missing struct field: `{}` in a `{}` literal", field, named));
  }
}

void MirGen::fill_from_base(const ast::StructLit& lit, const std::string& named, const ast::Params* declared,
                            mir::FieldIds& fields) {
  if (!declared) {
    report("E2012", fmt::format("Undefined field: `..` takes the remaining fields of a struct, and `{}` is none",
                                named));
    return;
  }
  // `..Default::default()` is the default of the literal's own struct.
  const ast::AstNode& base_node = lit.fields.back().second;
  uint32_t base = 0;
  if (const auto* path = base_node.get_if<ast::PathCall>();
      path && path->args.empty() && path->method == "default" && path->path.size() == 1 &&
      path->path.front() == "Default") {
    base = lower_expr(ast::AstNode(ast::PathCall{{named}, "default", {}, {}}));
  } else {
    base = lower_expr(base_node);
  }
  const uint32_t source = make_slot(base, ty::named(named));
  for (const auto& [field, text] : *declared) {
    const bool given = std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == field; });
    if (given) continue;
    uint32_t part = take_id();
    if (auto t = declared_type(text)) {
      set(part, MirExpr::FieldAccess{source, field}, std::move(*t));
    } else {
      set_expr(part, MirExpr::FieldAccess{source, field});
    }
    // The new struct's own copy: a change to it must not show in the base.
    fields.emplace_back(field, copy_of_place(make_slot_like(part)));
  }
}

uint32_t MirGen::lower_struct_pattern_value(const ast::StructPattern& pat, uint32_t id) {
  if (auto variant = names_declared_struct(pat.variant) ? std::nullopt : variant_named(pat.variant, nullptr)) {
    if (!variant->field_names()->empty()) return lower_variant_struct(*variant, pat.fields);
    ast::Nodes args;
    for (const auto& [name, value] : pat.fields) args.push_back(value);
    return lower_variant_call(*variant, args);
  }
  mir::FieldIds fields;
  for (const auto& [name, value] : pat.fields) fields.emplace_back(name, lower_expr(value));
  set(id, MirExpr::Struct{pat.variant, std::move(fields)}, ty::named(pat.variant));
  return id;
}

}  // namespace kivo::middle::mir::gen

namespace kivo::middle::mir::gen {

bool is_place(const ast::AstNode& node) {
  if (node.is<ast::Var>() || node.is<ast::FieldAccess>() || node.is<ast::Subscript>()) return true;
  // `o.unwrap()` of a variable's option reads the value the option keeps.
  if (const auto* call = node.get_if<ast::Call>(); call && call->receiver && call->args.size() <= 1 &&
                                                  (call->method == "unwrap" || call->method == "expect" ||
                                                   call->method == "unwrap_or" || call->method == "copied" ||
                                                   call->method == "cloned")) {
    return is_place(**call->receiver);
  }
  const auto* deref = node.get_if<ast::UnaryOp>();
  return deref && deref->op == "*";
}

std::optional<uint32_t> MirGen::copy_cell(uint32_t value, int depth, bool deep) {
  const Type* type = types.get(value);
  const auto* named = type ? type->as<Type::Named>() : nullptr;
  if (!named || (named->name != "Option" && named->name != "Result") || depth > 8 || declared_fields(named->name))
    return std::nullopt;
  const bool option = named->name == "Option";
  // Whether a side's content is one a copy must copy: a struct, an array,
  // a tuple or a cell of them (vectors too, for a clone).
  auto copied = [&](bool error) {
    const std::optional<Type> held = ty::cell_payload(type, error);
    if (!held) return false;
    const ty::ValueType kind = ty::classify(&*held);
    const auto* inner = held->as<Type::Named>();
    return kind.is(ty::ValueType::Kind::Struct) || kind.is(ty::ValueType::Kind::Array) ||
           held->as<Type::Tuple>() != nullptr || (inner && (inner->name == "Option" || inner->name == "Result")) ||
           (deep && (kind.is(ty::ValueType::Kind::Vector) || kind.is(ty::ValueType::Kind::Map)));
  };
  const bool copy_held = copied(false);
  const bool copy_error = !option && copied(true);
  if (!copy_held && !copy_error) return std::nullopt;
  const Type cell = *type;
  const uint32_t source = make_slot_like(value);
  auto copy_of = [&](uint32_t part) {
    return deep || is_array_or_tuple(part) ? copy_value(part, depth + 1) : copy_struct(part, depth + 1);
  };
  auto side = [&](bool error) {
    const uint32_t content = cell_content(source, error);
    return new_cell(option ? "Option::Some" : error ? "Result::Err" : "Result::Ok",
                    (error ? copy_error : copy_held) ? copy_of(content) : content, cell);
  };
  const uint32_t holds = variant_test(option ? "Option::Some" : "Result::Ok", source);
  return either(
      holds, [&] { return side(false); },
      [&] { return option ? new_cell("Option::None", std::nullopt, cell) : side(true); }, cell);
}

uint32_t MirGen::copy_struct(uint32_t value, int depth, bool deep) {
  if (auto cell = copy_cell(value, depth, deep)) return *cell;
  const ty::ValueType held = value_type(value);
  if (!held.is(ty::ValueType::Kind::Struct)) return value;
  if (const ast::EnumDef* def = enum_of(value)) return copy_enum(value, *def, depth, deep);
  // A struct holding itself is cloned by a function of its own, to any depth.
  if (const std::string clone_function = held.name + "::__clone";
      deep && declarations_ && declarations_->definition_of(clone_function)) {
    uint32_t copy = take_id();
    emit(MirStmt::Call{clone_function, {value}, {}, copy, true});
    set_slot(copy, type_or_i64(value));
    return copy;
  }
  if (depth > 8) return value;
  const ast::Params* fields = declared_fields(held.name);
  if (!fields || fields->empty()) return value;
  const uint32_t source = make_slot_like(value);
  mir::FieldIds parts;
  for (const auto& [name, text] : *fields) {
    uint32_t part = take_id();
    if (auto t = field_type(source, name)) {
      set(part, MirExpr::FieldAccess{source, name}, std::move(*t));
    } else {
      set_expr(part, MirExpr::FieldAccess{source, name});
    }
    // A struct, an array or a tuple inside is a value too; a clone also
    // owns its vectors, which a plain copy moves.
    const uint32_t field = make_slot_like(part);
    parts.emplace_back(name, deep || is_array_or_tuple(field) ? copy_value(field, depth + 1)
                                                                : copy_struct(field, depth + 1));
  }
  uint32_t copy = take_id();
  set(copy, MirExpr::Struct{held.name, std::move(parts)}, type_or_i64(value));
  return make_slot_like(copy);
}

uint32_t MirGen::copy_value(uint32_t value, int depth) {
  if (auto cell = copy_shared_cell(value, depth)) return *cell;
  if (auto cell = copy_cell(value, depth, true)) return *cell;
  const ty::ValueType held = value_type(value);
  if (held.is(ty::ValueType::Kind::Struct)) return copy_struct(value, depth, true);
  // As for structs, values nested deeper than this are shared: each level
  // adds a loop to the copy, and a chain of arrays each holding the one
  // before would otherwise copy the whole chain at every step.
  if (depth > 8) return value;
  if (const Type* type = types.get(value); const auto* tuple = type ? type->as<Type::Tuple>() : nullptr) {
    // A tuple's cells, each copied in turn (a struct inside is a value too).
    const uint32_t source = make_slot_like(value);
    mir::IdList parts;
    for (size_t k = 0; k < tuple->elements.size(); ++k)
      parts.push_back(copy_value(tuple_part(source, k, &tuple->elements[k]), depth + 1));
    uint32_t copy = take_id();
    set(copy, MirExpr::StackArray{parts.size(), std::move(parts)}, *type);
    return make_slot_like(copy);
  }
  if (!held.element || !(held.is(ty::ValueType::Kind::Vector) || (held.is(ty::ValueType::Kind::Array) && held.length)))
    return value;
  // A vector of the same elements; an array's copy is a vector too only
  // where one is wanted, so arrays get a block of their own.
  const uint32_t source = make_slot_like(value);
  if (held.is(ty::ValueType::Kind::Array) && *held.length <= kUnrolledCopy) {
    // A short array is copied cell by cell, without a loop.
    mir::IdList parts;
    for (uint64_t k = 0; k < *held.length; ++k) {
      uint32_t e = take_id();
      emit(MirStmt::Call{"array_get", {source, next_id_with_lit(static_cast<int64_t>(k))}, {}, e});
      set_slot(e, *held.element);
      parts.push_back(copy_value(e, depth + 1));
    }
    uint32_t copy = take_id();
    set(copy, MirExpr::StackArray{*held.length, std::move(parts)}, type_or_i64(value));
    return make_slot_like(copy);
  }
  uint32_t n = 0;
  uint32_t copy = take_id();
  if (held.is(ty::ValueType::Kind::Vector)) {
    n = take_id();
    emit(MirStmt::Call{"kivo_vec_len", {source}, {}, n});
    set_slot(n, ty::i64());
    emit(MirStmt::Call{"kivo_vec_new", {n}, {}, copy});
    set_slot(copy, type_or_i64(value));
  } else {
    n = next_id_with_lit(static_cast<int64_t>(*held.length));
    uint32_t block = take_id();
    set(block, MirExpr::StackArray{*held.length, {}}, type_or_i64(value));
    emit(MirStmt::Assign{copy, block});
    set_slot(copy, type_or_i64(value));
  }
  count_loop(n, [&](uint32_t i) {
    uint32_t e = take_id();
    emit(MirStmt::Call{"array_get", {source, i}, {}, e});
    set_slot(e, *held.element);
    uint32_t part = copy_value(e, depth + 1);
    if (held.is(ty::ValueType::Kind::Vector)) {
      push_into(copy, part);
    } else {
      emit(MirStmt::VoidCall{"array_set", {copy, i, part}});
    }
  });
  return copy;
}

uint32_t MirGen::lower_value_copy(const ast::AstNode& node) {
  uint32_t value = lower_expr(node);
  return is_place(node) && !holds_mut_ref(node) ? copy_of_place(value) : value;
}

uint32_t MirGen::lower_stored(const ast::AstNode& node, std::string_view declared) {
  uint32_t value = lower_typed_by(node, declared);
  if (uint32_t slice = array_as_slice(value, declared); slice != value) return slice;
  return is_place(node) ? copy_of_place(value) : value;
}

// An array kept where a slice is declared (`toks: &'a [Tok]` given
// `&fixed`) is read there as every slice is, through a vector's header:
// it becomes a vector of its elements, as a slice parameter takes it. A
// `&mut [T]` kept so would take writes the array never sees.
uint32_t MirGen::array_as_slice(uint32_t value, std::string_view declared) {
  const std::optional<ty::BorrowText> borrow = ty::read_borrow(declared);
  if (!borrow || !is_slice_text(borrow->referent)) return value;
  return array_as_slice(value, borrow->unique, support::trim_white_space(declared));
}

uint32_t MirGen::array_as_slice(uint32_t value, bool unique, std::string_view shown) {
  const ty::ValueType held = value_type(value);
  if (!held.is(ty::ValueType::Kind::Array) || !held.length || !held.element) return value;
  if (unique) {
    report("E4004", fmt::format("Unsupported feature: an array kept as `{}` is a copy, which writes through it "
                                "would not reach; keep a `Vec` instead",
                                shown));
    return value;
  }
  return array_to_vector(value, *held.length, *held.element);
}

uint32_t MirGen::lower_element(const ast::AstNode& node) {
  uint32_t value = lower_expr(node);
  if (!is_place(node)) return value;
  // An array of arrays given as an element is shared, not copied: a chain of
  // arrays each holding the one before would copy the chain at every step.
  if (const ty::ValueType held = value_type(value); held.is(ty::ValueType::Kind::Array) && held.element &&
                                                    ty::classify(held.element).is(ty::ValueType::Kind::Array)) {
    return value;
  }
  return copy_of_place(value);
}

bool MirGen::is_array_or_tuple(uint32_t value) const {
  const Type* type = types.get(value);
  return value_type(value).is(ty::ValueType::Kind::Array) || (type && type->as<Type::Tuple>() != nullptr);
}

bool MirGen::holds_array_or_tuple(const Type& type, int depth) const {
  const ty::ValueType held = ty::classify(&type);
  if (held.is(ty::ValueType::Kind::Array) || type.as<Type::Tuple>() != nullptr) return true;
  const ast::Params* fields = held.is(ty::ValueType::Kind::Struct) && depth <= 8 ? declared_fields(held.name) : nullptr;
  if (!fields) return false;
  return std::any_of(fields->begin(), fields->end(), [&](const auto& field) {
    const std::optional<Type> part = declared_type(field.second);
    return part && holds_array_or_tuple(*part, depth + 1);
  });
}

uint32_t MirGen::copy_of_place(uint32_t value) {
  if (local_facts_.is_borrowed(value)) return value;
  // Arrays and tuples are values too; vectors and text move, and a moved
  // value is not read again, so they need no copy.
  if (is_array_or_tuple(value)) return copy_value(value);
  return copy_struct(value);
}

}  // namespace kivo::middle::mir::gen

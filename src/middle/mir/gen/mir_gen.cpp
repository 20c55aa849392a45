// Function-level lowering: the generator's state, the driver `lower_to_mir`
// and the small helpers the statement and expression lowerings share.
//
// Needs: one item of the evaluated syntax tree. Produces: one `Mir` whose
// parameters occupy ids 1..n, ending in a `Return` (an empty body returns 0).
#include "middle/mir/gen/mir_gen.hpp"

#include <fmt/format.h>
#include <algorithm>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/type_join.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

MirGen MirGen::with_global_consts(ConstTable consts) && {
  global_consts = std::move(consts);
  return std::move(*this);
}

MirGen MirGen::with_const_exprs(ConstExprTable exprs) && {
  const_exprs = std::move(exprs);
  return std::move(*this);
}

MirGen MirGen::with_declarations(const Declarations& declarations) && {
  declarations_ = &declarations;
  return std::move(*this);
}

MirGen MirGen::with_let_types(LetTypes types) && {
  lets_.give(std::move(types));
  return std::move(*this);
}

void CommonType::add(const Type* t) {
  if (t == nullptr) {
    unknown_ = true;
    return;
  }
  if (first_) {
    first_ = false;
    agreed_ = true;
    type_ = *t;
    return;
  }
  auto is_float = [](const Type& x) { return x.is(types::TypeTag::F32) || x.is(types::TypeTag::F64); };
  if (agreed_ && is_float(*t) && is_float(*type_) && !(*t == *type_)) {
    mixed_floats_ = true;
    type_ = Type{Type::F32{}};
    return;
  }
  if (!agreed_ || *t == *type_) return;
  agreed_ = merge_known_parts(*t);
}

namespace {

bool is_named(const Type& t, std::string_view name) {
  const auto* named = t.as<Type::Named>();
  return named && named->name == name;
}

// The type two branches' values share when each knows only part of it.
// `Ok(x)` types only its own side and leaves the other a word (i64): one
// branch's `Ok(1)` and another's `Err(text)` give the result with both
// sides known. A `None` inside a tuple is a word too, so `(k, Some(v))` and
// `(k, None)` give the tuple of an option. Typed parts that differ have no
// common type.
std::optional<Type> merge_typed_parts(const Type& a, const Type& b, bool inside) {
  if (std::optional<Type> joined = join_types(a, b)) return joined;
  if (inside && b == ty::i64() && (is_named(a, "Result") || is_named(a, "Option"))) return a;
  if (inside && a == ty::i64() && (is_named(b, "Result") || is_named(b, "Option"))) return b;
  const auto* ta = a.as<Type::Tuple>();
  const auto* tb = b.as<Type::Tuple>();
  if (ta && tb && ta->elements.size() == tb->elements.size()) {
    std::vector<Type> parts;
    for (size_t k = 0; k < ta->elements.size(); ++k) {
      std::optional<Type> part = merge_typed_parts(ta->elements[k], tb->elements[k], true);
      if (!part) return std::nullopt;
      parts.push_back(std::move(*part));
    }
    return Type::tuple(std::move(parts));
  }
  const auto* na = a.as<Type::Named>();
  const auto* nb = b.as<Type::Named>();
  if (!na || !nb || na->name != "Result" || nb->name != "Result" || na->args.size() != 2 || nb->args.size() != 2) {
    return std::nullopt;
  }
  std::vector<Type> sides;
  for (size_t k = 0; k < 2; ++k) {
    const Type& x = na->args[k];
    const Type& y = nb->args[k];
    if (std::optional<Type> side = join_types(x, y)) {
      sides.push_back(std::move(*side));
    } else if (y == ty::i64()) {
      sides.push_back(x);
    } else if (x == ty::i64()) {
      sides.push_back(y);
    } else {
      return std::nullopt;
    }
  }
  return Type::named("Result", std::move(sides));
}

}  // namespace

bool CommonType::merge_known_parts(const Type& t) {
  std::optional<Type> merged = merge_typed_parts(*type_, t, false);
  if (!merged) return false;
  type_ = std::move(*merged);
  return true;
}

bool CommonType::open_beside_unknown() const {
  return unknown_ && agreed_ && holds_open_part(*type_);
}

const Type* CommonType::type() const {
  if (!agreed_ || open_beside_unknown()) return nullptr;
  if (none_) {
    const auto* named = type_->as<Type::Named>();
    if (named == nullptr || named->name != "Option") return nullptr;
  }
  return &*type_;
}

void MirGen::set(uint32_t id, MirExpr expr, Type type) {
  exprs.insert_or_assign(id, std::move(expr));
  types.insert_or_assign(id, std::move(type));
}

void MirGen::set_slot(uint32_t id, Type type) { set(id, MirExpr::Var{id}, std::move(type)); }

void MirGen::set_unknown_slot(uint32_t id) {
  exprs.insert_or_assign(id, MirExpr::Var{id});
  types.erase(id);
}

uint32_t MirGen::make_slot_like(uint32_t value) {
  uint32_t s = take_id();
  emit(MirStmt::Assign{s, value});
  if (std::optional<Type> t = part_type(value)) {
    set_open(s, MirExpr::Var{s}, *t);
  } else {
    set_unknown_slot(s);
  }
  closures_.share(value, s);
  return s;
}

uint32_t MirGen::make_slot(uint32_t value, Type type) {
  uint32_t s = take_id();
  emit(MirStmt::Assign{s, value});
  set_slot(s, std::move(type));
  closures_.share(value, s);
  return s;
}

MirExpr MirGen::value_of(uint32_t id) const {
  if (const MirExpr* e = exprs.get(id)) return *e;
  return MirExpr::Lit{0};
}

Type MirGen::type_or_i64(uint32_t id) const {
  if (const Type* t = types.get(id)) return *t;
  return ty::i64();
}

// A range's elements have its bounds' type. A bare literal start (`0..n`,
// `0..4u8`) takes the end's type, as Rust infers it from the other bound.
Type MirGen::range_element_type(uint32_t first, uint32_t end) const {
  const std::optional<Type> from = part_type(first);
  const std::optional<Type> to = part_type(end);
  if (std::optional<Type> both = from && to ? join_types(*from, *to) : std::nullopt) return settled(*both);
  const Type* start = types.get(first);
  if (start && !start->is(types::TypeTag::I64)) return *start;
  const Type* past = types.get(end);
  using types::TypeTag;
  static constexpr TypeTag kElements[] = {TypeTag::I8,  TypeTag::I16, TypeTag::I32, TypeTag::U8,
                                          TypeTag::U16, TypeTag::U32, TypeTag::U64,   TypeTag::Usize, TypeTag::Char};
  if (past && std::ranges::any_of(kElements, [&](TypeTag tag) { return past->is(tag); })) return *past;
  return start ? *start : ty::i64();
}

bool MirGen::has_bool_type(uint32_t id) const {
  const Type* t = types.get(id);
  return t && ty::is_bool(*t);
}

uint32_t MirGen::next_id_with_lit(int64_t value) {
  uint32_t id = take_id();
  set(id, MirExpr::Lit{value}, ty::i64());
  return id;
}

Type MirGen::get_common_element_type(const std::vector<uint32_t>& ids) const {
  if (ids.empty()) return ty::i64();
  return type_or_i64(ids.front());
}

MirBody MirGen::lower_body(const ast::Nodes& nodes) {
  return collect([&] {
    in_scope([&] {
      for (const auto& node : nodes) lower_ast(node);
    });
  });
}

void MirGen::bind_local(const std::string& name, uint32_t id) {
  auto it = locals.find(name);
  if (scopes_.any_open()) {
    scopes_.note_bound(name, it == locals.end() ? std::nullopt : std::optional<uint32_t>(it->second));
  }
  if (it == locals.end()) {
    locals.emplace(name, id);
  } else {
    it->second = id;
  }
}

// Undone newest first, so a name bound twice in one scope gets back what it
// meant before the first.
void MirGen::close_scope() {
  ScopeStack::Closed closed = scopes_.close();
  for (HiddenConst& hidden : closed.consts) {
    global_consts.erase(hidden.name);
    const_exprs.erase(hidden.name);
    local_const_types_.erase(hidden.name);
    if (hidden.value) global_consts.emplace(hidden.name, std::move(*hidden.value));
    if (hidden.initialiser) const_exprs.emplace(hidden.name, std::move(*hidden.initialiser));
    if (hidden.declared) local_const_types_.emplace(hidden.name, std::move(*hidden.declared));
  }
  const auto& undo = closed.bindings;
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
    if (it->second) {
      locals[it->first] = *it->second;
    } else {
      locals.erase(it->first);
    }
  }
}

namespace {

// The slot a function returns when its body ends without a `return`.
std::optional<uint32_t> final_value(const MirStmt& last) {
  if (auto s = last.as<MirStmt::Assign>()) return s->dest;
  if (auto s = last.as<MirStmt::Call>()) return s->dest;
  if (auto s = last.as<MirStmt::FoldAssign>()) return s->dest;
  if (auto s = last.as<MirStmt::DictGet>()) return s->dest;
  if (auto s = last.as<MirStmt::If>()) return s->result;
  return std::nullopt;
}

}  // namespace

std::optional<mir::StructResult> MirGen::struct_result_of(const std::string& result) const {
  // A borrow (`&mut Self` of a chained method, `&Item` of a lookup) is the
  // struct's own address: a copy would take later writes through it away
  // from the struct.
  if (support::trim_white_space(result).starts_with("&")) return std::nullopt;
  std::optional<Type> declared = declared_type(result);
  if (!declared) return std::nullopt;
  ty::ValueType value = ty::classify(&*declared);
  if (!value.is(ty::ValueType::Kind::Struct)) return std::nullopt;
  const ast::Params* fields = declarations_ ? declarations_->fields_of(value.name) : nullptr;
  if (!fields) {
    auto local = type_decls.find(value.name);
    if (local != type_decls.end()) {
      if (auto s = std::get_if<TypeDecl::Struct>(&local->second.kind)) fields = &s->fields;
    }
  }
  if (!fields || fields->empty()) return std::nullopt;
  return mir::StructResult{value.name, static_cast<uint32_t>(fields->size())};
}

// A `&mut self` method implemented for a number, `String` or `Vec` is
// handed a copy of its receiver's value, so what it writes would not reach
// the caller's variable.
void MirGen::refuse_foreign_mut_receiver(const ast::FuncDef& func) {
  if (func.params.empty() || func.params.front().first != "&mut self") return;
  const std::string_view self = support::trim_white_space(context_.self_type());
  if (!ty::declared_scalar(self) && self != "String" && self != "str" && !self.starts_with("Vec<")) return;
  report("E4004", fmt::format("Unsupported construct: the `&mut self` method `{}` implemented for `{}`; take "
                              "`&mut {}` as a parameter of a function instead",
                              func.name.substr(func.name.rfind(':') + 1), self, self));
}

void MirGen::refuse_growing_borrow_result(const ast::FuncDef& func) {
  std::string_view ret = support::trim_white_space(func.ret);
  if (ret.starts_with("Option<") && ret.ends_with('>')) ret = ret.substr(7, ret.size() - 8);
  // A deque given back is changed in place by what does not grow it
  // (`remove`), which programs do.
  if (!borrows_growing_value(ret) || ty::is_deque_text(ret)) return;
  report("E4004", fmt::format("Unsupported feature: `{}` gives back `{}`, whose text or vector would not take what "
                              "the caller appends or pushes; take the place as a `&mut` parameter and change it there",
                              func.name, support::trim_white_space(func.ret)));
}

// The function's parameters as slots 1..n, with what their declared types
// say of them; refuses parameter and result types lowering cannot hold.
void MirGen::lower_parameters(const ast::FuncDef& func) {
  refuse_unheld_type(func.ret);
  refuse_range_value(func.ret, "a function's result");
  refuse_growing_borrow_result(func);
  for (const auto& param : func.params) refuse_range_value(param.second, "a parameter");
  // A returned iterator is the vector of its elements (`declared_type`).
  if (!ty::iterator_item_text(func.ret)) refuse_foreign_trait_object(func.ret);
  for (const auto& param : func.params) refuse_foreign_trait_object(param.second);
  refuse_foreign_mut_receiver(func);
  for (size_t k = 0; k < func.params.size(); ++k) {
    const auto& [name, type_text] = func.params[k];
    uint32_t p = take_id();
    locals[name] = p;
    // A parameter declared bool holds 0 or 1, which lets `!` on it be a
    // logical not; one declared an array knows its length.
    if (refuse_unheld_type(type_text)) {
      set_slot(p, ty::i64());
    } else if (auto declared = declared_type(type_text)) {
      // A receiver's type text is not the program's own: an instance of a
      // method may have `Self` replaced by its first type argument.
      const bool receiver = name == "self" || name == "&self" || name == "&mut self" || name == "mut self";
      const bool boxed = support::trim_white_space(type_text).starts_with("Box<");
      if (boxed) local_facts_.mark_box(p);
      if (!receiver && !boxed && !ty::is_shared_scalar_borrow(type_text) &&
          ty::classify(&*declared).is(ty::ValueType::Kind::Integer)) {
        local_facts_.mark_declared_integer(p);
      }
      set_slot(p, std::move(*declared));
    } else if (std::optional<Type> future = bound_future(func, type_text)) {
      set_slot(p, std::move(*future));
    } else {
      set_unknown_slot(p);
    }
    param_types[p] = type_text;
    if (support::trim_white_space(type_text).starts_with("[dynamic]")) local_facts_.mark_language_array(p);
    if (ty::is_deque_text(type_text)) local_facts_.mark_deque(p);
    if (const std::optional<ty::BorrowText> borrow = ty::read_borrow(type_text);
        name == "&mut self" || (borrow && borrow->unique)) {
      local_facts_.mark_mut_ref(p);
    }
    emit(MirStmt::Nop{p, static_cast<uint32_t>(k)});
    if (name == "&self" || name == "&mut self") locals["self"] = p;
  }
  // Ids past the parameters' own.
  for (size_t k = 0; k < func.params.size(); ++k) {
    const auto& [name, type_text] = func.params[k];
    if (!changes_vector(type_text)) continue;
    // The caller's variable, not its vector: a push that moves the
    // vector stores the new address where the caller reads it.
    const uint32_t p = static_cast<uint32_t>(k + 1);
    uint32_t vector = take_id();
    set(vector, MirExpr::Deref{p, 8}, type_or_i64(p));
    closures_.read_through(vector, p);
    if (local_facts_.is_deque(p)) local_facts_.mark_deque(vector);
    local_facts_.mark_mut_ref(vector);
    if (repoints_borrow(type_text)) local_facts_.mark_borrow_place(vector);
    locals[name] = vector;
  }
  // An f32 parameter may be given a literal's double by a caller that did
  // not know the parameter's type (a method, a call through a value): it
  // is rounded once here. Parameters keep ids 1..n, so this comes after.
  for (const auto& [name, type_text] : func.params) {
    auto local = locals.find(name);
    const Type* type = local == locals.end() ? nullptr : types.get(local->second);
    if (type == nullptr || !type->is(types::TypeTag::F32)) continue;
    uint32_t rounded = take_id();
    set(rounded, MirExpr::As{local->second, *type}, *type);
    local->second = make_slot(rounded, *type);
  }
}

Mir MirGen::lower_to_mir(const ast::AstNode& item) {
  locals.clear();
  stmts.clear();
  exprs.clear();
  param_types.clear();
  local_facts_.clear();
  pointer_widths.clear();
  type_decls.clear();
  next_id = 1;

  scopes_.clear();
  bindings_.clear();
  iterators_.clear();
  closures_.clear();
  lets_.restart();
  calls_.clear();
  tuple_part_cells_.clear();
  open_.clear();
  entry_maps_.clear();
  const auto* func = item.get_if<ast::FuncDef>();
  context_.start(func, declarations_ && func ? declarations_->self_type_of(func->name) : nullptr);
  if (func && func->name == "main") refuse_drop_impls();
  if (func) {
    growing_.scan(*func);
  } else {
    growing_.clear();
  }
  if (!func) {
    lower_ast(item);
  } else {
    refuse_forbidden_writes(*func);
    lower_parameters(*func);
    lower_ast(item);
  }

  // A function with an empty body is defined too: it returns 0, as does one
  // declared to return nothing (its last `let` is no result: `main`'s would
  // become the exit status).
  if (stmts.empty() || !stmts.back().is<MirStmt::Return>()) {
    const bool returns_unit = func && (func->ret.empty() || func->ret == "()");
    std::optional<uint32_t> v = stmts.empty() || returns_unit ? std::nullopt : final_value(stmts.back());
    emit(MirStmt::Return{v ? *v : next_id_with_lit(0)});
  }
  finish_closures();
  refuse_unlearnt_nones();

  Mir out;
  if (func) {
    out.name = func->name;
    for (size_t k = 0; k < func->params.size(); ++k)
      out.params.emplace_back(func->params[k].first, static_cast<uint32_t>(k));
    out.algebraic_attrs = mir::normalise_algebraic_attrs(func->attrs);
    // `main` is called by the driver with no storage to give.
    if (func->name != "main") out.struct_result = struct_result_of(func->ret);
  }
  return package(std::move(out));
}

Mir MirGen::package(Mir out) {
  for (const auto& [id, type] : types) {
    const ty::ValueType value = ty::classify(&type);
    if (!value.is(ty::ValueType::Kind::Struct) || out.struct_layouts.count(value.name)) continue;
    const ast::Params* fields = declarations_ ? declarations_->fields_of(value.name) : nullptr;
    if (!fields) {
      auto local = type_decls.find(value.name);
      if (local != type_decls.end())
        if (auto st = std::get_if<TypeDecl::Struct>(&local->second.kind)) fields = &st->fields;
    }
    if (!fields || fields->empty()) continue;
    std::vector<std::string> names;
    for (const auto& [name, text] : *fields) names.push_back(name);
    out.struct_layouts.emplace(value.name, std::move(names));
  }
  out.stmts = std::move(stmts);
  out.exprs = std::move(exprs);
  out.constants = std::move(constants);
  out.types = std::move(types);
  out.global_consts = std::move(global_consts);
  out.errors = context_.take_errors();
  out.lifted = closures_.take_lifted();
  stmts.clear();
  exprs.clear();
  constants.clear();
  types.clear();
  global_consts.clear();
  const_exprs.clear();
  return out;
}

}  // namespace kivo::middle::mir::gen

// Closures. A closure value is the address of a block: the address of its
// code first, then the values of the variables it uses, copied where the
// closure is made. The code is a function of its own taking the block and
// then the closure's parameters. It reads and writes the copies in the
// block, so a closure that assigns a captured variable changes its own copy,
// which lasts from one call to the next. A closure written without `move`
// that assigns a variable of the function it is made in holds that
// variable's address instead and changes the variable itself.
//
// A function of the program named where a closure is expected becomes a
// closure whose code calls it. Parameters written without a type take the
// types of the callable the closure is given to, or of its first call; its
// code is lowered then (or, never called, when the function ends).
#include <atomic>
#include <functional>
#include <memory>
#include <set>

#include <fmt/format.h>

#include "frontend/ast/children.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// The `x.into()` a value is, or ends with as a block's last expression.
const ast::Call* into_call(const ast::AstNode& node) {
  const ast::AstNode* at = &node;
  while (const auto* block = at->get_if<ast::Block>()) {
    if (block->body.empty()) return nullptr;
    at = &block->body.back();
    if (const auto* statement = at->get_if<ast::ExprStmt>()) at = &*statement->expr;
  }
  const auto* call = at->get_if<ast::Call>();
  return call && call->method == "into" && call->receiver && call->args.empty() ? call : nullptr;
}

}  // namespace

namespace {

// The name of a parameter written "name" or "name: type".
std::string param_name(std::string_view text) {
  std::string_view name = support::trim_white_space(text.substr(0, text.find(':')));
  if (name.starts_with("mut ")) name = support::trim_white_space(name.substr(4));
  return std::string(name);
}

// The type text of a parameter written "name: type"; empty without one.
std::string_view param_type_text(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return {};
  return support::trim_white_space(text.substr(colon + 1));
}

// The names a closure body reads or calls, and those it assigns (or lends
// out as `&mut`), nested closures included.
struct NamesUsed {
  std::set<std::string> used;
  std::set<std::string> changed;
};

// Methods that change the collection or text they are called on; a push
// may move a vector's block and text is made anew, so the closure must
// change the variable, not a copy of it.
bool changes_receiver(std::string_view method) {
  // clang-format off
  static const std::set<std::string_view> changing = {
      "push", "push_str", "push_back", "push_front", "pop", "pop_back", "pop_front", "insert", "remove",
      "extend", "extend_from_slice", "append", "clear", "truncate", "retain", "dedup", "dedup_by_key",
      "sort", "sort_by", "sort_by_key", "sort_unstable", "sort_unstable_by", "sort_unstable_by_key",
      "reverse", "swap", "drain", "entry", "get_mut", "resize", "fill", "swap_remove", "split_off", "take",
      "replace", "get_or_insert", "get_or_insert_with", "rotate_left", "rotate_right", "or_insert",
      "or_insert_with", "or_default", "make_ascii_uppercase", "make_ascii_lowercase", "iter_mut",
      "values_mut"};
  // clang-format on
  return changing.count(method) != 0;
}

// The variable whose vector a lane set gives a new one (`vector_set_i32x4(
// h.v, 0, 1)` gives `h`), or what else its first argument is.
const ast::AstNode* lane_set_place(const ast::AstNode& node) {
  const ast::Nodes* args = nullptr;
  if (const auto* call = node.get_if<ast::Call>(); call && !call->receiver && is_lane_set(call->method)) {
    args = &call->args;
  } else if (const auto* path = node.get_if<ast::PathCall>();
             path && path->path.size() == 1 && is_lane_set(path->path[0] + "::" + path->method)) {
    args = &path->args;
  }
  if (!args || args->empty()) return nullptr;
  const ast::AstNode* root = &args->front();
  for (;;) {
    if (const auto* field = root->get_if<ast::FieldAccess>()) {
      root = &*field->base;
    } else if (const auto* sub = root->get_if<ast::Subscript>()) {
      root = &*sub->base;
    } else {
      return root;
    }
  }
}

void collect_names(ast::AstNode& node, NamesUsed& names) {
  if (support::stack_is_low()) {
    support::run_on_fresh_stack([&] { collect_names(node, names); });
    return;
  }
  auto changed = [&](const ast::AstNode& target) {
    if (const auto* var = target.get_if<ast::Var>()) names.changed.insert(var->name);
  };
  if (const auto* var = node.get_if<ast::Var>()) names.used.insert(var->name);
  if (const auto* call = node.get_if<ast::Call>(); call && !call->receiver) names.used.insert(call->method);
  if (const auto* assign = node.get_if<ast::Assign>()) changed(*assign->target);
  if (const auto* assign = node.get_if<ast::AssignOp>()) changed(*assign->target);
  if (const auto* borrow = node.get_if<ast::UnaryOp>(); borrow && borrow->op == "&mut") changed(*borrow->expr);
  if (const auto* call = node.get_if<ast::Call>(); call && call->receiver && changes_receiver(call->method)) {
    // `v.push(x)`, `self.items.push(x)`, `m.entry(k).or_insert(0)`: the
    // variable the chain starts from.
    const ast::AstNode* root = &**call->receiver;
    for (;;) {
      if (const auto* field = root->get_if<ast::FieldAccess>()) {
        root = &*field->base;
      } else if (const auto* inner = root->get_if<ast::Call>(); inner && inner->receiver) {
        root = &**inner->receiver;
      } else {
        break;
      }
    }
    changed(*root);
  }
  if (const ast::AstNode* place = lane_set_place(node)) changed(*place);
  ast::ChildRewriter walk;
  walk.node = [&](ast::AstNode& child) { collect_names(child, names); };
  ast::for_each_child_mut(node, walk);
}

bool is_float(const std::optional<Type>& t) {
  return t && (t->is(types::TypeTag::F64) || t->is(types::TypeTag::F32));
}

// The option or result one of a closure's returns gives when another
// return (a bare `None`) gives something else: what all of them are.
void collect_returned(const mir::MirBody& body, const Mir& code, std::vector<const Type*>& out) {
  for (const MirStmt& s : body) {
    if (const auto* ret = s.as<MirStmt::Return>()) out.push_back(code.types.get(ret->value));
    for (const mir::MirBody* nested : mir::stmt_bodies(s)) collect_returned(*nested, code, out);
  }
}

// `|l| { let v = l.parse()?; let n = check(v)?; Ok(n) }` whose `?`s fail
// with different errors: the result is Ok of what the last value holds and
// Err of the one error type the program converts the others into (its
// `impl From`), as the closure's use in Rust decides. None unless exactly
// one such error type is found.
std::optional<Type> converted_error_result(const std::vector<const Type*>& returned,
                                           const std::function<bool(const Type&)>& converts_into) {
  const auto* last = returned.empty() || !returned.back() ? nullptr : returned.back()->as<Type::Named>();
  if (!last || last->name != "Result" || last->args.size() != 2 || is_untyped(last->args[0])) return std::nullopt;
  std::vector<Type> errors;
  for (const Type* t : returned) {
    const auto* named = t ? t->as<Type::Named>() : nullptr;
    if (!named || named->name != "Result" || named->args.size() != 2) return std::nullopt;
    if (!is_untyped(named->args[1]) && std::find(errors.begin(), errors.end(), named->args[1]) == errors.end())
      errors.push_back(named->args[1]);
  }
  if (errors.size() < 2) return std::nullopt;
  std::optional<Type> chosen;
  for (const Type& e : errors) {
    if (!converts_into(e)) continue;
    if (chosen) return std::nullopt;
    chosen = e;
  }
  if (!chosen) return std::nullopt;
  return Type::named("Result", {last->args[0], *chosen});
}

std::optional<Type> disagreeing_cell_result(const Mir& code, const std::function<bool(const Type&)>& converts_into) {
  std::vector<const Type*> returned;
  collect_returned(code.stmts, code, returned);
  if (std::optional<Type> converted = converted_error_result(returned, converts_into)) return converted;
  const Type* cell = nullptr;
  for (const Type* t : returned)
    if (!cell && t && ty::cell_payload(t, false)) cell = t;
  if (!cell) return std::nullopt;
  for (const Type* t : returned)
    if (!t || !(*t == *cell)) return *cell;
  return std::nullopt;
}

// Whether `learnt` tells the elements of a map or vector that `held`, made
// empty, leaves open: what a closure's code first put into it.
bool fills_empty_collection(const Type& held, const Type& learnt) {
  const ty::ValueType was = ty::classify(&held);
  const ty::ValueType now = ty::classify(&learnt);
  if (was.is(ty::ValueType::Kind::Vector)) {
    return was.element && is_untyped(*was.element) && now.is(ty::ValueType::Kind::Vector) && now.element &&
           !is_untyped(*now.element);
  }
  const auto* before = held.as<Type::Named>();
  const auto* after = learnt.as<Type::Named>();
  if (!was.is(ty::ValueType::Kind::Map) || !before || !after || before->name != after->name) return false;
  const bool open = before->args.empty() || std::any_of(before->args.begin(), before->args.end(), is_untyped);
  return open && !after->args.empty() && std::none_of(after->args.begin(), after->args.end(), is_untyped);
}

bool is_plain_integer(const std::optional<Type>& t) {
  return t && !is_float(t) && ty::classify(&*t).is(ty::ValueType::Kind::Integer) && !t->is(types::TypeTag::Char);
}

}  // namespace

bool changes_what_closure_reads(const ast::AstNode& value, const ast::Closure& closure) {
  NamesUsed read;
  NamesUsed written;
  collect_names(const_cast<ast::AstNode&>(*closure.body), read);
  collect_names(const_cast<ast::AstNode&>(value), written);
  return std::any_of(written.changed.begin(), written.changed.end(),
                     [&](const std::string& name) { return read.used.count(name) != 0; });
}

std::optional<Type> MirGen::callable_type(std::string_view text) const {
  std::string_view t = without_borrow(support::trim_white_space(text));
  // `Box<dyn Fn(A) -> R>`: a boxed closure is the closure.
  if (t.starts_with("Box<") && t.ends_with('>')) return callable_type(t.substr(4, t.size() - 5));
  const std::optional<ty::CallableTexts> parts = ty::callable_texts(t);
  if (!parts) return std::nullopt;
  std::vector<Type> params;
  for (std::string_view p : parts->params) params.push_back(closure_param_type(p).value_or(ty::i64()));
  Type result = ty::unit();
  if (parts->result != "()") result = callable_type(parts->result).value_or(declared_type(parts->result).value_or(ty::i64()));
  return Type::function(std::move(params), std::move(result));
}

std::optional<Type> MirGen::closure_param_type(std::string_view text) const {
  std::optional<Type> declared = declared_type(text);
  if (declared && changes_vector(text)) return ty::pointer_to(std::move(*declared));
  return declared;
}

bool MirGen::is_vector_place(const std::optional<Type>& t) {
  const ty::ValueType held = ty::classify(t ? &*t : nullptr);
  if (!held.is(ty::ValueType::Kind::Pointer) || !held.element) return false;
  // Only a parameter that `changes_vector` points at an address type.
  return ty::classify(&*held.element).is_address();
}

uint32_t MirGen::lower_closure(const ast::Closure& closure, const Type* expected) {
  // The syntax tree outlives the lowering of the function it is part of.
  return lower_closure_node(std::shared_ptr<const ast::Closure>(&closure, [](const ast::Closure*) {}), expected);
}

uint32_t MirGen::lower_closure_node(std::shared_ptr<const ast::Closure> node, const Type* expected) {
  const ast::Closure& closure = *node;
  ClosureRecord record;
  record.node = std::move(node);
  NamesUsed names;
  collect_names(const_cast<ast::AstNode&>(*closure.body), names);
  std::set<std::string> params;
  for (const std::string& p : closure.params) params.insert(param_name(p));
  std::set<std::string> all = names.used;
  all.insert(names.changed.begin(), names.changed.end());
  for (const std::string& name : all) {
    auto local = locals.find(name);
    if (params.count(name) || local == locals.end()) continue;
    refuse_lazy_read(name, local->second);
    record.captured.push_back(name);
    record.by_address.push_back(!closure.move_ && names.changed.count(name) != 0);
    record.captured_types.push_back(type_or_i64(local->second));
    record.captured_slots.push_back(local->second);
  }
  return lower_closure_record(std::move(record), expected);
}

uint32_t MirGen::lower_function_value(const std::string& name, const ast::FuncDef& def, const Type* expected) {
  // `|a0: T0, a1: T1| name(a0, a1)`, kept with its record.
  auto made = std::make_shared<ast::Closure>();
  ast::Nodes args;
  for (size_t k = 0; k < def.params.size(); ++k) {
    std::string param = fmt::format("__arg{}", k);
    args.push_back(ast::AstNode(ast::Var{param}));
    if (!def.params[k].second.empty()) param += ": " + def.params[k].second;
    made->params.push_back(std::move(param));
  }
  made->body = ast::AstNode(ast::Call{std::nullopt, name, std::move(args), {}, false});
  ClosureRecord record;
  record.node = made;
  record.function = name;
  return lower_closure_record(std::move(record), expected);
}

uint32_t MirGen::lower_closure_record(ClosureRecord record, const Type* expected) {
  static std::atomic<uint64_t> made{0};
  const size_t arity = record.node->params.size();
  record.code =
      fmt::format("{}.closure{}", context_.name().empty() ? std::string("anon") : context_.name(), ++made);

  uint32_t code = take_id();
  uint32_t text = take_id();
  set_expr(text, MirExpr::StringLit{record.code});
  emit(MirStmt::Call{"__function_address", {text, next_id_with_lit(static_cast<int64_t>(arity + 1))}, {}, code});
  set_slot(code, ty::i64());
  mir::IdList cells{code};
  for (size_t j = 0; j < record.captured.size(); ++j) {
    const uint32_t local = locals.at(record.captured[j]);
    if (!record.by_address[j]) {
      cells.push_back(local);
    } else if (std::optional<uint32_t> cell = closures_.cell_of(local)) {
      // A variable this closure's own code captured: the cell that holds it.
      cells.push_back(*cell);
    } else {
      uint32_t address = take_id();
      set(address, MirExpr::AddressOf{local}, ty::i64());
      cells.push_back(address);
    }
  }

  // Parameter types: as written, else as the callable it is given to says.
  const auto* callable = expected ? expected->as<Type::Function>() : nullptr;
  if (callable && callable->params.size() != arity) {
    report("E2008", fmt::format("Argument type mismatch: a closure of {} parameter{} is given where `{}` is declared",
                                arity, arity == 1 ? "" : "s", expected->display_name()));
    callable = nullptr;
  }
  std::vector<std::optional<Type>> params;
  bool all_typed = true;
  std::vector<Type> shown;
  for (size_t k = 0; k < arity; ++k) {
    std::optional<Type> t;
    if (std::string_view text = param_type_text(record.node->params[k]); !text.empty()) t = closure_param_type(text);
    if (!t && callable) t = callable->params[k];
    all_typed = all_typed && t.has_value();
    shown.push_back(t.value_or(ty::i64()));
    params.push_back(std::move(t));
  }
  Type type = Type::function(std::move(shown), callable ? *callable->result : ty::i64());

  if (callable) record.expected_result = *callable->result;
  uint32_t block = take_id();
  set(block, MirExpr::StackArray{cells.size(), std::move(cells)}, type);
  uint32_t value = make_slot(block, type);
  const size_t k = closures_.record(std::move(record), value);
  if (all_typed || callable) lower_closure_code(k, params);
  return value;
}

void MirGen::lower_closure_code(size_t k, const std::vector<std::optional<Type>>& params) {
  if (closures_.at(k).lowered) return;
  closures_.at(k).lowered = true;
  auto generator = [&] {
    auto code = std::make_unique<MirGen>();
    code->declarations_ = declarations_;
    code->global_consts = global_consts;
    code->const_exprs = const_exprs;
    code->type_decls = type_decls;
    code->context_ = context_.closure_context();
    // `let v: Vec<i32> = s.split(',').map(|x| x.parse().unwrap()).collect()`:
    // a closure lowered for the value of a typed place reads its type too.
    code->target_ = target_.closure_target();
    code->lets_.give(lets_.given());
    return code;
  };
  std::unique_ptr<MirGen> code = generator();
  Mir lowered = code->lower_lifted(closures_.at(k), params);
  if (!code->closures_.code_result()) {
    // `|n| { if n > 0 { return Some(n); } None }`: every return gives the
    // option one of them gives, so the code is lowered again for it.
    auto converts_into = [&](const Type& error) {
      const auto* owner = error.as<Type::Named>();
      return owner && (program_defines(owner->name + "::from") || program_defines(owner->name + "::from$0"));
    };
    if (auto result = disagreeing_cell_result(lowered, converts_into)) {
      closures_.at(k).expected_result = std::move(result);
      code = generator();
      lowered = code->lower_lifted(closures_.at(k), params);
    }
  }

  ClosureRecord& record = closures_.at(k);
  // `s.chars().for_each(|c| *counts.entry(c).or_insert(0) += 1)`: the map
  // learns its key and value types inside the closure, and shows them so.
  for (size_t j = 0; j < record.captured_slots.size(); ++j) {
    const Type* held = types.get(record.captured_slots[j]);
    auto inner = code->locals.find(record.captured[j]);
    const Type* learnt = inner != code->locals.end() ? lowered.types.get(inner->second) : nullptr;
    if (held && learnt && fills_empty_collection(*held, *learnt))
      types.insert_or_assign(record.captured_slots[j], *learnt);
  }
  for (size_t p = 0; p < record.node->params.size(); ++p) {
    const Type* t = lowered.types.get(static_cast<uint32_t>(p + 2));
    record.params.push_back(t ? std::optional<Type>(*t) : std::nullopt);
  }
  if (const auto* ret = lowered.stmts.empty() ? nullptr : lowered.stmts.back().as<MirStmt::Return>()) {
    if (const Type* t = lowered.types.get(ret->value)) record.result = *t;
  }
  // A declared result holds for every `return` too, not only the last value
  // (`-> Option<i32> { for .. { return Some(x); } None }`).
  if (code->closures_.code_result()) record.result = *code->closures_.code_result();
  // What holds the closure now knows its parameter and result types.
  std::vector<Type> shown;
  for (const auto& p : record.params) shown.push_back(p.value_or(ty::i64()));
  const Type known = Type::function(std::move(shown), record.result.value_or(ty::unit()));
  for (uint32_t id : closures_.holders(k)) types.insert_or_assign(id, known);
  context_.adopt_errors(std::exchange(lowered.errors, {}));
  // The closure's own `let x = None;`s are typed with the function's.
  lets_.adopt_closure(code->lets_);
  closures_.keep_lifted(std::move(lowered));
}

Mir MirGen::lower_lifted(const ClosureRecord& record, const std::vector<std::optional<Type>>& params) {
  const ast::Closure& closure = *record.node;
  context_.enter_body();
  Mir out;
  out.name = record.code;
  uint32_t env = take_id();
  set_slot(env, ty::i64());
  emit(MirStmt::Nop{env, 0});
  out.params.emplace_back("__closure", 0);
  std::vector<std::pair<std::string, uint32_t>> places;
  for (size_t k = 0; k < closure.params.size(); ++k) {
    const std::string name = param_name(closure.params[k]);
    std::string_view text = param_type_text(closure.params[k]);
    std::optional<Type> t = text.empty() ? std::nullopt : closure_param_type(text);
    // `fold(0, |a, x| if x > a { x } else { a })`: an accumulator started
    // from a bare literal stays open in the code, whose body fixes it.
    std::optional<Type> open;
    if (!t && k < params.size() && params[k]) {
      t = settled(*params[k]);
      if (holds_open_integer(*params[k])) open = params[k];
    }
    uint32_t p = take_id();
    if (is_vector_place(t)) {
      places.emplace_back(name, p);
      set_slot(p, std::move(*t));
    } else if (t) {
      if (is_plain_integer(t) && !ty::is_shared_scalar_borrow(text)) local_facts_.mark_declared_integer(p);
      set_slot(p, std::move(*t));
    } else {
      set_unknown_slot(p);
    }
    if (open) note_open(p, *open);
    param_types[p] = std::string(text);
    // Iterator adaptors hand references in Rust: `*x` of a value is itself.
    bindings_.mark_pattern_bound(p);
    locals[name] = p;
    emit(MirStmt::Nop{p, static_cast<uint32_t>(k + 1)});
    out.params.emplace_back(name, static_cast<uint32_t>(k + 1));
  }
  // `|s: &mut String|`: the caller's variable, read where used, as a
  // function's parameter of that type is. Parameters keep ids 2..n+1.
  for (const auto& [name, p] : places) {
    uint32_t vector = take_id();
    set(vector, MirExpr::Deref{p, 8}, *value_type(p).element);
    bindings_.unmark_pattern_bound(p);
    closures_.read_through(vector, p);
    if (repoints_borrow(param_types[p])) local_facts_.mark_borrow_place(vector);
    locals[name] = vector;
  }
  for (size_t j = 0; j < record.captured.size(); ++j) {
    uint32_t cell = take_id();
    set(cell, MirExpr::BinaryOp{env, "+", next_id_with_lit(static_cast<int64_t>(8 * (j + 1)))}, ty::i64());
    uint32_t at = cell;
    if (record.by_address[j]) {
      at = take_id();
      set(at, MirExpr::Deref{cell, 8}, ty::i64());
    }
    // Read where used, so every read sees the last write.
    uint32_t variable = take_id();
    set(variable, MirExpr::Deref{at, 8}, record.captured_types[j]);
    closures_.read_through(variable, at);
    locals[record.captured[j]] = variable;
  }
  context_.declare_result(closure.ret);
  closures_.set_code_result(closure_result(closure, record.expected_result));
  uint32_t value = in_scope([&] { return lower_closure_body(*closure.body); });
  emit(MirStmt::Return{value});
  finish_closures();
  return package(std::move(out));
}

void MirGen::finish_closures() {
  const std::optional<Type> returned = callable_type(context_.declared_result());
  for (size_t k = 0; k < closures_.count(); ++k) {
    if (closures_.at(k).lowered) continue;
    // Made and never called here: most likely what the function returns.
    const auto* callable = returned ? returned->as<Type::Function>() : nullptr;
    std::vector<std::optional<Type>> params(closures_.at(k).node->params.size());
    if (callable && callable->params.size() == params.size()) {
      for (size_t p = 0; p < params.size(); ++p) params[p] = callable->params[p];
      closures_.at(k).expected_result = *callable->result;
    }
    lower_closure_code(k, params);
  }
}

uint32_t MirGen::lower_expected(const ast::AstNode& node, const Type* expected) {
  const bool callable = expected && expected->is(types::TypeTag::Function);
  if (const auto* closure = node.get_if<ast::Closure>()) return lower_closure(*closure, callable ? expected : nullptr);
  if (const auto* var = node.get_if<ast::Var>(); var && !locals.count(var->name) && (callable || !expected)) {
    const ast::FuncDef* def = declarations_ ? declarations_->definition_of(var->name) : nullptr;
    if (def && def->generics.empty()) return lower_function_value(var->name, *def, callable ? expected : nullptr);
  }
  if (expected) claim_into(node);
  uint32_t value = lower_expr(node);
  if (callable) give_callable_type(value, *expected);
  return expected ? number_into(node, value, *expected) : value;
}

// `n.into()` of a number where another number type is wanted (`-> f64`,
// `let x: f64`, beside an f64): Rust's lossless `From` between number types,
// which changes the value as `as` does. Kept as it was, an integer's bits
// would be read as a double.
uint32_t MirGen::number_into(const ast::AstNode& node, uint32_t value, const Type& wanted) {
  refuse_unfitting_integers(node, wanted);
  const ast::Call* call = into_call(node);
  if (!call) return value;
  calls_.settle_into(call);
  return number_as(value, wanted);
}

// `value` as the number type `wanted`, as `as` converts it; anything else
// unchanged.
uint32_t MirGen::number_as(uint32_t value, const Type& wanted) {
  const Type* given = types.get(value);
  using K = ty::ValueType::Kind;
  auto number = [](const Type* t) {
    return t && (ty::classify(t).is(K::Integer) || t->is(types::TypeTag::F64) || t->is(types::TypeTag::F32));
  };
  if (!number(given) || !number(&wanted) || given->tag() == wanted.tag()) return value;
  uint32_t converted = take_id();
  set(converted, MirExpr::As{value, wanted}, wanted);
  return converted;
}

// Marks `node`, when it is an `into()` call, as lowered where the type it
// converts to is known: `number_into` then converts its value.
void MirGen::claim_into(const ast::AstNode& node) {
  if (const ast::Call* call = into_call(node)) calls_.claim_into(call);
}

// A number's `into()`: converted here where it is a `let`'s value of a
// declared number type; else by `number_into` where the caller claimed it.
// An integer's `into()` whose target nothing states (`v.push(n.into())`,
// `n.into() * 2.5`) would keep the integer, read as whatever the place
// holds: a float place would read its bits. Rust asks for the type there too.
std::optional<uint32_t> MirGen::into_number(const ast::Call& call, uint32_t receiver) {
  const Type* given = types.get(receiver);
  if (!given) return std::nullopt;
  if (target_.is_whole_value(call) && target_.type()) return number_as(receiver, *target_.type());
  if (!ty::classify(given).is(ty::ValueType::Kind::Integer) || calls_.is_claimed_into(call))
    return std::nullopt;
  const auto* var = call.receiver ? (*call.receiver)->get_if<ast::Var>() : nullptr;
  report("E2005", fmt::format("Missing type annotation: `{}.into()` converts an integer into a type nothing here "
                              "names; write it, as in `let x: f64 = n.into();` or `f64::from(n)`",
                              var ? var->name : std::string("n")));
  return std::nullopt;
}

void MirGen::give_callable_type(uint32_t value, const Type& expected) {
  const auto* fn = expected.as<Type::Function>();
  const std::optional<size_t> k = closures_.held_by(value);
  if (!fn || !k || closures_.at(*k).lowered) return;
  // A closure kept untyped so far takes the types of the callable it is given to.
  std::vector<std::optional<Type>> params(closures_.at(*k).node->params.size());
  for (size_t p = 0; p < params.size() && p < fn->params.size(); ++p) params[p] = fn->params[p];
  closures_.at(*k).expected_result = *fn->result;
  lower_closure_code(*k, params);
}

uint32_t MirGen::host_argument(uint32_t value, const std::string& callee) {
  const std::optional<size_t> k = closures_.held_by(value);
  if (!k) return value;
  const ClosureRecord& record = closures_.at(*k);
  if (record.function.empty()) {
    report("E2008", fmt::format("Argument type mismatch: `{}` runs a function given by its name, not a closure",
                                callee));
    return value;
  }
  // The runtime calls the function itself, as a plain function.
  uint32_t text = take_id();
  set_expr(text, MirExpr::StringLit{record.function});
  uint32_t address = take_id();
  emit(MirStmt::Call{"__function_address",
                     {text, next_id_with_lit(static_cast<int64_t>(record.node->params.size()))}, {}, address});
  set_slot(address, ty::i64());
  return address;
}

bool MirGen::changes_vector(std::string_view type_text) const {
  std::string_view t = support::trim_white_space(type_text);
  // `&'a mut String` is as unique a borrow as `&mut String`.
  const std::optional<ty::BorrowText> borrow = ty::read_borrow(t);
  if (!borrow || !borrow->unique) return false;
  std::optional<Type> declared = declared_type(t);
  return declared && (ty::is_dynamic_array(*declared) || ty::classify(&*declared).is(ty::ValueType::Kind::Str) ||
                      repoints_borrow(t));
}

bool MirGen::repoints_borrow(std::string_view type_text) const {
  const std::optional<ty::BorrowText> outer = ty::read_borrow(type_text);
  if (!outer || !outer->unique || !ty::read_borrow(outer->referent)) return false;
  const std::optional<Type> declared = declared_type(outer->referent);
  using K = ty::ValueType::Kind;
  const ty::ValueType held = ty::classify(declared ? &*declared : nullptr);
  return held.is(K::Struct) || held.is(K::Array) || held.is(K::Map) || held.is(K::Dyn);
}

uint32_t MirGen::lower_vector_place(const ast::AstNode& node) {
  const ast::AstNode* place = &node;
  // The address is typed by what it points at, so a type parameter of the
  // callee (`&mut [T]`, `&mut Vec<T>`) binds from the vector's element.
  auto address_of = [&](uint32_t of) {
    const Type* held = types.get(of);
    return held ? ty::pointer_to(*held) : ty::i64();
  };
  if (const auto* borrow = node.get_if<ast::UnaryOp>(); borrow && (borrow->op == "&mut" || borrow->op == "&"))
    place = &*borrow->expr;
  if (const auto* var = place->get_if<ast::Var>()) {
    if (auto local = locals.find(var->name); local != locals.end()) {
      // Whoever holds the address may copy the text out of the slot.
      share_read_text(*var, local->second);
      // Itself held through an address (a parameter like this one, a
      // captured variable): that address.
      if (std::optional<uint32_t> cell = closures_.cell_of(local->second)) return *cell;
      // Bound to a variant's field or a vector's element through `&mut`:
      // where that lies.
      if (auto cell = bindings_.payload_cell(local->second); cell && cell->by_reference)
        return cell->address;
      const MirExpr* held = exprs.get(local->second);
      if (held && held->is<MirExpr::Var>() && held->as<MirExpr::Var>()->id == local->second) {
        uint32_t address = take_id();
        set(address, MirExpr::AddressOf{local->second}, address_of(local->second));
        return address;
      }
    }
  }
  uint32_t value = lower_expr(*place);
  if (const MirExpr* held = exprs.get(value); held && held->is<MirExpr::FieldAccess>()) {
    uint32_t address = take_id();
    set(address, MirExpr::AddressOf{value}, address_of(value));
    return address;
  }
  // `&mut v[i]`: the element's cell, a word per element from the block.
  if (const auto* sub = place->get_if<ast::Subscript>(); sub && !sub->index->is<ast::Range>() && !stmts.empty()) {
    const auto* read = stmts.back().as<MirStmt::Call>();
    if (read && read->dest == value && read->callee == "array_get" && read->args.size() == 2) {
      uint32_t offset = take_id();
      set(offset, MirExpr::BinaryOp{read->args[1], "*", next_id_with_lit(8)}, ty::i64());
      uint32_t address = take_id();
      set(address, MirExpr::BinaryOp{read->args[0], "+", offset}, ty::i64());
      return address;
    }
  }
  // A vector no variable holds: a slot of its own, which the callee changes.
  uint32_t slot = make_slot_like(value);
  uint32_t address = take_id();
  set(address, MirExpr::AddressOf{slot}, address_of(slot));
  return address;
}

std::optional<Type> MirGen::closure_result(const ast::Closure& closure, const std::optional<Type>& expected) const {
  if (!closure.ret.empty()) return closure.ret == "()" ? std::nullopt : declared_type(closure.ret);
  if (!expected) return std::nullopt;
  // A callable's result read as a word (`()`, a type parameter, a number)
  // says nothing a body's value does not.
  using K = ty::ValueType::Kind;
  const ty::ValueType kind = ty::classify(&*expected);
  if (kind.is(K::Str) || kind.is(K::Vector) || kind.is(K::Map) || is_float(expected) ||
      expected->is(types::TypeTag::Function) || ty::cell_payload(&*expected, false)) {
    return expected;
  }
  return std::nullopt;
}

uint32_t MirGen::lower_closure_body(const ast::AstNode& body) {
  const auto* block = body.get_if<ast::Block>();
  const ast::AstNode* tail = block && !block->body.empty() ? &block->body.back() : &body;
  // A block's last expression is a statement of its own, as `lower_value` reads it.
  if (const auto* e = tail->get_if<ast::ExprStmt>()) tail = &*e->expr;
  // Only a value the body ends with is typed by the declared result; a
  // statement (`let`, `for`, a `return`) is lowered as one.
  if (!closures_.code_result() || !is_value_node(*tail)) return lower_value(body);
  if (!block) return lower_returned(*tail);
  for (size_t i = 0; i + 1 < block->body.size(); ++i) lower_ast(block->body[i]);
  return lower_returned(*tail);
}

bool MirGen::holds_trait_object(std::string_view declared) {
  const std::optional<Type> type = declared_type(declared);
  const std::optional<Type> payload = type ? ty::cell_payload(&*type, false) : std::nullopt;
  return payload && payload->as<Type::TraitObject>();
}

bool MirGen::gives_back_reference() const {
  std::string_view declared = support::trim_white_space(context_.declared_result());
  for (std::string_view cell : {"Option<", "Result<"}) {
    if (declared.starts_with(cell)) return support::trim_white_space(declared.substr(cell.size())).starts_with("&");
  }
  return false;
}

uint32_t MirGen::lower_returned(const ast::AstNode& value) {
  if (const std::optional<Type>& result = closures_.code_result(); context_.declared_result().empty() && result) {
    // A closure's result known only as a type (from the callable it is
    // given to): the value is read for it as a typed place reads one.
    if (result->is(types::TypeTag::Function)) return lower_expected(value, &*result);
    ValueTarget::Saved outer = target_.aim_type(result);
    claim_into(value);
    uint32_t v = number_into(value, to_trait_object(lower_expr(value), &*target_.type()), *result);
    target_.restore(std::move(outer));
    return v;
  }
  const std::optional<Type> returned = callable_type(context_.declared_result());
  if (returned) return lower_expected(value, &*returned);
  if (ty::iterator_item_text(context_.declared_result())) return lower_returned_iterator(value);
  // `-> Option<T> { self.items.pop() }`: the vector's pop as Rust's option.
  // An option of a trait object is typed by it, so a boxed struct inside
  // becomes the object.
  if (support::trim_white_space(context_.declared_result()).starts_with("Option<") &&
      !holds_trait_object(context_.declared_result())) {
    // `Some(chars.collect())` of an `Option<String>` builds text.
    const std::optional<Type> declared = declared_type(context_.declared_result());
    ValueTarget::Saved outer = target_.aim_type(declared);
    const uint32_t v = lower_scrutinee(value);
    target_.restore(std::move(outer));
    if (declared) refuse_other_kind(value, v, *declared, "the function's result");
    return v;
  }
  // `-> Result<i32, ParseIntError> { s.parse() }` reads an i32.
  const std::optional<Type> declared = declared_type(context_.declared_result());
  if (declared) claim_into(value);
  uint32_t v = array_as_slice(lower_typed_by(value, context_.declared_result()), context_.declared_result());
  // A parameter, a borrowed value or an element returned is the caller's
  // own copy: the arrays in it are copied as well (the fields themselves
  // are copied into the caller's storage).
  if (const Type* held = types.get(v); held && is_place(value) && !holds_mut_ref(value) &&
                                       holds_array_or_tuple(*held)) {
    v = copy_of_place(v);
  }
  if (!declared) return v;
  v = number_into(value, v, *declared);
  refuse_other_kind(value, v, *declared, "the function's result");
  return v;
}

uint32_t MirGen::lower_closure_call(uint32_t callee, const std::string& what, const ast::Nodes& args, uint32_t id) {
  // Which parameters take the caller's variable: as the closure's code or
  // its callable type says, else, for a closure not typed yet, every
  // `&mut` of a text or vector.
  std::vector<bool> by_place(args.size(), false);
  const Type* held = types.get(callee);
  const std::optional<size_t> made = closures_.held_by(callee);
  if (made && closures_.at(*made).lowered) {
    const auto& params = closures_.at(*made).params;
    for (size_t k = 0; k < args.size() && k < params.size(); ++k) by_place[k] = is_vector_place(params[k]);
  } else if (const auto* fn = held ? held->as<Type::Function>() : nullptr; fn && !made) {
    for (size_t k = 0; k < args.size() && k < fn->params.size(); ++k) by_place[k] = is_vector_place(fn->params[k]);
  } else if (made) {
    for (size_t k = 0; k < args.size(); ++k) {
      const auto* borrow = args[k].get_if<ast::UnaryOp>();
      if (!borrow || borrow->op != "&mut") continue;
      const auto* var = borrow->expr->get_if<ast::Var>();
      auto local = var ? locals.find(var->name) : locals.end();
      const Type* t = local != locals.end() ? types.get(local->second) : nullptr;
      by_place[k] = t && (ty::is_dynamic_array(*t) || ty::classify(t).is(ty::ValueType::Kind::Str));
    }
  }
  mir::IdList values;
  for (size_t k = 0; k < args.size(); ++k) {
    if (!by_place[k]) {
      values.push_back(lower_expr(args[k]));
      continue;
    }
    // The address, typed as the pointer it is.
    const ast::AstNode* place = &args[k];
    if (const auto* borrow = place->get_if<ast::UnaryOp>(); borrow && borrow->op == "&mut") place = &*borrow->expr;
    const uint32_t address = lower_vector_place(args[k]);
    uint32_t typed = take_id();
    const Type* pointee = nullptr;
    if (const auto* var = place->get_if<ast::Var>(); var && locals.count(var->name)) pointee = types.get(locals.at(var->name));
    set(typed, value_of(address), ty::pointer_to(pointee ? *pointee : ty::str()));
    values.push_back(typed);
  }
  return call_closure(callee, what, values, id);
}

uint32_t MirGen::call_closure(uint32_t callee, const std::string& what, const mir::IdList& values, uint32_t id) {
  // `for f in fns.iter_mut() { f() }`: the place of a closure holds the
  // closure, whose captured state lives in its own block.
  if (const ty::ValueType place = value_type(callee);
      place.is(ty::ValueType::Kind::Pointer) && place.element && place.element->is(types::TypeTag::Function)) {
    uint32_t held = take_id();
    set(held, MirExpr::Deref{callee, 8}, *place.element);
    callee = held;
  }
  mir::IdList ids{callee};
  std::vector<std::optional<Type>> given;
  // What the code is lowered for: a bare literal stays open there.
  std::vector<std::optional<Type>> open;
  for (uint32_t v : values) {
    ids.push_back(v);
    const Type* t = types.get(v);
    given.push_back(t ? std::optional<Type>(*t) : std::nullopt);
    open.push_back(part_type(v));
  }
  const auto& args = values;
  std::optional<size_t> arity;
  std::vector<std::optional<Type>> params;
  std::optional<Type> result;
  if (const std::optional<size_t> made = closures_.held_by(callee)) {
    const size_t k = *made;
    arity = closures_.at(k).node->params.size();
    if (args.size() == *arity) lower_closure_code(k, open);
    params = closures_.at(k).params;
    result = closures_.at(k).result;
  } else if (const Type* t = types.get(callee); t && t->is(types::TypeTag::Function)) {
    const auto& fn = *t->as<Type::Function>();
    arity = fn.params.size();
    for (const Type& p : fn.params) params.emplace_back(p);
    result = *fn.result;
  }
  if (!arity) {
    report("E2006", fmt::format("Undefined function: `{}` is a variable, not a function or closure", what));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  }
  if (args.size() != *arity) {
    report("E2007", fmt::format("Wrong argument count: `{}` takes {} argument{}, {} given", what, *arity,
                                *arity == 1 ? "" : "s", args.size()));
  }
  for (size_t k = 0; k < params.size() && k < given.size(); ++k) {
    // An array given for a slice parameter (`|xs: &[f64]|` called with
    // `&[1.0, 2.0]`): a vector of its elements, as a function is given.
    const ty::ValueType want = ty::classify(params[k] ? &*params[k] : nullptr);
    const ty::ValueType got = ty::classify(given[k] ? &*given[k] : nullptr);
    if (want.is(ty::ValueType::Kind::Vector) && got.is(ty::ValueType::Kind::Array) && got.length && got.element) {
      ids[k + 1] = array_to_vector(values[k], *got.length, *got.element);
    }
    // A text or vector given where the closure takes the caller's variable
    // (`for_each` over elements): the address of a copy, so the code reads
    // it as it reads any such parameter.
    if (is_vector_place(params[k]) && !value_type(values[k]).is(ty::ValueType::Kind::Pointer)) {
      const uint32_t slot = make_slot_like(values[k]);
      uint32_t address = take_id();
      set(address, MirExpr::AddressOf{slot}, *params[k]);
      ids[k + 1] = address;
    }
    const bool mixed = (is_float(params[k]) && is_plain_integer(given[k])) ||
                       (is_plain_integer(params[k]) && is_float(given[k]));
    if (mixed) {
      report("E2008", fmt::format("Argument type mismatch: argument {} of `{}` is declared `{}`, but `{}` is given",
                                  k + 1, what, params[k]->display_name(), given[k]->display_name()));
    }
  }
  emit(MirStmt::Call{std::string(mir::kClosureCall), std::move(ids), {}, id});
  if (result) {
    set_slot(id, std::move(*result));
  } else {
    set_unknown_slot(id);
  }
  return id;
}

}  // namespace kivo::middle::mir::gen

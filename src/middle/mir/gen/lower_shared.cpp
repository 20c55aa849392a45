// Shared ownership and interior mutability: `Rc<T>`, `Cell<T>`, `RefCell<T>`.
//
// An `Rc` is the address of two cells: the value and the number of handles
// made of it. Handles share the block, so a clone never copies the value.
// A `Cell` or `RefCell` is the address of one cell holding its value: a
// vector that a push moves, or text that `push_str` makes anew, is stored
// back there, so every handle sees it. `borrow()` reads the cell;
// `borrow_mut()` is the cell's address (as `&mut` of a local is its slot's),
// except for a struct, map or array, whose address it is already (as
// `&mut` of one is). Borrow states are not tracked: a `borrow_mut()` while
// a `borrow()` is alive does not panic as Rust's does.
//
// Handles are never dropped (the language tracks no drops), so the count
// is only right while none has gone: `Rc::strong_count` is refused where
// the program could drop one (see `uncounted_handles`).
#include <fmt/format.h>

#include "frontend/ast/children.hpp"
#include "middle/mir/gen/mir_gen.hpp"

namespace kivo::middle::mir::gen {

namespace {

// The value type of `Rc<T>`, `Cell<T>` or `RefCell<T>` (by `kind`); null
// for any other type.
const Type* held_by(const Type* t, std::string_view kind) {
  const auto* named = t ? t->as<Type::Named>() : nullptr;
  if (!named || named->name != kind || named->args.size() != 1) return nullptr;
  return &named->args[0];
}

bool mentions_rc(const Type& t, int depth = 0) {
  if (depth > 8) return false;
  if (const auto* named = t.as<Type::Named>()) {
    if (named->name == "Rc") return true;
    for (const Type& a : named->args)
      if (mentions_rc(a, depth + 1)) return true;
  }
  if (const auto* vector = t.as<Type::DynamicArray>()) return mentions_rc(*vector->element, depth + 1);
  if (const auto* array = t.as<Type::Array>()) return mentions_rc(*array->element, depth + 1);
  if (const auto* tuple = t.as<Type::Tuple>()) {
    for (const Type& e : tuple->elements)
      if (mentions_rc(e, depth + 1)) return true;
  }
  return false;
}

// What `Rc::strong_count` cannot count in a program, found from its text:
// each way a handle can be dropped or made without being counted. Empty
// when the count is exact: every clone is kept in a variable of `main`'s
// outermost block (or in what such a variable holds) until `main` ends.
class HandleScan {
 public:
  explicit HandleScan(const Declarations& d) : decls_(d) {}

  std::string scan_main(const ast::FuncDef& main) {
    for (const ast::AstNode& stmt : main.body) {
      if (const auto* e = stmt.get_if<ast::ExprStmt>(); e && is_clone(*e->expr))
        return "a clone that is not kept is dropped at once";
      if (const auto* let = stmt.get_if<ast::Let>(); let && let->pattern->is<ast::Ignore>() && is_clone(*let->expr))
        return "a clone bound to `_` is dropped at once";
      walk(stmt, false);
      if (!why_.empty()) return why_;
    }
    if (main.ret_expr) walk(**main.ret_expr, false);
    return why_;
  }

  std::string scan_other(const ast::FuncDef& def) {
    in_other_ = true;
    for (const auto& [name, text] : def.params) {
      const std::string_view t = text;
      if (t.starts_with("Rc<") || t.starts_with("std::rc::Rc<") || t == "T" || t == "U")
        return fmt::format("`{}` takes `{}` by value and drops it", def.name, name);
    }
    for (const ast::AstNode& stmt : def.body) walk(stmt, true);
    if (def.ret_expr) walk(**def.ret_expr, true);
    if (!why_.empty()) why_ = fmt::format("in `{}`, {}", def.name, why_);
    return why_;
  }

 private:
  static bool is_clone(const ast::AstNode& node) {
    if (const auto* call = node.get_if<ast::Call>()) return call->receiver && call->method == "clone" && call->args.empty();
    if (const auto* path = node.get_if<ast::PathCall>()) return path->method == "clone";
    return false;
  }

  // An assigned value that is plainly no handle: a number, text, or
  // arithmetic; anything else may overwrite (and so drop) one.
  static bool plainly_no_handle(const ast::AstNode& value) {
    return value.is<ast::Lit>() || value.is<ast::FloatLit>() || value.is<ast::StringLit>() ||
           value.is<ast::BinaryOp>() || value.is<ast::Cast>() ||
           (value.is<ast::UnaryOp>() && value.as<ast::UnaryOp>().op != "*");
  }

  void walk(const ast::AstNode& node, bool nested) {
    if (!why_.empty()) return;
    static const std::set<std::string_view> kDropping = {
        "pop",      "remove", "clear",   "truncate", "drain",  "retain",   "swap_remove", "split_off", "take",
        "replace", "dedup",  "pop_front", "pop_back", "drop", "try_unwrap", "into_inner", "resize"};
    if (const auto* call = node.get_if<ast::Call>()) {
      // In `main`, lowering sees what these take out (`note_dropped`).
      if (kDropping.contains(call->method) && (in_other_ || !call->receiver))
        why_ = fmt::format("`{}` drops what it takes out", call->method);
      if (nested && is_clone(node)) why_ = "a clone made in a nested block, a loop or another function may be dropped";
    } else if (const auto* path = node.get_if<ast::PathCall>()) {
      if (kDropping.contains(path->method)) why_ = fmt::format("`{}` drops what it takes out", path->method);
      if (nested && is_clone(node)) why_ = "a clone made in a nested block, a loop or another function may be dropped";
      if (nested && path->method == "strong_count") why_ = "`Rc::strong_count` is counted in `main`'s outermost block only";
    } else if (const auto* assign = node.get_if<ast::Assign>();
               assign && in_other_ && !plainly_no_handle(*assign->value)) {
      why_ = "an assignment may overwrite (and drop) a handle";
    } else if (const auto* let = node.get_if<ast::Let>(); let && nested && let->expr->is<ast::Var>()) {
      why_ = "a value moved into a nested block is dropped where the block ends";
    }
    if (!why_.empty()) return;
    const bool opens = node.is<ast::Block>() || node.is<ast::If>() || node.is<ast::IfLet>() || node.is<ast::Loop>() ||
                       node.is<ast::While>() || node.is<ast::For>() || node.is<ast::Closure>() ||
                       node.is<ast::Match>() || node.is<ast::Unsafe>();
    ast::ChildRewriter visit;
    visit.node = [&](ast::AstNode& child) { walk(child, nested || opens); };
    // The walk reads only; the rewriting interface is the one that visits
    // every child.
    ast::for_each_child_mut(const_cast<ast::AstNode&>(node), visit);
  }

  const Declarations& decls_;
  std::string why_;
  bool in_other_ = false;
};

// Why the handles of the program cannot be counted exactly from `function`;
// empty if they can.
std::string scan_handles(const Declarations* declarations, const std::string& function) {
  if (!declarations) return "the program is not known whole";
  const ast::FuncDef* main = declarations->definition_of("main");
  if (!main || function != "main") return "`Rc::strong_count` is counted in `main` only";
  HandleScan in_main(*declarations);
  std::string why = in_main.scan_main(*main);
  for (const ast::FuncDef* def : declarations->definitions()) {
    if (!why.empty()) break;
    if (def == main) continue;
    HandleScan other(*declarations);
    why = other.scan_other(*def);
  }
  return why;
}

}  // namespace

std::string MirGen::uncounted_handles() {
  if (const std::string* known = context_.uncounted_handles()) return *known;
  return context_.remember_handle_scan(scan_handles(declarations_, context_.name()));
}

bool MirGen::holds_handles(const Type& type, int depth) const {
  if (depth > 8) return false;
  if (mentions_rc(type)) return true;
  const auto* named = type.as<Type::Named>();
  const ast::Params* fields = named ? declared_fields(named->name) : nullptr;
  if (fields && named->name != "Cell" && named->name != "RefCell") {
    for (const auto& [field, text] : *fields) {
      const std::optional<Type> t = declared_type(text);
      if (t && holds_handles(*t, depth + 1)) return true;
    }
  }
  if (const auto* vector = type.as<Type::DynamicArray>()) return holds_handles(*vector->element, depth + 1);
  if (named) {
    for (const Type& a : named->args)
      if (holds_handles(a, depth + 1)) return true;
  }
  return false;
}

void MirGen::note_dropped(uint32_t value, std::string_view why) {
  if (!context_.handles_dropped() && holds_handles(type_or_i64(value))) context_.note_handles_dropped(why);
}

uint32_t MirGen::see_through_rc(uint32_t value) {
  for (int depth = 0; depth < 8; ++depth) {
    const Type* inner = held_by(types.get(value), "Rc");
    if (!inner) return value;
    uint32_t read = take_id();
    set(read, MirExpr::Deref{value, 8}, *inner);
    value = make_slot_like(read);
  }
  return value;
}

uint32_t MirGen::sequence_through_pointer(uint32_t value) {
  const ty::ValueType through = value_type(value);
  if (!through.is(ty::ValueType::Kind::Pointer) || !through.element || !ty::is_dynamic_array(*through.element))
    return value;
  // The elements lie in the vector's block, which an element's write does
  // not move.
  uint32_t vector = take_id();
  set(vector, MirExpr::Deref{value, 8}, *through.element);
  return make_slot_like(vector);
}

uint32_t MirGen::shared_value(uint32_t value) {
  value = see_through_rc(value);
  for (std::string_view kind : {"Cell", "RefCell"}) {
    const Type* inner = held_by(types.get(value), kind);
    if (!inner || declared_fields(std::string(kind))) continue;
    uint32_t read = take_id();
    set(read, MirExpr::Deref{value, 8}, *inner);
    return make_slot_like(read);
  }
  return value;
}

bool MirGen::wants_rc(const ast::FuncDef& def, std::string_view param_text) const {
  if (const std::optional<Type> wanted = declared_type(param_text)) return held_by(&*wanted, "Rc") != nullptr;
  // A type parameter takes what it is given; a type not known here (an
  // alias, a module's type) might be an `Rc`, which is given as it is.
  const std::string_view bare = without_borrow(param_text);
  for (const ast::GenericParam& g : def.generics) {
    if (std::holds_alternative<ast::GenericParam::Type>(g) && g.name() == bare) return false;
  }
  return true;
}

uint32_t MirGen::shared_cell(std::string_view kind, uint32_t value) {
  Type type = Type::named(std::string(kind), {type_or_i64(value)});
  mir::IdList cells{value};
  if (kind == "Rc") cells.push_back(next_id_with_lit(1));
  uint32_t block = take_id();
  set(block, MirExpr::StackArray{cells.size(), std::move(cells)}, type);
  return make_slot(block, std::move(type));
}

std::optional<uint32_t> MirGen::copy_shared_cell(uint32_t value, int depth) {
  for (std::string_view kind : {"Cell", "RefCell"}) {
    const Type* inner = held_by(types.get(value), kind);
    if (!inner || declared_fields(std::string(kind))) continue;
    const Type held = *inner;
    uint32_t read = take_id();
    set(read, MirExpr::Deref{value, 8}, held);
    return shared_cell(kind, copy_value(make_slot_like(read), depth + 1));
  }
  return std::nullopt;
}

uint32_t MirGen::share_rc(uint32_t rc) {
  const uint32_t held = make_slot_like(rc);
  uint32_t count_at = take_id();
  set(count_at, MirExpr::BinaryOp{held, "+", next_id_with_lit(8)}, ty::i64());
  uint32_t count = take_id();
  set(count, MirExpr::Deref{count_at, 8}, ty::i64());
  uint32_t more = take_id();
  set(more, MirExpr::BinaryOp{count, "+", next_id_with_lit(1)}, ty::i64());
  emit(MirStmt::PtrStore{count_at, more, 8});
  return held;
}

std::optional<uint32_t> MirGen::lower_shared_path_call(const std::string& name, const ast::Nodes& args, uint32_t id) {
  const size_t at = name.rfind("::");
  if (at == std::string::npos) return std::nullopt;
  const std::string kind = name.substr(0, at);
  const std::string m = name.substr(at + 2);
  if (kind != "Rc" && kind != "Cell" && kind != "RefCell" && kind != "Weak") return std::nullopt;
  // The program's own `Cell` or `Rc` (a struct, or an enum of a grid's
  // cells) is that type, not the library's.
  if (declared_fields(kind) || enum_named(kind)) return std::nullopt;
  auto refuse = [&](std::string why) {
    report("E4004", fmt::format("Unsupported feature: `{}`: {}", name, why));
    set(id, MirExpr::Lit{0}, ty::i64());
    return id;
  };
  if (kind == "Weak" || m == "downgrade" || m == "weak_count")
    return refuse("weak handles are not supported; hold an `Rc` or an index instead");
  if (m == "new" && args.size() == 1) {
    // `let v: Rc<RefCell<Vec<i32>>> = Rc::new(RefCell::new(Vec::new()))`:
    // the declared type says what the empty vector will hold.
    std::optional<Type> wanted;
    if (const Type* inner = target_.type() ? held_by(&*target_.type(), kind) : nullptr) wanted = *inner;
    ValueTarget::Saved outer = target_.aim_type(wanted);
    uint32_t value = lower_value_copy(args[0]);
    target_.restore(std::move(outer));
    if (wanted && ty::classify(&*wanted).kind == value_type(value).kind) value = make_slot(value, *wanted);
    return shared_cell(kind, value);
  }
  if (kind != "Rc") {
    return refuse(fmt::format("`{}` is supported as `{}::new(v)` and the methods of a value", kind, kind));
  }
  std::vector<uint32_t> handles;
  for (const ast::AstNode& a : args) {
    const uint32_t v = lower_expr(a);
    if (!held_by(types.get(v), "Rc")) {
      return refuse(fmt::format("its argument is a `{}`, not an `Rc`",
                                types.get(v) ? ty::display_name(*types.get(v)) : std::string("value of unknown type")));
    }
    handles.push_back(v);
  }
  if (m == "clone" && handles.size() == 1) return share_rc(handles[0]);
  if (m == "ptr_eq" && handles.size() == 2) {
    set(id, MirExpr::BinaryOp{handles[0], "==", handles[1]}, ty::boolean());
    return id;
  }
  if (m == "strong_count" && handles.size() == 1) {
    if (const std::string why = uncounted_handles(); !why.empty()) {
      return refuse(fmt::format("handles are never dropped here, so the count is known only where none can be; {}",
                                why));
    }
    uint32_t count_at = take_id();
    set(count_at, MirExpr::BinaryOp{handles[0], "+", next_id_with_lit(8)}, ty::i64());
    uint32_t count = take_id();
    set(count, MirExpr::Deref{count_at, 8}, Type{Type::Usize{}});
    return make_slot_like(count);
  }
  return refuse("only `Rc::new`, `Rc::clone`, `Rc::ptr_eq` and `Rc::strong_count` are supported");
}

std::optional<uint32_t> MirGen::lower_shared_method(const ast::Call& call, uint32_t& receiver, uint32_t id) {
  const std::string& m = call.method;
  if (held_by(types.get(receiver), "Rc")) {
    if (m == "clone" && call.args.empty()) return share_rc(receiver);
    receiver = see_through_rc(receiver);
  } else if (m == "clone") {
    note_dropped(receiver, "a clone of a value holding handles copies them uncounted");
  }
  const Type* in_cell = held_by(types.get(receiver), "Cell");
  const Type* in_refcell = held_by(types.get(receiver), "RefCell");
  const Type* inner = in_cell ? in_cell : in_refcell;
  if (!inner || declared_fields(in_cell ? "Cell" : "RefCell")) return std::nullopt;
  const Type value_type_held = *inner;
  const uint32_t cell = make_slot_like(receiver);
  auto read = [&] {
    uint32_t v = take_id();
    set(v, MirExpr::Deref{cell, 8}, value_type_held);
    // Read now: a later write into the cell must not change it.
    return make_slot(v, value_type_held);
  };
  auto unit = [&] {
    set(id, MirExpr::Lit{0}, ty::unit());
    return id;
  };
  const size_t argc = call.args.size();
  if ((m == "get" && in_cell) || m == "borrow" || m == "into_inner" || (m == "clone" && ty::is_scalar(*inner))) {
    if (argc == 0) return read();
  }
  if ((m == "set" || m == "replace") && argc == 1) {
    const uint32_t old = m == "replace" ? read() : 0;
    emit(MirStmt::PtrStore{cell, lower_value_copy(call.args[0]), 8});
    return m == "replace" ? old : unit();
  }
  if (m == "take" && argc == 0 && ty::is_scalar(*inner)) {
    const uint32_t old = read();
    emit(MirStmt::PtrStore{cell, next_id_with_lit(0), 8});
    return old;
  }
  if ((m == "borrow_mut" || m == "get_mut") && argc == 0) {
    const ty::ValueType held = ty::classify(inner);
    if (held.is_address() && !held.is(ty::ValueType::Kind::Str) && !held.is(ty::ValueType::Kind::Vector)) return read();
    uint32_t address = take_id();
    set(address, value_of(cell), ty::pointer_to(value_type_held));
    return make_slot_like(address);
  }
  report("E2006", fmt::format("Undefined function: no method `{}` of `{}` taking {} argument{} (supported: {})", m,
                              in_cell ? "Cell" : "RefCell", argc, argc == 1 ? "" : "s",
                              in_cell ? "`get`, `set`, `replace`, `take` of a number, `into_inner`"
                                      : "`borrow`, `borrow_mut`, `replace`, `into_inner`, `take` of a number"));
  set(id, MirExpr::Lit{0}, ty::i64());
  return id;
}

}  // namespace kivo::middle::mir::gen

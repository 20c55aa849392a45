// Statement and item lowering: `lower_ast` appends the statements of one
// node to the current list; expressions met on the way go to `lower_expr`.
#include <algorithm>
#include <fmt/format.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "frontend/ast/children.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/overloaded.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

using support::Overloaded;

bool is_jump(const ast::AstNode& n) {
  return n.is<ast::Return>() || n.is<ast::Break>() || n.is<ast::Continue>();
}

bool any_jump(const ast::Nodes& nodes) {
  for (const auto& n : nodes)
    if (is_jump(n)) return true;
  return false;
}

// A name pattern binds; `_` and `Ignore` bind nothing.
const std::string* bound_name(const ast::AstNode& pattern) {
  if (auto v = pattern.get_if<ast::Var>(); v && v->name != "_") return &v->name;
  return nullptr;
}

bool is_wildcard(const ast::AstNode& pattern) {
  if (pattern.is<ast::Ignore>()) return true;
  auto v = pattern.get_if<ast::Var>();
  return v && v->name == "_";
}

// The variable a place (`a`, `s.grid`, `rows[0]`) is part of.
const std::string* root_name(const ast::AstNode& place) {
  if (const auto* var = place.get_if<ast::Var>()) return &var->name;
  if (const auto* field = place.get_if<ast::FieldAccess>()) return root_name(*field->base);
  if (const auto* sub = place.get_if<ast::Subscript>()) return root_name(*sub->base);
  return nullptr;
}

bool mentions(const ast::AstNode& node, const std::string& name) {
  if (const auto* var = node.get_if<ast::Var>(); var && var->name == name) return true;
  bool found = false;
  ast::ChildRewriter walk;
  walk.node = [&](ast::AstNode& child) { found = found || mentions(child, name); };
  ast::for_each_child_mut(const_cast<ast::AstNode&>(node), walk);
  return found;
}

// Whether `node` writes the variable `name` (`name = ..`, `name += ..`,
// `&mut name`) anywhere inside it.
bool writes(const ast::AstNode& node, const std::string& name) {
  auto is_name = [&](const ast::AstNode& place) {
    const auto* var = place.get_if<ast::Var>();
    return var && var->name == name;
  };
  if (const auto* assign = node.get_if<ast::Assign>(); assign && is_name(*assign->target)) return true;
  if (const auto* assign = node.get_if<ast::AssignOp>(); assign && is_name(*assign->target)) return true;
  if (const auto* borrow = node.get_if<ast::UnaryOp>(); borrow && borrow->op == "&mut" && is_name(*borrow->expr))
    return true;
  bool found = false;
  ast::ChildRewriter walk;
  walk.node = [&](ast::AstNode& child) { found = found || writes(child, name); };
  ast::for_each_child_mut(const_cast<ast::AstNode&>(node), walk);
  return found;
}

}  // namespace

// The parts statement lowering is made of: each long case of `lower_ast`,
// `lower_let_pattern`, `lower_assign_id` and `lower_for` on its own.
class StatementLowering {
 public:
  explicit StatementLowering(MirGen& gen) : gen_(gen) {}

  // ---- `lower_ast` ----------------------------------------------------------
  // An item: a function, an impl or module body, a type or a constant.
  bool item(const ast::AstNode& node);
  // A function's body, with the value it ends with given back.
  void function(const ast::FuncDef& f);
  // A statement of its own kind: a binding, an assignment, a branch, a loop,
  // a jump or a block.
  bool statement(const ast::AstNode& node);
  // An expression written as a statement; anything else has no effect.
  void expression_statement(const ast::AstNode& node);

  // ---- `lower_let_pattern` --------------------------------------------------
  // `let x: T = ..`: the annotation's facts, then the pattern under it.
  void let_annotated(const ast::TypeAnnotatedPattern& annotated, const ast::AstNode& value,
                     std::optional<Type> declared);
  // `let x = ..`: one name bound to the value.
  void let_name(const ast::Var& var, const ast::AstNode& value, std::optional<Type> declared);
  // `let (a, b) = ..` and the like: the pattern's names bound to the parts.
  void let_destructure(const ast::AstNode& pattern, const ast::AstNode& value, std::optional<Type> declared);

  // ---- `lower_assign_id` ----------------------------------------------------
  // `a[i] = v`: an element of a map, array, vector or indexable struct.
  void assign_element(const ast::Subscript& sub, uint32_t v);
  // `*p = v`: the place a borrow refers to.
  // `borrow_given`: the value is written as a borrow (`*slot = &b`), so
  // what `deref` reaches is a `&mut &T`, which it re-points.
  void assign_through(const ast::UnaryOp& deref, uint32_t v, bool borrow_given = false);
  // `*m.entry(k).or_insert(e) = &b`: the map's value becomes `&b`. False
  // when `place` is no entry of a map.
  bool repoint_entry(const ast::AstNode& place, uint32_t v);
  // `t.0 = v`: a tuple's cell, in place; false when the base is no tuple.
  bool assign_tuple_field(const ast::FieldAccess& field, uint32_t v);

  // ---- `lower_for` ----------------------------------------------------------
  // What a `for` walks, with `enumerate`, `&`/`&mut` and `iter()` taken off.
  struct Walked {
    const ast::AstNode* it;
    bool enumerate = false;
    bool changes = false;
    bool by_value = true;
  };
  // `for i in a..b` written in the loop: true when lowered (or refused).
  bool for_written_range(const ast::For& loop);
  Walked for_walked(const ast::For& loop);
  // The value walked, as the elements the loop sees.
  uint32_t for_elements(const ast::For& loop, const Walked& walked);

 private:
  // Parts of `let_name`: the value (none when the name is bound already),
  // its fit to the declared type, and the binding with what it is known to
  // hold.
  struct LetFlags {
    bool boxed;
    bool borrow;
    bool placeholder;
    bool deque;
  };
  std::optional<uint32_t> let_value(const ast::Var& var, const ast::AstNode& value,
                                    const std::optional<Type>& declared, bool callable);
  bool fit_to_declared(const ast::Var& var, const ast::AstNode& value, uint32_t& v, std::optional<Type>& declared,
                       bool placeholder);
  void bind_let_name(const ast::Var& var, const ast::AstNode& value, uint32_t v, std::optional<Type> declared,
                     bool integer, const LetFlags& flags);
  // `*a = b` of a struct: b's cells copied into a's; false for no struct.
  bool assign_struct_cells(uint32_t p, uint32_t v);

  MirGen& gen_;
};

void MirGen::lower_ast(const ast::AstNode& node) {
  if (support::stack_is_low()) {
    support::run_on_fresh_stack([&] { lower_ast(node); });
    return;
  }
  StatementLowering lowering(*this);
  if (lowering.item(node) || lowering.statement(node)) return;
  lowering.expression_statement(node);
}

bool StatementLowering::item(const ast::AstNode& node) {
  MirGen& g = gen_;
  bool handled = true;
  std::visit(Overloaded{
                 [&](const ast::FuncDef& f) { function(f); },
                 [&](const ast::Method& m) {
                   if (m.body)
                     for (const auto& s : *m.body) g.lower_ast(s);
                 },
                 [&](const ast::ImplBlock& b) {
                   for (const auto& s : b.body) g.lower_ast(s);
                 },
                 [&](const ast::ConceptDef& c) {
                   for (const auto& s : c.methods) g.lower_ast(s);
                 },
                 [&](const ast::ModDef& m) {
                   for (const auto& s : m.items) g.lower_ast(s);
                 },
                 [&](const ast::StructDef& s) {
                   g.type_decls[s.name] = TypeDecl{TypeDecl::Struct{s.fields, s.generics}};
                 },
                 [&](const ast::EnumDef& e) {
                   g.type_decls[e.name] = TypeDecl{TypeDecl::Enum{e.variants, e.generics}};
                   g.context_.declare_enum(e);
                 },
                 [&](const ast::TypeAlias& a) { g.type_decls[a.name] = TypeDecl{TypeDecl::Alias{a.ty}}; },
                 [&](const ast::ConstDef& c) { g.lower_const_def(c); },
                 [&](const auto&) { handled = false; },
             },
             node.variant());
  return handled;
}

void StatementLowering::function(const ast::FuncDef& f) {
  MirGen& g = gen_;
  // A function written inside the one being lowered is compiled on its own;
  // inlining its body here would run it in place and return its value from
  // the enclosing function.
  if (g.context_.in_body()) return;
  g.context_.enter_body();
  g.learn_collect_targets(f);
  const std::optional<Type> returned = g.callable_type(f.ret);
  // `fn main()` declared to return nothing ends the program with status 0,
  // whatever its last statement computes.
  const bool unit_main = f.name == "main" && (f.ret.empty() || f.ret == "()");
  auto give_back = [&](uint32_t value) { g.emit(MirStmt::Return{unit_main ? g.next_id_with_lit(0) : value}); };
  for (size_t k = 0; k < f.body.size(); ++k) {
    // A closure or function name the function ends with is typed by the
    // callable it is declared to return.
    const auto* tail = k + 1 == f.body.size() && returned ? f.body[k].get_if<ast::ExprStmt>() : nullptr;
    if (tail && (tail->expr->is<ast::Closure>() || tail->expr->is<ast::Var>())) {
      g.make_slot_like(g.lower_expected(*tail->expr, &*returned));
    } else if (k + 1 == f.body.size() && !f.ret_expr && f.body[k].is<ast::Loop>()) {
      // A function ending in `loop` gives what `break v` leaves.
      give_back(g.lower_returned(f.body[k]));
    } else {
      g.lower_ast(f.body[k]);
    }
  }
  // A body that is one block holding a `return` ends in that `return`
  // once constant evaluation has unwrapped the block: it leaves with its
  // own value, which is no value to give back.
  if (f.ret_expr && (**f.ret_expr).is<ast::Return>()) {
    g.lower_ast(**f.ret_expr);
  } else if (f.ret_expr) {
    give_back(g.lower_returned(**f.ret_expr));
  }
  g.context_.leave_body();
}

bool StatementLowering::statement(const ast::AstNode& node) {
  MirGen& g = gen_;
  auto scoped = [&](const ast::Nodes& body) {
    g.in_scope([&] {
      for (const auto& s : body) g.lower_ast(s);
    });
  };
  bool handled = true;
  std::visit(Overloaded{
                 [&](const ast::Let& l) { g.lower_let(l); },
                 [&](const ast::Assign& a) { g.lower_assign(*a.target, *a.value); },
                 [&](const ast::AssignOp& a) {
                   if (g.lower_text_append_assign(a) || g.lower_assign_operator(a)) return;
                   g.lower_assign_combined(a);
                 },
                 [&](const ast::If& i) {
                   uint32_t c = g.lower_expr(*i.cond);
                   g.lower_if_stmt(c, i.then, i.else_);
                 },
                 [&](const ast::IfLet& i) { g.lower_if_let_stmt(i); },
                 [&](const ast::For& f) { g.lower_program_loop(f.label, std::nullopt, [&] { g.lower_for(f); }); },
                 [&](const ast::While& w) { g.lower_program_loop(w.label, std::nullopt, [&] { g.lower_while(w); }); },
                 [&](const ast::Loop& l) { g.lower_loop(l, false, g.take_id()); },
                 [&](const ast::Return& r) { g.emit(MirStmt::Return{g.lower_returned(*r.value)}); },
                 [&](const ast::Break& b) { g.lower_jump(b.value, b.label, true); },
                 [&](const ast::Continue& c) { g.lower_jump(std::nullopt, c.label, false); },
                 [&](const ast::ExprStmt& e) {
                   if (auto r = e.expr->get_if<ast::Return>()) {
                     g.emit(MirStmt::Return{g.lower_returned(*r->value)});
                     return;
                   }
                   const ast::Call* outer = g.calls_.mark_unused(e.expr->get_if<ast::Call>());
                   g.make_slot_like(g.lower_expr(*e.expr));
                   g.calls_.mark_unused(outer);
                 },
                 [&](const ast::Block& b) { scoped(b.body); },
                 [&](const ast::Unsafe& b) { scoped(b.body); },
                 [&](const ast::ComptimeBlock& b) { scoped(b.body); },
                 [&](const ast::Tuple& t) {
                   for (const auto& s : t.elements) g.lower_ast(s);
                 },
                 [&](const ast::Defer& d) { g.lower_ast(*d.stmt); },
                 [&](const ast::Spawn& s) {
                   std::vector<uint32_t> args;
                   for (const auto& a : s.args) args.push_back(g.lower_expr(a));
                   uint32_t d = g.take_id();
                   g.emit(MirStmt::Call{"spawn_" + s.func, std::move(args), {}, d});
                   g.set_slot(d, ty::i64());
                 },
                 [&](const ast::Await& a) { g.lower_await_stmt(a); },
                 [&](const auto&) { handled = false; },
             },
             node.variant());
  return handled;
}

void StatementLowering::expression_statement(const ast::AstNode& node) {
  MirGen& g = gen_;
  std::visit(Overloaded{
                 [&](const ast::TryProp&) { g.lower_expr(node); },
                 [&](const ast::DictLit&) { g.lower_expr(node); },
                 [&](const ast::Match&) { g.lower_expr(node); },
                 [&](const ast::Call& c) {
                   const ast::Call* outer = g.calls_.mark_unused(&c);
                   g.lower_expr(node);
                   g.calls_.mark_unused(outer);
                 },
                 [&](const ast::PathCall&) { g.lower_expr(node); },
                 [&](const ast::BinaryOp&) { g.lower_expr(node); },
                 [&](const ast::Subscript&) { g.lower_expr(node); },
                 [&](const ast::RangePattern&) { g.lower_expr(node); },
                 [&](const ast::BindPattern&) { g.lower_expr(node); },
                 [&](const ast::OrPattern&) { g.lower_expr(node); },
                 [&](const ast::TimingOwned& t) { g.lower_expr(*t.inner); },
                 [&](const ast::Closure&) { g.lower_expr(node); },
                 // Settling body items leaves in its body only a `use` that
                 // would hide an item of the module.
                 [&](const ast::Use& u) {
                   if (u.path.empty()) return;
                   const std::string path = support::join(u.path, "::");
                   g.report("E4004", fmt::format("Unsupported feature: `use {}` inside a body, where the module "
                                                 "declares `{}` itself: a `use` in a body serves its whole "
                                                 "module; call it by its path (`{}`)",
                                                 path, u.alias.empty() ? u.path.back() : u.alias, path));
                 },
                 // Everything else has no effect as a statement.
                 [&](const auto&) {},
             },
             node.variant());
}

void MirGen::lower_const_def(const ast::ConstDef& def) {
  const ast::AstNode& value = *def.value;
  std::optional<ctfe::ConstValue> known;
  if (auto b = value.get_if<ast::Bool>()) {
    known = ctfe::ConstValue::boolean(b->value);
  } else {
    // Earlier constants are visible to the value.
    ctfe::ConstEvaluator evaluator(constant_context());
    if (auto evaluated = evaluator.eval_constant(def)) {
      known = std::move(*evaluated);
    } else if (evaluated.error().kind == ctfe::CtfeError::Kind::OutOfType) {
      report("E2003", "Const evaluation error: " + evaluated.error().to_string());
    }
  }
  // A constant declared in a block lasts to the block's end, and hides a
  // variable and a constant of the same name until then.
  if (scopes_.any_open()) {
    HiddenConst hidden{scopes_.depth(), def.name, std::nullopt, std::nullopt};
    if (auto c = global_consts.find(def.name); c != global_consts.end()) hidden.value = c->second;
    if (auto c = const_exprs.find(def.name); c != const_exprs.end()) hidden.initialiser = c->second;
    if (auto c = local_const_types_.find(def.name); c != local_const_types_.end()) hidden.declared = c->second;
    scopes_.hide_const(std::move(hidden));
    if (auto local = locals.find(def.name); local != locals.end()) {
      scopes_.note_bound(def.name, local->second);
      locals.erase(local);
    }
  }
  // A constant that does not evaluate is computed where it is used, like a
  // top-level one; either way it hides a constant of the same name.
  local_const_types_.insert_or_assign(def.name, def.ty);
  if (known) {
    global_consts[def.name] = ctfe::as_declared(def.ty, std::move(*known));
    const_exprs.erase(def.name);
  } else {
    global_consts.erase(def.name);
    const bool single = support::trim_white_space(def.ty) == "f32";
    const_exprs.insert_or_assign(def.name, single ? ast::AstNode(ast::Cast{value, "f32"}) : value);
  }
}

bool is_lone_none(const ast::AstNode& node) {
  const auto* var = node.get_if<ast::Var>();
  return var != nullptr && (var->name == "None" || var->name == "Option::None");
}

namespace {

constexpr std::string_view kBareNoneNeedsType =
    "Missing type annotation: `let` of a bare `None` needs its type written, as in "
    "`let x: Option<i32> = None;`";

}  // namespace

void MirGen::refuse_move_out_of_self(const ast::Let& let) {
  const auto* name = let.pattern->get_if<ast::Var>();
  const auto* read = let.expr->get_if<ast::UnaryOp>();
  const auto* self = read && read->op == "*" ? read->expr->get_if<ast::Var>() : nullptr;
  if (!name || !self || self->name != "self" || !declarations_) return;
  const ast::FuncDef* def = declarations_->definition_of(context_.name());
  if (!def || def->params.empty() || (def->params.front().first != "&self" && def->params.front().first != "&mut self"))
    return;
  const std::string& own = context_.self_type();
  const std::string type = own.substr(0, own.find('<'));
  if (declarations_->has_trait(type, "Copy") != false) return;
  report("E7011", fmt::format("Cannot move out of borrow: `let {} = *self;` moves the `{}` out of `{}`, and `{}` is "
                              "not `Copy`; clone it, or borrow it as `&*self`",
                              name->name, type, def->params.front().first, type));
}

void MirGen::lower_let(const ast::Let& let) {
  refuse_move_out_of_self(let);
  if (let.ty && refuse_unheld_type(*let.ty)) {
    lower_let_pattern(*let.pattern, *let.expr, ty::i64());
    return;
  }
  const bool typed = let.ty || let.pattern->is<ast::TypeAnnotatedPattern>();
  if (typed) {
    lower_let_pattern(*let.pattern, *let.expr, let.ty ? declared_type(*let.ty) : std::nullopt);
    note_mut_ref_local(let);
    note_language_array(let);
    return;
  }
  // `let x = None;` leaves the payload to what is stored later, and so does
  // `vec![None; n]`. This lowering holds an option of an unknown payload and
  // learns the type from the first known option stored; the function is then
  // lowered again with that type, so every read, before the store too, knows it.
  if (const Type* learnt = lets_.given_type(&let)) {
    lower_let_pattern(*let.pattern, *let.expr, *learnt);
    return;
  }
  const auto* name = let.pattern->get_if<ast::Var>();
  if (is_lone_none(*let.expr)) {
    if (!name) report("E2005", std::string(kBareNoneNeedsType));
    lower_let_pattern(*let.pattern, *let.expr, declared_type("Option<_>"));
    if (name) lets_.await(locals.at(name->name), &let);
    return;
  }
  lower_let_pattern(*let.pattern, *let.expr, std::nullopt);
  note_mut_ref_local(let);
  note_language_array(let);
  auto local = name ? locals.find(name->name) : locals.end();
  if (local != locals.end() && is_float_literal_tree(*let.expr)) local_facts_.mark_literal_float(local->second);
  // `let mut best = 0;`, `let mut v = vec![0; n];`, `let mut w = vec![];`:
  // what is stored later decides the type, from the start of the next
  // lowering.
  const std::optional<Type> held = local == locals.end() ? std::nullopt : part_type(local->second);
  if (held && holds_open_part(*held)) lets_.await(local->second, &let);
}

// A `&mut` copied to another name is the same borrow, not a new value: a
// `&mut` parameter or local, or a name bound to a payload matched through one.
bool MirGen::holds_mut_ref(const ast::AstNode& value) const {
  const auto* name = value.get_if<ast::Var>();
  auto local = name ? locals.find(name->name) : locals.end();
  if (local == locals.end()) return false;
  if (local_facts_.is_mut_ref(local->second)) return true;
  auto cell = bindings_.payload_cell(local->second);
  return cell && cell->by_reference;
}

// A local holding a `&mut` (`let mut cur = list;` of a `&mut List`, `let r =
// &mut x;`) is matched as the parameter it copies is: a name bound to a
// payload writes through to the value matched, as a cursor walking a list
// and changing each node needs.
void MirGen::note_mut_ref_local(const ast::Let& let) {
  const ast::AstNode* pattern = &*let.pattern;
  std::optional<std::string> written = let.ty;
  if (const auto* annotated = pattern->get_if<ast::TypeAnnotatedPattern>()) {
    written = annotated->ty;
    pattern = &*annotated->pattern;
  }
  const auto* name = pattern->get_if<ast::Var>();
  auto local = name ? locals.find(name->name) : locals.end();
  if (local == locals.end()) return;
  const std::optional<ty::BorrowText> borrow_written = written ? ty::read_borrow(*written) : std::nullopt;
  bool by_reference = borrow_written && borrow_written->unique;
  if (const auto* borrow = let.expr->get_if<ast::UnaryOp>()) by_reference = by_reference || borrow->op == "&mut";
  if (by_reference || holds_mut_ref(*let.expr)) local_facts_.mark_mut_ref(local->second);
}

// `best = x;` into `let mut best = 0;`, `w = vec![5];` into `let mut w =
// vec![];`, `x = Some(3);` into `let x = None;`: a variable whose type is
// still open takes the type of what is stored in it.
void MirGen::join_stored(const ast::AstNode& target, uint32_t value) {
  const auto* var = target.get_if<ast::Var>();
  auto local = var ? locals.find(var->name) : locals.end();
  if (local == locals.end()) return;
  join_at(local->second, 0, part_type(value));
}

// A `let x = None;` nothing of a known option type was stored in.
void MirGen::refuse_unlearnt_nones() {
  if (!lets_.learnt().empty()) return;
  const auto bare_none = [](const ast::Let* let) { return is_lone_none(*let->expr); };
  const bool unlearnt =
      lets_.any_unlearnt(bare_none);
  if (unlearnt) report("E2005", std::string(kBareNoneNeedsType));
}

namespace {

// Whether `value` is made of float literals alone (or is an array of such)
// for a binding declared f32 (or an array or vector of f32): its literals
// are then f32 values.
bool is_literal_structure(const ast::AstNode& value);

// A variable, a field of one, or an element at a variable or constant index.
bool is_plain_place(const ast::AstNode& node) {
  if (node.is<ast::Var>() || node.is<ast::Lit>()) return true;
  if (const auto* field = node.get_if<ast::FieldAccess>()) return is_plain_place(*field->base);
  const auto* sub = node.get_if<ast::Subscript>();
  return sub && is_plain_place(*sub->base) && is_plain_place(*sub->index);
}

// The error type of the result `given` when it is not the one `declared`
// names and either is a type of the program: `let r: Result<i64, AppError>
// = f(x)` of a closure whose `?` gave a ParseIntError would read that
// error as an AppError.
std::optional<std::string> other_error_type(const Type* given, const Type& declared,
                                            const std::function<bool(const std::string&)>& own_type) {
  const auto* want = declared.as<Type::Named>();
  const auto* have = given ? given->as<Type::Named>() : nullptr;
  if (!want || !have || want->name != "Result" || have->name != "Result") return std::nullopt;
  if (want->args.size() != 2 || have->args.size() != 2) return std::nullopt;
  const Type& wanted = want->args[1];
  const Type& held = have->args[1];
  if (is_untyped(wanted) || is_untyped(held) || wanted == held) return std::nullopt;
  // Only types told apart for certain: the program's own, text, and the
  // parse errors; a type parameter's name says nothing yet.
  auto known = [&](const Type& t) {
    const auto* named = t.as<Type::Named>();
    if (!named) return t.is(types::TypeTag::Str);
    return own_type(named->name) || named->name.ends_with("ParseIntError") || named->name.ends_with("ParseFloatError");
  };
  auto own = [&](const Type& t) {
    const auto* named = t.as<Type::Named>();
    return named && own_type(named->name);
  };
  if (!known(wanted) || !known(held) || (!own(wanted) && !own(held))) return std::nullopt;
  return ty::display_name(held);
}

// `s.parse()` without its type, as it is or through `?`, `unwrap`, `expect`,
// `unwrap_or` or `map_err`.
bool reads_untyped_parse(const ast::AstNode& node) {
  if (const auto* t = node.get_if<ast::TryProp>()) return reads_untyped_parse(*t->expr);
  const auto* call = node.get_if<ast::Call>();
  if (!call || !call->receiver) return false;
  if (call->method == "parse") return call->type_args.empty() && call->args.empty();
  static const std::set<std::string> kPassing = {"unwrap", "expect", "unwrap_or", "unwrap_or_default", "map_err",
                                                 "unwrap_or_else"};
  return kPassing.contains(call->method) && reads_untyped_parse(**call->receiver);
}

// A value whose type is the one its place declares, as a `let` with a type
// gives it: an untyped `parse`, `collect`, `into`, `sum` or `product`.
bool typed_by_its_place(const ast::AstNode& node) {
  if (reads_untyped_parse(node)) return true;
  // `best = Some(chars.collect())`, `pair = (n, chars.collect())`.
  if (const auto* tuple = node.get_if<ast::Tuple>())
    return std::any_of(tuple->elements.begin(), tuple->elements.end(), typed_by_its_place);
  const auto* call = node.get_if<ast::Call>();
  if (call && !call->receiver && call->args.size() == 1 &&
      (call->method == "Some" || call->method == "Ok" || call->method == "Err"))
    return typed_by_its_place(call->args.front());
  if (!call || !call->receiver || !call->type_args.empty()) return false;
  static const std::set<std::string> kTyped = {"collect", "into", "sum", "product"};
  return kTyped.contains(call->method);
}

bool single_precision_literals(const Type& declared, const ast::AstNode& value) {
  if (declared.is(types::TypeTag::F32)) return is_float_literal_tree(value);
  const ty::ValueType shape = ty::classify(&declared);
  if ((shape.is(ty::ValueType::Kind::Array) || shape.is(ty::ValueType::Kind::Vector)) && shape.element != nullptr &&
      shape.element->is(types::TypeTag::F32)) {
    const ast::Nodes* elements = nullptr;
    if (const auto* array = value.get_if<ast::ArrayLit>()) elements = &array->elements;
    if (const auto* vector = value.get_if<ast::DynamicArrayLit>()) elements = &vector->elements;
    return elements != nullptr && std::all_of(elements->begin(), elements->end(), is_float_literal_tree);
  }
  // `let t: (f32, f32) = (0.1, 0.2)` and `let o: Option<f32> = Some(0.1)`:
  // where every float the type holds is an f32, so is each float literal of
  // a value built of literals alone.
  const std::string text = declared.display_name();
  return text.find("f32") != std::string::npos && text.find("f64") == std::string::npos &&
         is_literal_structure(value);
}

// Literals, and tuples, arrays, vectors and `Some`/`Ok`/`Err` of them.
bool is_literal_structure(const ast::AstNode& value) {
  if (is_float_literal_tree(value) || value.is<ast::Lit>()) return true;
  const ast::Nodes* parts = nullptr;
  if (const auto* tuple = value.get_if<ast::Tuple>()) parts = &tuple->elements;
  if (const auto* array = value.get_if<ast::ArrayLit>()) parts = &array->elements;
  if (const auto* vector = value.get_if<ast::DynamicArrayLit>()) parts = &vector->elements;
  if (const auto* call = value.get_if<ast::Call>();
      call && !call->receiver && (call->method == "Some" || call->method == "Ok" || call->method == "Err")) {
    parts = &call->args;
  }
  return parts != nullptr && std::all_of(parts->begin(), parts->end(), is_literal_structure);
}

}  // namespace

// `declared` with each argument written `_` (`Result<u32, _>`) taken from
// the type of the value in `value` when that is the same type, else a word.
Type MirGen::with_value_arguments(const Type& declared, uint32_t value) const {
  const auto* want = declared.as<Type::Named>();
  if (!want || std::none_of(want->args.begin(), want->args.end(), is_untyped)) return declared;
  const Type* given = types.get(value);
  const auto* have = given ? given->as<Type::Named>() : nullptr;
  const bool same = have && want->name == have->name && want->args.size() == have->args.size();
  std::vector<Type> args = want->args;
  for (size_t k = 0; k < args.size(); ++k)
    if (is_untyped(args[k])) args[k] = same ? have->args[k] : ty::i64();
  return Type::named(want->name, std::move(args));
}

// `let r = &mut s;` of a text or vector variable: `r` reads and writes the
// variable through its address, as a `&mut String` parameter does. A copy
// of the value would take `r.push_str(..)` and leave `s` as it was.
std::optional<uint32_t> MirGen::bind_text_or_vector_borrow(const std::string& name, const ast::AstNode& value) {
  const auto* borrow = value.get_if<ast::UnaryOp>();
  if (!borrow || borrow->op != "&mut") return std::nullopt;
  // `&mut s`, `&mut p.name`, `&mut names[i]`: the place's type is read
  // before anything is lowered, so a place of another type is lowered once,
  // by the `let` itself.
  const std::optional<Type> held = place_type(*borrow->expr);
  if (!held || !(ty::is_dynamic_array(*held) || ty::classify(&*held).is(ty::ValueType::Kind::Str))) return std::nullopt;
  const Type type = *held;
  const uint32_t address = lower_vector_place(value);
  uint32_t through = take_id();
  set(through, MirExpr::Deref{address, 8}, type);
  closures_.read_through(through, address);
  bind_local(name, through);
  return through;
}

std::optional<Type> MirGen::place_type(const ast::AstNode& place) const {
  if (const auto* var = place.get_if<ast::Var>()) {
    auto local = locals.find(var->name);
    const Type* held = local == locals.end() ? nullptr : types.get(local->second);
    return held ? std::optional<Type>(*held) : std::nullopt;
  }
  const auto* field = place.get_if<ast::FieldAccess>();
  const auto* sub = place.get_if<ast::Subscript>();
  if (!field && !(sub && !sub->index->is<ast::Range>())) return std::nullopt;
  std::optional<Type> base = place_type(field ? *field->base : *sub->base);
  // A struct or vector reached through a borrow is the one borrowed.
  while (base && (base->as<Type::Ref>() || base->as<Type::Ptr>())) {
    base = base->as<Type::Ref>() ? Type(*base->as<Type::Ref>()->referent) : Type(*base->as<Type::Ptr>()->pointee);
  }
  if (!base) return std::nullopt;
  if (field) return field_type_of(&*base, field->field);
  const auto* elements = base->as<Type::DynamicArray>();
  return elements ? std::optional<Type>(*elements->element) : std::nullopt;
}

namespace {

// `Vec<_>`, `HashMap<_, _>`: a type argument left to the value.
bool has_placeholder_argument(std::string_view written) {
  for (size_t at = written.find('_'); at != std::string_view::npos; at = written.find('_', at + 1)) {
    const auto blank_or = [](char c, std::string_view ends) { return c == ' ' || ends.find(c) != std::string_view::npos; };
    const bool opens = at > 0 && blank_or(written[at - 1], "<,");
    const bool closes = at + 1 < written.size() && blank_or(written[at + 1], ">,");
    if (opens && closes) return true;
  }
  return false;
}

}  // namespace

bool MirGen::fills_placeholders(const Type& declared, const Type& given) const {
  const ty::ValueType want = ty::classify(&declared);
  const ty::ValueType have = ty::classify(&given);
  auto known = [](const Type& t) { return !is_untyped(t); };
  if (want.is(ty::ValueType::Kind::Vector)) return have.is(ty::ValueType::Kind::Vector) && have.element && known(*have.element);
  const auto* w = declared.as<Type::Named>();
  const auto* h = given.as<Type::Named>();
  if (!want.is(ty::ValueType::Kind::Map) || !w || !h || w->name != h->name || w->args.size() != h->args.size())
    return false;
  return !h->args.empty() && std::all_of(h->args.begin(), h->args.end(), known);
}

// `declared`: the type a `let x: T` annotation gives the variable; without
// one the variable has the type of its value.
void MirGen::lower_let_pattern(const ast::AstNode& pattern, const ast::AstNode& value,
                               std::optional<Type> declared) {
  StatementLowering lowering(*this);
  if (auto annotated = pattern.get_if<ast::TypeAnnotatedPattern>()) {
    lowering.let_annotated(*annotated, value, std::move(declared));
    return;
  }
  if (auto var = pattern.get_if<ast::Var>()) {
    lowering.let_name(*var, value, std::move(declared));
    return;
  }
  if (pattern.is<ast::Ignore>()) {
    lower_expr(value);
    return;
  }
  lowering.let_destructure(pattern, value, std::move(declared));
}

void StatementLowering::let_annotated(const ast::TypeAnnotatedPattern& annotated, const ast::AstNode& value,
                                      std::optional<Type> declared) {
  MirGen& g = gen_;
  if (!declared) declared = g.refuse_unheld_type(annotated.ty) ? ty::i64() : g.declared_type(annotated.ty);
  g.refuse_foreign_trait_object(annotated.ty);
  g.target_.annotate({support::trim_white_space(annotated.ty).starts_with("Box<"),
                      ty::is_shared_scalar_borrow(annotated.ty), has_placeholder_argument(annotated.ty),
                      ty::is_deque_text(annotated.ty)});
  g.lower_let_pattern(*annotated.pattern, value, std::move(declared));
  g.target_.annotate({});
}

void StatementLowering::let_name(const ast::Var& var, const ast::AstNode& value, std::optional<Type> declared) {
  MirGen& g = gen_;
  if (const Type* target = declared ? nullptr : g.lets_.collect_target(&value))
    declared = *target;
  // A function name bound to a variable, or a value given for a callable
  // type, is a closure value.
  const bool callable = declared && declared->is(types::TypeTag::Function);
  // `let r: &i64 = &x;` holds the value, and `*r` reads it.
  // `let mut bx = Box::new(5);` is a box as if its type were written.
  const auto* made = value.get_if<ast::PathCall>();
  const bool boxing = made && made->method == "new" && made->path.size() == 1 && made->path[0] == "Box";
  const ValueTarget::Annotation annotated = g.target_.take_annotation();
  // `VecDeque::new()`, `.collect::<VecDeque<_>>()`: a deque as if its type were written.
  const auto* gathered = value.get_if<ast::Call>();
  const bool deque_made = (made && !made->path.empty() && made->path[0] == "VecDeque") ||
                          (gathered && gathered->method == "collect" && gathered->type_args.size() == 1 &&
                           ty::is_deque_text(gathered->type_args[0]));
  const LetFlags flags{annotated.boxed || boxing, annotated.borrow, annotated.placeholder,
                       annotated.deque || deque_made};
  g.target_.set_single_literals(declared && single_precision_literals(*declared, value));
  std::optional<uint32_t> v = let_value(var, value, declared, callable);
  if (!v) return;
  g.target_.set_single_literals(false);
  const bool integer = fit_to_declared(var, value, *v, declared, flags.placeholder);
  bind_let_name(var, value, *v, std::move(declared), integer, flags);
}

std::optional<uint32_t> StatementLowering::let_value(const ast::Var& var, const ast::AstNode& value,
                                                     const std::optional<Type>& declared, bool callable) {
  MirGen& g = gen_;
  if (g.bind_text_or_vector_borrow(var.name, value)) return std::nullopt;
  if (!declared) {
    // An iterator kept to be advanced by hand (`it.next()`) or walked
    // later: its place is kept with it.
    if (auto cursor = g.lower_held_iterator(value)) {
      g.bind_local(var.name, *cursor);
      return std::nullopt;
    }
  }
  if (callable) return g.lower_expected(value, &*declared);
  if (!declared) {
    uint32_t v = g.lower_expected(value, nullptr);
    if (is_place(value) && !g.holds_mut_ref(value)) v = g.copy_of_place(v);
    return v;
  }
  // `let n: i64 = s.parse().unwrap();` reads an i64.
  ValueTarget::Saved outer = g.target_.aim(declared, value.get_if<ast::Call>());
  uint32_t v = g.number_into(
      value, g.scalar_through_pointer(g.to_trait_object(g.lower_value_copy(value), &*declared), *declared),
      *declared);
  g.target_.restore(std::move(outer));
  return v;
}

// The value checked against the declared type and made to fit it; the
// declared type completed from the value. True when it is an integer's.
bool StatementLowering::fit_to_declared(const ast::Var& var, const ast::AstNode& value, uint32_t& v,
                                        std::optional<Type>& declared, bool placeholder) {
  MirGen& g = gen_;
  if (declared) declared = g.with_value_arguments(*declared, v);
  // `let w: Vec<_> = text.split(' ').collect()`: what `_` stands for is
  // what the value holds, not a number.
  if (const Type* given = g.types.get(v); declared && placeholder && given && g.fills_placeholders(*declared, *given))
    declared = *given;
  const bool integer = declared && ty::classify(&*declared).is(ty::ValueType::Kind::Integer);
  if (!declared) return integer;
  g.refuse_function_value(value, *declared, "`" + var.name + "`");
  g.refuse_other_kind(value, v, *declared, "`" + var.name + "`");
  auto own_type = [&](const std::string& name) { return g.enum_named(name) || g.declared_fields(name) != nullptr; };
  if (std::optional<std::string> other = other_error_type(g.types.get(v), *declared, own_type))
    g.report("E2008", fmt::format("Argument type mismatch: `{}` is declared `{}`, but its value fails with `{}`",
                                  var.name, ty::display_name(*declared), *other));
  v = g.to_declared_float(value, v, *declared, "`" + var.name + "`");
  // A value computed in 64 bits (`1 << 31`, a sum) takes the declared width.
  if (integer) v = g.wrapped_to_width(v, *declared, "+");
  // `let v: Vec<&i32> = xs.iter().collect()`: an iterator's elements
  // are the values themselves, which the vector keeps.
  const ty::ValueType want = ty::classify(&*declared);
  const ty::ValueType got = g.value_type(v);
  if (want.is(ty::ValueType::Kind::Vector) && got.is(ty::ValueType::Kind::Vector) && want.element && got.element &&
      ty::classify(want.element).is(ty::ValueType::Kind::Pointer) &&
      !ty::classify(got.element).is(ty::ValueType::Kind::Pointer)) {
    declared = g.types.get(v) ? std::optional<Type>(*g.types.get(v)) : declared;
  }
  // `let names: &[&str] = &["a", "b"];`: the slice is the array itself,
  // whose length its type carries; read as a vector it has no header.
  const bool slice = want.is(ty::ValueType::Kind::Vector) ||
                     (want.is(ty::ValueType::Kind::Pointer) && want.element && ty::is_dynamic_array(*want.element));
  if (slice && got.is(ty::ValueType::Kind::Array) && got.length) declared = *g.types.get(v);
  return integer;
}

// The name's slot, and what later reads of it may rely on.
void StatementLowering::bind_let_name(const ast::Var& var, const ast::AstNode& value, uint32_t v,
                                      std::optional<Type> declared, bool integer, const LetFlags& flags) {
  MirGen& g = gen_;
  uint32_t s = declared ? g.make_slot(v, std::move(*declared)) : g.make_slot_like(v);
  if (integer && !flags.boxed && !flags.borrow) g.local_facts_.mark_declared_integer(s);
  // `let x = 5;` holds an integer as surely as `let x: i64 = 5;` does.
  const auto* negated = value.get_if<ast::UnaryOp>();
  if (!declared && (value.is<ast::Lit>() || (negated && negated->op == "-" && negated->expr->is<ast::Lit>())))
    g.local_facts_.mark_declared_integer(s);
  // `let mut b = a;` of a box moves the box: `*b = 4` gives it a value.
  const auto* moved = value.get_if<ast::Var>();
  const auto from = moved ? g.locals.find(moved->name) : g.locals.end();
  if (flags.boxed || (from != g.locals.end() && g.local_facts_.is_box(from->second))) g.local_facts_.mark_box(s);
  if (flags.deque || ty::is_deque(g.types.get(s))) g.local_facts_.mark_deque(s);
  const auto* call = value.get_if<ast::Call>();
  if (!flags.borrow && (value.is<ast::StructLit>() || value.is<ast::PathCall>() || (call && !call->receiver)))
    g.local_facts_.mark_built(s);
  if (g.local_facts_.is_borrowed(v)) g.local_facts_.mark_borrowed(s);
  if (const MirExpr* e = g.exprs.get(v); e && e->is<MirExpr::Range>()) {
    // A range kept in a variable keeps its bounds as they were here, so a
    // later `for` over the variable runs over them.
    const auto& range = *e->as<MirExpr::Range>();
    const IteratorLocals::Bounds written =
        g.iterators_.written_end(v).value_or(IteratorLocals::Bounds{range.start, range.end});
    // Its bounds keep their type, which orders them (a `u64` past the sign
    // bit is large, not negative).
    const Type found = g.range_element_type(written.start, written.end);
    const Type element = ty::is_scalar(found) || found.is(types::TypeTag::Char) ? found : ty::i64();
    uint32_t start = g.make_slot(written.start, element);
    uint32_t end = g.make_slot(written.end, element);
    g.iterators_.keep_range(s, {start, end, written.kind});
  }
  // `let n = match t { Token::Num(n) => n, _ => return }` (what a
  // let-else reads as) binds what the pattern bound: `*n` is `n` too.
  if (const auto* match = value.get_if<ast::Match>(); match && !match->arms.empty()) {
    if (const auto* taken = match->arms.front().body->get_if<ast::Var>(); taken && taken->name == var.name) {
      g.bindings_.mark_pattern_bound(s);
    }
  }
  // Bound after the value is lowered: `let x = x + 1;` reads the old `x`.
  g.bind_local(var.name, s);
}

void StatementLowering::let_destructure(const ast::AstNode& pattern, const ast::AstNode& value,
                                        std::optional<Type> declared) {
  MirGen& g = gen_;
  uint32_t v = g.lower_expr(value);
  uint32_t s = declared ? g.make_slot(v, std::move(*declared)) : g.make_slot_like(v);
  if (const auto* slice = pattern.get_if<ast::SlicePattern>();
      slice && slice->before.size() + slice->after.size() > 0 && !g.value_type(s).is(ty::ValueType::Kind::Array)) {
    // Of a vector or slice the length is not known here: the names would
    // be left unset when it differs.
    g.report("E1021", "Invalid pattern: a slice pattern in `let` needs an array; match a vector or slice with `if "
                      "let` or `let .. else`");
    return;
  }
  // `let (n, name) = &mut pair;`: the names are places in the value, so
  // `name.push(..)` writes the changed text back into it.
  const auto* borrow = value.get_if<ast::UnaryOp>();
  const bool outer =
      std::exchange(g.bindings_.matching_by_reference, (borrow && borrow->op == "&mut") || g.holds_mut_ref(value));
  g.lower_pattern_test(pattern, s, g.types.get(s));
  g.bindings_.matching_by_reference = outer;
}

namespace {

// Reading it twice computes the same and does nothing else.
bool reads_without_effects(const ast::AstNode& node) {
  if (node.is<ast::Var>() || node.is<ast::Lit>() || node.is<ast::Bool>() || node.is<ast::FloatLit>()) return true;
  if (const auto* field = node.get_if<ast::FieldAccess>()) return reads_without_effects(*field->base);
  if (const auto* sub = node.get_if<ast::Subscript>())
    return reads_without_effects(*sub->base) && reads_without_effects(*sub->index);
  if (const auto* bin = node.get_if<ast::BinaryOp>())
    return reads_without_effects(*bin->left) && reads_without_effects(*bin->right);
  if (const auto* un = node.get_if<ast::UnaryOp>()) return reads_without_effects(*un->expr);
  if (const auto* cast = node.get_if<ast::Cast>()) return reads_without_effects(*cast->expr);
  return false;
}

// `o.as_mut().unwrap()` or `o.as_mut().expect(..)` with a place `o` read
// without effects (it is read again to write the result back): the
// unwrapping call.
const ast::Call* content_of_option_place(const ast::AstNode& node) {
  const auto* call = node.get_if<ast::Call>();
  if (!call || !call->receiver ||
      !((call->method == "unwrap" && call->args.empty()) || (call->method == "expect" && call->args.size() == 1)))
    return nullptr;
  const auto* inner = (*call->receiver)->get_if<ast::Call>();
  if (!inner || !inner->receiver || inner->method != "as_mut" || !inner->args.empty()) return nullptr;
  return reads_without_effects(**inner->receiver) ? call : nullptr;
}

}  // namespace

// `a op= b` is `a = a op b` with the place read once: an index or a borrow
// computed by a call (`counts[roll()] += 1`, `*it.next().unwrap() *= 2`) is
// computed first and named, so the read and the write see the same place
// and the call runs once.
void MirGen::lower_assign_combined(const ast::AssignOp& assign) {
  std::vector<std::string> hidden;
  auto name_value = [&](const ast::AstNode& part) -> ast::AstNode {
    if (reads_without_effects(part)) return part;
    const uint32_t value = lower_expr(part);
    std::string name = fmt::format("\x01place{}", value);
    locals[name] = value;
    hidden.push_back(name);
    return ast::Var{std::move(name)};
  };
  std::function<ast::AstNode(const ast::AstNode&)> place = [&](const ast::AstNode& node) -> ast::AstNode {
    if (const auto* field = node.get_if<ast::FieldAccess>())
      return ast::FieldAccess{place(*field->base), field->field};
    if (const auto* sub = node.get_if<ast::Subscript>()) {
      ast::AstNode base = place(*sub->base);
      return ast::Subscript{std::move(base), name_value(*sub->index)};
    }
    if (const auto* un = node.get_if<ast::UnaryOp>(); un && un->op == "*") {
      // `*o.as_mut().unwrap() += ..` writes into the option's cell, which
      // the call itself names (see `lower_assign_id`).
      if (content_of_option_place(*un->expr)) return node;
      const bool is_place = un->expr->is<ast::FieldAccess>() || un->expr->is<ast::Subscript>();
      return ast::UnaryOp{"*", is_place ? place(*un->expr) : name_value(*un->expr)};
    }
    return name_value(node);
  };
  const ast::AstNode target = place(*assign.target);
  ast::AstNode combined = ast::BinaryOp{assign.op, target, *assign.value};
  lower_assign(target, combined);
  for (const std::string& name : hidden) locals.erase(name);
}

// `(a, b) = (b, a);`, `[a, b] = [b, a];`: every value on the right is read
// before any place on the left is written, so a swap swaps. A right side
// that is not a tuple or array written out part by part is refused.
bool MirGen::lower_destructuring_assign(const ast::AstNode& target, const ast::AstNode& value) {
  const ast::Nodes* places = nullptr;
  if (const auto* tuple = target.get_if<ast::Tuple>()) places = &tuple->elements;
  if (const auto* array = target.get_if<ast::ArrayLit>()) places = &array->elements;
  if (!places) return false;
  const ast::Nodes* values = nullptr;
  if (const auto* tuple = value.get_if<ast::Tuple>(); tuple && target.is<ast::Tuple>()) values = &tuple->elements;
  if (const auto* array = value.get_if<ast::ArrayLit>(); array && target.is<ast::ArrayLit>()) values = &array->elements;
  const auto nested = [](const ast::AstNode& n) { return n.is<ast::Tuple>() || n.is<ast::ArrayLit>(); };
  if (!values || values->size() != places->size() || std::any_of(places->begin(), places->end(), nested)) {
    report("E4004", "Unsupported feature: a destructuring assignment (`(a, b) = ..`, `[a, b] = ..`) whose right "
                    "side is not a tuple or array of the same length written out part by part; bind it with "
                    "`let` and assign each place");
    return true;
  }
  std::vector<uint32_t> read;
  for (const auto& part : *values) {
    // A place read as it stands would see the writes made before it.
    const uint32_t v = lower_value_copy(part);
    const uint32_t held = take_id();
    emit(MirStmt::Assign{held, v});
    if (const Type* type = types.get(v)) set_slot(held, *type);
    read.push_back(held);
  }
  for (size_t i = 0; i < places->size(); ++i) {
    const auto* var = (*places)[i].get_if<ast::Var>();
    if (var && var->name == "_") continue;
    note_dropped(read[i], "an assignment overwrites (and drops) a handle");
    lower_assign_id((*places)[i], read[i]);
  }
  return true;
}

void MirGen::lower_assign(const ast::AstNode& target, const ast::AstNode& value) {
  if (lower_destructuring_assign(target, value)) return;
  if (const auto* var = target.get_if<ast::Var>(); var && holds_cursor(var->name)) {
    // A held iterator given a new one starts over with its elements.
    // A chain walked one element at a time lives in its own variable.
    refuse_lazy_read(var->name, locals.at(var->name));
    std::optional<uint32_t> cursor = lower_held_iterator(value);
    if (cursor && iterators_.is_lazy(*cursor)) refuse_lazy_read(var->name, *cursor);
    if (!cursor || !holds_cursor_value(*cursor)) {
      report("E2008", fmt::format("Argument type mismatch: `{}` holds an iterator and can only be given another "
                                  "iterator",
                                  var->name));
      return;
    }
    emit(MirStmt::Assign{locals.at(var->name), *cursor});
    return;
  }
  // `cfg.workers = text.parse()?;`, `best = chars.collect();`: the place's
  // type is the one read or built, as a `let`'s declared type would be.
  const bool typed_by_place = typed_by_its_place(value) && is_plain_place(target);
  const Type* held = typed_by_place ? types.get(lower_expr(target)) : nullptr;
  std::optional<Type> wanted = held ? std::optional<Type>(*held) : std::nullopt;
  ValueTarget::Saved outer =
      typed_by_place ? target_.aim(std::move(wanted), value.get_if<ast::Call>()) : target_.save();
  uint32_t v = lower_value_copy(value);
  if (held) v = number_into(value, v, *held);
  target_.restore(std::move(outer));
  // `x = 256` of a `u8`: the place's type is read only when reading it
  // again does nothing else, and names a variable (a name nothing binds is
  // reported once, by the store).
  const ast::AstNode* root = &target;
  while (const auto* field = root->get_if<ast::FieldAccess>()) root = &*field->base;
  const auto* named = root->get_if<ast::Var>();
  if (!held && named && locals.count(named->name) && is_plain_place(target) && holds_integer_literal(value)) {
    if (const Type* place = types.get(lower_expr(target))) refuse_unfitting_integers(value, *place);
  }
  // `x = 0.1` of an f32 place stores the literal as an f32. The place is
  // read for its type only when reading it again does nothing else.
  if (is_float_literal_tree(value) && is_plain_place(target)) {
    const uint32_t place = lower_expr(target);
    if (const Type* held = types.get(place); held && held->is(types::TypeTag::F32)) {
      v = to_declared_float(value, v, *held, "the place assigned");
    }
  }
  // `view.data = &fixed;` of a slice field: the array becomes the vector
  // of its elements that the field is read as.
  if (const ty::ValueType given = value_type(v);
      given.is(ty::ValueType::Kind::Array) && given.length && given.element && is_plain_place(target) &&
      value_type(lower_expr(target)).is(ty::ValueType::Kind::Vector)) {
    v = array_to_vector(v, *given.length, *given.element);
  }
  // `n = s` of a variable declared a number; `s = 5` of one holding text,
  // a collection, an option or a result.
  if (const auto* var = target.get_if<ast::Var>()) {
    const auto local = locals.find(var->name);
    const Type* held_type = local != locals.end() ? types.get(local->second) : nullptr;
    // The type check knows a declared number's type, and judges a literal
    // given to it; a type the library gave is lowering's alone to judge.
    if (held_type && local_facts_.is_declared_integer(local->second)) {
      refuse_other_kind(value, v, *held_type, "`" + var->name + "`");
    } else if (held_type && held_by_address(*held_type)) {
      refuse_other_kind(value, v, *held_type, "`" + var->name + "`", false);
    }
  }
  note_dropped(v, "an assignment overwrites (and drops) a handle");
  join_stored(target, v);
  const auto* deref = target.get_if<ast::UnaryOp>();
  const auto* borrow = value.get_if<ast::UnaryOp>();
  if (deref && deref->op == "*" && borrow && (borrow->op == "&" || borrow->op == "&mut")) {
    StatementLowering(*this).assign_through(*deref, v, true);
    return;
  }
  lower_assign_id(target, v);
}

// `grid[i] = v` of a struct: the element its `index_mut` gives the address
// of takes the value. A struct without one is refused: writing into it as
// if it were a map would overwrite its fields.
void MirGen::assign_through_index_mut(const ast::Subscript& sub, uint32_t base, uint32_t index, uint32_t v) {
  const std::string owner = value_type(base).name;
  const std::string callee = owner + "::index_mut";
  const ast::FuncDef* def = declarations_ ? declarations_->definition_of(callee) : nullptr;
  const std::optional<Type> result = def ? result_type(callee, {base, index}) : std::nullopt;
  const ty::ValueType element = ty::classify(result ? &*result : nullptr);
  if (!def || def->params.size() != 2 || !element.is(ty::ValueType::Kind::Pointer)) {
    const auto* var = sub.base->get_if<ast::Var>();
    const std::string text = var ? var->name : std::string("the value");
    report("E2034", fmt::format("Array index must be integer: `{}` is a struct {} without an `IndexMut` of a "
                                "number, `bool` or `char`, so `{}[..] = ..` cannot be assigned",
                                text, owner, text));
    return;
  }
  uint32_t address = take_id();
  emit(MirStmt::Call{callee, {base, index}, {}, address, true});
  set_slot(address, *result);
  emit(MirStmt::PtrStore{address, v, 8});
}

// `dist[v] = Some(d)` into `let mut dist = vec![None; n]`, `v[1] = u` into
// `let mut v = vec![0; 3]`: the variable's elements take the stored type.
void MirGen::type_element_by_store(const ast::Subscript& sub, uint32_t v) {
  size_t depth = 1;
  const ast::AstNode* root = &*sub.base;
  while (const auto* inner = root->get_if<ast::Subscript>()) {
    root = &*inner->base;
    ++depth;
  }
  const auto* var = root->get_if<ast::Var>();
  auto local = var ? locals.find(var->name) : locals.end();
  if (local != locals.end()) join_at(local->second, depth, part_type(v));
}

void MirGen::lower_assign_id(const ast::AstNode& target, uint32_t v) {
  StatementLowering lowering(*this);
  if (auto sub = target.get_if<ast::Subscript>()) {
    lowering.assign_element(*sub, v);
    return;
  }
  if (auto un = target.get_if<ast::UnaryOp>(); un && un->op == "*") {
    lowering.assign_through(*un, v);
    return;
  }
  if (auto field = target.get_if<ast::FieldAccess>();
      field && !field->field.empty() && std::all_of(field->field.begin(), field->field.end(), ::isdigit)) {
    if (lowering.assign_tuple_field(*field, v)) return;
  }
  // `o.as_mut().unwrap()` (or `.expect(..)`) of an option of text or a
  // vector reads the content out of the option's cell; a new value (a
  // grown text) goes back into that cell, where the content lies 8 bytes in.
  if (const ast::Call* unwrapped = content_of_option_place(target)) {
    const uint32_t cell = lower_expr(**unwrapped->receiver);
    const Type* type = types.get(cell);
    const auto* named = type ? type->as<Type::Named>() : nullptr;
    const std::optional<Type> held = named && named->name == "Option" ? ty::cell_payload(type, false) : std::nullopt;
    if (held && (ty::classify(&*held).is(ty::ValueType::Kind::Str) || ty::is_dynamic_array(*held))) {
      uint32_t at = take_id();
      set(at, MirExpr::BinaryOp{cell, "+", next_id_with_lit(8)}, ty::pointer_to(*held));
      emit(MirStmt::PtrStore{at, v, 8});
      return;
    }
  }
  uint32_t t = lower_expr(target);
  if (std::optional<uint32_t> cell = closures_.cell_of(t)) {
    // A variable a closure captured: its cell in the closure's block.
    emit(MirStmt::PtrStore{*cell, v, 8});
    return;
  }
  // The field first, while the binding still holds what `v` may be made of.
  write_back_payload(t, v, false);
  emit(MirStmt::Assign{t, v});
}

void StatementLowering::assign_element(const ast::Subscript& sub, uint32_t v) {
  MirGen& g = gen_;
  g.type_element_by_store(sub, v);
  uint32_t b = g.sequence_through_pointer(g.see_through_rc(g.lower_expr(*sub.base)));
  uint32_t i = g.lower_expr(*sub.index);
  if (g.refuse_unindexable(*sub.base, b, true)) return;
  if (g.value_type(b).is(ty::ValueType::Kind::Map)) {
    g.learn_map_types(b, &*sub.base, i, v);
    g.map_insert(b, i, v);
    return;
  }
  if (g.is_array_base(b)) {
    g.emit_bounds_check(b, i);
    g.emit(MirStmt::VoidCall{"array_set", {b, i, v}});
  } else if (g.value_type(b).is(ty::ValueType::Kind::Struct)) {
    g.assign_through_index_mut(sub, b, i, v);
  } else {
    g.emit(MirStmt::DictInsert{b, i, v});
  }
}

void StatementLowering::assign_through(const ast::UnaryOp& deref, uint32_t v, bool borrow_given) {
  MirGen& g = gen_;
  if (borrow_given && repoint_entry(*deref.expr, v)) return;
  uint32_t p = g.lower_expr(*deref.expr);
  // A box holds its value in place, so `*bx = v` gives the box the value.
  if (g.local_facts_.is_box(p)) {
    g.lower_assign_id(*deref.expr, v);
    return;
  }
  // An element of a vector of boxes holds its number in place, and no
  // element slot is written from here.
  if (const Type* held = g.types.get(p);
      deref.expr->is<ast::Subscript>() && held && ty::is_scalar(*held)) {
    g.report("E4004", "Unsupported feature: `*v[i] = ..` of a vector of boxed numbers; store the numbers "
                      "themselves and assign `v[i] = ..`");
    return;
  }
  if (auto integer = g.declared_integer(*deref.expr, p)) {
    // A store to a number taken as an address can only crash the program.
    g.report("E1018", fmt::format("Cannot dereference `{}`: an integer is not a pointer", *integer));
    return;
  }
  // A name bound to a variant's field holds a copy of it: the copy and
  // the field both take the value.
  if (g.bindings_.has_payload_cell(p)) {
    // Fixed first: the value may be computed from the binding itself.
    const uint32_t fixed = g.make_slot_like(v);
    g.emit(MirStmt::Assign{p, fixed});
    g.write_back_payload(p, fixed, true);
    return;
  }
  // Text and vectors are addresses, so a borrow of one is the value: `*s = t`
  // gives the borrowed variable (or the caller's, through its cell) the new
  // value. A store through the value would overwrite the text's bytes. So
  // does `*slot = to` of a `&mut &T`, which re-points the caller's borrow.
  if (const ty::ValueType held = g.value_type(p);
      held.is(ty::ValueType::Kind::Str) || (g.types.get(p) && ty::is_dynamic_array(*g.types.get(p))) ||
      g.local_facts_.is_borrow_place(p)) {
    g.lower_assign_id(*deref.expr, v);
    return;
  }
  // A borrowed enum is its value, a tag or the address of its block,
  // with no place of the caller's to take another variant.
  if (g.enum_of(p) && !g.closures_.cell_of(p)) {
    g.report("E4004", fmt::format("Unsupported feature: `*{} = ..` replaces an enum behind `&mut`, which is not "
                                  "supported; return the new value and assign it to the variable "
                                  "(`state = state.next()`)",
                                  deref.expr->is<ast::Var>() ? deref.expr->get_if<ast::Var>()->name : "..."));
    return;
  }
  if (g.enum_of(p)) {
    g.lower_assign_id(*deref.expr, v);
    return;
  }
  // A struct, array or tuple held where a `&mut &T` points is that value's
  // address, with no place of its own to take another: copying `&b`'s
  // cells into it would change the value first borrowed.
  if (const Type* given = g.types.get(v); borrow_given && given && ty::changed_in_place(*given)) {
    g.report("E4004", fmt::format("Unsupported feature: `*{} = &..` re-points a borrow only where it is a parameter "
                                  "declared `&mut &T` or a map's entry; assign the borrow to its variable",
                                  source_text(*deref.expr).value_or("..")));
    return;
  }
  if (assign_struct_cells(p, v)) return;
  if (g.store_cells_through(p, v)) return;
  // `*counts.entry(c).or_insert(0) += u`: the map's values take u's type.
  if (auto entry = g.entry_maps_.find(p); entry != g.entry_maps_.end()) g.learn_map_value(entry->second, v);
  auto w = g.pointer_widths.find(p);
  g.emit(MirStmt::PtrStore{p, v, w == g.pointer_widths.end() ? uint8_t{8} : w->second});
}

bool StatementLowering::repoint_entry(const ast::AstNode& place, uint32_t v) {
  MirGen& g = gen_;
  const auto* call = place.get_if<ast::Call>();
  const uint32_t slot = g.take_id();
  if (!call || !g.lower_map_entry(*call, slot)) return false;
  g.emit(MirStmt::PtrStore{slot, v, 8});
  return true;
}

// `*a = b` through a reference to a struct: the struct's cells take b's
// cells (writing b's address into the first cell would lose it).
bool StatementLowering::assign_struct_cells(uint32_t p, uint32_t v) {
  MirGen& g = gen_;
  const ty::ValueType held = g.value_type(v);
  if (!held.is(ty::ValueType::Kind::Struct)) return false;
  const ast::Params* fields = g.declared_fields(held.name);
  if (!fields || fields->empty()) return false;
  const uint32_t into = g.make_slot(p, g.type_or_i64(v));
  const uint32_t from = g.make_slot_like(v);
  for (const auto& [name, text] : *fields) {
    uint32_t cell = g.take_id();
    uint32_t part = g.take_id();
    if (auto t = g.field_type(from, name)) {
      g.set(cell, MirExpr::FieldAccess{into, name}, *t);
      g.set(part, MirExpr::FieldAccess{from, name}, std::move(*t));
    } else {
      g.set_expr(cell, MirExpr::FieldAccess{into, name});
      g.set_expr(part, MirExpr::FieldAccess{from, name});
    }
    g.emit(MirStmt::Assign{cell, part});
  }
  return true;
}

bool StatementLowering::assign_tuple_field(const ast::FieldAccess& field, uint32_t v) {
  MirGen& g = gen_;
  const uint32_t tuple = g.lower_expr(*field.base);
  const Type* type = g.types.get(tuple);
  if (const ty::ValueType seen = g.value_type(tuple); seen.is(ty::ValueType::Kind::Pointer) && seen.element)
    type = seen.element;
  const auto* parts = type ? type->as<Type::Tuple>() : nullptr;
  const size_t k = parts ? std::stoul(field.field) : 0;
  if (!parts || k >= parts->elements.size()) return false;
  uint32_t address = g.take_id();
  g.set(address, MirExpr::BinaryOp{tuple, "+", g.next_id_with_lit(static_cast<int64_t>(8 * k))}, ty::i64());
  g.emit(MirStmt::PtrStore{address, v, 8});
  return true;
}

bool MirGen::store_cells_through(uint32_t place, uint32_t v) {
  const Type* written = types.get(v);
  if (!written) return false;
  size_t cells = 0;
  if (const auto* tuple = written->as<Type::Tuple>()) cells = tuple->elements.size();
  if (const ty::ValueType held = ty::classify(written); held.is(ty::ValueType::Kind::Array) && held.length)
    cells = *held.length;
  if (cells == 0) return false;
  // A borrowed tuple or array is its own address, as a struct is: `*t = v`
  // writes v's cells into it, leaving every holder of that address to see them.
  const uint32_t into = make_slot(place, ty::i64());
  const uint32_t from = make_slot_like(v);
  for (size_t k = 0; k < cells; ++k) {
    const uint32_t offset = next_id_with_lit(static_cast<int64_t>(8 * k));
    uint32_t source = take_id();
    set(source, MirExpr::BinaryOp{from, "+", offset}, ty::i64());
    uint32_t part = take_id();
    set(part, MirExpr::Deref{source, 8}, ty::i64());
    uint32_t target = take_id();
    set(target, MirExpr::BinaryOp{into, "+", offset}, ty::i64());
    emit(MirStmt::PtrStore{target, part, 8});
  }
  return true;
}

void MirGen::lower_if_stmt(uint32_t c, const ast::Nodes& then, const ast::Nodes& else_) {
  // A branch that leaves by return, break or continue has no value to give,
  // so the statement then has no result slot.
  if (any_jump(then) || any_jump(else_)) {
    MirBody t = lower_body(then);
    MirBody e = lower_body(else_);
    emit(MirStmt::If{std::move(t), std::move(e), std::nullopt, c});
    return;
  }
  uint32_t r = take_id();
  set_slot(r, ty::i64());
  MirBody t = value_branch(then, r);
  MirBody e = value_branch(else_, r);
  emit(MirStmt::If{std::move(t), std::move(e), r, c});
}

// A branch of an `if` statement that stores its value in `result`.
MirBody MirGen::value_branch(const ast::Nodes& nodes, uint32_t result) {
  if (nodes.empty()) return MirBody{};
  return collect([&] { in_scope([&] { emit(MirStmt::Assign{result, lower_block_value(nodes)}); }); });
}

// As `lower_if_stmt`, with the pattern's names bound in the first branch.
void MirGen::lower_if_let_stmt(const ast::IfLet& if_let) {
  // The scrutinee is read once, before any branch runs.
  uint32_t s = matched_slot(*if_let.expr, {&*if_let.pattern});
  scopes_.open();
  uint32_t t = lower_pattern_test_top(*if_let.pattern, s, types.get(s));
  if (any_jump(if_let.then) || any_jump(if_let.else_)) {
    MirBody then = lower_body(if_let.then);
    close_scope();
    MirBody e = lower_body(if_let.else_);
    emit(MirStmt::If{std::move(then), std::move(e), std::nullopt, t});
    return;
  }
  uint32_t r = take_id();
  set_slot(r, ty::i64());
  MirBody then = value_branch(if_let.then, r);
  close_scope();
  MirBody e = value_branch(if_let.else_, r);
  emit(MirStmt::If{std::move(then), std::move(e), r, t});
}

// `for` runs over a range, an array or a vector: whatever its declared type
// says, or a variable nothing declares (taken for an array, as before
// values had types). Anything else stops the compile: a loop that silently
// ran zero times would be a wrong answer.
void MirGen::lower_for(const ast::For& loop) {
  StatementLowering lowering(*this);
  if (lowering.for_written_range(loop)) return;
  if (lower_for_chain(loop)) return;
  const StatementLowering::Walked walked = lowering.for_walked(loop);
  uint32_t x = lowering.for_elements(loop, walked);
  if (auto range = iterators_.range_of(x)) {
    lower_for_range(loop, range->start, range->end, range->kind);
    return;
  }
  const ast::AstNode* it = walked.it;
  // `for u in c.to_uppercase()`: the characters of the mapped text.
  if (const auto* mapping = it->get_if<ast::Call>(); mapping && mapping->args.empty() &&
      (mapping->method == "to_uppercase" || mapping->method == "to_lowercase") &&
      value_type(x).is(ty::ValueType::Kind::Str)) {
    uint32_t chars = take_id();
    emit(MirStmt::Call{"kivo_str_chars", {x}, {}, chars});
    set_slot(chars, ty::dynamic_array(Type{Type::Char{}}));
    x = chars;
  }
  ty::ValueType t = value_type(x);
  using K = ty::ValueType::Kind;
  if (t.is(K::Map)) {
    lower_for_map(loop, x, walked.changes);
    return;
  }
  if (t.is(K::Array) || t.is(K::Vector) || (t.is(K::Unknown) && it->is<ast::Var>())) {
    lower_for_array(loop, x, walked.enumerate, walked.changes);
    return;
  }
  const auto* var = it->get_if<ast::Var>();
  report("E2002", fmt::format("`for` cannot iterate over {}: it is neither a range, an array nor a vector",
                              var ? "`" + var->name + "`" : std::string("this value")));
}

bool StatementLowering::for_written_range(const ast::For& loop) {
  MirGen& g = gen_;
  if (auto range = loop.expr->get_if<ast::Range>()) {
    if (range->start->is<ast::Ignore>()) {
      g.report("E2002", "`for` cannot iterate over a range open at its start (`..n`): it has no first value");
      return true;
    }
    const RangeEnd kind = range->end->is<ast::Ignore>() ? RangeEnd::Open
                          : range->inclusive              ? RangeEnd::Last
                                                          : RangeEnd::Past;
    g.lower_for_range(loop, g.lower_expr(*range->start), g.lower_range_end(*range->end), kind);
    return true;
  }
  if (auto op = loop.expr->get_if<ast::BinaryOp>(); op && (op->op == ".." || op->op == "..=")) {
    g.lower_for_range(loop, g.lower_expr(*op->left), g.lower_expr(*op->right),
                      op->op == "..=" ? RangeEnd::Last : RangeEnd::Past);
    return true;
  }
  return false;
}

StatementLowering::Walked StatementLowering::for_walked(const ast::For& loop) {
  Walked walked{&*loop.expr};
  const ast::AstNode*& it = walked.it;
  // `for (i, x) in xs.iter().enumerate()`: the index with each element.
  if (auto call = it->get_if<ast::Call>(); call && call->receiver && call->args.empty() && call->method == "enumerate") {
    walked.enumerate = true;
    it = &**call->receiver;
  }
  // `for x in &xs` walks `xs` itself, as `xs.iter()` and the like do.
  if (auto borrow = it->get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut")) {
    walked.changes = borrow->op == "&mut";
    walked.by_value = false;
    it = &*borrow->expr;
  }
  if (auto call = it->get_if<ast::Call>(); call && call->receiver && call->args.empty() &&
                                            (call->method == "iter" || call->method == "into_iter" ||
                                             call->method == "iter_mut")) {
    walked.changes = walked.changes || call->method == "iter_mut";
    walked.by_value = walked.by_value && call->method == "into_iter";
    it = &**call->receiver;
  }
  // `for x in v` of a `&mut` held in `v` (a parameter, `let r = &mut xs`)
  // walks the elements by place, as `&mut xs` does.
  if (walked.by_value && gen_.holds_mut_ref(*it)) {
    walked.changes = true;
    walked.by_value = false;
  }
  return walked;
}

uint32_t StatementLowering::for_elements(const ast::For& loop, const Walked& walked) {
  MirGen& g = gen_;
  const ast::AstNode* it = walked.it;
  // `v[1..]` is a copy of those elements, which writes would not reach.
  if (const auto* sub = it->get_if<ast::Subscript>(); walked.changes && sub && sub->index->is<ast::Range>()) {
    g.report("E2034", "Array index must be integer: changing a range of elements (`for x in &mut v[a..b]`) is not "
                      "supported; change the elements through their indexes");
  }
  uint32_t x = g.lower_expr(*it);
  // An array walked by value is a copy taken as the loop begins: what the
  // body writes into the array is not among the elements it walks. Only a
  // body that names the array can write it.
  if (const std::string* root = root_name(*it); walked.by_value && root &&
                                                g.value_type(x).is(ty::ValueType::Kind::Array) &&
                                                g.value_type(x).length) {
    if (std::any_of(loop.body.begin(), loop.body.end(), [&](const ast::AstNode& s) { return mentions(s, *root); }))
      x = g.copy_value(x);
  }
  // `for x in opt` / `opt.iter()`, and a result's Ok: none or one element.
  if (const Type* held = g.types.get(x); held && held->as<Type::Named>()) {
    const std::string& cell = held->as<Type::Named>()->name;
    if (cell == "Option" || cell == "Result") {
      x = g.option_elements(x, ty::cell_payload(held, false).value_or(ty::i64()),
                            cell == "Option" ? "Option::Some" : "Result::Ok");
    }
  }
  return x;
}

void MirGen::lower_for_range(const ast::For& loop, uint32_t a, uint32_t z, RangeEnd kind) {
  const std::string* name = bound_name(*loop.pattern);
  if (!name && !is_wildcard(*loop.pattern)) return;
  const Type element = range_element_type(a, z);
  uint32_t s = make_slot(a, element);
  // The loop variable is bound for the body only.
  // A range of chars counts their code points and binds each as a char.
  const Type* start = types.get(a);
  const bool chars = start && start->is(types::TypeTag::Char);
  if (kind == RangeEnd::Open) {
    // Nothing ends `a..` but the body: each round takes the next value,
    // wrapping at the type's width, before the body runs so that
    // `continue` moves on too.
    MirBody body = in_scope([&] {
      MirBody round = collect([&] {
        uint32_t at = make_slot(s, element);
        uint32_t next = take_id();
        set(next, MirExpr::BinaryOp{s, "+", next_id_with_lit(1)}, element);
        emit(MirStmt::Assign{s, wrapped_to_width(next, element, "+")});
        if (name) bind_local(*name, chars ? make_slot(at, *start) : at);
      });
      MirBody rest = lower_body(loop.body);
      round.insert(round.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
      return round;
    });
    emit(MirStmt::While{std::move(body), next_id_with_lit(1)});
    return;
  }
  // `for mut i in ..` whose body changes `i` changes a copy: the count
  // goes on from the value the range gave.
  const bool written = name && std::any_of(loop.body.begin(), loop.body.end(),
                                           [&](const ast::AstNode& n) { return writes(n, *name); });
  uint32_t g = take_id();
  set(g, MirExpr::Range{a, z}, ty::range());
  MirBody body = in_scope([&] {
    MirBody round = collect([&] {
      if (name) bind_local(*name, chars ? make_slot(s, *start) : written ? make_slot(s, element) : s);
    });
    MirBody rest = lower_body(loop.body);
    round.insert(round.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return round;
  });
  MirStmt::ForRange walk{name ? *name : std::string("_"), std::move(body), g, s};
  walk.inclusive = kind == RangeEnd::Last;
  emit(std::move(walk));
}

// Text given a new value, a tuple replaced whole and a value handed on as
// `&mut` through a name `iter_mut` binds land in the element's cell, a word
// per element from `x`.
void MirGen::note_element_cell(uint32_t binding, uint32_t x, uint32_t i, const std::optional<Type>& element,
                               bool changes) {
  if (!changes || !element || !(ty::classify(&*element).is_address() || element->as<Type::Tuple>())) return;
  uint32_t offset = take_id();
  set(offset, MirExpr::BinaryOp{i, "*", next_id_with_lit(8)}, ty::i64());
  uint32_t at = take_id();
  set(at, MirExpr::BinaryOp{x, "+", offset}, ty::i64());
  bindings_.set_payload_cell(binding, PayloadCell{make_slot(at, ty::i64()), true});
}

void MirGen::lower_for_array(const ast::For& loop, uint32_t x, bool enumerate, bool changes) {
  // Each element has the type the array declares for its elements.
  const Type* element_type = value_type(x).element;
  const std::optional<Type> element = element_type ? std::optional<Type>(*element_type) : std::nullopt;
  uint32_t n = take_id();
  emit(MirStmt::Call{value_type(x).is(ty::ValueType::Kind::Vector) ? "kivo_vec_len" : "array_len", {x}, {}, n});
  set_slot(n, ty::i64());

  uint32_t zero = next_id_with_lit(0);
  const std::string* name = bound_name(*loop.pattern);
  uint32_t i = take_id();
  set_slot(i, ty::i64());
  emit(MirStmt::Assign{i, zero});

  uint32_t c = take_id();
  set(c, MirExpr::BinaryOp{i, "<", n}, ty::boolean());

  MirBody body = collect([&] {
    in_scope([&] {
      if (!is_wildcard(*loop.pattern)) {
        uint32_t e = take_id();
        if (changes && element && !ty::classify(&*element).is_address() && !ty::changed_in_place(*element)) {
          // Elements are words one after another from the block's address.
          uint32_t offset = take_id();
          set(offset, MirExpr::BinaryOp{i, "*", next_id_with_lit(8)}, ty::i64());
          uint32_t at = take_id();
          set(at, MirExpr::BinaryOp{x, "+", offset}, ty::pointer_to(*element));
          emit(MirStmt::Assign{e, at});
          set_slot(e, ty::pointer_to(*element));
        } else if (changes && !element) {
          report("E4004", "Unsupported feature: changing elements of a value whose element type is not known; "
                          "declare it (`let v: Vec<i64> = ..`)");
          set_unknown_slot(e);
        } else {
          emit(MirStmt::Call{"array_get", {x, i}, {}, e});
          if (element) {
            set_slot(e, *element);
          } else {
            set_unknown_slot(e);
          }
        }
        if (enumerate) {
          // The pair (index, element) the pattern takes apart.
          bindings_.mark_pattern_bound(e);
          const Type pair_type = Type::tuple({ty::i64(), type_or_i64(e)});
          uint32_t pair = take_id();
          set(pair, MirExpr::StackArray{2, {make_slot(i, ty::i64()), e}}, pair_type);
          uint32_t held = make_slot(pair, pair_type);
          lower_pattern_test(*loop.pattern, held, types.get(held));
          const auto* pair_pattern = loop.pattern->get_if<ast::Tuple>();
          const auto* bound = pair_pattern && pair_pattern->elements.size() == 2
                                  ? pair_pattern->elements[1].get_if<ast::Var>()
                                  : nullptr;
          if (bound && locals.count(bound->name)) note_element_cell(locals.at(bound->name), x, i, element, changes);
        } else if (name) {
          // Walking a borrowed collection gives references in Rust: `*x`
          // is the element itself. A changed scalar element is bound to its
          // address instead, which a method call reads through.
          if (!value_type(e).is(ty::ValueType::Kind::Pointer)) bindings_.mark_pattern_bound(e);
          bind_local(*name, e);
          note_element_cell(e, x, i, element, changes);
        } else {
          // `for (a, b) in v.iter_mut()`: the names reach the fields.
          const bool outer = std::exchange(bindings_.matching_by_reference, changes);
          lower_pattern_test(*loop.pattern, e, types.get(e));
          bindings_.matching_by_reference = outer;
        }
      }
      // The index moves on before the body runs, so `continue` cannot skip it.
      uint32_t u = take_id();
      uint32_t one = next_id_with_lit(1);
      set(u, MirExpr::BinaryOp{i, "+", one}, ty::i64());
      emit(MirStmt::Assign{i, u});
      for (const auto& s : loop.body) lower_ast(s);
    });
  });
  emit(MirStmt::While{std::move(body), c});
}

void MirGen::lower_while(const ast::While& loop) {
  uint32_t c = 0;
  MirBody cond_stmts = collect([&] { c = lower_expr(*loop.cond); });
  MirBody body = lower_body(loop.body);
  if (cond_stmts.empty()) {
    emit(MirStmt::While{std::move(body), c});
    return;
  }
  // The condition needs statements: compute it at the top of every
  // iteration (also after `continue`) and leave when it fails.
  MirBody full = std::move(cond_stmts);
  full.push_back(MirStmt::If{{}, {MirStmt::Break{}}, std::nullopt, c});
  for (auto& s : body) full.push_back(std::move(s));
  uint32_t one = next_id_with_lit(1);
  emit(MirStmt::While{std::move(full), one});
}

void MirGen::lower_await_stmt(const ast::Await& await) {
  uint32_t f = 0;
  if (lower_awaited(await, f)) return;
  uint32_t q = take_id();
  uint32_t zero = take_id();
  set(zero, MirExpr::Lit{0}, ty::i64());
  uint32_t s = make_slot(f, ty::i64());
  set_slot(q, ty::i64());
  uint32_t b = take_id();
  set(b, MirExpr::BinaryOp{q, "!=", zero}, ty::boolean());
  MirBody body;
  body.push_back(MirStmt::Call{"future_poll", {s}, {}, q});
  body.push_back(MirStmt::If{{MirStmt::Break{}}, {}, std::nullopt, b});
  uint32_t one = next_id_with_lit(1);
  emit(MirStmt::While{std::move(body), one});
}

}  // namespace kivo::middle::mir::gen

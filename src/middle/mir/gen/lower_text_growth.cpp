// Texts a `String` variable grows in place. Appends (`push`, `push_str`,
// `+=`, `write!`) to a variable that growing_texts.hpp lets grow call the
// runtime's appends, which write into the text's spare room; any other
// variable, field or borrow is appended to as a new text, as before.
//
// Needs: the function's syntax tree unchanged while it is lowered (reads
// are told apart by their nodes). Guarantees: a text that grows in place is
// held by its variable's slot alone; every read of the variable that could
// keep the text elsewhere shares it first.
#include <string_view>
#include <vector>

#include "frontend/ast/children.hpp"
#include "frontend/macro_expand.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/growing_texts.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

namespace macro = frontend::macro_expand;

bool appends(std::string_view method) { return method == "push" || method == "push_str"; }

// Methods of text whose result holds nothing of the text itself: a number,
// a truth, its characters or bytes copied out, a position.
bool reads_into_new_value(std::string_view method) {
  static constexpr std::string_view kMethods[] = {"len",         "is_empty",  "chars", "bytes",
                                                  "starts_with", "ends_with", "find",  "contains"};
  for (std::string_view m : kMethods)
    if (m == method) return true;
  return false;
}

bool compares(std::string_view op) {
  return op == "==" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// The variable a value names, itself or borrowed.
const ast::Var* named(const ast::AstNode& node) {
  if (const auto* var = node.get_if<ast::Var>()) return var;
  if (const auto* borrow = node.get_if<ast::UnaryOp>(); borrow && (borrow->op == "&" || borrow->op == "&mut"))
    return borrow->expr->get_if<ast::Var>();
  return nullptr;
}

// Every name in a pattern: bindings, and names compared against, which
// only make the scan more careful.
void pattern_names(const ast::AstNode& pattern, std::unordered_set<std::string>& out) {
  if (const auto* var = pattern.get_if<ast::Var>()) out.insert(var->name);
  if (const auto* bind = pattern.get_if<ast::BindPattern>()) out.insert(bind->name);
  if (const auto* slice = pattern.get_if<ast::SlicePattern>(); slice && !slice->rest_name.empty())
    out.insert(slice->rest_name);
  ast::ChildRewriter walk;
  walk.node = [&](ast::AstNode& child) { pattern_names(child, out); };
  ast::for_each_child_mut(const_cast<ast::AstNode&>(pattern), walk);
}

// A `let` of one plain name: that name.
const std::string* let_name(const ast::Let& let) {
  const ast::AstNode* pattern = &*let.pattern;
  if (const auto* typed = pattern->get_if<ast::TypeAnnotatedPattern>()) pattern = &*typed->pattern;
  const auto* var = pattern->get_if<ast::Var>();
  return var ? &var->name : nullptr;
}

struct BodyScan {
  std::unordered_set<std::string> let_bound;
  std::unordered_set<std::string> bound_otherwise;
  std::unordered_set<std::string> in_closures;
  std::unordered_set<std::string> appended;
  std::vector<const ast::Var*> keeping;

  void keep(const ast::AstNode& node) {
    if (const ast::Var* var = named(node)) keeping.push_back(var);
  }
  void append_to(const ast::AstNode& node) {
    if (const ast::Var* var = named(node)) {
      appended.insert(var->name);
      keeping.push_back(var);
    }
  }

  void call(const ast::Call& call) {
    if (call.receiver && (*call.receiver)->is<ast::Var>()) {
      // An argument is not kept: the receiver may be the program's own
      // type, whose method may keep what it is given.
      if (appends(call.method)) {
        append_to(**call.receiver);
      } else if (reads_into_new_value(call.method)) {
        keep(**call.receiver);
      }
    }
    if (call.receiver || call.args.empty()) return;
    if (call.method == macro::kPrintByType || call.method == macro::kTextByType) keep(call.args[0]);
    if (call.method == macro::kWriteText && call.args.size() == 2) append_to(call.args[0]);
  }

  void walk(const ast::AstNode& node, bool in_closure) {
    if (support::stack_is_low()) {
      support::run_on_fresh_stack([&] { walk(node, in_closure); });
      return;
    }
    // Items inside the body are functions of their own.
    if (node.is<ast::FuncDef>() || node.is<ast::ImplBlock>() || node.is<ast::ModDef>() || node.is<ast::ConceptDef>())
      return;
    if (const auto* var = node.get_if<ast::Var>(); var && in_closure) in_closures.insert(var->name);
    if (const auto* closure = node.get_if<ast::Closure>()) {
      walk(*closure->body, true);
      return;
    }
    if (const auto* let = node.get_if<ast::Let>()) {
      if (const std::string* name = let_name(*let)) {
        let_bound.insert(*name);
      } else {
        pattern_names(*let->pattern, bound_otherwise);
      }
    }
    if (const auto* loop = node.get_if<ast::For>()) pattern_names(*loop->pattern, bound_otherwise);
    if (const auto* if_let = node.get_if<ast::IfLet>()) pattern_names(*if_let->pattern, bound_otherwise);
    if (const auto* match = node.get_if<ast::Match>())
      for (const ast::MatchArm& arm : match->arms) pattern_names(*arm.pattern, bound_otherwise);
    if (const auto* c = node.get_if<ast::Call>()) call(*c);
    if (const auto* assign = node.get_if<ast::AssignOp>(); assign && assign->op == "+" && assign->target->is<ast::Var>())
      append_to(*assign->target);
    // Compared with a literal, text is compared by its bytes; beside a value
    // of another type the program's own `eq` might keep it.
    if (const auto* binary = node.get_if<ast::BinaryOp>(); binary && compares(binary->op)) {
      if (binary->right->is<ast::StringLit>()) keep(*binary->left);
      if (binary->left->is<ast::StringLit>()) keep(*binary->right);
    }
    ast::ChildRewriter children;
    children.node = [&](ast::AstNode& child) { walk(child, in_closure); };
    ast::for_each_child_mut(const_cast<ast::AstNode&>(node), children);
  }
};

}  // namespace

void GrowingTexts::scan(const ast::FuncDef& func) {
  clear();
  BodyScan scan;
  // A `String` parameter is the function's own, as a `let` is; a borrow
  // or any other parameter is not.
  for (const auto& [name, type] : func.params)
    (support::trim_white_space(type) == "String" ? scan.let_bound : scan.bound_otherwise).insert(name);
  for (const ast::AstNode& statement : func.body) scan.walk(statement, false);
  if (func.ret_expr) scan.walk(**func.ret_expr, false);
  for (const std::string& name : scan.appended) {
    if (scan.let_bound.count(name) && !scan.bound_otherwise.count(name) && !scan.in_closures.count(name))
      names_.insert(name);
  }
  for (const ast::Var* var : scan.keeping)
    if (names_.count(var->name)) keeping_.insert(var);
}

// The variable an append writes to, when its text may grow in place: a
// growing variable read from its own slot, which is no borrowing parameter,
// borrow, closure's cell or pattern's payload.
bool MirGen::grows_in_place(const ast::AstNode& place, uint32_t text) {
  const auto* var = place.get_if<ast::Var>();
  if (!var || !growing_.grows(var->name)) return false;
  auto local = locals.find(var->name);
  if (local == locals.end() || local->second != text) return false;
  if (!value_type(text).is(ty::ValueType::Kind::Str)) return false;
  if (auto param = param_types.find(text);
      param != param_types.end() && support::trim_white_space(param->second) != "String")
    return false;
  return !local_facts_.is_mut_ref(text) && !local_facts_.is_borrowed(text) && !closures_.cell_of(text) &&
         !bindings_.payload_cell(text);
}

uint32_t MirGen::appended_text(uint32_t text, uint32_t piece) {
  uint32_t out = take_id();
  const bool character = types.get(piece) && types.get(piece)->is(types::TypeTag::Char);
  emit(MirStmt::Call{character ? "kivo_str_append_char" : "kivo_str_append", {text, piece}, {}, out});
  set_slot(out, ty::str());
  return out;
}

void MirGen::share_read_text(const ast::Var& read, uint32_t slot) {
  if (!growing_.grows(read.name) || growing_.keeps(read)) return;
  // Anything else the name may stand for here is no grown text: sharing
  // one only stops it growing in place.
  const ty::ValueType held = value_type(slot);
  if (held.is(ty::ValueType::Kind::Str) || held.is(ty::ValueType::Kind::Unknown))
    emit(MirStmt::VoidCall{"kivo_str_share", {slot}});
}

// `s += t` of a growing `String` variable.
bool MirGen::lower_text_append_assign(const ast::AssignOp& assign) {
  if (assign.op != "+" || !assign.target->is<ast::Var>() || !growing_.grows(assign.target->as<ast::Var>().name))
    return false;
  const uint32_t text = lower_expr(*assign.target);
  if (!grows_in_place(*assign.target, text)) return false;
  const uint32_t piece = shared_value(lower_expr(*assign.value));
  // Text beside a value nothing types is taken for text, as `+` takes it.
  const ty::ValueType given = value_type(piece);
  if (!given.is(ty::ValueType::Kind::Str) && !given.is(ty::ValueType::Kind::Unknown)) {
    report("E2008", "Argument type mismatch: `+=` on a `String` appends a `&str`");
    return true;
  }
  lower_assign_id(*assign.target, appended_text(text, piece));
  return true;
}

}  // namespace kivo::middle::mir::gen

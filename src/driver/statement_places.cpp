// Where statements may stand. The parser takes any statement where an item
// may stand, and `break` or `continue` anywhere in a body; a program with a
// statement outside every function, or a `break` outside every loop of its
// own function or closure, means nothing that could run, and dropping or
// skipping the statement would run another program than the one written.
// Needs: the items as macro expansion leaves them (a macro at module level
// may give items).
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "middle/ctfe/visitor.hpp"

namespace kivo::driver {

namespace {

namespace ast = frontend::ast;

bool is_item(const ast::AstNode& node) {
  return node.is<ast::FuncDef>() || node.is<ast::ExternFunc>() || node.is<ast::StructDef>() ||
         node.is<ast::EnumDef>() || node.is<ast::ImplBlock>() || node.is<ast::ConceptDef>() ||
         node.is<ast::ConstDef>() || node.is<ast::TypeAlias>() || node.is<ast::Use>() || node.is<ast::MacroDef>() ||
         node.is<ast::ModDef>() || node.is<ast::Program>();
}

// The statement as a reader knows it from its first word.
std::string_view statement_name(const ast::AstNode& node) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"Let", "`let`"},     {"Return", "`return`"}, {"Break", "`break`"}, {"Continue", "`continue`"},
      {"Loop", "`loop`"},   {"While", "`while`"},   {"For", "`for`"},     {"If", "`if`"},
      {"IfLet", "`if let`"}, {"Match", "`match`"},  {"Unsafe", "`unsafe`"}, {"Assign", "an assignment"},
      {"AssignOp", "an assignment"}};
  const std::string_view kind = node.kind_name();
  for (const auto& [name, text] : kNames) {
    if (name == kind) return text;
  }
  return "an expression";
}

// Walks one item: `loops` counts the loops around a node within its own
// function or closure; a nested function or closure starts again at none.
// `function` names the innermost function, for the message.
std::optional<MisplacedStatement> loose_break(const ast::AstNode& item) {
  struct Pending {
    const ast::AstNode* node;
    int loops;
    const std::string* function;
  };
  static const std::string kNone;
  std::vector<Pending> pending{{&item, 0, &kNone}};
  while (!pending.empty()) {
    auto [node, loops, function] = pending.back();
    pending.pop_back();
    if ((node->is<ast::Break>() || node->is<ast::Continue>()) && loops == 0) {
      const std::string_view word = node->is<ast::Break>() ? "break" : "continue";
      const std::string where = function->empty() ? "" : fmt::format(" (in function {})", *function);
      return MisplacedStatement{"E1002", fmt::format("Unexpected token: `{}` outside of a loop{}", word, where)};
    }
    auto push_loop = [&](const ast::Nodes& body) {
      for (const ast::AstNode& stmt : body) pending.push_back({&stmt, loops + 1, function});
    };
    if (const auto* loop = node->get_if<ast::Loop>()) {
      push_loop(loop->body);
    } else if (const auto* loop = node->get_if<ast::While>()) {
      pending.push_back({&*loop->cond, loops, function});
      push_loop(loop->body);
    } else if (const auto* loop = node->get_if<ast::For>()) {
      pending.push_back({&*loop->expr, loops, function});
      push_loop(loop->body);
    } else {
      const auto* def = node->get_if<ast::FuncDef>();
      const int inner = def != nullptr || node->is<ast::Closure>() ? 0 : loops;
      const std::string* named = def != nullptr ? &def->name : function;
      middle::ctfe::visitor::for_each_child(
          *node, [&](const ast::AstNode& child) { pending.push_back({&child, inner, named}); });
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<MisplacedStatement> find_misplaced_statement(const ast::Nodes& items) {
  for (const ast::AstNode& item : items) {
    if (!is_item(item)) {
      return MisplacedStatement{
          "E1002", fmt::format("Unexpected token: {} outside of any function; only items (functions, types, traits, "
                               "constants, `use`) stand at module level",
                               statement_name(item))};
    }
    const ast::Nodes* inner = nullptr;
    if (const auto* mod = item.get_if<ast::ModDef>()) inner = &mod->items;
    if (const auto* program = item.get_if<ast::Program>()) inner = &program->items;
    if (inner != nullptr) {
      if (auto found = find_misplaced_statement(*inner)) return found;
      continue;
    }
    if (auto found = loose_break(item)) return found;
  }
  return std::nullopt;
}

std::optional<Error> misplaced_statement_fault(const ast::Nodes& items) {
  auto found = find_misplaced_statement(items);
  if (!found) return std::nullopt;
  print_diagnostic(error_codes::diagnostic_from_code(found->code, found->message));
  return Error::message(found->message);
}

}  // namespace kivo::driver

/*
 * Walks a syntax node by kind and judges variable reads against three maps keyed by name:
 * ownership state, moved flag and type. Assignments to a plain name fill the maps, calls mark
 * receivers as borrowed and arguments as moved, and variable reads consult the state. The maps
 * outlive each `check`, so visiting order decides the outcome: a move found in one operand or
 * statement counts against whatever is walked after it. Children are walked through `check` again,
 * and the first false ends the walk.
 */
#include "frontend/borrow.hpp"

#include <fmt/format.h>

#include "diagnostics/reporter.hpp"
#include "error_codes/error_codes.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::frontend::borrow {

using middle::types::Type;
using middle::types::TypeTag;

namespace {

// Values of these types are copied into a call; any other recorded type moves.
bool is_copied(const Type& ty) {
  switch (ty.tag()) {
    case TypeTag::I32:
    case TypeTag::I64:
    case TypeTag::Bool:
    case TypeTag::Str:
      return true;
    // A tag not listed above, including one added to TypeTag later, counts as moved by a call.
    default:
      return false;
  }
}

void report(std::string_view code, std::string message) {
  diagnostics::emit(error_codes::diagnostic_from_code(code, std::move(message)));
}

}  // namespace

void BorrowChecker::declare(std::string name, OwnershipState state, Type ty) {
  // The name is copied into the first two maps and moved only into the last, so the `types` insert
  // has to stay at the end.
  states.insert_or_assign(name, state);
  consumed.insert_or_assign(name, false);
  types.insert_or_assign(std::move(name), std::move(ty));
}

bool BorrowChecker::check(const ast::AstNode& node, const middle::resolver::Resolver& resolver) {
  // The recursive calls below come back here and not to `check_here`, so every nested level passes
  // through the headroom helper.
  return support::with_stack_headroom([&] { return check_here(node, resolver); });
}

bool BorrowChecker::check_here(const ast::AstNode& node, const middle::resolver::Resolver& resolver) {
  if (const auto* var = node.get_if<ast::Var>()) {
    const OwnershipState* state = state_of(var->name);
    if (!state || *state == OwnershipState::Moved) {
      report("E3003", fmt::format("Cannot find `{}` in this scope", var->name));
      return false;
    }
    return true;
  }
  if (const auto* call = node.get_if<ast::Call>()) return check_call(*call, resolver);
  if (const auto* assign = node.get_if<ast::Assign>()) return check_assign(*assign, resolver);
  // Left is walked first and its moves are already recorded when right is read: with a moving
  // type, `f(a) + a` fails on the second `a`.
  if (const auto* bin = node.get_if<ast::BinaryOp>()) return check(*bin->left, resolver) && check(*bin->right, resolver);
  if (const auto* sub = node.get_if<ast::Subscript>()) return check(*sub->base, resolver) && check(*sub->index, resolver);
  if (const auto* un = node.get_if<ast::UnaryOp>()) return check(*un->expr, resolver);
  if (const auto* timed = node.get_if<ast::TimingOwned>()) return check(*timed->inner, resolver);
  if (const auto* defer = node.get_if<ast::Defer>()) return check(*defer->stmt, resolver);
  if (const auto* tried = node.get_if<ast::TryProp>()) return check(*tried->expr, resolver);
  if (const auto* ret = node.get_if<ast::Return>()) return check(*ret->value, resolver);
  if (const auto* stmt = node.get_if<ast::ExprStmt>()) return check(*stmt->expr, resolver);
  if (const auto* fstring = node.get_if<ast::FString>()) {
    for (const ast::AstNode& part : fstring->parts)
      if (!check(part, resolver)) return false;
    return true;
  }
  if (const auto* dict = node.get_if<ast::DictLit>()) {
    for (const auto& [key, value] : dict->entries)
      if (!check(key, resolver) || !check(value, resolver)) return false;
    return true;
  }
  // Node kinds without a branch above pass with their children unread.
  return true;
}

bool BorrowChecker::check_call(const ast::Call& call, const middle::resolver::Resolver& resolver) {
  if (call.receiver) {
    const ast::AstNode& receiver_node = **call.receiver;
    const auto* receiver = receiver_node.get_if<ast::Var>();
    if (!check(receiver_node, resolver)) {
      // Comes on top of the E3003 that the read itself filed, so a moved receiver yields two
      // diagnostics.
      if (receiver) report("E7002", fmt::format("Use of moved value: `{}` has been consumed", receiver->name));
      return false;
    }
    if (receiver) states.insert_or_assign(receiver->name, OwnershipState::Borrowed);
  }
  // Each argument is checked before it is marked, from left to right. For a moving type, `f(a, a)`
  // passes the first `a`, marks it Moved, and fails on the second.
  for (const ast::AstNode& arg : call.args) {
    if (!check(arg, resolver)) return false;
    const auto* var = arg.get_if<ast::Var>();
    if (!var) continue;
    const Type* ty = types.find(var->name);
    bool* moved = consumed.find(var->name);
    if (ty && !is_copied(*ty) && !(moved && *moved)) {
      consumed.insert_or_assign(var->name, true);
      states.insert_or_assign(var->name, OwnershipState::Moved);
    }
  }
  return true;
}

bool BorrowChecker::check_assign(const ast::Assign& assign, const middle::resolver::Resolver& resolver) {
  // The value goes first, while the target still has its old record. `x = f(x)` moves `x` and then
  // declares it afresh, so it is usable again; `x = x` with an unknown `x` fails.
  if (!check(*assign.value, resolver)) return false;
  if (const auto* sub = assign.target->get_if<ast::Subscript>()) {
    if (!check(*sub->base, resolver) || !check(*sub->index, resolver)) return false;
    const auto* base = sub->base->get_if<ast::Var>();
    if (!base) return true;
    // Looked up only after the index was walked, since a call inside the index may have moved the
    // base.
    const OwnershipState* state = state_of(base->name);
    if (state && (*state == OwnershipState::Borrowed || *state == OwnershipState::Moved)) return false;
    states.insert_or_assign(base->name, OwnershipState::MutablyBorrowed);
    return true;
  }
  if (const auto* var = assign.target->get_if<ast::Var>()) {
    declare(var->name, OwnershipState::Declared, resolver.infer_type(*assign.value));
    return true;
  }
  return false;
}

}  // namespace kivo::frontend::borrow

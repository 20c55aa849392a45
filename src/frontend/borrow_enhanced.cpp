/*
 * Keeps an ownership record per variable and applies move and borrow rules to it, in two layers.
 * The checker's own operations look up a record, test it, and either change it or return a failure
 * with the reason. `Walk` turns syntax into those operations, files a refusal as a diagnostic and
 * stops there. Both layers share the checker's `variables` and `scopes`, so results carry over
 * from one `check` to the next, and statements have to be checked in source order. Scopes opened
 * by the walk are closed by it, also after a failure.
 */
#include "frontend/borrow_enhanced.hpp"

#include <utility>

#include <fmt/format.h>

#include "diagnostics/diagnostic.hpp"
#include "diagnostics/reporter.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::frontend::borrow_enhanced {

using middle::types::TypeTag;
using support::fail;
using support::ok_status;
using support::Status;

namespace {

Status not_found(std::string_view name) { return fail(fmt::format("Variable '{}' not found", name)); }

// Values of these types are copied when passed, so a call leaves the
// argument usable; every other type moves into the callee.
bool is_copied_by_calls(const Type& ty) {
  return ty.is(TypeTag::I32) || ty.is(TypeTag::I64) || ty.is(TypeTag::Bool) || ty.is(TypeTag::Str);
}

// Null for anything but a plain variable. The pointer aims into the node, so it is good only as
// long as the node lives.
const std::string* var_name(const ast::AstNode& node) {
  const auto* var = node.get_if<ast::Var>();
  return var ? &var->name : nullptr;
}

}  // namespace

EnhancedBorrowChecker::EnhancedBorrowChecker() : scopes(1) {}

void EnhancedBorrowChecker::enter_scope() { scopes.emplace_back(); }

void EnhancedBorrowChecker::exit_scope() {
  // Calling `back` on an empty vector is undefined, so an extra exit has to stop here.
  if (scopes.empty()) return;
  // Runs before the pop because the names are read from the set that the pop destroys. Records go
  // whole, with any borrows still active on them.
  for (const std::string& name : scopes.back()) variables.erase(name);
  scopes.pop_back();
}

// Records sit in a std::map, so the pointer stays valid while other names are added or erased,
// until this name itself is erased.
VariableInfo* EnhancedBorrowChecker::find(std::string_view name) {
  auto it = variables.find(name);
  return it == variables.end() ? nullptr : &it->second;
}

Status EnhancedBorrowChecker::declare(std::string name, Type ty) {
  // Tested before anything is written, so a refusal leaves both the scope set and the records
  // alone.
  if (variables.contains(name)) return fail(fmt::format("Variable '{}' already declared", name));
  // Copies the name, which is moved into the map further down.
  if (!scopes.empty()) scopes.back().insert(name);
  VariableInfo info;
  info.ty = std::move(ty);
  variables.emplace(std::move(name), std::move(info));
  return ok_status();
}

Status EnhancedBorrowChecker::move_variable(std::string_view name) {
  VariableInfo* info = find(name);
  if (!info) return not_found(name);
  // A move needs a record with no borrow of either kind. After `x.f()` the walk leaves one
  // immutable borrow on `x`, so a later `g(x)` that would move it is refused.
  if (info->moved || info->immutable_borrows > 0 || info->mutably_borrowed)
    return fail(fmt::format("Cannot move '{}': still borrowed or not owned", name));
  info->moved = true;
  return ok_status();
}

Status EnhancedBorrowChecker::borrow_mutably(std::string_view name, std::optional<Lifetime> lifetime) {
  VariableInfo* info = find(name);
  if (!info) return not_found(name);
  // Exclusive: one earlier borrow of either kind is enough to refuse.
  if (info->moved || info->immutable_borrows > 0 || info->mutably_borrowed)
    return fail(fmt::format("Cannot mutably borrow '{}': already borrowed", name));
  info->mutably_borrowed = true;
  // Overwrites the lifetime of an earlier borrow even when none is given. The walk passes none, so
  // its borrows clear the field.
  info->lifetime = std::move(lifetime);
  return ok_status();
}

Status EnhancedBorrowChecker::borrow_immutably(std::string_view name, std::optional<Lifetime> lifetime) {
  VariableInfo* info = find(name);
  if (!info) return not_found(name);
  if (info->moved || info->mutably_borrowed)
    return fail(fmt::format("Cannot immutably borrow '{}': already mutably borrowed", name));
  // A count and not a flag, because shared borrows add up: after two of them, one release leaves
  // 1, and a mutable borrow is still refused until the second release brings it to 0.
  info->immutable_borrows += 1;
  info->lifetime = std::move(lifetime);
  return ok_status();
}

Status EnhancedBorrowChecker::release_mutable_borrow(std::string_view name) {
  VariableInfo* info = find(name);
  if (!info) return not_found(name);
  if (!info->mutably_borrowed) return fail(fmt::format("No mutable borrow to release for '{}'", name));
  info->mutably_borrowed = false;
  return ok_status();
}

Status EnhancedBorrowChecker::release_immutable_borrow(std::string_view name) {
  VariableInfo* info = find(name);
  if (!info) return not_found(name);
  // Keeps the unsigned count from wrapping round to a huge value, which would block moves and
  // mutable borrows of the name.
  if (info->immutable_borrows == 0) return fail(fmt::format("No immutable borrow to release for '{}'", name));
  info->immutable_borrows -= 1;
  return ok_status();
}

// Only records the pair, and nothing is judged until `solve_lifetimes`. The walk adds no
// constraints of its own.
void EnhancedBorrowChecker::add_lifetime_constraint(Lifetime longer, Lifetime shorter) {
  lifetime_context.add_constraint(std::move(longer), std::move(shorter));
}

Status EnhancedBorrowChecker::solve_lifetimes() { return lifetime_context.solve(); }

bool EnhancedBorrowChecker::can_use(std::string_view name) const {
  auto it = variables.find(name);
  return it != variables.end() && !it->second.moved;
}

// ---- the walk ----------------------------------------------------------------
// Every rule returns false right after filing its one diagnostic, and every
// caller stops at a false from a child, so one call files at most once.

namespace {

// Holds references only and no state of its own, so the checker and the resolver must outlive it.
class Walk {
 public:
  Walk(EnhancedBorrowChecker& checker, const middle::resolver::Resolver& resolver)
      : checker_(checker), resolver_(resolver) {}

  bool node(const ast::AstNode& n) {
    // Long operator chains nest as deep as they are long.
    if (support::stack_is_low()) return support::with_stack_headroom([&] { return node(n); });
    if (const auto* name = var_name(n)) return use(*name);
    if (const auto* ret = n.get_if<ast::Return>()) return node(*ret->value);
    if (const auto* bin = n.get_if<ast::BinaryOp>()) return node(*bin->left) && node(*bin->right);
    if (const auto* unary = n.get_if<ast::UnaryOp>()) return unary_op(*unary);
    if (const auto* call = n.get_if<ast::Call>()) return this->call(*call);
    if (const auto* assign = n.get_if<ast::Assign>()) return this->assign(*assign);
    if (const auto* let = n.get_if<ast::Let>()) return this->let(*let);
    if (const auto* if_ = n.get_if<ast::If>()) return this->if_(*if_);
    if (const auto* while_ = n.get_if<ast::While>()) return node(*while_->cond) && scoped(while_->body);
    if (const auto* block = n.get_if<ast::Block>()) return scoped(block->body);
    if (const auto* for_ = n.get_if<ast::For>()) return this->for_(*for_);
    // Expression statements, loops, matches, items and the rest are not
    // looked into.
    return true;
  }

 private:
  // Returns false in every case, so a rule can be written as `condition || report(...)`.
  static bool report(std::string_view code, std::string_view message) {
    diagnostics::emit(diagnostics::Diagnostic::error(code, fmt::format("Borrow error: {}", message)));
    return false;
  }
  // True when the operation went through; a refusal is filed with its text.
  static bool accepted(const Status& status) { return status.ok() || report("EE4001", status.error()); }

  // An undeclared and a moved variable get the same message, since `can_use` does not tell them
  // apart. A borrowed one passes.
  bool use(const std::string& name) {
    return checker_.can_use(name) || report("EE4001", fmt::format("Cannot use variable '{}'", name));
  }

  // The statements in order up to the first false; true when there are none.
  bool statements(const ast::Nodes& body) {
    for (const auto& stmt : body)
      if (!node(stmt)) return false;
    return true;
  }

  bool scoped(const ast::Nodes& body) {
    checker_.enter_scope();
    // The result is kept instead of returned at once, so that the scope is closed after a failure
    // too and the scope stack stays balanced.
    bool ok = statements(body);
    checker_.exit_scope();
    return ok;
  }

  bool unary_op(const ast::UnaryOp& unary) {
    // The borrow is tried before the operand is walked. For `&x` with a moved `x`, the refused
    // borrow files the one diagnostic and returns before the use check could file a second. An
    // operand that is not a plain variable is walked without recording a borrow.
    if (const auto* name = var_name(*unary.expr)) {
      if (unary.op == "&" && !accepted(checker_.borrow_immutably(*name, std::nullopt))) return false;
      if (unary.op == "&mut" && !accepted(checker_.borrow_mutably(*name, std::nullopt))) return false;
    }
    return node(*unary.expr);
  }

  bool call(const ast::Call& call) {
    if (call.receiver) {
      // The use check precedes the borrow, so an unknown or moved receiver is reported as
      // unusable. The borrow then outlasts the call: `x.f(x)` with a moving type is refused at the
      // argument.
      if (!node(**call.receiver)) return false;
      if (const auto* name = var_name(**call.receiver))
        if (!accepted(checker_.borrow_immutably(*name, std::nullopt))) return false;
    }
    for (const auto& arg : call.args) {
      if (!node(arg)) return false;
      const auto* name = var_name(arg);
      if (!name) continue;
      // The argument passed its use check, so it is declared.
      if (!is_copied_by_calls(checker_.variables.find(*name)->second.ty) &&
          !accepted(checker_.move_variable(*name)))
        return false;
    }
    return true;
  }

  bool assign(const ast::Assign& assign) {
    // The value is walked before the name can be declared, so `x = x` with an unknown `x` is an
    // error.
    if (!node(*assign.value)) return false;
    const ast::AstNode& target = *assign.target;
    if (const auto* name = var_name(target)) {
      // An assignment to an unknown name declares it; to a known one it is a
      // plain write, which a moved variable may not take.
      Status declared = checker_.declare(*name, resolver_.infer_type(*assign.value));
      // When the name was already known, its record is left as it was, type and borrows included.
      return declared.ok() || checker_.can_use(*name) || report("EE4001", declared.error());
    }
    if (const auto* sub = target.get_if<ast::Subscript>()) {
      if (!node(*sub->base) || !node(*sub->index)) return false;
      // The index may have moved the base after the base passed its check.
      const auto* name = var_name(*sub->base);
      // For example `a[f(a)] = 1` with a moving type: the base passes, the index moves `a`, and
      // this second test reports EE4002.
      if (name && !checker_.can_use(*name))
        return report("EE4002", fmt::format("Cannot mutably access '{}'", *name));
      return true;
    }
    return report("EE4003", "Invalid assignment target");
  }

  bool let(const ast::Let& let) {
    // Walked before the name is bound, so an initializer cannot read the variable it is about to
    // declare.
    if (!node(*let.expr)) return false;
    const auto* name = var_name(*let.pattern);
    if (!name) return true;
    return accepted(checker_.declare(*name, resolver_.infer_type(*let.expr)));
  }

  bool if_(const ast::If& if_) {
    // The condition is walked outside both branch scopes. The names of `then` are forgotten before
    // `else_` starts, so both branches may declare the same name although shadowing is refused.
    if (!node(*if_.cond) || !scoped(if_.then)) return false;
    return if_.else_.empty() || scoped(if_.else_);
  }

  bool for_(const ast::For& for_) {
    if (!node(*for_.expr)) return false;
    // Loop variable and body share this one scope. `for i in xs { let i = 1 }` is therefore
    // refused, as `i` is already known when the `let` is reached.
    checker_.enter_scope();
    bool ok = true;
    // The loop variable is typed as the iterated value itself.
    if (const auto* name = var_name(*for_.pattern))
      ok = accepted(checker_.declare(*name, resolver_.infer_type(*for_.expr)));
    // Skips the body when the loop variable was refused, which keeps to one diagnostic, yet still
    // reaches the scope exit.
    ok = ok && statements(for_.body);
    checker_.exit_scope();
    return ok;
  }

  EnhancedBorrowChecker& checker_;
  const middle::resolver::Resolver& resolver_;
};

}  // namespace

// A new `Walk` per call is enough, because everything that must last is kept in the checker.
bool EnhancedBorrowChecker::check(const ast::AstNode& node, const middle::resolver::Resolver& resolver) {
  return Walk(*this, resolver).node(node);
}

}  // namespace kivo::frontend::borrow_enhanced

// A scoped move and borrow checker over the syntax tree, for library callers
// (the compile command runs the resolver's move checker instead).
// Needs: statements and expressions of one body; a resolver to type the
// values that declarations bind.
// Gives: per-name ownership records that follow moves, borrows and scopes, a
// list of lifetime constraints for the lifetime solver, and from `check` at
// most one "Borrow error" diagnostic per call, filed in the thread's reporter.
// Refused operations return their message and change nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/types/lifetime.hpp"
#include "middle/types/type.hpp"
#include "support/result.hpp"

namespace kivo::middle::resolver {
class Resolver;
}

namespace kivo::frontend::borrow_enhanced {

using middle::types::Type;
using middle::types::lifetime::Lifetime;
using middle::types::lifetime::LifetimeContext;

// What the checker knows of one variable (not the debugger's record of the
// same name).
struct VariableInfo {
  Type ty;
  // The lifetime passed with the latest successful borrow.
  std::optional<Lifetime> lifetime;
  std::size_t immutable_borrows = 0;
  bool mutably_borrowed = false;
  // Never cleared: a moved-out value stays moved for the rest of its scope.
  bool moved = false;
};

class EnhancedBorrowChecker {
 public:
  // One empty scope, no variables, no constraints.
  EnhancedBorrowChecker();
  static EnhancedBorrowChecker new_() { return EnhancedBorrowChecker(); }

  void enter_scope();
  // Forgets the innermost scope's variables. The first scope may be left
  // too; variables declared with no scope open are never forgotten.
  void exit_scope();

  // Refuses a name known in any scope: there is no shadowing, so leaving a
  // scope never uncovers or loses an outer record.
  support::Status declare(std::string name, Type ty);
  support::Status move_variable(std::string_view name);
  support::Status borrow_mutably(std::string_view name, std::optional<Lifetime> lifetime);
  support::Status borrow_immutably(std::string_view name, std::optional<Lifetime> lifetime);
  support::Status release_mutable_borrow(std::string_view name);
  support::Status release_immutable_borrow(std::string_view name);

  // `longer` must outlive `shorter`.
  void add_lifetime_constraint(Lifetime longer, Lifetime shorter);
  support::Status solve_lifetimes();

  // Declared and not moved; a borrowed variable can still be used.
  bool can_use(std::string_view name) const;

  // Walks one node, applying the ownership rules to the variables it uses and
  // declaring those it binds. False at the first violation, which is filed as
  // one diagnostic; what the walk did before it stays. Borrows the walk takes
  // stay active until released or until their variable's scope ends.
  bool check(const ast::AstNode& node, const middle::resolver::Resolver& resolver);

  LifetimeContext lifetime_context;
  std::vector<std::set<std::string, std::less<>>> scopes;  // innermost last
  std::map<std::string, VariableInfo, std::less<>> variables;

 private:
  VariableInfo* find(std::string_view name);
};

}  // namespace kivo::frontend::borrow_enhanced

// The move checker the resolver runs over every top-level item before type
// inference. It tracks, per variable name and with no scopes, whether the value
// is held, borrowed or moved into a call, and files E3003/E7002 when a name is
// read that is unknown or whose value was moved.
// Needs: items in source order, one `check` each, on one checker for the whole
// compilation (an assignment in one item declares the name for later ones).
// Gives: a boolean per item and diagnostics in the thread's reporter. Function
// bodies, `let` statements, conditionals and loops are not looked into.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/ast/ast.hpp"
#include "middle/types/type.hpp"
#include "support/ordered_map.hpp"

namespace kivo::middle::resolver {
class Resolver;
}

namespace kivo::frontend::borrow {

enum class OwnershipState : std::uint8_t {
  Declared = 0,
  Borrowed = 1,
  MutablyBorrowed = 2,
  Moved = 3,
};

class BorrowChecker {
 public:
  support::OrderedMap<std::string, OwnershipState> states;
  support::OrderedMap<std::string, bool> consumed;
  support::OrderedMap<std::string, middle::types::Type> types;

  static BorrowChecker new_() { return {}; }

  // Replaces whatever was recorded for the name: state, moved flag and type.
  void declare(std::string name, OwnershipState state, middle::types::Type ty);

  // True when nothing was found in the node; findings are filed as diagnostics.
  bool check(const ast::AstNode& node, const middle::resolver::Resolver& resolver);

 private:
  bool check_here(const ast::AstNode& node, const middle::resolver::Resolver& resolver);
  bool check_call(const ast::Call& call, const middle::resolver::Resolver& resolver);
  bool check_assign(const ast::Assign& assign, const middle::resolver::Resolver& resolver);
  const OwnershipState* state_of(const std::string& name) const { return states.find(name); }
};

}  // namespace kivo::frontend::borrow

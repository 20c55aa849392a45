// Ownership and borrow tracking combined with capability checks, for library
// callers. A variable may carry an identity whose capability list says what
// may be done with it; each use, move and borrow names the capabilities it
// requires. An operation is refused when the variable is unknown, when its
// ownership state forbids it, or when a required level is not held, checked
// in that order. Refusals are returned as texts and change nothing; the
// checker files no diagnostics.
//
// Levels are compared for equality only: holding `Owned` does not satisfy a
// requirement of `Read`. This checker deliberately ignores the ordering the
// type model gives the levels elsewhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "middle/types/identity.hpp"
#include "middle/types/type.hpp"
#include "support/result.hpp"

namespace kivo::frontend::identity_ownership {

using middle::types::Type;
using middle::types::identity::CapabilityLevel;
using middle::types::identity::IdentityType;

// The capabilities each kind of operation asks for, one level each.
namespace capability_requirements {
std::vector<CapabilityLevel> read();
std::vector<CapabilityLevel> immutable_borrow();
std::vector<CapabilityLevel> write();
std::vector<CapabilityLevel> mutable_borrow();
std::vector<CapabilityLevel> execute();
std::vector<CapabilityLevel> owned();
}  // namespace capability_requirements

enum class VariableState : std::uint8_t {
  Available = 0,      // owned: usable, movable, borrowable
  MovedOut = 1,       // final for this record
  SharedBorrow = 2,   // immutable borrows taken since it was last Available
  MutableBorrow = 3,
};

struct IdentityAwareVariableInfo {
  // A copy of the identity's levels, in its order; empty without identity.
  std::vector<CapabilityLevel> capabilities;
  std::optional<IdentityType> identity;
  Type ty;
  std::size_t immutable_borrows = 0;
  bool mutably_borrowed = false;
  VariableState state = VariableState::Available;

  static IdentityAwareVariableInfo with_identity(Type ty, IdentityType identity);
  // A variable without identity, or an empty requirement, always passes.
  bool has_capabilities(const std::vector<CapabilityLevel>& required) const;
};

class IdentityAwareBorrowChecker {
 public:
  // One empty scope, which can never be left.
  IdentityAwareBorrowChecker();
  static IdentityAwareBorrowChecker new_() { return IdentityAwareBorrowChecker(); }

  void enter_scope();
  // Forgets the innermost scope's variables and brings back the outer
  // records they hid. Does nothing in the first scope.
  void exit_scope();

  // Replaces a record of the same scope silently; a record of an enclosing
  // scope is kept aside until this scope ends.
  void declare_variable(std::string name, Type ty, std::optional<IdentityType> identity);

  support::Status use_variable(std::string_view name, const std::vector<CapabilityLevel>& required);
  support::Status move_variable(std::string_view name, const std::vector<CapabilityLevel>& required);
  support::Status borrow_mutable(std::string_view name, const std::vector<CapabilityLevel>& required);
  support::Status borrow_immutable(std::string_view name, const std::vector<CapabilityLevel>& required);
  support::Status release_mutable_borrow(std::string_view name);
  support::Status release_immutable_borrow(std::string_view name);

  // Null when the name is unknown or was declared without identity.
  const IdentityType* get_identity(std::string_view name) const;
  bool has_identity(std::string_view name) const;

  // Callers collect messages here; refusals never add to it.
  void add_error(std::string message);
  void clear_errors();

  std::vector<std::set<std::string, std::less<>>> scopes;  // innermost last
  std::vector<std::string> errors;
  std::map<std::string, IdentityAwareVariableInfo, std::less<>> variables;
  std::size_t scope_depth = 0;  // scopes entered and not yet left

 private:
  IdentityAwareVariableInfo* find(std::string_view name);

  // Parallel to `scopes`: the records of enclosing scopes that a declaration
  // in that scope hid, restored when it ends.
  std::vector<std::map<std::string, IdentityAwareVariableInfo, std::less<>>> hidden_;
};

}  // namespace kivo::frontend::identity_ownership

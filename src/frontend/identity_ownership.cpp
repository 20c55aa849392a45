/*
 * Tracks ownership per variable as a state plus borrow marks, and adds a second test on the
 * capabilities of variables that carry an identity. Operations that use, move or borrow follow one
 * path: find the record, test ownership, test capabilities, and only then change the record.
 * `variables` holds the visible record of each name, while `hidden_` keeps the outer records that
 * an inner scope shadows, so that leaving the scope can bring them back. `scopes`, `hidden_` and
 * `scope_depth` have to be pushed and popped together. Failures are returned to the caller and
 * leave the record unchanged.
 */
#include "frontend/identity_ownership.hpp"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "support/text.hpp"

namespace kivo::frontend::identity_ownership {

using middle::types::identity::debug_name;
using middle::types::identity::holds_exactly;
using support::fail;
using support::ok_status;
using support::Status;

namespace capability_requirements {
// These lists are meant for the `required` parameter of the checker's operations. An immutable
// borrow asks for the same level as a read, and a mutable borrow for the same level as a write.
std::vector<CapabilityLevel> read() { return {CapabilityLevel::Read}; }
std::vector<CapabilityLevel> immutable_borrow() { return {CapabilityLevel::Read}; }
std::vector<CapabilityLevel> write() { return {CapabilityLevel::Write}; }
std::vector<CapabilityLevel> mutable_borrow() { return {CapabilityLevel::Write}; }
std::vector<CapabilityLevel> execute() { return {CapabilityLevel::Execute}; }
std::vector<CapabilityLevel> owned() { return {CapabilityLevel::Owned}; }
}  // namespace capability_requirements

IdentityAwareVariableInfo IdentityAwareVariableInfo::with_identity(Type ty, IdentityType identity) {
  IdentityAwareVariableInfo info;
  // Copied before `identity` is moved from on the next line; the other way round would read a
  // moved-from list. The record's own copy is the one that `has_capabilities` tests.
  info.capabilities = identity.capabilities;
  info.identity = std::move(identity);
  info.ty = std::move(ty);
  return info;
}

bool IdentityAwareVariableInfo::has_capabilities(const std::vector<CapabilityLevel>& required) const {
  // A variable without an identity is not restricted by capabilities, whatever is required.
  if (!identity) return true;
  // All the listed levels must be held; an empty list is met by every variable.
  return std::all_of(required.begin(), required.end(),
                     [&](CapabilityLevel level) { return holds_exactly(capabilities, level); });
}

namespace {

Status not_found(std::string_view name) { return fail(fmt::format("Variable '{}' not found", name)); }

// "[Read, Owned]"; "[]" for none.
std::string levels_text(const std::vector<CapabilityLevel>& levels) {
  return fmt::format("[{}]", support::join(levels, ", ", [](CapabilityLevel l) { return std::string(debug_name(l)); }));
}

// The capability rule, applied after the ownership rule has passed.
// `action` completes "Insufficient capabilities to {} variable".
Status require(const IdentityAwareVariableInfo& info, std::string_view name, std::string_view action,
               const std::vector<CapabilityLevel>& required) {
  if (info.has_capabilities(required)) return ok_status();
  return fail(fmt::format("Insufficient capabilities to {} variable '{}'. Required: {}, Available: {}", action, name,
                          levels_text(required), levels_text(info.capabilities)));
}

}  // namespace

// The first scope has its entry in both lists from the start, so `back` works on each before any
// `enter_scope`.
IdentityAwareBorrowChecker::IdentityAwareBorrowChecker() : scopes(1), hidden_(1) {}

void IdentityAwareBorrowChecker::enter_scope() {
  scope_depth += 1;
  scopes.emplace_back();
  hidden_.emplace_back();
}

void IdentityAwareBorrowChecker::exit_scope() {
  // The first scope cannot be left, so `scopes` and `hidden_` keep at least one entry.
  if (scope_depth == 0) return;
  auto& hidden = hidden_.back();
  for (const std::string& name : scopes.back()) {
    auto outer = hidden.find(name);
    // No hidden record means that the name was new in this scope, so it disappears with it.
    if (outer == hidden.end()) {
      variables.erase(name);
    } else {
      // The outer record returns with the state it had when it was shadowed. If outer `x` was
      // moved out and inner `x` was available, `x` counts as moved out again from here on.
      variables.insert_or_assign(name, std::move(outer->second));
    }
  }
  scopes.pop_back();
  hidden_.pop_back();
  scope_depth -= 1;
}

void IdentityAwareBorrowChecker::declare_variable(std::string name, Type ty, std::optional<IdentityType> identity) {
  IdentityAwareVariableInfo fresh;
  if (identity) {
    fresh = IdentityAwareVariableInfo::with_identity(std::move(ty), std::move(*identity));
  } else {
    fresh.ty = std::move(ty);
  }
  auto known = variables.find(name);
  // Every known name sits in some open scope; one that is not in the
  // innermost belongs to an enclosing scope, whose record must come back
  // when this scope ends.
  if (known != variables.end() && !scopes.back().contains(name)) hidden_.back().emplace(name, std::move(known->second));
  // Must precede the next line, which moves the name away.
  scopes.back().insert(name);
  variables.insert_or_assign(std::move(name), std::move(fresh));
}

IdentityAwareVariableInfo* IdentityAwareBorrowChecker::find(std::string_view name) {
  auto it = variables.find(name);
  return it == variables.end() ? nullptr : &it->second;
}

Status IdentityAwareBorrowChecker::use_variable(std::string_view name, const std::vector<CapabilityLevel>& required) {
  const IdentityAwareVariableInfo* info = find(name);
  if (!info) return not_found(name);
  // Reading is allowed while available or under shared borrows, and it changes nothing in the
  // record.
  if (info->state == VariableState::MovedOut || info->state == VariableState::MutableBorrow)
    return fail(fmt::format("Cannot use variable '{}': it has been moved or is mutably borrowed", name));
  return require(*info, name, "use", required);
}

Status IdentityAwareBorrowChecker::move_variable(std::string_view name, const std::vector<CapabilityLevel>& required) {
  IdentityAwareVariableInfo* info = find(name);
  if (!info) return not_found(name);
  // Stricter than a use: a shared borrow is enough to refuse the move.
  if (info->state != VariableState::Available)
    return fail(fmt::format("Cannot move variable '{}': it is already borrowed or moved", name));
  // Tested before the state changes, so a variable refused for its capabilities can still be used
  // or borrowed.
  if (Status allowed = require(*info, name, "move", required); !allowed.ok()) return allowed;
  info->state = VariableState::MovedOut;
  return ok_status();
}

Status IdentityAwareBorrowChecker::borrow_mutable(std::string_view name,
                                                  const std::vector<CapabilityLevel>& required) {
  IdentityAwareVariableInfo* info = find(name);
  if (!info) return not_found(name);
  // The count and the flag cover active borrows; the state test is what also turns away a variable
  // that was moved out.
  if (info->immutable_borrows > 0 || info->mutably_borrowed || info->state != VariableState::Available)
    return fail(fmt::format("Cannot mutably borrow variable '{}': it is already borrowed", name));
  if (Status allowed = require(*info, name, "mutably borrow", required); !allowed.ok()) return allowed;
  info->mutably_borrowed = true;
  info->state = VariableState::MutableBorrow;
  return ok_status();
}

Status IdentityAwareBorrowChecker::borrow_immutable(std::string_view name,
                                                    const std::vector<CapabilityLevel>& required) {
  IdentityAwareVariableInfo* info = find(name);
  if (!info) return not_found(name);
  // An existing shared borrow is no obstacle, so the count may go on rising while the state
  // remains SharedBorrow.
  if (info->mutably_borrowed || info->state == VariableState::MovedOut)
    return fail(fmt::format("Cannot immutably borrow variable '{}': it is mutably borrowed or moved", name));
  if (Status allowed = require(*info, name, "immutably borrow", required); !allowed.ok()) return allowed;
  info->immutable_borrows += 1;
  info->state = VariableState::SharedBorrow;
  return ok_status();
}

Status IdentityAwareBorrowChecker::release_mutable_borrow(std::string_view name) {
  IdentityAwareVariableInfo* info = find(name);
  if (!info) return not_found(name);
  if (!info->mutably_borrowed) return fail(fmt::format("No mutable borrow to release for variable '{}'", name));
  info->mutably_borrowed = false;
  // A mutable borrow starts only at a count of 0 and blocks shared ones while it lasts, so through
  // these operations its release makes the variable available again.
  if (info->immutable_borrows == 0) info->state = VariableState::Available;
  return ok_status();
}

Status IdentityAwareBorrowChecker::release_immutable_borrow(std::string_view name) {
  IdentityAwareVariableInfo* info = find(name);
  if (!info) return not_found(name);
  // Keeps the count from going below zero. It also turns away a moved variable, because a move
  // demands the Available state, which these operations restore only once the borrows are gone.
  if (info->immutable_borrows == 0)
    return fail(fmt::format("No immutable borrow to release for variable '{}'", name));
  info->immutable_borrows -= 1;
  // With two shared borrows, the first release leaves 1 and the state SharedBorrow; the second
  // reaches 0 and makes the variable available for moves and mutable borrows.
  if (info->immutable_borrows == 0 && !info->mutably_borrowed) info->state = VariableState::Available;
  return ok_status();
}

const IdentityType* IdentityAwareBorrowChecker::get_identity(std::string_view name) const {
  auto it = variables.find(name);
  // Null stands both for an unknown name and for a variable declared without an identity.
  // Otherwise the pointer leads into the stored record, so do not keep it across a redeclaration
  // of the name or the end of its scope.
  if (it == variables.end() || !it->second.identity) return nullptr;
  return &*it->second.identity;
}

bool IdentityAwareBorrowChecker::has_identity(std::string_view name) const { return get_identity(name) != nullptr; }

// The operations above hand back their failures and do not add them here, so a caller that wants
// them collected has to pass them on.
void IdentityAwareBorrowChecker::add_error(std::string message) { errors.push_back(std::move(message)); }

void IdentityAwareBorrowChecker::clear_errors() { errors.clear(); }

}  // namespace kivo::frontend::identity_ownership

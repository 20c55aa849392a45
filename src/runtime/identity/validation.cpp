// The identity context, the capability validator and its error messages.
#include <algorithm>

#include <fmt/format.h>

#include "runtime/host.hpp"
#include "runtime/identity/identity.hpp"
#include "support/overloaded.hpp"

namespace kivo::runtime::identity::validation {

using middle::types::identity::debug_name;
using middle::types::identity::holds_at_least;
using middle::types::identity::holds_exactly;

// The visitor has one lambda per alternative, so a new kind of error does not compile until it
// gets its text here.
std::string ValidationError::message() const {
  return std::visit(
      support::Overloaded{
          [](const MissingCapability& e) {
            return ::fmt::format("Missing capability: required {}, but identity has {}", debug_name(e.required),
                                 debug_name(e.actual));
          },
          [](const ConstraintViolation& e) {
            return ::fmt::format("Constraint violation: {} for value '{}'", e.constraint.debug_text(), e.value);
          },
          [](const VerificationFailed& e) {
            return ::fmt::format("Identity verification failed for '{}': {}", e.identity, e.reason);
          },
          [](const EscalationNotAllowed& e) {
            return ::fmt::format("Capability escalation not allowed: from {} to {}", debug_name(e.from),
                                 debug_name(e.to));
          },
      },
      v);
}

IdentityType simple_identity(std::string value, CapabilityLevel level) {
  IdentityType identity;
  identity.value = std::move(value);
  identity.capabilities = {level};
  return identity;
}

// The empty case is answered first because max_element would return the end iterator, which must
// not be dereferenced.
CapabilityLevel highest_capability(const IdentityType& identity) {
  const auto& levels = identity.capabilities;
  return levels.empty() ? CapabilityLevel::Immutable : *std::max_element(levels.begin(), levels.end());
}

// ---- the context -------------------------------------------------------------

void IdentityContext::enter_context(IdentityType identity) {
  // The old identity must be saved before the next line overwrites it. The audit flag is left as
  // it was, so it carries over into the new context.
  context_stack.push_back(std::move(current_identity));
  current_identity = std::move(identity);
  escalation_allowed = false;
}

// On the root context this fails before anything is changed, so the current identity stays in
// force.
ValidationStatus IdentityContext::exit_context() {
  if (context_stack.empty()) {
    return ValidationError{ValidationError::VerificationFailed{"", "Cannot exit root identity context"}};
  }
  current_identity = std::move(context_stack.back());
  context_stack.pop_back();
  // The permission is not saved with the identity: an outer context that allowed escalation before
  // enter_context must be granted it again after the exit.
  escalation_allowed = false;
  return std::monostate{};
}

// ---- the validator ---------------------------------------------------------------

CapabilityValidator CapabilityValidator::for_context(const IdentityContext& context) {
  // The validator gets a copy of the identity, so a later escalate_capability changes that copy
  // and not the context.
  return {context.current_identity, context.escalation_allowed, context.audit_enabled};
}

// The error reports the highest level held, which can lie above the one required: with only Owned
// held, a check for Read fails and names Owned as the actual level.
ValidationStatus CapabilityValidator::check_capability(CapabilityLevel required) const {
  if (holds_exactly(identity.capabilities, required)) return std::monostate{};
  return ValidationError{ValidationError::MissingCapability{required, capability_level()}};
}

ValidationStatus CapabilityValidator::check_constraint(const IdentityConstraint& constraint,
                                                       std::string_view value) const {
  using C = IdentityConstraint;
  // Handled before the visit because it compares levels, not the value, and fails with
  // MissingCapability instead of ConstraintViolation. The Capability lambda below is there only
  // because the visitor must cover every alternative.
  if (const auto* c = std::get_if<C::Capability>(&constraint.v)) {
    if (holds_at_least(identity.capabilities, c->level)) return std::monostate{};
    // With nothing held the shortfall reads as Read, not Immutable.
    CapabilityLevel actual = identity.capabilities.empty() ? CapabilityLevel::Read : capability_level();
    return ValidationError{ValidationError::MissingCapability{c->level, actual}};
  }
  // Both length limits are inclusive. As bytes are counted, a two-byte "é" breaks a MaxLength of
  // 1. An empty pattern is found in any value.
  bool holds = std::visit(support::Overloaded{
                              [&](const C::MaxLength& m) { return value.size() <= m.count; },
                              [&](const C::MinLength& m) { return value.size() >= m.count; },
                              [&](const C::Pattern& p) { return value.find(p.text) != std::string_view::npos; },
                              [](const C::Capability&) { return true; },
                          },
                          constraint.v);
  if (holds) return std::monostate{};
  return ValidationError{ValidationError::ConstraintViolation{constraint, std::string(value)}};
}

ValidationStatus CapabilityValidator::escalate_capability(CapabilityLevel new_level) {
  CapabilityLevel current = capability_level();
  // Works on a copy, so a refused escalation leaves the identity untouched.
  std::vector<CapabilityLevel> levels = identity.capabilities;
  const char* verb = nullptr;
  if (new_level > current) {
    if (!escalation_allowed) return ValidationError{ValidationError::EscalationNotAllowed{current, new_level}};
    // The lower levels stay in the list beside the new one; check_capability wants exact matches,
    // so dropping them would make checks for those levels fail.
    if (!holds_exactly(levels, new_level)) levels.push_back(new_level);
    verb = "escalated";
  } else {
    // Lowering removes what lies above new_level but does not add new_level itself: an identity
    // whose single level is higher ends up holding none. Asking for the current level also comes
    // this way, removes nothing and succeeds.
    std::erase_if(levels, [&](CapabilityLevel l) { return l > new_level; });
    verb = "de-escalated";
  }
  // Only the value and the levels carry over; the other fields take their defaults.
  IdentityType rebuilt;
  rebuilt.value = identity.value;
  rebuilt.capabilities = std::move(levels);
  identity = std::move(rebuilt);
  // Reached only once the change is in place, so a refused escalation prints no audit line.
  if (audit_enabled) {
    std::string line =
        ::fmt::format("[AUDIT] Capability {}: {} -> {}\n", verb, debug_name(current), debug_name(new_level));
    std::fputs(line.c_str(), out());
  }
  return std::monostate{};
}

// The value is not examined, so even an empty one verifies.
IdentityType DefaultValidationHook::verify_identity(std::string_view value) {
  return simple_identity(std::string(value), CapabilityLevel::Read);
}

}  // namespace kivo::runtime::identity::validation

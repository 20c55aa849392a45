// Identity validation at run time, for library callers: an identity context
// (the identity in force and a stack of saved ones), capability, constraint
// and escalation checks with readable errors, the capability each string
// operation needs, and a manager that can be switched off. The capability-
// checked host-string wrappers behind a process-wide context are declared in
// runtime/host.hpp.
//
// Two rules, as the type model defines them: capability and string-operation
// checks need the exact level in the identity's list (Owned does not stand
// for Read); only the Capability constraint accepts any level at or above the
// one required.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "middle/types/identity.hpp"
#include "support/result.hpp"

namespace kivo::runtime::identity::validation {

using middle::types::identity::CapabilityLevel;
using middle::types::identity::IdentityConstraint;
using middle::types::identity::IdentityType;

struct ValidationError {
  struct MissingCapability {
    CapabilityLevel required;
    CapabilityLevel actual;
  };
  struct ConstraintViolation {
    IdentityConstraint constraint;
    std::string value;
  };
  struct VerificationFailed {
    std::string identity;
    std::string reason;
  };
  struct EscalationNotAllowed {
    CapabilityLevel from;
    CapabilityLevel to;
  };
  std::variant<MissingCapability, ConstraintViolation, VerificationFailed, EscalationNotAllowed> v;

  // "Missing capability: required {}, but identity has {}" and the others.
  std::string message() const;
};

using ValidationStatus = support::Result<std::monostate, ValidationError>;

// An identity with `value` and the one capability `level`; not delegatable,
// no constraints, no type parameters.
IdentityType simple_identity(std::string value, CapabilityLevel level);
// The greatest level held, Immutable when none is.
CapabilityLevel highest_capability(const IdentityType& identity);

struct IdentityContext {
  IdentityType current_identity;
  bool escalation_allowed = false;
  bool audit_enabled = false;
  std::vector<IdentityType> context_stack{};  // last in, first out

  // Saves the current identity and makes `identity` current; escalation is
  // forbidden again.
  void enter_context(IdentityType identity);
  // Restores the last saved identity; fails on the root context.
  ValidationStatus exit_context();
};

struct CapabilityValidator {
  IdentityType identity;
  bool escalation_allowed = false;
  bool audit_enabled = false;

  static CapabilityValidator for_context(const IdentityContext& context);

  CapabilityLevel capability_level() const { return highest_capability(identity); }
  // The exact level must be held.
  ValidationStatus check_capability(CapabilityLevel required) const;
  // Lengths count bytes; a pattern is a substring.
  ValidationStatus check_constraint(const IdentityConstraint& constraint, std::string_view value) const;
  // Raises (when allowed) or lowers the identity's levels; prints an audit
  // line on the runtime's stdout when audit is on.
  ValidationStatus escalate_capability(CapabilityLevel new_level);
};

class IdentityValidationHook {
 public:
  virtual ~IdentityValidationHook() = default;
  virtual IdentityType verify_identity(std::string_view value) = 0;
};

// Every value verifies as an identity holding Read.
class DefaultValidationHook final : public IdentityValidationHook {
 public:
  IdentityType verify_identity(std::string_view value) override;
};

}  // namespace kivo::runtime::identity::validation

namespace kivo::support {
template <>
inline constexpr bool kErrorStandsForFailure<runtime::identity::validation::ValidationError> = true;
}  // namespace kivo::support

namespace kivo::runtime::identity::ops {

using validation::CapabilityLevel;
using validation::IdentityContext;
using validation::IdentityType;
using validation::ValidationStatus;

// Write for "trim_start", "trim_end" and "trim_matches"; Read for the rest.
CapabilityLevel required_capability(std::string_view operation);
ValidationStatus validate_string_operation(const IdentityType& identity, std::string_view operation);
IdentityContext create_identity_context(std::string value, CapabilityLevel level);

}  // namespace kivo::runtime::identity::ops

namespace kivo::runtime::identity::integration {

// The process-wide context of the checked string wrappers, empty at start.
// Unlocked: callers serialise every use.
std::optional<validation::IdentityContext>& global_identity_context();

}  // namespace kivo::runtime::identity::integration

namespace kivo::runtime::identity::bridge {

using validation::CapabilityLevel;
using validation::IdentityContext;
using validation::IdentityType;
using validation::ValidationStatus;

class IdentityRuntimeManager {
 public:
  explicit IdentityRuntimeManager(IdentityType identity) : context_{std::move(identity)} {}

  // Owned for "into_bytes" and "into_string"; Write for the trims,
  // "replace" and the case mappings; Read for the rest.
  static CapabilityLevel required_capability(std::string_view operation);
  // Always succeeds while the manager is disabled.
  ValidationStatus validate_string_operation(std::string_view operation) const;
  void enter_context(IdentityType identity) { context_.enter_context(std::move(identity)); }
  ValidationStatus exit_context() { return context_.exit_context(); }

  const IdentityContext& context() const { return context_; }
  bool is_enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

 private:
  IdentityContext context_;
  bool enabled_ = true;
};

// The process-wide manager; unlocked like the global context.
class GlobalIdentityRuntime {
 public:
  // Replaces any manager with an enabled one for `identity`.
  static void initialize(IdentityType identity);
  // The manager, made first for "anonymous" holding Read when there is none.
  static IdentityRuntimeManager& manager();
};

}  // namespace kivo::runtime::identity::bridge

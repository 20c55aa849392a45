// The capability each string operation needs, checked against an identity.
#include "runtime/identity/identity.hpp"

namespace kivo::runtime::identity::ops {

// Names must match exactly, so "trim" and "replace" fall through to Read here, while the bridge's
// own table gives both Write.
CapabilityLevel required_capability(std::string_view operation) {
  for (std::string_view writer : {"trim_start", "trim_end", "trim_matches"}) {
    if (operation == writer) return CapabilityLevel::Write;
  }
  return CapabilityLevel::Read;
}

ValidationStatus validate_string_operation(const IdentityType& identity, std::string_view operation) {
  return validation::CapabilityValidator{identity}.check_capability(required_capability(operation));
}

// Starts at the root: by the member defaults the stack is empty and escalation is forbidden.
IdentityContext create_identity_context(std::string value, CapabilityLevel level) {
  return IdentityContext{validation::simple_identity(std::move(value), level)};
}

}  // namespace kivo::runtime::identity::ops

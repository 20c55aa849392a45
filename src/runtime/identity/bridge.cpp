// The identity runtime manager, which a caller can switch off, and its
// process-wide holder. The manager keeps its own table of the capability
// each string operation needs, stricter than the ops table: the case
// mappings and replace need Write, and the conversions into bytes or an
// owned string need Owned.
#include "runtime/identity/identity.hpp"

namespace kivo::runtime::identity::bridge {

namespace {

std::optional<IdentityRuntimeManager>& global_manager() {
  static auto* manager = new std::optional<IdentityRuntimeManager>;  // outlives every caller
  return *manager;
}

}  // namespace

CapabilityLevel IdentityRuntimeManager::required_capability(std::string_view operation) {
  for (std::string_view owner : {"into_bytes", "into_string"}) {
    if (operation == owner) return CapabilityLevel::Owned;
  }
  for (std::string_view writer :
       {"trim", "replace", "trim_start", "trim_end", "trim_matches", "to_lowercase", "to_uppercase"}) {
    if (operation == writer) return CapabilityLevel::Write;
  }
  return CapabilityLevel::Read;
}

ValidationStatus IdentityRuntimeManager::validate_string_operation(std::string_view operation) const {
  if (!enabled_) return std::monostate{};
  return validation::CapabilityValidator{context_.current_identity}.check_capability(
      required_capability(operation));
}

void GlobalIdentityRuntime::initialize(IdentityType identity) { global_manager().emplace(std::move(identity)); }

IdentityRuntimeManager& GlobalIdentityRuntime::manager() {
  auto& manager = global_manager();
  if (!manager) manager.emplace(validation::simple_identity("anonymous", CapabilityLevel::Read));
  return *manager;
}

}  // namespace kivo::runtime::identity::bridge

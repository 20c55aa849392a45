// The process-wide identity context and the capability-checked host-string
// wrappers. With no context the wrappers forward unchanged; with one they
// forward only when the current identity holds exactly the level the
// operation needs, and otherwise answer 0 or null.
#include "runtime/host.hpp"
#include "runtime/identity/identity.hpp"

namespace kivo::runtime::identity::integration {

using validation::CapabilityLevel;
namespace host = runtime::host;

// Holds the one context that init_global_identity_context replaces, reset_global_identity_context
// empties and allowed reads on each wrapper call, so a change of identity takes effect at the next
// call. The optional is made empty on first use.
std::optional<validation::IdentityContext>& global_identity_context() {
  static auto* context = new std::optional<validation::IdentityContext>;  // outlives every caller
  return *context;
}

namespace {

// A held level does not stand for another: after an init with Write, identity_host_str_trim runs
// but identity_host_str_len answers 0.
bool allowed(CapabilityLevel needed) {
  const auto& context = global_identity_context();
  return !context || middle::types::identity::holds_exactly(context->current_identity.capabilities, needed);
}

}  // namespace

extern "C" {

// The body runs inside no_throw because building the text may throw, and an exception leaving a
// noexcept function ends the program.
void init_global_identity_context(const char* value, uint64_t level) noexcept {
  no_throw([&] {
    std::string text = value != nullptr && is_valid_utf8(host_bytes(value)) ? std::string(host_bytes(value))
                                                                              : std::string("anonymous");
    // The range test comes before the cast: 4 is the last number cast, and 5 becomes Read.
    auto capability = level > 4 ? CapabilityLevel::Read : static_cast<CapabilityLevel>(level);
    // Replaces the whole context, saved identities included.
    global_identity_context() = ops::create_identity_context(std::move(text), capability);
  });
}

void reset_global_identity_context() noexcept { global_identity_context().reset(); }

// A refusal reads the same as an empty string: both answer 0.
int64_t identity_host_str_len(const char* s) noexcept {
  return allowed(CapabilityLevel::Read) ? static_cast<int64_t>(host_bytes(s).size()) : 0;
}

int64_t identity_host_str_contains(const char* s, const char* pattern) noexcept {
  return allowed(CapabilityLevel::Read) ? host::host_str_contains(s, pattern) : 0;
}

int64_t identity_host_str_starts_with(const char* s, const char* prefix) noexcept {
  return allowed(CapabilityLevel::Read) ? host::host_str_starts_with(s, prefix) : 0;
}

int64_t identity_host_str_ends_with(const char* s, const char* suffix) noexcept {
  return allowed(CapabilityLevel::Read) ? host::host_str_ends_with(s, suffix) : 0;
}

// Joining counts as reading the inputs, so Read is enough although the result is a new string.
char* identity_host_str_concat(const char* a, const char* b) noexcept {
  return allowed(CapabilityLevel::Read) ? host::host_str_concat(a, b) : nullptr;
}

// The level is fixed here, not looked up: ops::required_capability answers Read for "trim", so a
// change to that table does not reach this wrapper.
char* identity_host_str_trim(const char* s) noexcept {
  return allowed(CapabilityLevel::Write) ? host::host_str_trim(s) : nullptr;
}

char* identity_host_str_replace(const char* s, const char* from, const char* to) noexcept {
  return allowed(CapabilityLevel::Write) ? host::host_str_replace(s, from, to) : nullptr;
}

char* identity_host_str_to_lowercase(const char* s) noexcept {
  return allowed(CapabilityLevel::Write) ? host::host_str_to_lowercase(s) : nullptr;
}

char* identity_host_str_to_uppercase(const char* s) noexcept {
  return allowed(CapabilityLevel::Write) ? host::host_str_to_uppercase(s) : nullptr;
}

}  // extern "C"

}  // namespace kivo::runtime::identity::integration

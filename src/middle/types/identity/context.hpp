// Named identity types with a declared subtyping relation over their names,
// the combination of two identity types, and the rules of the six identity
// operations. Not the runtime's `runtime::identity::IdentityContext`, which
// validates identities of running programs.
#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "middle/types/identity.hpp"
#include "support/result.hpp"

namespace kivo::middle::types::identity {

// What a holder of identity rules offers. Dispatch is static: callers are
// templates over a concrete rules type, never holders of an abstract one.
template <class R>
concept IdentityInferenceRules = requires(const R& rules, IdentityOp op, const std::vector<IdentityType>& args) {
  // Whether `op` may be applied to `args`; the failure says why not.
  { rules.check_operation(op, args) } -> std::same_as<support::Status>;
  // The identity `op` yields from `args`, or nothing when it yields none.
  { rules.infer_operation(op, args) } -> std::same_as<std::optional<IdentityType>>;
};

class IdentityContext {
 public:
  static IdentityContext new_() { return {}; }

  // Replaces an identity stored under the same name.
  void add_identity(std::string name, IdentityType identity);
  std::optional<IdentityType> get_identity(std::string_view name) const;

  // Declares `sub` a subtype of `super`; a pair declared twice is kept twice.
  void add_subtyping(std::string sub, std::string super);
  // Whether a chain of one or more declared pairs leads from `sub` to
  // `super`: not reflexive, and the stored identities are not consulted.
  bool is_subtype(std::string_view sub, std::string_view super) const;

  // The combination of two identities: nothing when both carry different
  // values or their type parameters differ.
  std::optional<IdentityType> unify(const IdentityType& a, const IdentityType& b) const;

  support::Status check_operation(IdentityOp op, const std::vector<IdentityType>& args) const;
  std::optional<IdentityType> infer_operation(IdentityOp op, const std::vector<IdentityType>& args) const;

  const std::unordered_map<std::string, IdentityType>& identities() const { return identities_; }
  const std::vector<std::pair<std::string, std::string>>& subtyping() const { return subtyping_; }

 private:
  std::unordered_map<std::string, IdentityType> identities_;
  std::vector<std::pair<std::string, std::string>> subtyping_;
};

static_assert(IdentityInferenceRules<IdentityContext>);

}  // namespace kivo::middle::types::identity

// Identity inference: identity type variables checked against constraints
// that apply to all of them and against declared subtyping pairs, every
// violation collected as a message; and the capability inferencer, a table
// from operation names to the levels they require.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "middle/types/identity.hpp"
#include "support/result.hpp"

namespace kivo::middle::types::identity::inference {

// Ordered by name, so `infer` reports in the same order on every run.
using IdentityVarMap = std::map<std::string, IdentityType, std::less<>>;

class IdentityInferenceContext {
 public:
  static IdentityInferenceContext new_() { return {}; }

  // Replaces a variable of the same name.
  void add_type_var(std::string name, IdentityType identity);
  std::optional<IdentityType> get_type_var(std::string_view name) const;
  void add_subtyping(std::string sub, std::string super);
  // Applies to every type variable.
  void add_constraint(IdentityConstraint constraint);
  void add_error(std::string message);

  // Judges every variable against every constraint (constraints in order,
  // variables by name; value constraints skip variables without a value),
  // then every subtyping pair in order. Messages accumulate for the life of
  // the context: a failing call reports everything collected so far,
  // including the messages of earlier calls.
  support::Result<IdentityVarMap, std::vector<std::string>> infer();

  const IdentityVarMap& type_vars() const { return type_vars_; }
  const std::vector<IdentityConstraint>& constraints() const { return constraints_; }
  const std::vector<std::pair<std::string, std::string>>& subtyping() const { return subtyping_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  void judge(const IdentityConstraint& constraint, const std::string& name, const IdentityType& identity);

  IdentityVarMap type_vars_;
  std::vector<IdentityConstraint> constraints_;
  std::vector<std::pair<std::string, std::string>> subtyping_;
  std::vector<std::string> errors_;
};

class CapabilityInferencer {
 public:
  // Holds the rules of the string and file operations and "execute".
  static CapabilityInferencer new_();

  // Replaces a rule of the same name.
  void add_rule(std::string operation, std::vector<CapabilityLevel> levels);
  std::optional<std::vector<CapabilityLevel>> infer_capabilities(std::string_view operation) const;
  // Each required level must itself be held (membership, not the level
  // rule); an operation without a rule passes.
  support::Status check_capabilities(std::string_view operation, const IdentityType& identity) const;

  const std::unordered_map<std::string, std::vector<CapabilityLevel>>& rules() const { return rules_; }

 private:
  std::unordered_map<std::string, std::vector<CapabilityLevel>> rules_;
};

}  // namespace kivo::middle::types::identity::inference

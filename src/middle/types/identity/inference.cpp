/*
 * Checks a set of named identities against stored rules and reports violations as text, and
 * separately maps operation names to the levels they need. Variables, constraints and pairs are
 * merely stored when added and are examined when infer runs, so a pair may name a variable that is
 * added later. The checks write to one shared message list through add_error, and whether that
 * list is empty decides the outcome of infer. The capability table shares no state with the
 * context.
 */
#include "middle/types/identity/inference.hpp"

#include <fmt/format.h>

#include "support/overloaded.hpp"

namespace kivo::middle::types::identity::inference {

using support::fail;

void IdentityInferenceContext::add_type_var(std::string name, IdentityType identity) {
  type_vars_.insert_or_assign(std::move(name), std::move(identity));
}

std::optional<IdentityType> IdentityInferenceContext::get_type_var(std::string_view name) const {
  auto it = type_vars_.find(name);
  if (it == type_vars_.end()) return std::nullopt;
  return it->second;
}

void IdentityInferenceContext::add_subtyping(std::string sub, std::string super) {
  subtyping_.emplace_back(std::move(sub), std::move(super));
}

void IdentityInferenceContext::add_constraint(IdentityConstraint constraint) {
  constraints_.push_back(std::move(constraint));
}

// A message added from outside counts like one from the checks: the next infer fails even if it
// finds no violation itself.
void IdentityInferenceContext::add_error(std::string message) { errors_.push_back(std::move(message)); }

// Applies one constraint to one variable by visiting the kind it holds. The visitor must accept
// each kind, so a new one in IdentityConstraint needs a lambda here before this compiles.
void IdentityInferenceContext::judge(const IdentityConstraint& constraint, const std::string& name,
                                     const IdentityType& identity) {
  using C = IdentityConstraint;
  const std::optional<std::string>& value = identity.value;
  std::visit(support::Overloaded{
                 [&](const C::MaxLength& m) {
                   // Lengths are in bytes, not characters, and the limit itself is allowed: with a
                   // maximum of 5, five bytes pass and six fail.
                   if (value && value->size() > m.count) {
                     add_error(fmt::format("Identity '{}' length {} exceeds maximum {}", name, value->size(),
                                           m.count));
                   }
                 },
                 [&](const C::MinLength& m) {
                   if (value && value->size() < m.count) {
                     add_error(fmt::format("Identity '{}' length {} is less than minimum {}", name,
                                           value->size(), m.count));
                   }
                 },
                 [&](const C::Capability& c) {
                   // Uses the level rule of holds_at_least, where check_capabilities asks for the
                   // exact level. It needs no value, so variables without one are judged too.
                   if (!holds_at_least(identity.capabilities, c.level)) {
                     add_error(fmt::format("Identity '{}' does not have required capability {}", name,
                                           display_word(c.level)));
                   }
                 },
                 [&](const C::Pattern& p) {
                   // The pattern is plain text to be found anywhere in the value, not a regular
                   // expression; an empty one matches any value.
                   if (value && value->find(p.text) == std::string::npos) {
                     add_error(fmt::format("Identity value '{}' does not match pattern '{}'", *value, p.text));
                   }
                 },
             },
             constraint.v);
}

support::Result<IdentityVarMap, std::vector<std::string>> IdentityInferenceContext::infer() {
  for (const IdentityConstraint& constraint : constraints_) {
    for (const auto& [name, identity] : type_vars_) judge(constraint, name, identity);
  }
  for (const auto& [sub, super] : subtyping_) {
    auto s = type_vars_.find(sub);
    // A missing `sub` ends the work on this pair, so a pair with two unknown names gives one
    // message, for `sub`. Skipping also keeps the end iterator from being dereferenced below.
    if (s == type_vars_.end()) {
      add_error(fmt::format("Unknown identity type: {}", sub));
      continue;
    }
    auto t = type_vars_.find(super);
    if (t == type_vars_.end()) {
      add_error(fmt::format("Unknown identity type: {}", super));
      continue;
    }
    // Only the two identities of the pair are compared; chains of pairs are not followed here.
    if (!s->second.can_substitute(t->second)) {
      add_error(fmt::format("Identity '{}' cannot substitute '{}'", sub, super));
    }
  }
  // Both outcomes return copies, so the context keeps its variables and messages and can be
  // extended and run again.
  if (errors_.empty()) return type_vars_;
  return support::Failure<std::vector<std::string>>{errors_};
}

// ---- capability inferencer ----------------------------------------------------

CapabilityInferencer CapabilityInferencer::new_() {
  using L = CapabilityLevel;
  CapabilityInferencer inferencer;
  const std::pair<const char*, L> kRules[] = {
      {"len", L::Read},          {"concat", L::Read},       {"split", L::Read},
      {"replace", L::Write},     {"to_uppercase", L::Write}, {"to_lowercase", L::Write},
      {"read_file", L::Read},    {"write_file", L::Write},  {"execute", L::Execute},
  };
  // Each starting rule asks for a single level. This table is separate from the one for string
  // operations, which asks for both Read and Write for "replace".
  for (const auto& [operation, level] : kRules) inferencer.add_rule(operation, {level});
  return inferencer;
}

void CapabilityInferencer::add_rule(std::string operation, std::vector<CapabilityLevel> levels) {
  rules_.insert_or_assign(std::move(operation), std::move(levels));
}

std::optional<std::vector<CapabilityLevel>> CapabilityInferencer::infer_capabilities(
    std::string_view operation) const {
  auto it = rules_.find(std::string(operation));
  // An empty optional means there is no rule; an empty vector means a rule that asks for nothing.
  if (it == rules_.end()) return std::nullopt;
  return it->second;
}

support::Status CapabilityInferencer::check_capabilities(std::string_view operation,
                                                         const IdentityType& identity) const {
  auto it = rules_.find(std::string(operation));
  if (it == rules_.end()) return support::ok_status();
  // Stops at the first missing level in rule order: for a rule {Read, Write} and an identity with
  // neither, the message names Read.
  for (CapabilityLevel level : it->second) {
    if (!identity.has_capability(level)) {
      return fail(fmt::format("Operation '{}' requires '{}' capability", operation, display_word(level)));
    }
  }
  return support::ok_status();
}

}  // namespace kivo::middle::types::identity::inference

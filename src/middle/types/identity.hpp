// Identity types: a capability-typed description of an identity that may carry
// its concrete text, constraints on that text and type parameters, with the
// capability levels and the identity operations.
//
// Two rules judge whether held levels meet a requirement, and each operation
// uses exactly one: membership (the level itself is held) for capability
// lists and `has_capability`; the level rule (some held level at or above the
// required one) only for the `Capability` constraint and the identity bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/result.hpp"

namespace kivo::middle::types::identity {

// Ordered by number: a higher level includes the lower ones under the level rule.
enum class CapabilityLevel : uint8_t { Immutable = 0, Read = 1, Write = 2, Execute = 3, Owned = 4 };

// "immutable", "read", "write", "execute", "owned".
std::string_view display_word(CapabilityLevel level);
// "Immutable", "Read", "Write", "Execute", "Owned".
std::string_view debug_name(CapabilityLevel level);

// Membership rule: `held` contains `required` itself.
bool holds_exactly(const std::vector<CapabilityLevel>& held, CapabilityLevel required);
// Level rule: `held` contains a level at or above `required`.
bool holds_at_least(const std::vector<CapabilityLevel>& held, CapabilityLevel required);

struct IdentityConstraint {
  // The value contains `text` as a contiguous byte substring.
  struct Pattern {
    std::string text;
    bool operator==(const Pattern&) const = default;
  };
  // The value is at most `count` bytes long.
  struct MaxLength {
    uint64_t count = 0;
    bool operator==(const MaxLength&) const = default;
  };
  // The value is at least `count` bytes long.
  struct MinLength {
    uint64_t count = 0;
    bool operator==(const MinLength&) const = default;
  };
  // The identity holds `level` or a higher one.
  struct Capability {
    CapabilityLevel level = CapabilityLevel::Immutable;
    bool operator==(const Capability&) const = default;
  };

  std::variant<Pattern, MaxLength, MinLength, Capability> v;

  // Reads "matches '...'", "length <= N", "length >= N" or a level word.
  static support::Result<IdentityConstraint> from_str(std::string_view text);

  // "matches 'x'", "length <= 8", "length >= 1", or the level's word.
  std::string display_name() const;
  // Pattern("x"), MaxLength(8), MinLength(1), Capability(Read).
  std::string debug_text() const;

  // A value constraint judged on an identity's value; an identity without a
  // value meets every value constraint. Capability constraints are judged
  // with `holds_at_least` on the levels instead.
  bool holds_for(const std::optional<std::string>& value,
                 const std::vector<CapabilityLevel>& levels) const;

  size_t hash() const;
  bool operator==(const IdentityConstraint&) const = default;
};

struct IdentityTypeParam {
  std::string name;
  std::optional<IdentityConstraint> constraint;

  // The name, then ": " and the constraint's display when there is one.
  std::string display_name() const;
  std::string debug_text() const;
  size_t hash() const;
  bool operator==(const IdentityTypeParam&) const = default;
};

struct IdentityType {
  std::optional<std::string> value;
  std::vector<CapabilityLevel> capabilities;
  bool delegatable = false;
  std::vector<IdentityConstraint> constraints;
  std::vector<IdentityTypeParam> type_params;

  static IdentityType new_() { return {}; }

  // identity("v")<T: length <= 8>[read, write]+delegatable; constraints are
  // never shown and the value is not escaped.
  std::string display_name() const;
  std::string debug_text() const;

  // Whether this identity may stand where `expected` is required.
  bool can_substitute(const IdentityType& expected) const;
  // Membership rule.
  bool has_capability(CapabilityLevel level) const;
  // Appends each given level not yet held, in the given order.
  IdentityType upgrade(const std::vector<CapabilityLevel>& levels) const;
  // Removes every held level equal to one of the given levels.
  IdentityType downgrade(const std::vector<CapabilityLevel>& levels) const;
  // Checks one argument per type parameter against its constraint; the
  // result keeps everything but the type parameters.
  support::Result<IdentityType> instantiate(std::vector<IdentityType> args) const;

  size_t hash() const;
  bool operator==(const IdentityType&) const = default;
};

enum class IdentityOp : uint8_t { Create = 0, Verify = 1, Delegate = 2, Revoke = 3, Combine = 4, Split = 5 };

// "create", "verify", "delegate", "revoke", "combine", "split".
std::string_view display_word(IdentityOp op);

}  // namespace kivo::middle::types::identity

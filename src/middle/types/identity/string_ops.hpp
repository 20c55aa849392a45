// Strings paired with an identity type whose operations are guarded by the
// capability levels they need: reading needs Read, changing the text in place
// needs Write (most also Read, checked first), a full copy needs Owned. A
// guard tests membership: holding Owned does not stand in for Read.
//
// A failing guard is not an error value: it writes its message ("String
// requires Write capability for append()") to standard error and aborts the
// process, as does `substring` with a range outside the text. Callers that
// cannot vouch for a string's capabilities run the recoverable
// `check_string_op_capabilities` first.
//
// Positions and lengths are in bytes of the UTF-8 text. Results that are new
// strings carry a copy of the source's identity, whose value still holds the
// source's text; only the constructors and `concat` set the identity's value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "middle/types/identity.hpp"
#include "support/result.hpp"

namespace kivo::middle::types::identity::string_ops {

struct StringWithIdentity {
  std::string value;
  IdentityType identity;

  // The levels become the identity's capabilities, the text its value.
  static StringWithIdentity new_(std::string value, std::vector<CapabilityLevel> capabilities);

  // Unguarded: they look at or change the identity only.
  bool has_capability(CapabilityLevel level) const;
  StringWithIdentity upgrade(const std::vector<CapabilityLevel>& levels) const;
  StringWithIdentity downgrade(const std::vector<CapabilityLevel>& levels) const;

  // Read.
  const std::string& get() const;
  size_t len() const;
  bool is_empty() const;
  std::span<const uint8_t> as_bytes() const;
  // Ill-formed bytes read as U+FFFD.
  std::vector<char32_t> chars() const;
  // An empty text occurs at every character boundary.
  bool contains(std::string_view text) const;
  bool starts_with(std::string_view text) const;
  bool ends_with(std::string_view text) const;
  std::optional<size_t> find(std::string_view text) const;
  // Non-overlapping occurrences from the left.
  std::vector<std::string> matches(std::string_view text) const;
  // Non-overlapping occurrences from the right, the last first.
  std::vector<std::string> rmatches(std::string_view text) const;
  // Empty pieces included; an empty text gives one empty piece.
  std::vector<StringWithIdentity> split(std::string_view separator) const;
  // Cut after each line feed, which goes with a carriage return before it;
  // no empty line after a final line feed, none at all for an empty text.
  std::vector<StringWithIdentity> lines() const;
  // An offset inside a multi-byte character moves back to that character's
  // start. Aborts with "Invalid substring range" when start > end or
  // end > len().
  StringWithIdentity substring(size_t start, size_t end) const;
  StringWithIdentity repeat(size_t count) const;
  // Like escape_default, but NUL is \0 and only unprintable characters (and
  // a combining character at the very start) take the \u{..} form.
  StringWithIdentity escape_debug() const;
  // \t \r \n \\ \' \", printable ASCII as it is, everything else \u{..}.
  StringWithIdentity escape_default() const;
  // Both strings need Read. The identity holds the combined text and the
  // levels both strings hold, in this string's order.
  StringWithIdentity concat(const StringWithIdentity& other) const;

  // Owned.
  StringWithIdentity clone_string() const;

  // Write.
  std::string& get_mut();
  void append(std::string_view text);

  // Read, then Write; in place, the identity untouched.
  void trim();
  void trim_start();
  void trim_end();
  void trim_matches(char32_t c);
  void to_uppercase();
  void to_lowercase();
  // Non-overlapping occurrences from the left.
  void replace(std::string_view from, std::string_view to);
};

// Levels Read, Write, Owned.
StringWithIdentity owned_string(std::string value);
// Level Read.
StringWithIdentity read_only_string(std::string value);
// Levels Read, Write.
StringWithIdentity read_write_string(std::string value);

// The levels an operation needs, by its exact name; an empty list for names
// that need none or are unknown ("get" and "get_mut" among them).
std::vector<CapabilityLevel> infer_string_op_capabilities(std::string_view operation);
// Whether `s` holds every level `operation` needs; the failure names the
// first missing one.
support::Status check_string_op_capabilities(const StringWithIdentity& s, std::string_view operation);

}  // namespace kivo::middle::types::identity::string_ops

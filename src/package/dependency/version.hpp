// Versions (major.minor.patch, optional pre-release label and build metadata)
// and single-operator requirements on them.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "package/result.hpp"

namespace kivo::package::dependency {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::optional<std::string> pre;    // present-but-empty differs from absent
  std::optional<std::string> build;  // part of equality, never of the order

  static Result<Version> parse(std::string_view text);
  std::string to_version_string() const;

  // Order ignores `build`, so two versions may be equivalent yet unequal.
  std::weak_ordering partial_cmp(const Version& other) const;

  friend bool operator==(const Version&, const Version&) = default;
  friend std::weak_ordering operator<=>(const Version& a, const Version& b) { return a.partial_cmp(b); }
};

std::ostream& operator<<(std::ostream& out, const Version& v);

enum class VersionReqOp : std::uint8_t { Exact, Caret, Tilde, Greater, GreaterEq, Less, LessEq, Plain };

struct VersionReq {
  std::string text;  // trimmed, operator included; also the display text
  Version version;
  VersionReqOp op = VersionReqOp::Plain;

  static Result<VersionReq> parse(std::string_view text);
  bool matches(const Version& v) const;

  friend bool operator==(const VersionReq&, const VersionReq&) = default;
};

std::ostream& operator<<(std::ostream& out, const VersionReq& r);

struct VersionHash {
  std::size_t operator()(const Version& v) const;
};

}  // namespace kivo::package::dependency

template <>
struct std::hash<kivo::package::dependency::Version> : kivo::package::dependency::VersionHash {};

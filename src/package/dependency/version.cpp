// Version texts: "MAJOR[.MINOR[.PATCH]][-PRE][+BUILD]", each number an optional
// "+" and ASCII digits fitting in 64 bits. Labels are free text compared as
// bytes; no other versioning convention applies.
#include "package/dependency/version.hpp"

#include <fmt/format.h>

#include <vector>

#include "support/text.hpp"

namespace kivo::package::dependency {
namespace {

// number = ["+"] digit { digit }   (fits in 64 bits unsigned)
std::optional<std::uint64_t> parse_number(std::string_view piece) {
  // Only one sign is dropped, so "++1" fails at its second "+" in the loop, and a lone "+" fails
  // the empty check.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // The test comes before the multiplication because unsigned overflow would wrap silently. With
    // value 1844674407370955161, a digit 5 passes and gives exactly UINT64_MAX, while a 6 lowers
    // the bound to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Empty pieces are kept: "1..2" gives "1", "" and "2", and an empty core gives one empty piece, so
// parse_number rejects them instead of the gap going unnoticed. The views point into the caller's
// text and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view core) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = core.find('.', start);
    if (dot == std::string_view::npos) {
      pieces.push_back(core.substr(start));
      return pieces;
    }
    pieces.push_back(core.substr(start, dot - start));
    start = dot + 1;
  }
}

// The "+" that starts build metadata in a text without a pre-release label.
// A "+" at the start of a dotted piece is the sign of a number ("+1.+2"), so
// only one right after a digit counts.
std::size_t find_build_plus(std::string_view text) {
  // Starting at 1 keeps text[i - 1] in range; a "+" at index 0 can only be a sign.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '+' && text[i - 1] >= '0' && text[i - 1] <= '9') return i;
  }
  return std::string_view::npos;
}

}  // namespace

Result<Version> Version::parse(std::string_view input) try {
  std::string_view text = support::trim_white_space(input);
  if (text.empty()) return fail("Empty version string");

  Version v;
  std::string_view core = text;
  std::size_t dash = text.find('-');
  std::size_t plus = find_build_plus(text);
  // Whichever mark comes first decides. "1.0.0+b-c" has the build "b-c" and no label, while
  // "1.0.0-rc1+b" goes to the next branch although its "+" also follows a digit.
  if (plus != std::string_view::npos && (dash == std::string_view::npos || plus < dash)) {
    // "1.0.0+b" carries build metadata without a label; reading it this way
    // lets every written version read back as itself.
    core = text.substr(0, plus);
    v.build = std::string(text.substr(plus + 1));
  } else if (dash != std::string_view::npos) {
    core = text.substr(0, dash);
    std::string_view rest = text.substr(dash + 1);
    // Past the dash no number can follow, so the first "+" ends the label whatever stands before
    // it: "1.0.0-rc+b" gives "rc" and "b". In "1.0.0-" the label is stored as present but empty.
    std::size_t build_plus = rest.find('+');
    if (build_plus == std::string_view::npos) {
      v.pre = std::string(rest);
    } else {
      v.pre = std::string(rest.substr(0, build_plus));
      v.build = std::string(rest.substr(build_plus + 1));
    }
  }

  auto pieces = split_dots(core);
  // This limit also keeps i inside kPartNames and parts below. Parts left out keep their default
  // of 0, so "1.2" reads as 1.2.0.
  if (pieces.size() > 3) return fail(fmt::format("Invalid version format: {}", text));
  static constexpr const char* kPartNames[] = {"major", "minor", "patch"};
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    auto number = parse_number(pieces[i]);
    if (!number) return fail(fmt::format("Invalid {} version: {}", kPartNames[i], pieces[i]));
    *parts[i] = *number;
  }
  return v;
} catch (...) {
  return failure_of_current_exception();
}

// Writes all three numbers even when the parsed text had fewer, and tests presence rather than
// content, so an empty label still leaves its "-" and survives a reparse.
std::string Version::to_version_string() const {
  std::string out = fmt::format("{}.{}.{}", major, minor, patch);
  if (pre) out += "-" + *pre;
  if (build) out += "+" + *build;
  return out;
}

std::weak_ordering Version::partial_cmp(const Version& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  if (!pre && !other.pre) return std::weak_ordering::equivalent;
  if (!pre) return std::weak_ordering::greater;  // a release is above its pre-releases
  if (!other.pre) return std::weak_ordering::less;
  // Digits inside a label have no numeric meaning: "rc10" sorts below "rc9" because '1' is below
  // '9'.
  int c = pre->compare(*other.pre);  // std::string compares bytes as unsigned char
  return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

std::ostream& operator<<(std::ostream& out, const Version& v) { return out << v.to_version_string(); }

// Covers the same five fields as operator==, build included, so equal versions hash alike.
// Versions that are merely equivalent in order may hash differently.
std::size_t VersionHash::operator()(const Version& v) const {
  std::size_t h = std::hash<std::uint64_t>{}(v.major);
  auto mix = [&h](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::uint64_t>{}(v.minor));
  mix(std::hash<std::uint64_t>{}(v.patch));
  mix(v.pre ? std::hash<std::string>{}(*v.pre) : 1);
  mix(v.build ? std::hash<std::string>{}(*v.build) : 2);
  return h;
}

Result<VersionReq> VersionReq::parse(std::string_view input) try {
  std::string_view text = support::trim_white_space(input);
  if (text.empty()) return fail("Empty version requirement");

  struct Prefix {
    std::string_view text;
    VersionReqOp op;
  };
  // Two-character operators first, so ">=" is not read as ">" and "=...".
  static constexpr Prefix kPrefixes[] = {
      {">=", VersionReqOp::GreaterEq}, {"<=", VersionReqOp::LessEq}, {">", VersionReqOp::Greater},
      {"<", VersionReqOp::Less},       {"=", VersionReqOp::Exact},   {"^", VersionReqOp::Caret},
      {"~", VersionReqOp::Tilde},
  };
  VersionReqOp op = VersionReqOp::Plain;
  std::string_view rest = text;
  for (const auto& p : kPrefixes) {
    if (text.substr(0, p.text.size()) == p.text) {
      op = p.op;
      rest = text.substr(p.text.size());
      break;
    }
  }
  // Version::parse trims again, so ">= 1.2" is accepted with a space after the operator; an
  // operator alone fails there as an empty version.
  auto version = Version::parse(rest);
  if (!version) return fail(version.error());
  return VersionReq{std::string(text), std::move(*version), op};
} catch (...) {
  return failure_of_current_exception();
}

// Plain and Exact use full equality, so "1.0.0" does not match 1.0.0+b, whereas ">=1.0.0" does
// because the order ignores build.
bool VersionReq::matches(const Version& v) const {
  switch (op) {
    case VersionReqOp::Exact:
    case VersionReqOp::Plain: return v == version;
    // Only the major number is pinned, for 0 as well: "^0.2.3" matches 0.9.0. The lower bound
    // excludes 1.2.3-rc from "^1.2.3" but lets 1.3.0-rc through.
    case VersionReqOp::Caret: return v.major == version.major && v >= version;
    case VersionReqOp::Tilde: return v.major == version.major && v.minor == version.minor && v >= version;
    case VersionReqOp::Greater: return v > version;
    case VersionReqOp::GreaterEq: return v >= version;
    case VersionReqOp::Less: return v < version;
    case VersionReqOp::LessEq: return v <= version;
  }
  return false;
}

std::ostream& operator<<(std::ostream& out, const VersionReq& r) { return out << r.text; }

}  // namespace kivo::package::dependency

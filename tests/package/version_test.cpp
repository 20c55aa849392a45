/*
 * Pins down version texts and version requirements: which inputs parse, the exact error messages,
 * how versions are ordered and which versions a requirement accepts. Parsing comes first, and the
 * later tests build on it through the helper `v`. The point to keep in mind is that order and
 * equality differ: comparison ignores the build label, while equality and hashing include it.
 * Range requirements follow the former and exact requirements the latter.
 */
#include <gtest/gtest.h>

#include "package/dependency/version.hpp"

namespace {

using kivo::package::dependency::Version;
using kivo::package::dependency::VersionReq;

// A text that does not parse is recorded as a test failure and a default version is returned, so
// the calling test continues without dereferencing an error.
Version v(const char* text) {
  auto parsed = Version::parse(text);
  EXPECT_TRUE(parsed.ok()) << text << ": " << (parsed.ok() ? "" : parsed.error());
  return parsed.ok() ? *parsed : Version{};
}

TEST(PackageVersion, ParsesAndWritesTexts) {
  struct Case {
    std::string input;
    std::string expected;  // text form, or "error: " and the message
  };
  // Missing parts become 0, and one leading plus sign or leading zeros are accepted. The largest
  // part is 18446744073709551615, the top of an unsigned 64-bit number; one more is an error
  // instead of wrapping. The number of parts is checked before their content, so "x.y.z.w" is a
  // format error, not a bad major version. White space is trimmed at the ends only, hence the
  // failing "2 ".
  const Case cases[] = {
      {"1", "1.0.0"},
      {"1.2", "1.2.0"},
      {" 1.2.3 ", "1.2.3"},
      {"\xE3\x80\x80" "1.2.3\xC2\x85", "1.2.3"},  // Unicode white space around
      {"+1.+2.+3", "1.2.3"},
      {"01.002.0003", "1.2.3"},
      {"1.0.0-rc.1+build.5", "1.0.0-rc.1+build.5"},
      {"1.0.0+b", "1.0.0+b"},
      {"1.0.0+b-c", "1.0.0+b-c"},
      {"1.0.0-", "1.0.0-"},
      {"1.0.0-alpha-2", "1.0.0-alpha-2"},
      {"1.0.0-a+b+c", "1.0.0-a+b+c"},
      {"18446744073709551615", "18446744073709551615.0.0"},
      {"1.2.3.4", "error: Invalid version format: 1.2.3.4"},
      {"1..3", "error: Invalid minor version: "},
      {"1.x.3", "error: Invalid minor version: x"},
      {"1.2.x", "error: Invalid patch version: x"},
      {"ver1.0", "error: Invalid major version: ver1"},
      {"18446744073709551616", "error: Invalid major version: 18446744073709551616"},
      {"++1", "error: Invalid major version: ++1"},
      {"1.2 .3", "error: Invalid minor version: 2 "},
      {"x.y.z.w", "error: Invalid version format: x.y.z.w"},
      {"", "error: Empty version string"},
      {"  ", "error: Empty version string"},
  };
  for (const auto& c : cases) {
    auto parsed = Version::parse(c.input);
    // The prefix keeps a failure from being mistaken for a version text in the shared column.
    std::string got = parsed.ok() ? parsed->to_version_string() : "error: " + parsed.error();
    EXPECT_EQ(got, c.expected) << "input: '" << c.input << "'";
  }
  // Round trip keeps an empty label distinct from none.
  EXPECT_EQ(v("1.0.0-").pre, std::optional<std::string>(""));
  EXPECT_EQ(v("1.0.0").pre, std::nullopt);
  EXPECT_EQ(v("1.0.0+b").pre, std::nullopt);
}

TEST(PackageVersion, RequirementParseErrors) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // A lone operator is not an empty requirement: the operator is taken off first and the empty
  // remainder fails as a version. In "==1.0" one equals sign is the operator, which leaves "=1" as
  // the major part.
  const Case cases[] = {
      {"", "Empty version requirement"},
      {"   ", "Empty version requirement"},
      {"^", "Empty version string"},
      {">=", "Empty version string"},
      {"==1.0", "Invalid major version: =1"},
      {"^x", "Invalid major version: x"},
  };
  for (const auto& c : cases) {
    auto parsed = VersionReq::parse(c.input);
    EXPECT_EQ(parsed.ok() ? "ok" : parsed.error(), c.expected) << "input: '" << c.input << "'";
  }
  auto spaced = VersionReq::parse("  >= 1.2  ");
  ASSERT_TRUE(spaced.ok());
  // The stored text loses the outer white space but keeps the blank after the operator.
  EXPECT_EQ(spaced->text, ">= 1.2");
}

TEST(PackageVersion, OrderIgnoresBuildButEqualityDoesNot) {
  // Pre-release labels are compared as text, so alpha.10 comes before alpha.2 because "1" sorts
  // before "2". A version with a label comes before the same version without one.
  const char* ascending[] = {"1.0.0-alpha", "1.0.0-alpha.10", "1.0.0-alpha.2", "1.0.0-beta",
                             "1.0.0",       "1.0.1",          "1.1.0",         "2.0.0"};
  // Each neighbouring pair is compared in both directions, so an ordering that calls both smaller
  // would fail as well.
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_TRUE(v(ascending[i]) < v(ascending[i + 1])) << ascending[i] << " < " << ascending[i + 1];
    EXPECT_FALSE(v(ascending[i + 1]) < v(ascending[i])) << ascending[i + 1] << " < " << ascending[i];
  }
  // These differ only in the build label. They tie in order yet are unequal and hash differently,
  // so code must not treat a tie as equality.
  Version x = v("1.0.0-a+x");
  Version y = v("1.0.0-a+y");
  EXPECT_TRUE(x.partial_cmp(y) == 0);
  EXPECT_NE(x, y);
  EXPECT_NE(std::hash<Version>{}(x), std::hash<Version>{}(y));
}

TEST(PackageVersion, RequirementMatching) {
  struct Case {
    std::string req;
    std::vector<std::string> matching;
    std::vector<std::string> not_matching;
  };
  // Caret keeps the major version, also when it is zero, so `^0.1.0` accepts 0.9.3; tilde keeps
  // major and minor. `^1.2.3` rejects 1.2.3-beta because that sorts below 1.2.3. A bare version
  // acts like `=` and compares the build label too, while `>1.0.0-rc` rejects 1.0.0-rc+z because
  // the two tie in order.
  const Case cases[] = {
      {"^1.2.3", {"1.2.3", "1.2.4", "1.9.0"}, {"2.0.0", "1.2.2", "1.2.3-beta"}},
      {"^1.2.3-beta", {"1.2.3-beta", "1.2.3-rc", "1.2.3"}, {"1.2.3-alpha", "2.0.0"}},
      {"~1.2.3", {"1.2.3", "1.2.9"}, {"1.3.0", "1.2.2"}},
      {"~1.2", {"1.2.0", "1.2.7"}, {"1.3.0"}},
      {"1.2.3", {"1.2.3"}, {"1.2.4", "1.2.3+b"}},
      {"=1.2.3", {"1.2.3"}, {"1.2.4", "1.2.3-a"}},
      {"=1.2.3-a", {"1.2.3-a"}, {"1.2.3-a+b"}},
      {"1.2.3-a+b", {"1.2.3-a+b"}, {"1.2.3-a"}},
      {">1.0.0", {"1.0.1"}, {"1.0.0"}},
      {">1.0.0-rc", {"1.0.0"}, {"1.0.0-rc+z"}},
      {"<1.0.0", {"1.0.0-rc"}, {"1.0.0"}},
      {"<=1.0.0-rc", {"1.0.0-rc", "1.0.0-rc+b"}, {"1.0.0"}},
      {">=1.0.0-a+x", {"1.0.0-a+y"}, {"0.9.9"}},
      {"^0.1.0", {"0.9.3"}, {"1.0.0"}},
  };
  for (const auto& c : cases) {
    auto req = VersionReq::parse(c.req);
    // Stops the test on a bad requirement, because the loops below dereference it.
    ASSERT_TRUE(req.ok()) << c.req;
    for (const auto& m : c.matching) EXPECT_TRUE(req->matches(v(m.c_str()))) << c.req << " should match " << m;
    for (const auto& m : c.not_matching) EXPECT_FALSE(req->matches(v(m.c_str()))) << c.req << " should not match " << m;
  }
}

}  // namespace

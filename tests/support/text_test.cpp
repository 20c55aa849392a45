#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/text.hpp"
#include "support/utf8.hpp"

namespace {

using namespace kivo::support;

TEST(WhiteSpace, IsTheUnicodeWhiteSpaceProperty) {
  const std::set<char32_t> expected = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                       0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                       0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    ASSERT_EQ(is_white_space(cp), expected.count(cp) == 1) << std::hex << static_cast<uint32_t>(cp);
  }
}

TEST(WhiteSpace, TrimsUnicodeWhiteSpaceAndStopsAtOtherBytes) {
  struct Case {
    std::string text;
    std::string front, back, both;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {" \t\n", "", "", ""},
      {"\xE3\x80\x80 a b\t", "a b\t", "\xE3\x80\x80 a b", "a b"},
      {"\xC2\x85x\xE2\x80\xA9", "x\xE2\x80\xA9", "\xC2\x85x", "x"},
      // Neither a zero-width space nor a byte-order mark is white space.
      {"\xE2\x80\x8B" "a\xEF\xBB\xBF", "\xE2\x80\x8B" "a\xEF\xBB\xBF", "\xE2\x80\x8B" "a\xEF\xBB\xBF",
       "\xE2\x80\x8B" "a\xEF\xBB\xBF"},
      // A truncated sequence is not white space, even the start of one.
      {" \xE3\x80", "\xE3\x80", " \xE3\x80", "\xE3\x80"},
      {"\xE3\x80 ", "\xE3\x80 ", "\xE3\x80", "\xE3\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_space_front(c.text), c.front) << utf8_lossy(c.text);
    EXPECT_EQ(trim_white_space_back(c.text), c.back) << utf8_lossy(c.text);
    EXPECT_EQ(trim_white_space(c.text), c.both) << utf8_lossy(c.text);
  }
}

TEST(WhiteSpace, SplitsIntoWordsAtRunsOfWhiteSpace) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {" \t\r\n ", {}},
      {"alpha", {"alpha"}},
      {"  alpha 1.0.1\t\t1.0.2   1.1.0 \r", {"alpha", "1.0.1", "1.0.2", "1.1.0"}},
      {"a\xE3\x80\x80" "b\xC2\xA0" "c", {"a", "b", "c"}},
      // Bytes that are not UTF-8 belong to the word they stand in.
      {"\xFF \xE3\x80x", {"\xFF", "\xE3\x80x"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (std::string_view w : split_white_space(c.text)) got.emplace_back(w);
    EXPECT_EQ(got, c.words) << utf8_lossy(c.text);
  }
}

TEST(LowerCase, MapsFullUnicodeCaseIndependentOfLocale) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"My Project", "my project"},
      {"\xC3\x89" "COLE", "\xC3\xA9" "cole"},  // ÉCOLE
      {"PrintLn!(x)", "println!(x)"},
      // One capital becomes two scalars: I with a dot above.
      {"\xC4\xB0", "i\xCC\x87"},
      // A capital sigma at the end of a word is the final form.
      {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},
      // The Kelvin sign lower-cases to a plain k.
      {"\xE2\x84\xAA", "k"},
      {"a\xFF" "B", "a\xEF\xBF\xBD" "b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower_case(c.text), c.expected) << "input: " << utf8_lossy(c.text);
  }
}

TEST(CaseMappings, FullMappingsKeepBytesThatAreNotUtf8) {
  struct Case {
    std::string text, upper, lower;
  };
  const Case cases[] = {
      {"", "", ""},
      {"stra\xC3\x9F" "e", "STRASSE", "stra\xC3\x9F" "e"},
      {"\xEF\xAC\x81", "FI", "\xEF\xAC\x81"},  // the fi ligature
      {"\xCE\x9F\xCE\xA3", "\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},
      // Stray bytes stay as they are, so no text is lost.
      {"a\xFF" "B\xE3\x80", "A\xFF" "B\xE3\x80", "a\xFF" "b\xE3\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_upper(c.text), c.upper) << "input: " << utf8_lossy(c.text);
    EXPECT_EQ(to_lower(c.text), c.lower) << "input: " << utf8_lossy(c.text);
  }
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    std::string text, from, to, expected;
  };
  const Case cases[] = {
      {"a::b::c", "::", "__", "a__b__c"},
      {"::", "::", "_", "_"},
      {"aaa", "a", "aa", "aaaaaa"},  // the replacement is not searched again
      {"abc", "x", "y", "abc"},
      {"", "x", "y", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(replace_all(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from << " -> " << c.to;
  }
}

TEST(Join, PutsTheSeparatorBetweenEachTwo) {
  EXPECT_EQ(join(std::vector<std::string>{}, ", "), "");
  EXPECT_EQ(join(std::vector<std::string>{"a"}, ", "), "a");
  EXPECT_EQ(join(std::vector<std::string>{"a", "", "c"}, "_"), "a__c");
  EXPECT_EQ(join(std::vector<int>{1, 2, 3}, "+", [](int n) { return std::to_string(n * n); }), "1+4+9");
}

}  // namespace

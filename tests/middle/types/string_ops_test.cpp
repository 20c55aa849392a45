/*
 * Exercises strings that carry an identity, whose list of capabilities decides which operations
 * may run. A method called without its capability ends the process, so those cases are death tests
 * matched against the guard's message, while a separate check by operation name returns an error
 * instead. The rest pins how text is handled: splitting, searching, byte offsets inside
 * characters, case mapping, trimming and escaping.
 */
#include <gtest/gtest.h>

#include <functional>

#include "middle/types/identity/string_ops.hpp"

namespace {

using namespace kivo::middle::types::identity;
using namespace kivo::middle::types::identity::string_ops;
using L = CapabilityLevel;
using Levels = std::vector<L>;

// A death-test pattern that matches `text` literally.
std::string literally(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The death-test pattern is a regular expression, and messages end in text such as `append()`,
    // whose parentheses would be read as an empty group. Escaped, they stand for themselves.
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

std::vector<std::string> values_of(const std::vector<StringWithIdentity>& strings) {
  std::vector<std::string> out;
  for (const auto& s : strings) out.push_back(s.value);
  return out;
}

class StringOps : public ::testing::Test {
 protected:
  // In this style the child process starts the test binary anew and runs the test up to the death
  // statement, instead of going on from a bare fork.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StringOps, ReadOnlyStringReadsButCannotWrite) {
  StringWithIdentity s = read_only_string("a,b");
  EXPECT_EQ(s.len(), 3u);
  EXPECT_EQ(s.find(","), 1u);
  EXPECT_EQ(values_of(s.split(",")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.concat(read_only_string("c")).get(), "a,bc");

  struct Case {
    std::string name;
    std::function<void(StringWithIdentity&)> op;
    std::string message;
  };
  const Case cases[] = {
      {"append", [](StringWithIdentity& t) { t.append("x"); }, "String requires Write capability for append()"},
      // trim passes its Read guard first.
      {"trim", [](StringWithIdentity& t) { t.trim(); }, "String requires Write capability for trim()"},
      {"get_mut", [](StringWithIdentity& t) { t.get_mut(); }, "String requires Write capability for get_mut()"},
      {"clone_string", [](StringWithIdentity& t) { (void)t.clone_string(); },
       "String requires Owned capability for clone_string()"},
      {"replace", [](StringWithIdentity& t) { t.replace("a", "b"); },
       "String requires Write capability for replace()"},
  };
  for (const auto& c : cases) {
    // The operations take a mutable reference, so each gets its own copy and `s` stays as built.
    StringWithIdentity copy = s;
    EXPECT_DEATH(c.op(copy), literally(c.message)) << c.name;
  }
}

TEST_F(StringOps, GuardsUseMembershipNotLevel) {
  StringWithIdentity owned_only = StringWithIdentity::new_("abc", {L::Owned});
  EXPECT_DEATH((void)owned_only.len(), literally("String requires Read capability for len()"));
  EXPECT_DEATH(owned_only.trim(), literally("String requires Read capability for trim()"));
  // Cloning asks for Owned alone, so it works on a string that may not even report its length.
  EXPECT_EQ(owned_only.clone_string().value, "abc");

  // The message tells which side lacks Read: the string that concat is called on is the first, the
  // argument the second.
  StringWithIdentity write_only = StringWithIdentity::new_("x", {L::Write});
  EXPECT_DEATH((void)read_write_string("a").concat(write_only),
               literally("Second string requires Read capability for concat()"));
  EXPECT_DEATH((void)write_only.concat(read_write_string("a")),
               literally("First string requires Read capability for concat()"));

  // The steps change one string in turn: trimming gives Ab, upper case AB, appending AB!, and the
  // replacement Ab!.
  StringWithIdentity owned = owned_string(" Ab ");
  owned.trim();
  owned.to_uppercase();
  owned.append("!");
  owned.replace("B", "b");
  EXPECT_EQ(owned.get(), "Ab!");
}

TEST_F(StringOps, ResultIdentities) {
  StringWithIdentity both = owned_string("ab").concat(read_only_string("cd"));
  EXPECT_EQ(both.get(), "abcd");
  // Only levels held by both sides survive, so joining with a read-only string loses the owner's
  // other levels.
  EXPECT_EQ(both.identity.capabilities, Levels{L::Read});
  EXPECT_EQ(both.identity.value, "abcd");

  StringWithIdentity repeated = StringWithIdentity::new_("x", {L::Write, L::Read, L::Write, L::Owned})
                                    .concat(StringWithIdentity::new_("y", {L::Owned, L::Write, L::Read}));
  // The order follows the left string, with its repeated write dropped.
  EXPECT_EQ(repeated.identity.capabilities, (Levels{L::Write, L::Read, L::Owned}));

  StringWithIdentity s = read_write_string(" a ");
  // Trimming changes the text but not the value recorded in the identity, so the two differ from
  // here on. A substring likewise keeps the recorded value of the whole string.
  s.trim();
  EXPECT_EQ(s.get(), "a");
  EXPECT_EQ(s.identity.value, " a ");

  StringWithIdentity piece = read_only_string("x-y").substring(2, 3);
  EXPECT_EQ(piece.value, "y");
  EXPECT_EQ(piece.identity.value, "x-y");

  StringWithIdentity up = read_only_string("r").upgrade({L::Write, L::Read});
  EXPECT_EQ(up.identity.capabilities, (Levels{L::Read, L::Write}));
  // Downgrading removes the named levels; it does not reduce the string to them.
  EXPECT_FALSE(up.downgrade({L::Read}).has_capability(L::Read));
}

TEST_F(StringOps, LinesAndSplit) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // A line feed ends a line and takes a carriage return directly before it along; a carriage
  // return without a line feed stays in the text. A final line feed opens no further line, so the
  // last row has three lines, not four.
  const Case line_cases[] = {
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\n", {"a"}},
      {"", {}},
      {"\n", {""}},
      {"a\r", {"a\r"}},
      {"a\r\nb\n\n", {"a", "b", ""}},
  };
  for (const auto& c : line_cases) {
    EXPECT_EQ(values_of(read_only_string(c.text).lines()), c.lines) << testing::PrintToString(c.text);
  }

  struct SplitCase {
    std::string text;
    std::string separator;
    std::vector<std::string> pieces;
  };
  // Separators at the ends or side by side produce empty pieces, so the four commas in the third
  // row give five. An empty separator cuts at character boundaries including both ends: aé gives
  // four pieces, and the two bytes of é stay together.
  const SplitCase split_cases[] = {
      {"", ",", {""}},
      {"abc", ",", {"abc"}},
      {",a,,b,", ",", {"", "a", "", "b", ""}},
      {"a::b", "::", {"a", "b"}},
      {"", "", {""}},
      {"aé", "", {"", "a", "é", ""}},
  };
  for (const auto& c : split_cases) {
    EXPECT_EQ(values_of(read_only_string(c.text).split(c.separator)), c.pieces)
        << testing::PrintToString(c.text) << " by " << testing::PrintToString(c.separator);
  }
}

TEST_F(StringOps, Searching) {
  StringWithIdentity s = read_only_string("aaaa-aa");
  // Matches do not overlap: the four letters before the dash hold two, the two after it one.
  EXPECT_EQ(s.matches("aa"), (std::vector<std::string>{"aa", "aa", "aa"}));
  EXPECT_EQ(read_only_string("aaa").matches("aa"), (std::vector<std::string>{"aa"}));
  EXPECT_EQ(read_only_string("aaa").rmatches("aa"), (std::vector<std::string>{"aa"}));
  // An empty pattern matches at each boundary: before a, between the letters and after b.
  EXPECT_EQ(read_only_string("ab").matches("").size(), 3u);
  EXPECT_FALSE(s.find("b").has_value());
  EXPECT_TRUE(s.contains("-a"));
  EXPECT_TRUE(s.starts_with("aaaa"));
  EXPECT_TRUE(s.ends_with("-aa"));
  EXPECT_EQ(read_only_string("é!").chars(), (std::vector<char32_t>{U'é', U'!'}));
  EXPECT_EQ(read_only_string("é").as_bytes().size(), 2u);
  EXPECT_EQ(read_only_string("ab").repeat(3).value, "ababab");
  EXPECT_EQ(read_only_string("ab").repeat(0).value, "");

  StringWithIdentity r = read_write_string("aaa");
  // Replacement runs from the left without overlap, so the first two letters become b and the last
  // a remains.
  r.replace("aa", "b");
  EXPECT_EQ(r.get(), "ba");
  StringWithIdentity e = read_write_string("ab");
  e.replace("", "-");
  EXPECT_EQ(e.get(), "-a-b-");
}

TEST_F(StringOps, Substring) {
  StringWithIdentity s = read_only_string("abc");
  EXPECT_DEATH((void)s.substring(2, 1), literally("Invalid substring range"));
  EXPECT_DEATH((void)s.substring(0, 4), literally("Invalid substring range"));
  // Start and end may both equal the length, which gives an empty string; only an end beyond it is
  // refused.
  EXPECT_EQ(s.substring(3, 3).value, "");
  // Offsets inside a character move back to its start.
  struct Case {
    std::string text;
    size_t start, end;
    std::string expected;
  };
  // In aéb the é fills bytes 1 and 2, so offset 2 moves back to 1: the range 2..3 becomes 1..3 and
  // gives é, while 1..2 becomes 1..1 and gives nothing. The emoji fills bytes 0 to 3, so 3..5
  // becomes 0..5 and returns the whole text. The last row holds bytes that start no character, and
  // one of them comes back.
  const Case cases[] = {
      {"é", 1, 2, "é"},
      {"aéb", 2, 3, "é"},
      {"aéb", 1, 2, ""},
      {"a€b", 2, 4, "€"},
      {"😀x", 3, 5, "😀x"},
      {"\x80\x80", 1, 2, "\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_only_string(c.text).substring(c.start, c.end).value, c.expected)
        << testing::PrintToString(c.text) << " " << c.start << ".." << c.end;
  }
}

TEST_F(StringOps, UnicodeTable) {
  struct Case {
    std::string name;
    std::function<std::string(StringWithIdentity)> op;
    std::string input;
    std::string expected;
  };
  // These operations change the string in place, so the helpers take it by value and return the
  // text afterwards. The escape helpers further down read `value` from a returned string instead.
  auto upper = [](StringWithIdentity s) {
    s.to_uppercase();
    return s.get();
  };
  auto lower = [](StringWithIdentity s) {
    s.to_lowercase();
    return s.get();
  };
  auto trim = [](StringWithIdentity s) {
    s.trim();
    return s.get();
  };
  auto trim_start = [](StringWithIdentity s) {
    s.trim_start();
    return s.get();
  };
  auto trim_end = [](StringWithIdentity s) {
    s.trim_end();
    return s.get();
  };
  auto trim_stars = [](StringWithIdentity s) {
    s.trim_matches(U'★');
    return s.get();
  };
  auto debug = [](StringWithIdentity s) { return s.escape_debug().value; };
  auto plain = [](StringWithIdentity s) { return s.escape_default().value; };
  const Case cases[] = {
      {"upper sharp s", upper, "straße", "STRASSE"},
      {"upper ligature", upper, "ﬁ", "FI"},
      {"lower final sigma", lower, "ΟΔΟΣ", "οδος"},
      {"trim ideographic space and NEL", trim, "\u3000a\u0085", "a"},
      {"trim start", trim_start, " \ta b\n", "a b\n"},
      {"trim end", trim_end, " \ta b\n", " \ta b"},
      {"trim zero width space stays", trim, "\u200Ba", "\u200Ba"},
      {"trim matches", trim_stars, "★★a★b★", "a★b"},
      {"escape default", plain, "a\tb'é", "a\\tb\\'\\u{e9}"},
      {"escape default quotes", plain, "\"\\\n\r~\x7f", "\\\"\\\\\\n\\r~\\u{7f}"},
      {"escape debug", debug, "\u0301a\u0301" + std::string(1, '\0') + "\x7f",
       "\\u{301}a\u0301\\0\\u{7f}"},
      {"escape debug keeps printable", debug, "é€ \u00a0", "é€ \\u{a0}"},
      {"escape debug controls", debug, "\t\u200b\u2028'", "\\t\\u{200b}\\u{2028}\\'"},
  };
  for (const auto& c : cases) {
    // An owned string passes both the Read and the Write guards, so the rows depend on the text
    // alone.
    EXPECT_EQ(c.op(owned_string(c.input)), c.expected) << c.name;
  }
}

TEST_F(StringOps, CheckAgainstTheTable) {
  struct Case {
    StringWithIdentity s;
    std::string operation;
    std::string expected;  // empty: passes
  };
  // This check goes by name and does not mirror the methods: get_mut passes for a read-only string
  // here, while the method itself ends the process. Names are case-sensitive, and one that is not
  // known, such as Len, passes even without capabilities.
  const Case cases[] = {
      {read_only_string("x"), "trim", "String operation 'trim' requires Write capability"},
      {read_only_string("x"), "get_mut", ""},
      {read_only_string("x"), "len", ""},
      {read_only_string("x"), "append", "String operation 'append' requires Write capability"},
      {read_write_string("x"), "clone_string", "String operation 'clone_string' requires Owned capability"},
      {StringWithIdentity::new_("x", {L::Write}), "replace", "String operation 'replace' requires Read capability"},
      {StringWithIdentity::new_("x", {}), "Len", ""},
  };
  for (const auto& c : cases) {
    auto got = check_string_op_capabilities(c.s, c.operation);
    EXPECT_EQ(got ? "" : got.error(), c.expected) << c.operation;
  }
  EXPECT_EQ(infer_string_op_capabilities("trim_matches"), (Levels{L::Read, L::Write}));
  EXPECT_EQ(infer_string_op_capabilities("escape_default"), Levels{L::Read});
  EXPECT_TRUE(infer_string_op_capabilities("get").empty());
}

}  // namespace

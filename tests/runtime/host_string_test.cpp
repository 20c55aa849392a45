/*
 * Checks the runtime's string and integer functions through their C-style interface, where texts
 * are zero-terminated char pointers and a returned text is a tracked block that its receiver must
 * release. Tables cover results, null arguments and invalid UTF-8. Further tests follow the append
 * functions, whose result replaces the pointer passed in, and compare the runtime's memory totals
 * before and after a long run of appends. The death tests cover divisions that end the process.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::host;

// Reads a text result and releases it; "<null>" stands for a null result.
std::string take(char* p) {
  // Null is kept apart from an empty text, since the tables expect "<null>" for some null
  // arguments and "" for invalid UTF-8.
  if (p == nullptr) return "<null>";
  std::string s(p);
  // The tracked size includes the terminating zero, so "STRASSE" must be a block of 8 bytes. It
  // has to be read before the block is released.
  EXPECT_EQ(tracked_size(p), s.size() + 1) << "result is not a tracked block: " << s;
  host_free(p);
  return s;
}

TEST(RuntimeHostString, text_results) {
  struct Case {
    const char* what;
    // The call is stored rather than its result, so a block is allocated when its row is reached
    // and released by take right after.
    std::function<char*()> call;
    std::string expected;
  };
  // Split returns the first piece alone: "a,b,c" gives "a", and an empty separator gives the empty
  // piece before the first character. Join returns its second argument, yet a null first argument
  // still makes the result null. An empty replace pattern matches at character boundaries, not
  // between the two bytes of a multibyte character.
  const Case cases[] = {
      {"upper straße", [] { return host_str_to_uppercase("stra\xC3\x9F" "e"); }, "STRASSE"},
      {"lower final sigma", [] { return host_str_to_lowercase("\xCE\xA3\xCE\x91\xCE\xA3"); },
       "\xCF\x83\xCE\xB1\xCF\x82"},
      {"strip unicode space", [] { return host_str_strip("\xE3\x80\x80 a b\t"); }, "a b"},
      {"trim same as strip", [] { return host_str_trim("\xE3\x80\x80 a b\t"); }, "a b"},
      {"lstrip", [] { return host_str_lstrip("  a "); }, "a "},
      {"rstrip", [] { return host_str_rstrip("  a \xC2\x85"); }, "  a"},
      {"strip all space", [] { return host_str_strip(" \t "); }, ""},
      {"concat invalid reads empty", [] { return host_str_concat("ab", "\xFF"); }, "ab"},
      {"concat null", [] { return host_str_concat(nullptr, "b"); }, "<null>"},
      {"replace", [] { return host_str_replace("aaa", "a", "bb"); }, "bbbbbb"},
      {"replace empty pattern", [] { return host_str_replace("ab", "", "-"); }, "-a-b-"},
      {"replace empty pattern multibyte", [] { return host_str_replace("\xC3\xA9", "", "."); },
       ".\xC3\xA9."},
      {"replace null", [] { return host_str_replace("a", "a", nullptr); }, "<null>"},
      {"split", [] { return host_str_split("a,b,c", ","); }, "a"},
      {"split absent", [] { return host_str_split("abc", ","); }, "abc"},
      {"split empty separator", [] { return host_str_split("abc", ""); }, ""},
      {"join copies second", [] { return host_str_join("zz", "xy"); }, "xy"},
      {"join null first", [] { return host_str_join(nullptr, "xy"); }, "<null>"},
      {"i64 min", [] { return to_string_i64(INT64_MIN); }, "-9223372036854775808"},
      {"i64 zero", [] { return to_string_i64(0); }, "0"},
      {"bool 2", [] { return to_string_bool(2); }, "true"},
      {"bool 0", [] { return to_string_bool(0); }, "false"},
      {"str copy", [] { return to_string_str("h\xC3\xA9"); }, "h\xC3\xA9"},
      {"str invalid", [] { return to_string_str("\xC0\xAF"); }, ""},
      {"str null", [] { return to_string_str(nullptr); }, "<null>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(take(c.call()), c.expected) << c.what;
  }
}

TEST(RuntimeHostString, number_results) {
  struct Case {
    const char* what;
    std::function<int64_t()> call;
    int64_t expected;
  };
  // Length counts bytes, even of invalid UTF-8, while an empty count pattern matches once per
  // character boundary: two two-byte characters have 3 boundaries. The rows dividing by -1 use
  // INT64_MAX because INT64_MIN would overflow and end the process.
  const Case cases[] = {
      {"len bytes", [] { return host_str_len("h\xC3\xA9llo"); }, 6},
      {"len invalid", [] { return host_str_len("\xFF\xFE"); }, 2},
      {"len null", [] { return host_str_len(nullptr); }, 0},
      {"find", [] { return host_str_find("aXbX", "X"); }, 1},
      {"find empty", [] { return host_str_find("abc", ""); }, 0},
      {"find absent", [] { return host_str_find("abc", "d"); }, -1},
      {"find null", [] { return host_str_find(nullptr, "d"); }, -1},
      {"find periodic", [] { return host_str_find("aabaabaaab", "aaab"); }, 6},
      {"count non-overlapping", [] { return host_str_count("aaaa", "aa"); }, 2},
      {"count empty", [] { return host_str_count("abc", ""); }, 4},
      {"count empty multibyte", [] { return host_str_count("\xC3\xA9\xC3\xA9", ""); }, 3},
      {"contains", [] { return host_str_contains("hello", "ll"); }, 1},
      {"contains empty", [] { return host_str_contains("", ""); }, 1},
      {"starts", [] { return host_str_starts_with("hello", "he"); }, 1},
      {"starts empty", [] { return host_str_starts_with("hello", ""); }, 1},
      {"starts longer", [] { return host_str_starts_with("he", "hello"); }, 0},
      {"ends", [] { return host_str_ends_with("hello", "lo"); }, 1},
      {"ends null", [] { return host_str_ends_with("hello", nullptr); }, 0},
      {"isalpha", [] { return host_str_isalpha("abc\xC3\xA9"); }, 1},
      {"isalpha digit", [] { return host_str_isalpha("ab1"); }, 0},
      {"isalpha empty", [] { return host_str_isalpha(""); }, 0},
      {"isnumeric fractions", [] { return host_str_isnumeric("\xC2\xBD\xC2\xB2"); }, 1},
      {"isnumeric empty", [] { return host_str_isnumeric(""); }, 0},
      {"div truncates", [] { return div_i64(-7, 2); }, -3},
      {"mod sign of dividend", [] { return mod_i64(-7, 2); }, -1},
      {"div by -1 negates", [] { return div_i64(INT64_MAX, -1); }, -INT64_MAX},
      {"mod by -1", [] { return mod_i64(INT64_MAX, -1); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.what;
  }
}

TEST(RuntimeHostString, search_is_linear_on_adversarial_input) {
  // A quadratic search would take on the order of 10^11 steps here.
  std::string text(1'000'000, 'a');
  // The mismatch sits at the very end of the pattern, so a naive search compares 200,000 equal
  // characters at each of about 800,000 starting positions before giving up.
  std::string pattern(200'000, 'a');
  pattern += 'b';
  EXPECT_EQ(host_str_find(text.c_str(), pattern.c_str()), -1);
  // Matches do not overlap, so a million characters hold half a million pairs.
  EXPECT_EQ(host_str_count(text.c_str(), "aa"), 500'000);
}

TEST(RuntimeHostString, appends_grow_a_text_in_place_until_it_is_shared) {
  const char* literal = "ab";
  // The cast only satisfies the parameter type; a literal must not be written to, and the append
  // has to return a new block.
  char* grown = kivo_str_append(const_cast<char*>(literal), "c");
  EXPECT_STREQ(literal, "ab") << "a text not grown here is copied, never written";
  // 0xE9 is a code point, not a byte: it is appended as the two UTF-8 bytes C3 A9.
  char* same = kivo_str_append_char(grown, 0xE9);
  EXPECT_EQ(same, grown) << "a grown text with room appends in place";
  EXPECT_STREQ(same, "abc\xC3\xA9");
  // From here another holder may rely on this text, so the next append must build a new block
  // instead of writing into it.
  kivo_str_share(same);
  char* after = kivo_str_append(same, "d");
  EXPECT_NE(after, same);
  EXPECT_STREQ(same, "abc\xC3\xA9") << "a shared text keeps what it held";
  EXPECT_STREQ(after, "abc\xC3\xA9" "d");
  // A piece inside the text itself, read before the text outgrows its block.
  std::string expected = after;
  // The shared block is still held through `same`, while `doubled` takes over the growing one and
  // must be reassigned after each append, as the block may move.
  char* doubled = after;
  for (int k = 0; k < 4; ++k) {
    // Source and destination are the same text. It starts at 6 bytes and four doublings bring it
    // to 96, so an append that released the old block before copying from it would read freed
    // memory.
    doubled = kivo_str_append(doubled, doubled);
    expected += expected;
  }
  EXPECT_EQ(std::string(doubled), expected);
  // Appending to null starts a new text, here an empty one because its piece is invalid, and the
  // outer append continues from it.
  EXPECT_STREQ(kivo_str_append(kivo_str_append(nullptr, "\xFF"), "z"), "z") << "invalid UTF-8 reads as empty";
  // Sharing took `same` out of the runtime's record of growing texts, so
  // nothing else holds it any more.
  stdlib::std_free(same);
}

TEST(RuntimeHostString, appends_take_memory_in_the_length_built) {
  // Totals are compared as differences because earlier tests in the same process may have left
  // blocks alive.
  const TrackedTotals before = tracked_totals();
  char* text = kivo_str_append(nullptr, "");
  constexpr uint64_t kAppends = 100'000;
  // The result must be stored each time: once a block is outgrown, the old pointer is no longer
  // valid.
  for (uint64_t k = 0; k < kAppends; ++k) text = kivo_str_append_char(text, 'a');
  EXPECT_EQ(host_str_len(text), static_cast<int64_t>(kAppends));
  const TrackedTotals after = tracked_totals();
  // One block of at most twice the length: each block outgrown was released.
  EXPECT_LE(after.live_bytes - before.live_bytes, 2 * kAppends + 1);
  EXPECT_EQ(after.live_blocks - before.live_blocks, 1u);
}

TEST(RuntimeHostStringDeathTest, zero_divisor_or_overflow_ends_the_program) {
  EXPECT_EXIT(div_i64(1, 0), testing::ExitedWithCode(kFatalExitStatus), "attempt to divide by zero");
  EXPECT_EXIT(mod_i64(1, 0), testing::ExitedWithCode(kFatalExitStatus),
              "attempt to calculate the remainder with a divisor of zero");
  // The quotient would be 2^63, one more than INT64_MAX. The remainder below is refused too,
  // although its mathematical value is 0.
  EXPECT_EXIT(div_i64(INT64_MIN, -1), testing::ExitedWithCode(kFatalExitStatus), "attempt to divide with overflow");
  EXPECT_EXIT(mod_i64(INT64_MIN, -1), testing::ExitedWithCode(kFatalExitStatus),
              "attempt to calculate the remainder with overflow");
}

}  // namespace

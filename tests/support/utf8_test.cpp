#include <gtest/gtest.h>

#include <string>

#include "support/utf8.hpp"

namespace {

using namespace kivo::support;

const std::string kFffd = "\xEF\xBF\xBD";

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
  return out;
}

// One U+FFFD for each maximal ill-formed subsequence: the longest prefix that
// could still have begun a well-formed sequence.
TEST(Utf8, EachMaximalIllFormedSubsequenceIsOneReplacement) {
  struct Case {
    std::string bytes;
    std::string lossy;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", kFffd},                       // a real U+FFFD is text
      {"\xE2\x82", kFffd},                           // truncated three-byte sequence
      {"\xE2\x82x", kFffd + "x"},                    // cut short by an ASCII byte
      {"\xF0\x9F\x98", kFffd},                       // truncated four-byte sequence
      {"\xC0\x80", kFffd + kFffd},                   // C0 never starts a sequence
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},       // a surrogate: ED allows only 80..9F next
      {"\xF0\x80\x80\x80", kFffd + kFffd + kFffd + kFffd},  // overlong
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // past U+10FFFF
      {"\xFF\xFE", kFffd + kFffd},
      {"\x80" "a", kFffd + "a"},                     // a lone continuation byte
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.lossy) << hex(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.lossy) << hex(c.bytes);
  }
}

TEST(Utf8, EncodesAndDecodesBothWaysAtEveryLengthBoundary) {
  for (char32_t cp : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string text = "<";
    append_utf8(text, cp);
    text += ">";
    std::size_t pos = 1;
    EXPECT_EQ(decode_utf8(text, pos), cp) << hex(text);
    EXPECT_EQ(pos, text.size() - 1) << hex(text);
    std::size_t end = text.size() - 1;
    EXPECT_EQ(decode_utf8_before(text, end), cp) << hex(text);
    EXPECT_EQ(end, 1u) << hex(text);
  }
  // Backwards, an ill-formed last byte is one replacement of one byte.
  std::string cut = "a\xE2\x82";
  std::size_t end = cut.size();
  EXPECT_EQ(decode_utf8_before(cut, end), kReplacementCharacter);
  EXPECT_EQ(end, 2u);
}

}  // namespace

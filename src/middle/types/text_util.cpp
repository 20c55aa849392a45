#include "middle/types/text_util.hpp"

#include <limits>

#include "support/debug_text.hpp"

namespace kivo::middle::types::detail {

namespace {

bool is_white_space(char32_t cp) {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
    case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

// Length in bytes of the white space at the start of `text`.
size_t leading_space(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t next = pos;
    if (!is_white_space(support::decode_utf8(text, next))) break;
    pos = next;
  }
  return pos;
}

}  // namespace

std::string_view trim(std::string_view text) {
  text.remove_prefix(leading_space(text));
  // Step back one code point at a time: find where the last one starts by
  // skipping continuation bytes, so multi-byte spaces are recognised whole.
  while (!text.empty()) {
    size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    size_t pos = start;
    char32_t cp = support::decode_utf8(text, pos);
    if (pos != text.size() || !is_white_space(cp)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

support::Result<uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return support::fail("cannot parse integer from empty string");
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return support::fail("invalid digit found in string");
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (char c : digits) {
    if (c < '0' || c > '9') return support::fail("invalid digit found in string");
    uint64_t d = static_cast<uint64_t>(c - '0');
    if (value > (kMax - d) / 10) return support::fail("number too large to fit in target type");
    value = value * 10 + d;
  }
  return value;
}

}  // namespace kivo::middle::types::detail

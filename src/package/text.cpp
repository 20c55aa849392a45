/*
 * Strips white space from both ends of UTF-8 text by decoding one code point at a time, so
 * multi-byte spaces are removed whole.
 */
#include "package/text.hpp"

#include "support/utf8.hpp"

namespace kivo::package {
namespace {

bool is_unicode_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_unicode_space(support::decode_utf8(text, next))) break;
    start = next;
  }
  // The backward scan stops at start, so text made only of white space gives an empty view.
  std::size_t end = text.size();
  while (end > start) {
    std::size_t begin = end;
    if (!is_unicode_space(support::decode_utf8_before(text, begin))) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace kivo::package

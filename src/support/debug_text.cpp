/*
 * Builds quoted debug text one code point at a time, choosing a short escape, a hex escape or the
 * character itself. ICU's Unicode properties decide which code points beyond ASCII take the hex
 * form.
 */
#include "support/debug_text.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

namespace kivo::support {

bool needs_debug_escape(char32_t cp) { return is_unprintable(cp) || is_grapheme_extend(cp); }

bool is_unprintable(char32_t cp) {
  if (cp == U' ') return false;
  if (cp < 0x80) return cp < 0x20 || cp == 0x7F;  // ASCII's controls, without opening ICU
  auto c = static_cast<UChar32>(cp);
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    // The plain space has already returned, so this catches others such as U+00A0.
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

bool is_grapheme_extend(char32_t cp) {
  if (cp < 0x80) return false;
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND);
}

std::string debug_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    // The loop has no other step, so this call must advance i.
    char32_t cp = decode_utf8(text, i);
    switch (cp) {
      case U'\\': out += "\\\\"; continue;
      case U'"': out += "\\\""; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\0': out += "\\0"; continue;
      default: break;
    }
    if (needs_debug_escape(cp)) {
      out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(cp));
    } else {
      append_utf8(out, cp);
    }
  }
  out += '"';
  return out;
}

}  // namespace kivo::support

// The few ICU functions the runtime calls, for the WebAssembly runtime object,
// where ICU is not available. Properties and case mappings follow Unicode for
// ASCII and Latin-1 (U+0000 to U+00FF); above it every character counts as a
// letter without case, except the white space and the combining marks of the
// U+0300 block, and keeps its case when mapped.
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <cstdint>
#include <string>

namespace {

// 0xD7, the multiplication sign, sits in the middle of the accented capitals and has no case.
bool is_latin1_upper(UChar32 c) { return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }
// The micro sign 0xB5 lies outside the run of small letters, and the division sign 0xF7 inside it
// is no letter.
bool is_latin1_lower(UChar32 c) {
  return (c >= 'a' && c <= 'z') || c == 0xB5 || (c >= 0xDF && c <= 0xFF && c != 0xF7);
}

// One code point of UTF-8 at `at`, or -1 for a byte that starts none (it is
// then taken alone).
UChar32 decode(const unsigned char* s, int32_t n, int32_t& at) {
  const unsigned char b = s[at];
  // 0xC0 and 0xC1 are refused as lead bytes because they could only start overlong forms of ASCII,
  // and 0xF5 upwards because the result would pass U+10FFFF.
  int32_t len = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
  if (len == 0 || at + len > n) {
    // Each failure path steps over exactly one byte, so the caller's loop always moves on and the
    // bytes after a bad lead are tried afresh.
    ++at;
    return -1;
  }
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  // For E2 82 AC, c goes 0x2, 0x82, 0x20AC.
  UChar32 c = len == 1 ? b : b & (0x7F >> len);
  for (int32_t k = 1; k < len; ++k) {
    if ((s[at + k] & 0xC0) != 0x80) {
      ++at;
      return -1;
    }
    c = (c << 6) | (s[at + k] & 0x3F);
  }
  // Two-byte forms need no test here, since the lead byte range already rules out their overlong
  // forms. The surrogate test below refuses ED A0 80, which would decode to 0xD800.
  const bool overlong = (len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF));
  if (overlong || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return -1;
  }
  at += len;
  return c;
}

// Expects a code point from 0 to 0x10FFFF, which decode and the mappings provide. U+00E9 becomes
// C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void encode(UChar32 c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Three letters do not follow the 0x20 distance and must be caught first: sharp s becomes two
// letters, and the capitals of the micro sign and of 0xFF lie outside Latin-1.
void to_upper(UChar32 c, std::string& out) {
  if (c == 0xDF) {
    out += "SS";
  } else if (c == 0xB5) {
    encode(0x39C, out);
  } else if (c == 0xFF) {
    encode(0x178, out);
  } else if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) {
    encode(c - 0x20, out);
  } else {
    encode(c, out);
  }
}

// Capitals lie 0x20 below their small letters in ASCII and Latin-1 alike: 0xC9 becomes 0xE9.
void to_lower(UChar32 c, std::string& out) { encode(is_latin1_upper(c) ? c + 0x20 : c, out); }

int32_t map_utf8(char* dest, int32_t capacity, const char* src, int32_t length, UErrorCode* err,
                 void (*map)(UChar32, std::string&)) {
  // Follows ICU's convention that a call made with an error already set does nothing.
  if (err == nullptr || U_FAILURE(*err)) return 0;
  if (src == nullptr || length < -1 || capacity < 0 || (dest == nullptr && capacity > 0)) {
    *err = U_ILLEGAL_ARGUMENT_ERROR;
    return 0;
  }
  const auto* s = reinterpret_cast<const unsigned char*>(src);
  // A length of -1 means that src ends at its null byte.
  const int32_t n = length == -1 ? static_cast<int32_t>(std::char_traits<char>::length(src)) : length;
  std::string out;
  for (int32_t at = 0; at < n;) {
    const int32_t start = at;
    const UChar32 c = decode(s, n, at);
    if (c < 0) {
      out += static_cast<char>(s[start]);  // ill-formed bytes pass through
    } else {
      map(c, out);
    }
  }
  // The count leaves out the terminator. For a result of "abc", capacity 2 overflows, 3 fits
  // without a terminator and sets the warning, and 4 leaves room for it.
  const auto needed = static_cast<int32_t>(out.size());
  if (needed > capacity) {
    *err = U_BUFFER_OVERFLOW_ERROR;
    // Nothing has been written to dest, but the returned size lets the caller retry with a large
    // enough buffer.
    return needed;
  }
  out.copy(dest, out.size());
  if (needed < capacity) {
    dest[needed] = '\0';
  } else {
    *err = U_STRING_NOT_TERMINATED_WARNING;
  }
  return needed;
}

// Any non-null pointer: the mappings keep no state.
UCaseMap* const kRootCaseMap = reinterpret_cast<UCaseMap*>(const_cast<char*>("root"));

}  // namespace

// The tests run in order and the first match wins, so a later range may overlap an earlier one.
U_CAPI int8_t U_EXPORT2 u_charType(UChar32 c) {
  if (c < 0 || c > 0x10FFFF) return U_UNASSIGNED;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return U_CONTROL_CHAR;
  if (c == 0x20 || c == 0xA0) return U_SPACE_SEPARATOR;
  if (c >= '0' && c <= '9') return U_DECIMAL_DIGIT_NUMBER;
  if (c == 0xB2 || c == 0xB3 || c == 0xB9 || (c >= 0xBC && c <= 0xBE)) return U_OTHER_NUMBER;
  if (c == 0xAD) return U_FORMAT_CHAR;
  if (c == 0xAA || c == 0xBA) return U_OTHER_LETTER;
  if (is_latin1_upper(c)) return U_UPPERCASE_LETTER;
  if (is_latin1_lower(c)) return U_LOWERCASE_LETTER;
  // Takes whatever is left of Latin-1, so the tests below see only 0x100 and above.
  if (c < 0x100) return U_OTHER_PUNCTUATION;
  if (c >= 0xD800 && c <= 0xDFFF) return U_SURROGATE;
  if (c >= 0x300 && c <= 0x36F) return U_NON_SPACING_MARK;
  if ((c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF)
    return U_FORMAT_CHAR;
  if (c == 0x2028) return U_LINE_SEPARATOR;
  if (c == 0x2029) return U_PARAGRAPH_SEPARATOR;
  if (c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F || c == 0x3000) {
    return U_SPACE_SEPARATOR;
  }
  return U_OTHER_LETTER;
}

U_CAPI UBool U_EXPORT2 u_hasBinaryProperty(UChar32 c, UProperty which) {
  const int8_t type = u_charType(c);
  switch (which) {
    case UCHAR_ALPHABETIC:
      return type == U_UPPERCASE_LETTER || type == U_LOWERCASE_LETTER || type == U_OTHER_LETTER;
    // The two ordinal signs are lowercase by property although their category is other letter, so
    // the category alone would miss them.
    case UCHAR_LOWERCASE: return type == U_LOWERCASE_LETTER || c == 0xAA || c == 0xBA;
    case UCHAR_UPPERCASE: return type == U_UPPERCASE_LETTER;
    case UCHAR_GRAPHEME_EXTEND: return type == U_NON_SPACING_MARK;
    case UCHAR_WHITE_SPACE: return u_isUWhiteSpace(c);
    default: return false;
  }
}

U_CAPI UBool U_EXPORT2 u_isUWhiteSpace(UChar32 c) {
  // The control characters are listed by hand because u_charType files them under U_CONTROL_CHAR.
  // U+200B counts as a format character there and so is not white space.
  return (c >= 0x09 && c <= 0x0D) || c == 0x85 || u_charType(c) == U_SPACE_SEPARATOR ||
         u_charType(c) == U_LINE_SEPARATOR || u_charType(c) == U_PARAGRAPH_SEPARATOR;
}

U_CAPI UCaseMap* U_EXPORT2 ucasemap_open(const char*, uint32_t, UErrorCode* err) {
  if (err == nullptr || U_FAILURE(*err)) return nullptr;
  // Every caller gets the same pointer and the locale is ignored, which is why ucasemap_close has
  // nothing to release.
  return kRootCaseMap;
}

U_CAPI void U_EXPORT2 ucasemap_close(UCaseMap*) {}

U_CAPI int32_t U_EXPORT2 ucasemap_utf8ToUpper(const UCaseMap*, char* dest, int32_t capacity, const char* src,
                                              int32_t length, UErrorCode* err) {
  return map_utf8(dest, capacity, src, length, err, to_upper);
}

U_CAPI int32_t U_EXPORT2 ucasemap_utf8ToLower(const UCaseMap*, char* dest, int32_t capacity, const char* src,
                                              int32_t length, UErrorCode* err) {
  return map_utf8(dest, capacity, src, length, err, to_lower);
}

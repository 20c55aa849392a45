// Unicode character properties and full case mappings for the string and
// character host functions, both served by ICU so they agree with each other.
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include "runtime/host.hpp"

namespace kivo::runtime {

bool is_valid_scalar(uint32_t cp) noexcept {
  return cp < 0x110000 && !(cp >= 0xD800 && cp <= 0xDFFF);
}

bool is_alphabetic(char32_t cp) noexcept {
  if (cp < 0x80) return (cp | 0x20) >= 'a' && (cp | 0x20) <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t cp) noexcept {
  if (cp < 0x80) return cp >= '0' && cp <= '9';
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
      return true;
    default:
      return false;
  }
}

bool is_lowercase(char32_t cp) noexcept {
  if (cp < 0x80) return cp >= 'a' && cp <= 'z';
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_LOWERCASE);
}

bool is_uppercase(char32_t cp) noexcept {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z';
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_UPPERCASE);
}

namespace {

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Runs one ICU case mapping over UTF-8, growing the output once if the first
// guess (mappings can lengthen text up to three times) is short.
std::string map_case(std::string_view text, CaseFn fn) {
  if (text.empty()) return {};
  if (text.size() > static_cast<size_t>(INT32_MAX / 4)) throw std::bad_alloc();
  UErrorCode err = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &err);  // root locale: no language rules
  if (U_FAILURE(err)) fatal("case mapping is unavailable");
  std::string out(text.size() * 3 + 4, '\0');
  auto run = [&] {
    err = U_ZERO_ERROR;
    return fn(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
              static_cast<int32_t>(text.size()), &err);
  };
  int32_t n = run();
  if (err == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(static_cast<size_t>(n) + 1);
    n = run();
  }
  ucasemap_close(map);
  if (U_FAILURE(err)) fatal("case mapping failed");
  out.resize(static_cast<size_t>(n));
  return out;
}

}  // namespace

std::string to_upper(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }
std::string to_lower(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }

}  // namespace kivo::runtime

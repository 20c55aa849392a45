// The few ICU functions the runtime calls, for the WebAssembly runtime object,
// where ICU is not available. They answer from tables the build writes from
// this machine's ICU (unicode_tables.hpp), so a WebAssembly program answers as
// the JIT and linked programs do. A property the tables do not hold stops the
// program rather than answer wrong.
#include <unicode/uchar.h>
#include <unicode/ucasemap.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/linked/wasm/unicode_tables.hpp"
#include "support/fatal.hpp"
#include "support/utf8.hpp"

namespace {

namespace tables = kivo::unicode_tables;

bool is_cased(UChar32 c) { return tables::has(tables::kCased, static_cast<uint32_t>(c)); }
bool is_case_ignorable(UChar32 c) { return tables::has(tables::kCaseIgnorable, static_cast<uint32_t>(c)); }

// Whether a cased character comes next from `at` in direction `step`,
// passing over case-ignorable ones; ill-formed bytes (-1) end the search.
bool cased_beside(const std::vector<UChar32>& text, size_t at, std::ptrdiff_t step) {
  const auto n = static_cast<std::ptrdiff_t>(text.size());
  for (std::ptrdiff_t k = static_cast<std::ptrdiff_t>(at) + step; k >= 0 && k < n; k += step) {
    const UChar32 c = text[static_cast<size_t>(k)];
    if (c < 0) return false;
    if (is_case_ignorable(c)) continue;
    return is_cased(c);
  }
  return false;
}

void encode(UChar32 c, std::string& out) { kivo::support::append_utf8(out, static_cast<char32_t>(c)); }

void append_mapping(const tables::CaseMapping* m, UChar32 c, std::string& out) {
  if (m == nullptr) {
    encode(c, out);
    return;
  }
  for (uint32_t to : m->to) {
    if (to == 0) break;
    encode(static_cast<UChar32>(to), out);
  }
}

void to_upper(const std::vector<UChar32>& text, size_t at, std::string& out) {
  append_mapping(tables::mapping(tables::kUpperMappings, static_cast<uint32_t>(text[at])), text[at], out);
}

void to_lower(const std::vector<UChar32>& text, size_t at, std::string& out) {
  constexpr UChar32 kCapitalSigma = 0x3A3;
  constexpr UChar32 kFinalSigma = 0x3C2;
  // A capital sigma that ends a word (a cased letter before it, none after)
  // takes the final form.
  if (text[at] == kCapitalSigma && cased_beside(text, at, -1) && !cased_beside(text, at, 1)) {
    encode(kFinalSigma, out);
    return;
  }
  append_mapping(tables::mapping(tables::kLowerMappings, static_cast<uint32_t>(text[at])), text[at], out);
}

int32_t map_utf8(char* dest, int32_t capacity, const char* src, int32_t length, UErrorCode* err,
                 void (*map)(const std::vector<UChar32>&, size_t, std::string&)) {
  if (err == nullptr || U_FAILURE(*err)) return 0;
  if (src == nullptr || length < -1 || capacity < 0 || (dest == nullptr && capacity > 0)) {
    *err = U_ILLEGAL_ARGUMENT_ERROR;
    return 0;
  }
  const std::string_view bytes(src, length == -1 ? std::char_traits<char>::length(src) : static_cast<size_t>(length));
  // Each code point, or -1 for an ill-formed sequence, with where it starts.
  std::vector<UChar32> text;
  std::vector<size_t> starts;
  for (size_t at = 0; at < bytes.size();) {
    starts.push_back(at);
    const std::optional<char32_t> c = kivo::support::next_scalar(bytes, at);
    text.push_back(c ? static_cast<UChar32>(*c) : -1);
  }
  starts.push_back(bytes.size());
  std::string out;
  for (size_t k = 0; k < text.size(); ++k) {
    if (text[k] < 0) {
      out += bytes.substr(starts[k], starts[k + 1] - starts[k]);  // ill-formed bytes pass through
    } else {
      map(text, k, out);
    }
  }
  const auto needed = static_cast<int32_t>(out.size());
  if (needed > capacity) {
    *err = U_BUFFER_OVERFLOW_ERROR;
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

U_CAPI int8_t U_EXPORT2 u_charType(UChar32 c) {
  if (c < 0 || c > 0x10FFFF) return U_UNASSIGNED;
  return static_cast<int8_t>(tables::category(static_cast<uint32_t>(c)));
}

U_CAPI UBool U_EXPORT2 u_hasBinaryProperty(UChar32 c, UProperty which) {
  if (c < 0 || c > 0x10FFFF) return false;
  const auto cp = static_cast<uint32_t>(c);
  switch (which) {
    case UCHAR_ALPHABETIC: return tables::has(tables::kAlphabetic, cp);
    case UCHAR_LOWERCASE: return tables::has(tables::kLowercase, cp);
    case UCHAR_UPPERCASE: return tables::has(tables::kUppercase, cp);
    case UCHAR_WHITE_SPACE: return tables::has(tables::kWhiteSpace, cp);
    case UCHAR_GRAPHEME_EXTEND: return tables::has(tables::kGraphemeExtend, cp);
    case UCHAR_CASED: return tables::has(tables::kCased, cp);
    case UCHAR_CASE_IGNORABLE: return tables::has(tables::kCaseIgnorable, cp);
    default: kivo::support::fatal("a Unicode property WebAssembly programs cannot answer was asked");
  }
}

U_CAPI UBool U_EXPORT2 u_isUWhiteSpace(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE); }

U_CAPI UBool U_EXPORT2 u_isUUppercase(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_UPPERCASE); }

U_CAPI UCaseMap* U_EXPORT2 ucasemap_open(const char*, uint32_t, UErrorCode* err) {
  if (err == nullptr || U_FAILURE(*err)) return nullptr;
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

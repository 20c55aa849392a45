// The WebAssembly runtime object answers character questions from tables the
// build writes; every code point must get ICU's answer, which the JIT and
// linked programs give.
#include <gtest/gtest.h>

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <string>

#include "runtime/linked/wasm/unicode_tables.hpp"
#include "support/utf8.hpp"

namespace {

namespace tables = kivo::unicode_tables;

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Runs one ICU case function on UTF-8 text and returns exactly the bytes it wrote, using the
// returned length rather than a terminator. The callers pass a single code point, whose mapping
// fits easily in 64 bytes; a result that did not fit would set `err` and fail the check.
std::string icu_mapping(const UCaseMap* map, CaseFn fn, const std::string& text) {
  char buf[64];
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = fn(map, buf, sizeof buf, text.data(), static_cast<int32_t>(text.size()), &err);
  EXPECT_FALSE(U_FAILURE(err)) << text;
  return std::string(buf, static_cast<size_t>(n));
}

// Gives the table's answer in the same form as icu_mapping, so the two can be compared as strings.
// A code point without an entry maps to itself.
template <std::size_t N>
std::string table_mapping(const tables::CaseMapping (&table)[N], char32_t c) {
  std::string out;
  const tables::CaseMapping* m = tables::mapping(table, c);
  if (m == nullptr) {
    kivo::support::append_utf8(out, c);
    return out;
  }
  for (uint32_t to : m->to) {
    // Zero marks an unused slot in `to`, so an entry can hold fewer code points than it has room
    // for.
    if (to != 0) kivo::support::append_utf8(out, to);
  }
  return out;
}

TEST(WasmUnicodeTables, every_code_point_answers_as_icu) {
  // Each lambda captures nothing, which lets it convert to the plain function pointer in `has` and
  // binds one table to the ICU property it must match.
  const struct {
    bool (*has)(uint32_t);
    UProperty which;
    const char* name;
  } properties[] = {
      {[](uint32_t c) { return tables::has(tables::kAlphabetic, c); }, UCHAR_ALPHABETIC, "Alphabetic"},
      {[](uint32_t c) { return tables::has(tables::kLowercase, c); }, UCHAR_LOWERCASE, "Lowercase"},
      {[](uint32_t c) { return tables::has(tables::kUppercase, c); }, UCHAR_UPPERCASE, "Uppercase"},
      {[](uint32_t c) { return tables::has(tables::kWhiteSpace, c); }, UCHAR_WHITE_SPACE, "White_Space"},
      {[](uint32_t c) { return tables::has(tables::kGraphemeExtend, c); }, UCHAR_GRAPHEME_EXTEND,
       "Grapheme_Extend"},
      {[](uint32_t c) { return tables::has(tables::kCased, c); }, UCHAR_CASED, "Cased"},
      {[](uint32_t c) { return tables::has(tables::kCaseIgnorable, c); }, UCHAR_CASE_IGNORABLE,
       "Case_Ignorable"},
  };
  UErrorCode err = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &err);
  ASSERT_FALSE(U_FAILURE(err));
  int wrong = 0;
  // Stops soon after ten mismatches, so that a broken table does not print over a million
  // failures. The count is tested between code points, so the last one may take it past ten.
  for (uint32_t c = 0; c <= 0x10FFFF && wrong < 10; ++c) {
    const auto u = static_cast<UChar32>(c);
    if (tables::category(c) != u_charType(u)) {
      ADD_FAILURE() << "general category of U+" << std::hex << c;
      ++wrong;
    }
    for (const auto& p : properties) {
      if (p.has(c) != (u_hasBinaryProperty(u, p.which) != 0)) {
        ADD_FAILURE() << p.name << " of U+" << std::hex << c;
        ++wrong;
      }
    }
    // Surrogates have a category and properties, which were checked above, but no valid UTF-8
    // form, so the mapping checks skip them.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string one;
    kivo::support::append_utf8(one, c);
    // Whole strings are compared because one code point can map to several: U+00DF becomes "SS" in
    // upper case.
    if (table_mapping(tables::kUpperMappings, c) != icu_mapping(map, ucasemap_utf8ToUpper, one)) {
      ADD_FAILURE() << "upper case of U+" << std::hex << c;
      ++wrong;
    }
    // The letter stands alone, so rules that depend on its neighbours do not apply: U+03A3 gives
    // the ordinary small sigma and not the form used at the end of a word.
    if (table_mapping(tables::kLowerMappings, c) != icu_mapping(map, ucasemap_utf8ToLower, one)) {
      ADD_FAILURE() << "lower case of U+" << std::hex << c;
      ++wrong;
    }
  }
  ucasemap_close(map);
}

}  // namespace

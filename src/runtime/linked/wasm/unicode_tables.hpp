// Look-ups in the character tables that the build writes from ICU
// (generator/unicode_tables.cpp), for the WebAssembly runtime object, which
// has no ICU, and for the test that holds them to ICU.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace kivo::unicode_tables {

struct CaseMapping {
  uint32_t from;
  uint32_t to[3];  // the full mapping, ended by 0 when shorter than three
};

#include "kivo_unicode_tables.inc"

// Membership in a property given by the code points where it changes.
template <std::size_t N>
bool has(const uint32_t (&changes)[N], uint32_t c) noexcept {
  return (std::upper_bound(changes, changes + N, c) - changes) % 2 == 1;
}

// ICU's general category (a UCharCategory) of a code point up to U+10FFFF.
inline int category(uint32_t c) noexcept {
  const uint32_t* run = std::upper_bound(std::begin(kCategoryRuns), std::end(kCategoryRuns), (c << 8) | 0xFF);
  return static_cast<int>(run[-1] & 0xFF);
}

// The full mapping of `c`, or nullptr when it maps to itself.
template <std::size_t N>
const CaseMapping* mapping(const CaseMapping (&table)[N], uint32_t c) noexcept {
  const CaseMapping* at =
      std::lower_bound(table, table + N, c, [](const CaseMapping& m, uint32_t key) { return m.from < key; });
  return at != table + N && at->from == c ? at : nullptr;
}

}  // namespace kivo::unicode_tables

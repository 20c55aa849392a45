/*
 * Finds an integer type's bounds by exact name and words the refusals of values outside them. The
 * lookup hands out a copy of a table row, and both message builders print that row's bounds
 * through the decimal function. Bounds are 128 bits wide so that the lowest i64 and the highest
 * u64 fit one signed type.
 */
#include "support/integer_range.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace kivo::support {

namespace {

constexpr __int128 kI64Min = -static_cast<__int128>(INT64_MAX) - 1;

constexpr IntegerRange kRanges[] = {
    {"i8", -128, 127, 8},
    {"i16", -32768, 32767, 16},
    {"i32", -2147483648LL, 2147483647, 32},
    {"i64", kI64Min, INT64_MAX, 64},
    {"isize", kI64Min, INT64_MAX, 64},
    {"u8", 0, 255, 8},
    {"u16", 0, 65535, 16},
    {"u32", 0, 4294967295LL, 32},
    {"u64", 0, static_cast<__int128>(UINT64_MAX), 64},
    {"usize", 0, static_cast<__int128>(UINT64_MAX), 64},
};

}  // namespace

std::optional<IntegerRange> integer_range(std::string_view type) {
  for (const IntegerRange& range : kRanges) {
    if (range.type == type) return range;
  }
  return std::nullopt;
}

std::string decimal(__int128 value) {
  if (value < 0) return "-" + decimal(-value);
  // The recursive call writes the digits before the last: 255 gives decimal(25), then 5. Zero
  // skips the recursion and still prints 0.
  return (value >= 10 ? decimal(value / 10) : std::string()) + char('0' + int(value % 10));
}

std::string literal_out_of_range(__int128 value, const IntegerRange& range) {
  return fmt::format("Type mismatch: the literal `{}` does not fit `{}`, whose values run from {} to {}",
                     decimal(value), range.type, decimal(range.min), decimal(range.max));
}

std::string arithmetic_out_of_range(std::string_view shown, const IntegerRange& range) {
  return fmt::format("Type mismatch: {} overflows `{}`, whose values run from {} to {}", shown, range.type,
                     decimal(range.min), decimal(range.max));
}

}  // namespace kivo::support

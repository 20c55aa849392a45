// The values each integer type holds, read where a number written in the
// program is given a type: a literal its type has no value for is refused,
// never wrapped into another number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivo::support {

struct IntegerRange {
  std::string_view type;
  __int128 min;
  __int128 max;
  int bits;
};

// The range of the integer type named `type` (`u8`, `i64`, `usize`); none
// for a name that is no integer type.
std::optional<IntegerRange> integer_range(std::string_view type);

// `value` in decimal, sign first.
std::string decimal(__int128 value);

// Whether `value` is one of the range's values.
inline bool fits(const IntegerRange& range, __int128 value) { return value >= range.min && value <= range.max; }

// The refusal of a literal `value` placed where `range`'s type is declared.
std::string literal_out_of_range(__int128 value, const IntegerRange& range);

// The refusal of arithmetic on constants whose result, or a step of it,
// leaves `range`'s type: `200 + 100` of a `u8`, `1 << 8` of a `u8`;
// `shown` says which, quoted as it should read.
std::string arithmetic_out_of_range(std::string_view shown, const IntegerRange& range);

}  // namespace kivo::support

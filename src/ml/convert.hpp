// Float-to-integer conversions that saturate instead of invoking undefined
// behaviour: NaN gives 0, values beyond the target's range its nearest end.
#pragma once

#include <cstdint>
#include <limits>

namespace kivo::ml {

// Truncates toward zero; negatives and NaN give 0.
inline uint64_t saturating_u64(float x) {
  if (!(x > 0.0f)) return 0;
  if (x >= 18446744073709551616.0f) return std::numeric_limits<uint64_t>::max();
  return static_cast<uint64_t>(x);
}

// Truncates toward zero.
inline int32_t saturating_i32(float x) {
  if (x != x) return 0;
  if (x <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  if (x >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(x);
}

}  // namespace kivo::ml

/*
 * Reads decimal text into a 64-bit unsigned value digit by digit, stopping with a reason text at
 * the first problem.
 */
#include "middle/types/text_util.hpp"

#include <limits>

namespace kivo::middle::types::detail {

support::Result<uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return support::fail("cannot parse integer from empty string");
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return support::fail("invalid digit found in string");
  uint64_t value = 0;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (char c : digits) {
    if (c < '0' || c > '9') return support::fail("invalid digit found in string");
    uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so nothing wraps: at 1844674407370955161 a next digit 5 still
    // fits, 6 fails.
    if (value > (kMax - d) / 10) return support::fail("number too large to fit in target type");
    value = value * 10 + d;
  }
  return value;
}

}  // namespace kivo::middle::types::detail

// The integer operations of the checked and saturating methods
// (`checked_add`, `saturating_sub`, ...), as compiled code names them to
// the runtime, with the operand width: its bits times two, plus one when
// signed (`i32` is 65, `u8` is 16).
#pragma once

#include <cstdint>

namespace kivo::support {

enum class IntOp : int64_t { Add, Sub, Mul, Div, Rem, Pow };

// The bit methods of an integer (`count_ones`, `rotate_left`, ...), which
// depend on its width: a u8's leading zeros are not an i64's.
enum class IntBits : int64_t {
  CountOnes,
  CountZeros,
  LeadingZeros,
  TrailingZeros,
  LeadingOnes,
  TrailingOnes,
  SwapBytes,
  ReverseBits,
  RotateLeft,
  RotateRight,
};

constexpr int64_t int_width_code(int bits, bool is_signed) { return int64_t{bits} * 2 + (is_signed ? 1 : 0); }

}  // namespace kivo::support

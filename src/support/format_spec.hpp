// A formatting macro's placeholder options (`{:>8.2}`, `{:08x}`, `{:+}`, `{:e}`),
// as the compiler reads them and the runtime applies them. They travel from
// compiled code to the runtime as three integers: `pack` gives the first
// (fill, alignment, flags and style), width and precision follow as they are.
#pragma once

#include <cstdint>

namespace kivo::support {

enum class FormatAlign : uint8_t { Default, Left, Center, Right };
enum class FormatStyle : uint8_t { Display, Debug, LowerHex, UpperHex, Octal, Binary, LowerExp, UpperExp };

// What a value is, so the runtime knows how to read its 64 bits.
enum class FormatKind : uint8_t { Signed, Unsigned, F64, F32, Str, Bool, Char };

struct FormatSpec {
  char32_t fill = U' ';
  FormatAlign align = FormatAlign::Default;
  bool plus = false;
  bool alternate = false;
  bool zero = false;
  FormatStyle style = FormatStyle::Display;
  int64_t width = -1;      // none when negative
  int64_t precision = -1;  // none when negative

  // No option at all: the plain `{}` (or `{:?}`) form.
  bool plain() const {
    return fill == U' ' && align == FormatAlign::Default && !plus && !alternate && !zero && width < 0 &&
           precision < 0;
  }

  int64_t pack() const {
    return int64_t{fill} | int64_t{static_cast<uint8_t>(align)} << 21 | int64_t{plus} << 23 |
           int64_t{alternate} << 24 | int64_t{zero} << 25 | int64_t{static_cast<uint8_t>(style)} << 26;
  }

  static FormatSpec unpack(int64_t flags, int64_t width, int64_t precision) {
    FormatSpec spec;
    spec.fill = static_cast<char32_t>(flags & 0x1FFFFF);
    spec.align = static_cast<FormatAlign>((flags >> 21) & 3);
    spec.plus = ((flags >> 23) & 1) != 0;
    spec.alternate = ((flags >> 24) & 1) != 0;
    spec.zero = ((flags >> 25) & 1) != 0;
    spec.style = static_cast<FormatStyle>((flags >> 26) & 7);
    spec.width = width;
    spec.precision = precision;
    return spec;
  }
};

}  // namespace kivo::support

// One value of a formatting macro as text, with the placeholder's options:
// width, fill and alignment, `+`, `0`, precision, `#` and the radix,
// exponent and debug styles. Numbers pad to the right by default and put a zero padding
// after their sign; text, `bool` and `char` pad to the left and a precision
// cuts them to that many characters, as Rust users know it. Width counts
// characters, not bytes.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "runtime/host.hpp"
#include "support/debug_text.hpp"
#include "support/format_spec.hpp"
#include "support/utf8.hpp"

namespace kivo::runtime {

namespace {

using support::FormatAlign;
using support::FormatKind;
using support::FormatSpec;
using support::FormatStyle;

double double_of(int64_t bits) {
  double x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

// `fill` repeated `count` times, a character being any code point.
void append_fill(std::string& out, char32_t fill, size_t count) {
  std::string one;
  append_utf8(one, fill);
  for (size_t i = 0; i < count; ++i) out += one;
}

// `body` in a field of the spec's width, aligned by the spec or by `fallback`.
std::string padded(std::string_view body, const FormatSpec& spec, FormatAlign fallback) {
  const size_t length = utf8_count(body);
  if (spec.width < 0 || length >= static_cast<uint64_t>(spec.width)) return std::string(body);
  const size_t pad = static_cast<size_t>(spec.width) - length;
  const FormatAlign align = spec.align == FormatAlign::Default ? fallback : spec.align;
  size_t before = 0;
  if (align == FormatAlign::Right) before = pad;
  if (align == FormatAlign::Center) before = pad / 2;
  std::string out;
  append_fill(out, spec.fill, before);
  out += body;
  append_fill(out, spec.fill, pad - before);
  return out;
}

// A number's sign and digits in the field: with `0`, the sign comes first
// and zeros fill up to the digits whatever the fill and alignment say.
std::string padded_number(std::string_view sign, std::string_view digits, const FormatSpec& spec) {
  if (!spec.zero) return padded(std::string(sign) + std::string(digits), spec, FormatAlign::Right);
  FormatSpec zeros = spec;
  zeros.fill = U'0';
  zeros.align = FormatAlign::Right;
  zeros.width = spec.width < 0 ? -1 : std::max<int64_t>(0, spec.width - static_cast<int64_t>(sign.size()));
  return std::string(sign) + padded(digits, zeros, FormatAlign::Right);
}

std::string integer_exponent_digits(uint64_t magnitude, const FormatSpec& spec);

std::string integer_text(int64_t value, bool is_unsigned, const FormatSpec& spec) {
  const auto bits = static_cast<uint64_t>(value);
  if (spec.style == FormatStyle::LowerExp || spec.style == FormatStyle::UpperExp) {
    const bool negative = !is_unsigned && value < 0;
    const std::string_view sign = negative ? "-" : spec.plus ? "+" : "";
    return padded_number(sign, integer_exponent_digits(negative ? 0 - bits : bits, spec), spec);
  }
  char digits[72];
  std::string_view sign;
  std::string_view prefix;
  int base = 10;
  switch (spec.style) {
    case FormatStyle::LowerHex:
    case FormatStyle::UpperHex: base = 16, prefix = "0x"; break;
    case FormatStyle::Octal: base = 8, prefix = "0o"; break;
    case FormatStyle::Binary: base = 2, prefix = "0b"; break;
    default: break;
  }
  // Other radixes show a negative number's two's complement bits, no sign.
  const bool negative = base == 10 && !is_unsigned && value < 0;
  const uint64_t magnitude = negative ? 0 - bits : bits;
  char* end = std::to_chars(digits, digits + sizeof digits, magnitude, base).ptr;
  if (spec.style == FormatStyle::UpperHex) {
    for (char* c = digits; c != end; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  }
  if (negative) sign = "-";
  else if (spec.plus) sign = "+";
  std::string head(sign);
  if (spec.alternate) head += prefix;
  return padded_number(head, std::string_view(digits, static_cast<size_t>(end - digits)), spec);
}

// "1e16", "1.5e-7": the exponent without a plus sign or leading zeros.
std::string exponent_text(std::string_view scientific) {
  const size_t e = scientific.find('e');
  std::string out(scientific.substr(0, e + 1));
  std::string_view exponent = scientific.substr(e + 1);
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') out += '-';
    exponent.remove_prefix(1);
  }
  while (exponent.size() > 1 && exponent[0] == '0') exponent.remove_prefix(1);
  out += exponent;
  return out;
}

// The shortest digits that read back as the same value, written out without
// an exponent: 1e20 / 3.0 is "33333333333333330000", not the double's exact
// "33333333333333331968".
std::string shortest_fixed(double magnitude, bool single) {
  char text[64];
  const std::to_chars_result done =
      single ? std::to_chars(text, text + sizeof text, static_cast<float>(magnitude), std::chars_format::scientific)
             : std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  const std::string_view scientific(text, static_cast<size_t>(done.ptr - text));
  const size_t e = scientific.find('e');
  std::string digits;
  for (const char c : scientific.substr(0, e)) {
    if (c != '.') digits += c;
  }
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  if (!exponent_text.empty() && exponent_text[0] == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
  if (exponent < 0) return "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  const auto whole = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= whole) return digits + std::string(whole - digits.size(), '0');
  return digits.substr(0, whole) + "." + digits.substr(whole);
}

// The digits of a finite non-negative float: the shortest decimal that reads
// back as the same value (at the value's own width), or exactly `precision`
// decimals rounded half to even. Debug keeps a ".0" on whole numbers and
// writes very large and very small magnitudes with an exponent.
std::string float_digits(double magnitude, bool single, const FormatSpec& spec) {
  char text[1100];
  std::to_chars_result done{};
  if (spec.precision >= 0) {
    const int precision = static_cast<int>(std::min<int64_t>(spec.precision, 1000));
    done = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed, precision);
    return std::string(text, done.ptr);
  }
  const bool debug = spec.style == FormatStyle::Debug;
  if (debug && magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16)) {
    constexpr auto kScientific = std::chars_format::scientific;
    done = single ? std::to_chars(text, text + sizeof text, static_cast<float>(magnitude), kScientific)
                  : std::to_chars(text, text + sizeof text, magnitude, kScientific);
    return exponent_text(std::string_view(text, done.ptr));
  }
  std::string out = shortest_fixed(magnitude, single);
  if (debug && out.find('.') == std::string::npos) out += ".0";
  return out;
}

bool is_exponent(FormatStyle style) { return style == FormatStyle::LowerExp || style == FormatStyle::UpperExp; }

// `{:e}` / `{:E}`: "1.2345e3", "1e-7", "0e0"; with a precision, exactly
// that many digits after the point.
std::string with_exponent_letter(std::string text, const FormatSpec& spec) {
  if (spec.style == FormatStyle::UpperExp) {
    for (char& c : text) c = c == 'e' ? 'E' : c;
  }
  return text;
}

std::string float_exponent_digits(double magnitude, bool single, const FormatSpec& spec) {
  char text[1100];
  constexpr auto kScientific = std::chars_format::scientific;
  std::to_chars_result done{};
  if (spec.precision >= 0) {
    const int precision = static_cast<int>(std::min<int64_t>(spec.precision, 1000));
    done = std::to_chars(text, text + sizeof text, magnitude, kScientific, precision);
  } else {
    done = single ? std::to_chars(text, text + sizeof text, static_cast<float>(magnitude), kScientific)
                  : std::to_chars(text, text + sizeof text, magnitude, kScientific);
  }
  return with_exponent_letter(exponent_text(std::string_view(text, done.ptr)), spec);
}

// An integer's `{:e}`: its decimal digits with the point after the first,
// trailing zeros dropped; a precision keeps that many digits after the
// point, rounding what it drops half to even.
std::string integer_exponent_digits(uint64_t magnitude, const FormatSpec& spec) {
  char buffer[24];
  std::string digits(buffer, std::to_chars(buffer, buffer + sizeof buffer, magnitude).ptr);
  size_t exponent = digits.size() - 1;
  if (spec.precision < 0) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  } else {
    const size_t kept = static_cast<size_t>(std::min<int64_t>(spec.precision, 1000)) + 1;
    if (digits.size() > kept) {
      const std::string_view dropped = std::string_view(digits).substr(kept);
      const bool above_half = dropped[0] > '5' || (dropped[0] == '5' && dropped.find_first_not_of('0', 1) !=
                                                                              std::string_view::npos);
      const bool tie = dropped[0] == '5' && !above_half;
      digits.resize(kept);
      if (above_half || (tie && (digits.back() - '0') % 2 == 1)) {
        size_t at = kept;
        while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
        if (at == 0) {
          digits.insert(digits.begin(), '1');
          digits.pop_back();
          ++exponent;
        } else {
          ++digits[at - 1];
        }
      }
    }
    digits.resize(kept, '0');
  }
  std::string out(1, digits[0]);
  if (digits.size() > 1) out += "." + digits.substr(1);
  out += "e" + std::to_string(exponent);
  return with_exponent_letter(std::move(out), spec);
}

std::string float_text(double x, bool single, const FormatSpec& spec) {
  if (std::isnan(x)) return padded_number("", "NaN", spec);
  std::string_view sign;
  if (std::signbit(x)) sign = "-";
  else if (spec.plus) sign = "+";
  const double magnitude = std::fabs(x);
  if (std::isinf(x)) return padded_number(sign, "inf", spec);
  if (is_exponent(spec.style)) return padded_number(sign, float_exponent_digits(magnitude, single, spec), spec);
  return padded_number(sign, float_digits(magnitude, single, spec), spec);
}

// A character as it reads inside quotes of its own kind: `quote` escaped,
// the other quote not.
void append_escaped(std::string& out, char32_t c, char32_t quote) {
  switch (c) {
    case U'\t': out += "\\t"; return;
    case U'\r': out += "\\r"; return;
    case U'\n': out += "\\n"; return;
    case U'\\': out += "\\\\"; return;
    case U'\0': out += "\\0"; return;
    default: break;
  }
  if (c == quote) {
    out += '\\';
    append_utf8(out, c);
  } else if (support::needs_debug_escape(c)) {
    // Controls, invisible and combining characters read as their code points.
    char hex[8];
    char* end = std::to_chars(hex, hex + sizeof hex, static_cast<uint32_t>(c), 16).ptr;
    out += "\\u{";
    out.append(hex, end);
    out += '}';
  } else {
    append_utf8(out, c);
  }
}

std::string quoted(std::string_view text, char32_t quote) {
  std::string out;
  append_utf8(out, quote);
  for (size_t at = 0; at < text.size();) append_escaped(out, support::decode_utf8(text, at), quote);
  append_utf8(out, quote);
  return out;
}

// Text, `bool` and `char`: a precision keeps that many characters.
std::string text_field(std::string_view text, const FormatSpec& spec) {
  if (spec.precision >= 0) {
    size_t at = 0;
    for (int64_t kept = 0; kept < spec.precision && at < text.size(); ++kept) support::decode_utf8(text, at);
    text = text.substr(0, at);
  }
  return padded(text, spec, FormatAlign::Left);
}

}  // namespace

std::string formatted_value(int64_t value, int64_t kind, int64_t flags, int64_t width, int64_t precision) {
  const FormatSpec spec = FormatSpec::unpack(flags, width, precision);
  const bool debug = spec.style == FormatStyle::Debug;
  switch (static_cast<FormatKind>(kind)) {
    case FormatKind::Signed: return integer_text(value, false, spec);
    case FormatKind::Unsigned: return integer_text(value, true, spec);
    case FormatKind::F64: return float_text(double_of(value), false, spec);
    case FormatKind::F32: return float_text(double_of(value), true, spec);
    case FormatKind::Bool: return text_field(value != 0 ? "true" : "false", spec);
    case FormatKind::Char: {
      const std::string text = char_text(value);
      if (!debug) return text_field(text, spec);
      std::string shown = "'";
      size_t at = 0;
      append_escaped(shown, support::decode_utf8(text, at), U'\'');
      return text_field(shown + "'", spec);
    }
    case FormatKind::Str: {
      const std::string_view text = host_text(reinterpret_cast<const char*>(value)).value_or("");
      return text_field(debug ? quoted(text, U'"') : std::string(text), spec);
    }
  }
  return {};
}

namespace host {

extern "C" char* format_value(int64_t value, int64_t kind, int64_t flags, int64_t width, int64_t precision) noexcept {
  return no_throw([&] { return new_host_string(formatted_value(value, kind, flags, width, precision)); });
}

}  // namespace host

}  // namespace kivo::runtime

/*
 * Answers NaN and the infinities first, then lets std::to_chars find the shortest digits and
 * reshapes only the tail: plain notation may gain ".0", and an exponent loses its plus sign and
 * leading zeros.
 */
#include "support/float_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace kivo::support {

namespace {

// Instantiated per type because the shortest digits depend on it: 0.1f gives 0.1, but widened to
// double it would give 0.10000000149011612.
template <class F>
std::string shortest_text(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, end);
  auto e = text.find('e');
  // to_chars picks the shorter notation, plain on a tie: 10000 becomes 10000.0, while 100000
  // arrives as 1e+05 and leaves as 1e5.
  if (e == std::string::npos) {
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  // "1e+20" and "1e-07" read as 1e20 and 1e-7: no sign for positive
  // exponents and no leading zeros.
  std::string exponent = text.substr(e + 1);
  std::string out = text.substr(0, e + 1);
  std::string_view digits = exponent;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    if (digits[0] == '-') out += '-';
    digits.remove_prefix(1);
  }
  while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
  out += digits;
  return out;
}

}  // namespace

std::string float_text(float value) { return shortest_text(value); }
std::string float_text(double value) { return shortest_text(value); }

}  // namespace kivo::support

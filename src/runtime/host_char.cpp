// Character host functions: a character is a code point in the low 32 bits of
// its argument. An invalid scalar value (a surrogate or above U+10FFFF) never
// fails; it answers 0, or -1 from char_to_digit.
#include <unicode/ucasemap.h>

#include "runtime/host.hpp"

namespace kivo::runtime::host {

namespace {

// The scalar of the low 32 bits, or nullopt when it is not a valid one.
std::optional<char32_t> scalar(int64_t c) noexcept {
  auto cp = static_cast<uint32_t>(c);
  if (!is_valid_scalar(cp)) return std::nullopt;
  return static_cast<char32_t>(cp);
}

template <class Pred>
int64_t ask(int64_t c, Pred pred) noexcept {
  auto cp = scalar(c);
  return cp && pred(*cp) ? 1 : 0;
}

// The first character of the full case mapping, which may be longer than one.
int64_t first_of_mapping(int64_t c, std::string (*map)(std::string_view)) noexcept {
  auto cp = scalar(c);
  if (!cp) return 0;
  return no_throw([&]() -> int64_t {
    std::string one;
    append_utf8(one, *cp);
    std::string mapped = map(one);
    if (mapped.empty()) return *cp;
    size_t pos = 0;
    return support::decode_utf8(mapped, pos);
  });
}

}  // namespace

extern "C" {

int64_t char_from_u32(int64_t c) noexcept {
  auto cp = scalar(c);
  return cp ? *cp : 0;
}

int64_t char_is_alphabetic(int64_t c) noexcept { return ask(c, is_alphabetic); }

int64_t char_is_alphanumeric(int64_t c) noexcept {
  return ask(c, [](char32_t cp) { return is_alphabetic(cp) || is_numeric(cp); });
}

int64_t char_is_control(int64_t c) noexcept {
  return ask(c, [](char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); });
}

int64_t char_is_digit(int64_t c) noexcept {
  return ask(c, [](char32_t cp) { return cp >= '0' && cp <= '9'; });
}

int64_t char_is_numeric(int64_t c) noexcept { return ask(c, is_numeric); }
int64_t char_is_lowercase(int64_t c) noexcept { return ask(c, is_lowercase); }
int64_t char_is_uppercase(int64_t c) noexcept { return ask(c, is_uppercase); }
int64_t char_is_whitespace(int64_t c) noexcept { return ask(c, is_white_space); }

int64_t char_to_digit(int64_t c, int64_t radix) noexcept {
  auto cp = scalar(c);
  if (!cp) return -1;
  auto r = static_cast<uint32_t>(radix);
  if (r < 2 || r > 36) fatal("to_digit: invalid radix -- radix must be in the range 2 to 36 inclusive");
  uint32_t value;
  if (*cp < 0x30) return -1;
  if (*cp < 0x3A || r < 11) {
    value = *cp - 0x30;
  } else {
    char32_t lower = *cp | 0x20;
    if (lower < 'a' || lower > 'z') return -1;
    value = lower - 'a' + 10;
  }
  return value < r ? static_cast<int64_t>(value) : -1;
}

int64_t char_to_lowercase(int64_t c) noexcept { return first_of_mapping(c, to_lower); }
int64_t char_to_uppercase(int64_t c) noexcept { return first_of_mapping(c, to_upper); }

}  // extern "C"

}  // namespace kivo::runtime::host

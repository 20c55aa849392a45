// Text helpers that several subsystems need alike: Unicode white space and
// trimming by it.
#pragma once

#include <string_view>

namespace kivo::support {

// The Unicode White_Space property: tab, line feed, vertical tab, form feed,
// carriage return, space, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F and U+3000. Not U+001C..U+001F, U+180E, U+200B or
// U+FEFF, which some older definitions count.
bool is_white_space(char32_t cp) noexcept;

// `text` (UTF-8) without its leading, trailing or both white space. Bytes
// that are not UTF-8 are never white space, so they stop the trimming.
std::string_view trim_white_space_front(std::string_view text) noexcept;
std::string_view trim_white_space_back(std::string_view text) noexcept;
std::string_view trim_white_space(std::string_view text) noexcept;

}  // namespace kivo::support

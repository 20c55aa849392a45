// Text helpers that several subsystems need alike: Unicode white space and
// trimming and splitting by it, full case mappings, replacing and joining.
#pragma once

#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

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

// The words of `text` (UTF-8): the pieces between runs of white space, none
// of them empty.
std::vector<std::string_view> split_white_space(std::string_view text);

// Unicode's full default case mappings of UTF-8 text in the root locale (no
// language rules): a character may map to several ("ß" -> "SS", "İ" -> "i"
// and U+0307), and a final capital sigma lowers to "ς". Bytes that are not
// UTF-8 pass through unchanged. Stops the process if ICU cannot map.
std::string to_upper(std::string_view text);
std::string to_lower(std::string_view text);
// `to_lower` of the text with every byte that is not UTF-8 shown as U+FFFD,
// for results that must be valid text.
std::string to_lower_case(std::string_view text);

// `text` with every occurrence of `from` (not empty) replaced by `to`, left to
// right; replacements are not searched again.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

// Whether `c` may stand in an identifier: a letter, a digit or `_`.
inline bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// `text` with each identifier that `words` maps replaced by its value; an
// identifier is a run of letters, digits and `_`, matched whole
// ("T" in "Vec<T>" but not in "Tree").
std::string replace_words(std::string_view text, const std::map<std::string, std::string, std::less<>>& words);

// The parts with `separator` between each two.
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// The text of each item (`text_of(item)`) with `separator` between each two.
template <class Range, class TextOf>
std::string join(const Range& items, std::string_view separator, TextOf text_of) {
  std::string out;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += separator;
    first = false;
    out += text_of(item);
  }
  return out;
}

}  // namespace kivo::support

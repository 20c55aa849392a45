// The text methods that are one call of the runtime's string functions: the
// runtime function each one is, and what it gives back. Lowering calls the
// function by this name and types the result by its kind; the back end reads
// the same rows to resolve a method named with the "_str" suffix.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kivo::support {

// Length: a count of bytes, a `usize`.
enum class TextResult { Text, Truth, Number, Length };

struct TextMethod {
  std::string_view method;
  std::string_view runtime;
  TextResult result;
};

inline constexpr auto kTextMethods = std::to_array<TextMethod>({
    {"len", "host_str_len", TextResult::Length},
    {"length", "host_str_len", TextResult::Number},
    {"index", "host_str_find", TextResult::Number},
    {"count", "host_str_count", TextResult::Number},
    {"trim", "host_str_trim", TextResult::Text},
    {"strip", "host_str_trim", TextResult::Text},
    {"trim_start", "host_str_lstrip", TextResult::Text},
    {"trim_end", "host_str_rstrip", TextResult::Text},
    {"join", "host_str_join", TextResult::Text},
    {"find", "host_str_find", TextResult::Text},
    {"split", "host_str_split", TextResult::Text},
    {"concat", "host_str_concat", TextResult::Text},
    {"replace", "host_str_replace", TextResult::Text},
    {"lowercase", "host_str_to_lowercase", TextResult::Text},
    {"to_lowercase", "host_str_to_lowercase", TextResult::Text},
    {"uppercase", "host_str_to_uppercase", TextResult::Text},
    {"to_uppercase", "host_str_to_uppercase", TextResult::Text},
    {"to_ascii_lowercase", "host_str_to_ascii_lowercase", TextResult::Text},
    {"to_ascii_uppercase", "host_str_to_ascii_uppercase", TextResult::Text},
    {"repeat", "host_str_repeat", TextResult::Text},
    {"contains", "host_str_contains", TextResult::Truth},
    {"includes", "host_str_contains", TextResult::Truth},
    {"starts_with", "host_str_starts_with", TextResult::Truth},
    {"startswith", "host_str_starts_with", TextResult::Truth},
    {"ends_with", "host_str_ends_with", TextResult::Truth},
    {"endswith", "host_str_ends_with", TextResult::Truth},
    {"isalpha", "host_str_isalpha", TextResult::Truth},
    {"is_alpha", "host_str_isalpha", TextResult::Truth},
    {"isdigit", "host_str_isnumeric", TextResult::Truth},
    {"is_digit", "host_str_isnumeric", TextResult::Truth},
    {"isnumeric", "host_str_isnumeric", TextResult::Truth},
    {"is_numeric", "host_str_isnumeric", TextResult::Truth},
});

inline const TextMethod* find_text_method(std::string_view method) {
  for (const TextMethod& m : kTextMethods) {
    if (m.method == method) return &m;
  }
  return nullptr;
}

}  // namespace kivo::support

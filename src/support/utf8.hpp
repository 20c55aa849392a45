// UTF-8 reading and writing for every subsystem, with one rule for bytes that
// are not UTF-8: each maximal ill-formed subsequence (the longest prefix that
// could still have begun a well-formed sequence) stands for one U+FFFD. Debug
// texts, JSON, the runtime and the package manager all follow it, so the same
// bytes read the same everywhere.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kivo::support {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the scalar at `pos` and moves past it. An ill-formed sequence gives
// nullopt and moves past its maximal subpart (at least one byte).
std::optional<char32_t> next_scalar(std::string_view text, std::size_t& pos) noexcept;

// next_scalar with U+FFFD in place of an ill-formed sequence.
char32_t decode_utf8(std::string_view text, std::size_t& pos) noexcept;

// The scalar ending just before `end`, moving `end` to where it starts. An
// ill-formed last byte gives U+FFFD and moves back by that one byte.
char32_t decode_utf8_before(std::string_view text, std::size_t& end) noexcept;

// Appends the UTF-8 encoding of `cp`, which must be a scalar value.
void append_utf8(std::string& out, char32_t cp);

// True when `bytes` is well-formed UTF-8 (no overlongs, surrogates or code
// points past U+10FFFF).
bool is_valid_utf8(std::string_view bytes) noexcept;

// The text with each maximal ill-formed subsequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace kivo::support

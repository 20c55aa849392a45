// The neural-network library's broken preconditions: a shape that does not
// fit, a probability outside [0, 1]. Callers are expected to respect them, so
// a violation ends the process with a fixed message instead of returning an
// error value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::ml {

// Ends the process (exit status 70, stdout flushed) with `message`.
[[noreturn]] void fatal(std::string_view message) noexcept;

// Ends the process with `message` and the two compared values, shown as
// "  left: {left}" and " right: {right}" on the lines after it.
[[noreturn]] void fatal_mismatch(std::string_view message, std::string_view left,
                                 std::string_view right) noexcept;

// Equality checks of counts and shapes: end the process through
// `fatal_mismatch` when the two differ.
void require_equal(uint64_t left, uint64_t right, std::string_view message) noexcept;
void require_equal(const std::vector<uint64_t>& left, const std::vector<uint64_t>& right,
                   std::string_view message) noexcept;

// "[2, 3]": how shapes read in messages and text forms.
std::string shape_text(const std::vector<uint64_t>& shape);

}  // namespace kivo::ml

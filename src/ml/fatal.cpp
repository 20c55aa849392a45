/*
 * Every check ends in the host's `fatal`; this code only builds the text shown, and
 * `require_equal` returns normally when both sides agree.
 */
#include "ml/fatal.hpp"

#include <fmt/format.h>

#include "runtime/host.hpp"
#include "support/text.hpp"

namespace kivo::ml {

void fatal(std::string_view message) noexcept { runtime::fatal(message); }

void fatal_mismatch(std::string_view message, std::string_view left,
                    std::string_view right) noexcept {
  std::string text;
  try {
    text = fmt::format("{}\n  left: {}\n right: {}", message, left, right);
  } catch (...) {
    // These functions are noexcept, so an exception from formatting, such as a failed allocation,
    // would terminate without any message. Falling back to the bare message still tells what went
    // wrong.
    runtime::fatal(message);
  }
  runtime::fatal(text);
}

void require_equal(uint64_t left, uint64_t right, std::string_view message) noexcept {
  if (left != right) fatal_mismatch(message, fmt::to_string(left), fmt::to_string(right));
}

void require_equal(const std::vector<uint64_t>& left, const std::vector<uint64_t>& right,
                   std::string_view message) noexcept {
  if (left != right) fatal_mismatch(message, shape_text(left), shape_text(right));
}

std::string shape_text(const std::vector<uint64_t>& shape) {
  return "[" + support::join(shape, ", ", [](uint64_t n) { return fmt::to_string(n); }) + "]";
}

}  // namespace kivo::ml

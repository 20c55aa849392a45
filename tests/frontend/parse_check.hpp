// Helpers for table tests of parser rules: run a rule, check that what it
// reports as rest or failure point lies inside its input, and print a result
// in one line for failure messages.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "frontend/parser/combinator.hpp"
#include "support/debug_text.hpp"

namespace kivo::test {

// True when `part` is a suffix of `whole` in memory, not just in content:
// rules must hand back views into their input.
inline bool is_suffix_view(std::string_view whole, std::string_view part) {
  return part.data() >= whole.data() && part.data() + part.size() == whole.data() + whole.size();
}

// "ok value rest=\"...\"" or the failure's debug text.
template <class T, class Show>
std::string describe(const frontend::parser::ParseResult<T>& r, Show show) {
  if (!r.ok()) return r.failure().debug_text();
  return fmt::format("ok {} rest={}", show(r.value()), support::debug_quoted(r.rest()));
}

}  // namespace kivo::test

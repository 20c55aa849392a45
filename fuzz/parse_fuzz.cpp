// Fuzz target of the parser: whatever the text, parsing must not crash or
// hang, must hand back views into its input, and must be a pure function of
// the text. Built with libFuzzer by scripts/fuzz.sh; the replay test runs
// the same checks over the corpus with g++.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/top_level.hpp"
#include "support/utf8.hpp"

namespace kivo::fuzz {

[[noreturn]] inline void broken(const char* what, std::string_view input) {
  std::fprintf(stderr, "parse fuzz: %s\ninput (%zu bytes): %.*s\n", what, input.size(), int(input.size() > 400 ? 400 : input.size()),
               input.data());
  std::abort();
}

inline bool is_suffix_view(std::string_view whole, std::string_view part) {
  return part.data() >= whole.data() && part.data() + part.size() == whole.data() + whole.size();
}

// The parse as text: the items and the rest, or the failure.
inline std::string describe(std::string_view text) {
  auto r = frontend::parser::top_level::parse_kivo(text);
  if (!r.ok()) {
    if (!r.failure().input.empty() && !is_suffix_view(text, r.failure().input)) {
      broken("failure input is not a suffix of the input", text);
    }
    return "failure " + r.failure().debug_text();
  }
  if (!is_suffix_view(text, r.rest())) broken("rest is not a suffix of the input", text);
  std::string shown = frontend::ast::debug_text(r.value());
  frontend::ast::Nodes copy = r.value();
  if (frontend::ast::debug_text(copy) != shown) broken("a deep copy prints differently", text);
  return shown + " rest " + std::to_string(r.rest().size());
}

inline void check_parse(std::string_view text) {
  if (!support::is_valid_utf8(text)) return;
  if (describe(text) != describe(text)) broken("two parses of the same text disagree", text);
}

}  // namespace kivo::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kivo::fuzz::check_parse(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

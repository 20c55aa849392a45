// The parse stage of the driver: a source text into its items, or E1001.
// Text the parser stops at is reported, never compiled away in silence.
#include <fmt/format.h>

#include "driver/driver.hpp"
#include "error_codes/error_codes.hpp"
#include "frontend/parser/combinator.hpp"
#include "frontend/parser/location.hpp"
#include "frontend/parser/top_level.hpp"

namespace kivo::driver {

std::optional<std::string> find_unread_text(std::string_view path, std::string_view text, std::string_view rest,
                                            std::optional<size_t> furthest_failure) {
  rest = frontend::parser::skip_blanks(rest);
  if (rest.empty()) return std::nullopt;
  size_t offset = size_t(rest.data() - text.data());
  if (furthest_failure && *furthest_failure > offset) {
    rest = frontend::parser::skip_blanks(text.substr(*furthest_failure));
    offset = size_t(rest.data() - text.data());
  }
  auto at = frontend::parser::location::position_from_offset(text, offset);
  return fmt::format("unread text at {}:{}:{}: {}", path, at.line, at.column,
                     frontend::parser::top_level::unread_text_excerpt(rest));
}

support::Result<frontend::ast::Nodes, Error> parse_source(std::string_view path, std::string_view text) {
  std::optional<size_t> furthest_failure;
  auto parsed = frontend::parser::top_level::parse_kivo(text, &furthest_failure);
  std::optional<std::string> problem;
  if (!parsed.ok()) {
    problem = parsed.failure().debug_text();
  } else {
    problem = find_unread_text(path, text, parsed.rest(), furthest_failure);
  }
  if (problem) {
    print_diagnostic(error_codes::diagnostic_from_code("E1001", "Parse error: " + *problem));
    return failure(Error::message("Parse failed"));
  }
  return std::move(parsed).value();
}

}  // namespace kivo::driver

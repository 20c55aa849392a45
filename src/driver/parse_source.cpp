// The one reader of a whole source text, shared by every mode and the
// embedding entry points: the text into its items, or what stopped the
// parser and where. Text the parser stops at is reported, never compiled
// away in silence, and a report quotes a short excerpt, never the rest of
// the text.
#include <fmt/format.h>

#include "driver/driver.hpp"
#include "error_codes/error_codes.hpp"
#include "frontend/parser/combinator.hpp"
#include "frontend/parser/expr.hpp"
#include "frontend/parser/location.hpp"
#include "frontend/parser/top_level.hpp"

namespace kivo::driver {

namespace {

namespace parser = frontend::parser;

std::string place(std::string_view path, std::string_view text, size_t offset) {
  auto at = parser::location::position_from_offset(text, offset);
  return fmt::format("{}:{}:{}", path, at.line, at.column);
}

// Where the unread text starts: the furthest offset where the parser failed
// when that lies past `rest`, else the first character of `rest` that is
// not blank; nullopt when only blanks are left.
std::optional<size_t> unread_offset(std::string_view text, std::string_view rest,
                                    std::optional<size_t> furthest_failure) {
  rest = parser::skip_blanks(rest);
  if (rest.empty()) return std::nullopt;
  size_t offset = size_t(rest.data() - text.data());
  if (furthest_failure && *furthest_failure > offset) {
    offset = size_t(parser::skip_blanks(text.substr(*furthest_failure)).data() - text.data());
  }
  return offset;
}

std::string unread_text(std::string_view path, std::string_view text, size_t offset) {
  return fmt::format("unread text at {}: {}", place(path, text, offset),
                     parser::top_level::unread_text_excerpt(text.substr(offset)));
}

}  // namespace

std::string describe_parse_failure(std::string_view path, std::string_view text, const parser::ParseFailure& failed,
                                   size_t* offset_out) {
  const bool inside = failed.cls != parser::FailureClass::Incomplete && failed.input.data() >= text.data() &&
                      failed.input.data() <= text.data() + text.size();
  const size_t offset = inside ? size_t(failed.input.data() - text.data()) : text.size();
  if (offset_out != nullptr) *offset_out = offset;
  if (auto readings = parser::expr::mixed_grouping_readings(failed)) {
    return fmt::format("{} at {}", *readings, place(path, text, offset));
  }
  if (!inside) return fmt::format("{} at {}", failed.debug_text(), place(path, text, offset));
  return fmt::format("{}(Error {{ input: {}, code: {} }}) at {}",
                     failed.cls == parser::FailureClass::Error ? "Error" : "Failure",
                     parser::top_level::unread_text_excerpt(failed.input), parser::error_kind_name(failed.kind),
                     place(path, text, offset));
}

std::optional<std::string> find_unread_text(std::string_view path, std::string_view text, std::string_view rest,
                                            std::optional<size_t> furthest_failure) {
  auto offset = unread_offset(text, rest, furthest_failure);
  if (!offset) return std::nullopt;
  return unread_text(path, text, *offset);
}

support::Result<frontend::ast::Nodes, ParseProblem> read_program(std::string_view path, std::string_view text) {
  std::optional<size_t> furthest_failure;
  auto parsed = parser::top_level::parse_kivo(text, &furthest_failure);
  ParseProblem problem;
  if (!parsed.ok()) {
    problem.parser_failed = true;
    problem.text = describe_parse_failure(path, text, parsed.failure(), &problem.offset);
  } else if (auto offset = unread_offset(text, parsed.rest(), furthest_failure)) {
    problem.offset = *offset;
    problem.unread_from = size_t(parser::skip_blanks(parsed.rest()).data() - text.data());
    problem.text = unread_text(path, text, *offset);
  } else {
    return std::move(parsed).value();
  }
  return support::Failure<ParseProblem>{std::move(problem)};
}

support::Result<frontend::ast::Nodes, Error> parse_source(std::string_view path, std::string_view text) {
  auto items = read_program(path, text);
  if (!items) {
    print_diagnostic(error_codes::diagnostic_from_code("E1001", "Parse error: " + items.error().text));
    return failure(Error::message("Parse failed"));
  }
  return std::move(items).value();
}

}  // namespace kivo::driver

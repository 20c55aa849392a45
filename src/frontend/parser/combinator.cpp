/*
 * Turns parse failures into text, stops the process when a failed result is read for its value,
 * and matches literal prefixes.
 */
#include "frontend/parser/combinator.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

#include "support/debug_text.hpp"

namespace kivo::frontend::parser {

namespace detail {
// Each thread keeps its own mark, so parallel parses do not mix; `constinit` spares other files a
// first-use initialisation check.
thread_local constinit std::uintptr_t end_seen = 0;
}  // namespace detail

std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Tag: return "Tag";
    case ErrorKind::Fail: return "Fail";
    case ErrorKind::TakeUntil: return "TakeUntil";
    case ErrorKind::Verify: return "Verify";
    case ErrorKind::Alpha: return "Alpha";
    case ErrorKind::Digit: return "Digit";
    case ErrorKind::Eof: return "Eof";
    case ErrorKind::Not: return "Not";
    case ErrorKind::Many0: return "Many0";
    case ErrorKind::SeparatedList: return "SeparatedList";
    case ErrorKind::Alt: return "Alt";
    case ErrorKind::TooDeep: return "TooDeep";
    case ErrorKind::Grouping: return "Grouping";
  }
  // Reached only by a value outside the enumerators; with no `default`, compilers can warn about a
  // kind lacking its case.
  return "Fail";
}

std::string ParseFailure::debug_text() const {
  if (cls == FailureClass::Incomplete) {
    if (!needed) return "Incomplete(Unknown)";
    return fmt::format("Incomplete(Size({}))", *needed);
  }
  // Incomplete has returned above, so anything but Error here is Failure.
  return fmt::format("{}(Error {{ input: {}, code: {} }})",
                     cls == FailureClass::Error ? "Error" : "Failure",
                     support::debug_quoted(input), error_kind_name(kind));
}

void value_of_failure(const ParseFailure& f) {
  std::fprintf(stderr, "internal error: value of a failed parse read: %s\n", f.debug_text().c_str());
  std::abort();
}

// Both views point into `input`, whose text must outlive them: "let x" with "let" gives rest " x"
// and value "let".
ParseResult<std::string_view> tag(std::string_view input, std::string_view literal) {
  if (!starts_with(input, literal)) return error(input, ErrorKind::Tag);
  return success(input.substr(literal.size()), input.substr(0, literal.size()));
}

}  // namespace kivo::frontend::parser

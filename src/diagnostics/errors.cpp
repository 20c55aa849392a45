/*
 * Builds error diagnostics through one private helper that joins code, message and span, after
 * which each function chains its advice onto the temporary. Type and parse errors take the
 * caller's code and message and carry a help line; the other builders set both themselves and
 * append suggestions instead.
 */
#include "diagnostics/errors.hpp"

#include <fmt/format.h>

namespace kivo::diagnostics::errors {

namespace {
// Diagnostic::error takes no span, so it is attached here; without one the rendering has neither
// arrow line nor excerpt.
Diagnostic spanned_error(std::string_view code, std::string message, SourceSpan span) {
  Diagnostic d = Diagnostic::error(code, std::move(message));
  d.span = std::move(span);
  return d;
}
}  // namespace

Diagnostic type_error(std::string_view code, std::string message, SourceSpan span) {
  return spanned_error(code, std::move(message), std::move(span))
      .with_help("Check type annotations and definitions");
}

Diagnostic parse_error(std::string_view code, std::string message, SourceSpan span) {
  return spanned_error(code, std::move(message), std::move(span)).with_help("Check syntax and try again");
}

Diagnostic unexpected_token(std::string_view expected, std::string_view found, SourceSpan span) {
  return spanned_error("E1001", fmt::format("expected `{}`, found `{}`", expected, found), std::move(span))
      .with_suggestion(fmt::format("Replace `{}` with `{}`", found, expected));
}

// The codes here predate the registry's titles (E3001 is "Macro expansion
// error" there); callers and their tests rely on them as they are.
Diagnostic undefined_variable(std::string_view name, SourceSpan span) {
  // with_suggestion appends, so the two hints render in this order, each on its own line.
  return spanned_error("E3001", fmt::format("undefined variable `{}`", name), std::move(span))
      .with_suggestion(fmt::format("Define `{}` before using it", name))
      .with_suggestion(fmt::format("Check for typos in `{}`", name));
}

Diagnostic unterminated_string(SourceSpan span) {
  return spanned_error("E1002", "unterminated string literal", std::move(span))
      .with_suggestion("Add closing quote `\"`");
}

Diagnostic missing_closing_brace(SourceSpan span) {
  return spanned_error("E1003", "missing closing brace", std::move(span))
      .with_suggestion("Add closing brace `}`");
}

}  // namespace kivo::diagnostics::errors

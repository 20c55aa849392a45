/*
 * Tracks where text lies in a source and renders such places for messages. One character step does
 * the counting for advancing a position, moving the cursor, measuring a span and converting an
 * offset, so they agree on lines and columns. The cursor's unread text and position must move
 * together. An excerpt takes its line from the span's start and places its carets by column.
 */
#include "frontend/parser/location.hpp"

#include <algorithm>

#include "support/debug_text.hpp"

namespace kivo::frontend::parser::location {

namespace {

// Moves `pos` over the character at byte `at` of `text` and returns the byte
// after it (invalid UTF-8 counts one byte as one character).
size_t step(Position& pos, std::string_view text, size_t at) {
  size_t next = at;
  char32_t c = support::decode_utf8(text, next);
  // The offset grows by bytes but the column by characters: a two-byte `é` adds 2 to one and 1 to
  // the other.
  pos.offset += next - at;
  if (c == U'\n') {
    ++pos.line;
    pos.column = 1;
  } else {
    ++pos.column;
  }
  return next;
}

}  // namespace

void Position::advance_str(std::string_view text) {
  size_t at = 0;
  while (at < text.size()) at = step(*this, text, at);
}

LocatedInput LocatedInput::from_source(std::string_view source) {
  return LocatedInput{source, source, Position{}};
}

void LocatedInput::advance(std::string_view consumed) {
  size_t n = std::min(consumed.size(), rest.size());
  // The position moves first, because it reads the very bytes that the next line drops from
  // `rest`.
  position.advance_str(rest.substr(0, n));
  rest.remove_prefix(n);
}

Span LocatedInput::current_span(size_t length) const {
  Position end = position;
  end.advance_str(rest.substr(0, std::min(length, rest.size())));
  return Span{position, end};
}

std::string_view LocatedInput::slice(size_t start, size_t end) const {
  // Clamping `end` first and then `start` to it keeps `substr` in range: `slice(5, 3)` gives an
  // empty view.
  end = std::min(end, input.size());
  start = std::min(start, end);
  return input.substr(start, end - start);
}

Position position_from_offset(std::string_view source, size_t offset) {
  Position pos;
  size_t at = 0;
  while (at < source.size() && at < offset) at = step(pos, source, at);
  return pos;
}

std::optional<std::string_view> extract_line(std::string_view source, size_t line) {
  if (line == 0) return std::nullopt;
  size_t start = 0;
  for (size_t n = 1; start < source.size(); ++n) {
    size_t lf = source.find('\n', start);
    size_t end = lf == std::string_view::npos ? source.size() : lf;
    if (n == line) {
      std::string_view text = source.substr(start, end - start);
      if (lf != std::string_view::npos && !text.empty() && text.back() == '\r') text.remove_suffix(1);
      return text;
    }
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
  return std::nullopt;
}

std::string create_context(std::string_view source, const Span& span) {
  if (span.start.line == 0 || span.end.line == 0) return {};
  auto line = extract_line(source, span.start.line);
  if (!line) return {};
  std::string out(*line);
  out += '\n';
  uint64_t col = span.start.column;
  if (col >= 1 && col <= line->size() + 1) {
    // An empty span, or one that ends on another line, gets one caret. On a five-byte line,
    // columns 3 to 6 give three, within the cap of 5 + 2 - 3 = 4.
    uint64_t carets = 1;
    if (span.start.line == span.end.line && span.end.column > col) carets = span.end.column - col;
    // A real span ends at most one past the line's last character; a larger
    // end column is a bad span, and must not size a huge caret line.
    carets = std::min<uint64_t>(carets, line->size() + 2 - col);
    out.append(col - 1, ' ');
    out.append(carets, '^');
  }
  return out;
}

diagnostics::Diagnostic parse_error_diagnostic(std::string_view code, std::string_view message,
                                               const Span& span, std::string_view file) {
  auto at = [&](const Position& p) {
    return diagnostics::SourceLocation{std::string(file), p.line, p.column, p.offset};
  };
  diagnostics::Diagnostic d;
  d.severity = diagnostics::Severity::Error;
  d.code = std::string(code);
  d.message = std::string(message);
  d.span = diagnostics::SourceSpan{at(span.start), at(span.end)};
  d.context = "at " + d.span->format();
  return d;
}

}  // namespace kivo::frontend::parser::location

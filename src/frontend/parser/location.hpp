// Source positions for library callers of the parser: a position that moves
// over text, an input that carries its position, byte offset to line and
// column, one source line, a caret excerpt, and a parse-error diagnostic.
// Lines are counted from 1 and split at line feeds only; columns are counted
// from 1 in Unicode scalar values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics/diagnostic.hpp"

namespace kivo::frontend::parser::location {

struct Position {
  uint64_t offset = 0;
  uint64_t line = 1;
  uint64_t column = 1;

  // Moves over every character of `text`.
  void advance_str(std::string_view text);
  bool operator==(const Position&) const = default;
};

struct Span {
  Position start;
  Position end;  // the position after the spanned text
  bool operator==(const Span&) const = default;
};

// A source text with a cursor that only moves forward.
struct LocatedInput {
  std::string_view input;  // the whole text
  std::string_view rest;   // the unread suffix of `input`
  Position position;       // where `rest` begins

  // The cursor at the start of `source`.
  static LocatedInput from_source(std::string_view source);

  // Moves over `consumed`, the front of `rest` (clamped to what is left).
  void advance(std::string_view consumed);
  // From the cursor over the next `length` bytes of `rest` (at most all of it).
  Span current_span(size_t length) const;
  // Bytes `start` to `end` of the whole input (clamped to it).
  std::string_view slice(size_t start, size_t end) const;
};

// The position of byte `offset`: an offset inside a character gives the
// position after it; one past the end gives the position after the text.
Position position_from_offset(std::string_view source, size_t offset);

// Line `line` (from 1) without its line feed or the carriage return before
// it; nothing for line 0 or past the last line.
std::optional<std::string_view> extract_line(std::string_view source, size_t line);

// The span's start line, a line feed and a caret line under the span; only
// the line (and its line feed) when the column lies off it; empty when the
// line does not exist.
std::string create_context(std::string_view source, const Span& span);

// An error diagnostic with `code` and `message` at `span` in `file`, whose
// context reads "at <span text>".
diagnostics::Diagnostic parse_error_diagnostic(std::string_view code, std::string_view message,
                                               const Span& span, std::string_view file);

}  // namespace kivo::frontend::parser::location

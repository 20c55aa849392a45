// The diagnostic record every stage reports through, with its source
// positions and its terminal rendering (severity word, code, arrow line,
// excerpt with carets, note/help/suggestion lines, ANSI colours unless
// NO_COLOR is set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::diagnostics {

// Ordered: anything at or above Error counts as an error.
enum class Severity : std::uint8_t { Note, Help, Warning, Error, Fatal };

// "note", "help", "warning", "error", "fatal".
std::string_view to_string(Severity severity);

struct SourceLocation {
  // Owned, so a location never outlives the name it refers to.
  std::string file;
  std::size_t line = 0;    // 1-based; 0 means no line
  std::size_t column = 0;  // 1-based
  std::size_t offset = 0;  // byte offset into the source; carried, not read here

  // "file:line:column"
  std::string format() const;
  bool operator==(const SourceLocation&) const = default;
};

struct SourceSpan {
  SourceLocation start;
  SourceLocation end;

  // "f:L:C" for one point, "f:L:C1-C2" within one line, "f:L1.C1-L2.C2" across lines.
  std::string format() const;
  bool operator==(const SourceSpan&) const = default;
};

struct Diagnostic {
  std::optional<std::string> code;
  std::string message;
  std::optional<std::string> context;  // kept for callers; never rendered
  std::optional<std::string> help;
  std::optional<std::string> note;
  std::vector<std::string> suggestions;
  std::optional<SourceSpan> span;
  Severity severity = Severity::Error;

  static Diagnostic error(std::string_view code, std::string message);
  static Diagnostic warning(std::string_view code, std::string message);

  // Builders: each sets one field (replacing an earlier value) and returns the
  // diagnostic, so calls chain on a temporary.
  Diagnostic with_context(std::string text) &&;
  Diagnostic with_help(std::string text) &&;
  Diagnostic with_note(std::string text) &&;
  // Appends; earlier suggestions stay in order.
  Diagnostic with_suggestion(std::string text) &&;
  Diagnostic with_context(std::string text) const&;
  Diagnostic with_help(std::string text) const&;
  Diagnostic with_note(std::string text) const&;
  Diagnostic with_suggestion(std::string text) const&;

  // The start line of `span` and a caret line under it; empty when the line
  // does not exist in `source`.
  static std::string extract_context(std::string_view source, const SourceSpan& span);

  // The rendered text, ending in exactly one line feed. `source` is the whole
  // text of the file the span refers to, when known. Colours are decided on
  // every call from NO_COLOR.
  std::string format(std::optional<std::string_view> source = std::nullopt) const;
};

// True when rendering uses ANSI colours now: NO_COLOR unset, or set to bytes
// that are not valid UTF-8.
bool colors_enabled();

}  // namespace kivo::diagnostics

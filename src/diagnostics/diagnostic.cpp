// Rendering of diagnostics. The layout (column of the bars, the "=" lines, the
// caret clipping) is what users and tests read byte for byte, so every piece
// is written out explicitly rather than through a layout helper.
#include "diagnostics/diagnostic.hpp"

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "support/utf8.hpp"

namespace kivo::diagnostics {

namespace {

constexpr std::string_view kBlue = "\x1b[34m";
constexpr std::string_view kBoldYellow = "\x1b[1;33m";
constexpr std::string_view kBoldRed = "\x1b[1;31m";
constexpr std::string_view kCyan = "\x1b[36m";
constexpr std::string_view kReset = "\x1b[0m";

std::string_view severity_color(Severity severity) {
  switch (severity) {
    case Severity::Note:
    case Severity::Help:
      return kBlue;
    case Severity::Warning:
      return kBoldYellow;
    case Severity::Error:
    case Severity::Fatal:
      return kBoldRed;
  }
  return kBoldRed;
}

std::string paint(bool colored, std::string_view color, std::string_view text) {
  if (!colored) return std::string(text);
  return fmt::format("{}{}{}", color, text, kReset);
}

// Lines as a source reader sees them: split at LF, a CR right before the LF
// dropped, a final LF not starting another line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    std::string_view line = text.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pos = lf + 1;
  }
  return lines;
}

}  // namespace

std::string_view to_string(Severity severity) {
  switch (severity) {
    case Severity::Note: return "note";
    case Severity::Help: return "help";
    case Severity::Warning: return "warning";
    case Severity::Error: return "error";
    case Severity::Fatal: return "fatal";
  }
  return "error";
}

std::string SourceLocation::format() const { return fmt::format("{}:{}:{}", file, line, column); }

std::string SourceSpan::format() const {
  if (start.line != end.line) {
    return fmt::format("{}:{}.{}-{}.{}", start.file, start.line, start.column, end.line, end.column);
  }
  if (start.column == end.column) return start.format();
  return fmt::format("{}:{}:{}-{}", start.file, start.line, start.column, end.column);
}

Diagnostic Diagnostic::error(std::string_view code, std::string message) {
  Diagnostic d;
  d.code = std::string(code);
  d.message = std::move(message);
  d.severity = Severity::Error;
  return d;
}

Diagnostic Diagnostic::warning(std::string_view code, std::string message) {
  Diagnostic d = error(code, std::move(message));
  d.severity = Severity::Warning;
  return d;
}

Diagnostic Diagnostic::with_context(std::string text) && {
  context = std::move(text);
  return std::move(*this);
}
Diagnostic Diagnostic::with_help(std::string text) && {
  help = std::move(text);
  return std::move(*this);
}
Diagnostic Diagnostic::with_note(std::string text) && {
  note = std::move(text);
  return std::move(*this);
}
Diagnostic Diagnostic::with_suggestion(std::string text) && {
  suggestions.push_back(std::move(text));
  return std::move(*this);
}
Diagnostic Diagnostic::with_context(std::string text) const& { return Diagnostic(*this).with_context(std::move(text)); }
Diagnostic Diagnostic::with_help(std::string text) const& { return Diagnostic(*this).with_help(std::move(text)); }
Diagnostic Diagnostic::with_note(std::string text) const& { return Diagnostic(*this).with_note(std::move(text)); }
Diagnostic Diagnostic::with_suggestion(std::string text) const& {
  return Diagnostic(*this).with_suggestion(std::move(text));
}

std::string Diagnostic::extract_context(std::string_view source, const SourceSpan& span) {
  const auto lines = split_lines(source);
  const std::size_t line_no = span.start.line;
  if (line_no == 0 || line_no > lines.size()) return {};
  const std::string_view line = lines[line_no - 1];

  // Columns are byte positions; the end column is applied to the start line
  // even for spans over several lines, clipped to that line's last byte. A
  // start column can point at most one past the line's end: anything further
  // names nothing on the line, and a bad span must not size the caret line.
  const std::size_t s = std::min(span.start.column == 0 ? 0 : span.start.column - 1, line.size());
  const std::size_t e = span.end.column == 0 ? 0 : span.end.column - 1;
  const std::size_t last = line.empty() ? 0 : line.size() - 1;
  const std::size_t t = std::min(e, last);
  const std::size_t carets = t >= s ? t - s + 1 : 1;

  return fmt::format("{:>4} | {}\n{:>4} | {}{}\n", line_no, line, "", std::string(s, ' '),
                     std::string(carets, '^'));
}

bool colors_enabled() {
  const char* value = std::getenv("NO_COLOR");
  if (value == nullptr) return true;
  return !support::is_valid_utf8(value);
}

std::string Diagnostic::format(std::optional<std::string_view> source) const {
  const bool colored = colors_enabled();
  const std::string_view color = severity_color(severity);

  std::string out = paint(colored, color, to_string(severity));
  if (code) out += paint(colored, color, fmt::format("[{}]", *code));
  out += ": ";
  out += message;
  out += '\n';

  if (span) {
    out += "  ";
    out += paint(colored, kCyan, "--> " + span->start.format());
    out += '\n';
    if (source) {
      std::string excerpt = extract_context(*source, *span);
      if (!excerpt.empty()) {
        out += "   |\n";
        out += excerpt;
      }
    }
  }
  if (note) out += fmt::format("   = {}: {}\n", paint(colored, kBlue, "note"), *note);
  if (help) out += fmt::format("   = {}: {}\n", paint(colored, kBlue, "help"), *help);
  for (const auto& suggestion : suggestions) {
    out += fmt::format("     = {}: {}\n", paint(colored, kBlue, "suggestion"), suggestion);
  }
  return out;
}

}  // namespace kivo::diagnostics

/*
 * Pins down, byte for byte, the text a diagnostic renders to: a header, an arrow line, a source
 * excerpt with carets, then note, help and suggestions. The excerpt needs both a span and a source
 * text that has the span's line; otherwise it is left out. Colour depends on NO_COLOR at the time
 * of each format call, so the tests of whole diagnostics hold an environment guard while they
 * format. Excerpts and span texts are also tested alone, where colour plays no part.
 */
#include <gtest/gtest.h>

#include "diagnostics/diagnostic.hpp"
#include "diagnostics/env_guard.hpp"

namespace {

using kivo::diagnostics::Diagnostic;
using kivo::diagnostics::Severity;
using kivo::diagnostics::SourceLocation;
using kivo::diagnostics::SourceSpan;
using kivo::testing::EnvGuard;

// Both ends lie in the same file. The fourth field stays 0, since none of the expected texts
// depends on it.
SourceSpan span(std::size_t line, std::size_t col, std::size_t end_line, std::size_t end_col,
                std::string file = "main.k") {
  return SourceSpan{SourceLocation{file, line, col, 0}, SourceLocation{file, end_line, end_col, 0}};
}

const char* kSource = "fn main() {\nlet s = \"abc;\n}\n";

Diagnostic unterminated() {
  Diagnostic d = Diagnostic::error("E1001", "unterminated string literal")
                     .with_help("Check syntax and try again")
                     .with_suggestion("Check for syntax errors near the reported location.");
  d.span = span(2, 9, 2, 13);
  return d;
}

TEST(DiagnosticFormat, RendersTheFullLayoutWithoutColour) {
  EnvGuard no_color("NO_COLOR", "1");
  EXPECT_EQ(unterminated().format(kSource),
            "error[E1001]: unterminated string literal\n"
            "  --> main.k:2:9\n"
            "   |\n"
            "   2 | let s = \"abc;\n"
            "     |         ^^^^^\n"
            "   = help: Check syntax and try again\n"
            "     = suggestion: Check for syntax errors near the reported location.\n");
}

TEST(DiagnosticFormat, ColoursFollowNoColorOnEveryCall) {
  // Formatted below without a source, so the coloured text has the arrow line but no excerpt,
  // although the span is set.
  Diagnostic d = unterminated();
  d.note = "n";
  const std::string colored =
      "\x1b[1;31merror\x1b[0m\x1b[1;31m[E1001]\x1b[0m: unterminated string literal\n"
      "  \x1b[36m--> main.k:2:9\x1b[0m\n"
      "   = \x1b[34mnote\x1b[0m: n\n"
      "   = \x1b[34mhelp\x1b[0m: Check syntax and try again\n"
      "     = \x1b[34msuggestion\x1b[0m: Check for syntax errors near the reported location.\n";
  {
    EnvGuard unset("NO_COLOR", std::nullopt);
    EXPECT_EQ(d.format(), colored);
  }
  {
    // An empty value still switches colour off: it is enough that the variable is set.
    EnvGuard empty("NO_COLOR", "");
    EXPECT_EQ(d.format().find('\x1b'), std::string::npos) << d.format();
  }
  {
    // The byte 0xFF alone is not valid UTF-8, and such a value is treated as if the variable were
    // not set, so the colours stay.
    EnvGuard not_text("NO_COLOR", "\xFF");
    EXPECT_EQ(d.format(), colored);
  }
  {
    EnvGuard warning_unset("NO_COLOR", std::nullopt);
    Diagnostic w;
    w.severity = Severity::Warning;
    w.message = "m";
    EXPECT_EQ(w.format(), "\x1b[1;33mwarning\x1b[0m: m\n");
  }
}

TEST(DiagnosticFormat, HeaderAndTrailerLines) {
  EnvGuard no_color("NO_COLOR", "1");
  struct Case {
    const char* name;
    Diagnostic diagnostic;
    std::optional<std::string> source;
    std::string expected;
  };
  // Has no code at all, so the header carries no brackets. The fatal case below has an empty code,
  // which still prints as "fatal[]".
  Diagnostic no_code;
  no_code.severity = Severity::Warning;
  no_code.message = "unused";
  // Help holds one text, so the second call replaces the first, while suggestions add up in call
  // order. The context is stored but not rendered.
  Diagnostic twice = Diagnostic::error("E1", "m").with_help("first").with_help("second")
                         .with_note("n").with_context("hidden context")
                         .with_suggestion("s1").with_suggestion("s2");
  Diagnostic beyond = Diagnostic::error("E1", "m");
  beyond.span = span(7, 1, 7, 1);
  Diagnostic spanned = Diagnostic::error("E1", "m");
  spanned.span = span(2, 1, 2, 3);
  Diagnostic fatal = Diagnostic::error("", "m");
  fatal.severity = Severity::Fatal;
  const Case cases[] = {
      {"no code", no_code, std::nullopt, "warning: unused\n"},
      {"empty code", fatal, std::nullopt, "fatal[]: m\n"},
      {"note before help, suggestions in order, no context", twice, std::nullopt,
       "error[E1]: m\n   = note: n\n   = help: second\n     = suggestion: s1\n     = suggestion: s2\n"},
      {"line past the end: arrow only", beyond, std::string(kSource), "error[E1]: m\n  --> main.k:7:1\n"},
      {"span without source: arrow only", spanned, std::nullopt, "error[E1]: m\n  --> main.k:2:1\n"},
      {"source without span: header only", Diagnostic::error("E1", "m"), std::string(kSource),
       "error[E1]: m\n"},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> source;
    // The view points into the case table, which outlives the format call.
    if (c.source) source = *c.source;
    EXPECT_EQ(c.diagnostic.format(source), c.expected) << c.name;
  }
}

TEST(DiagnosticExtractContext, ClipsCaretsToTheStartLine) {
  struct Case {
    const char* name;
    std::string source;
    SourceSpan span;
    std::string expected;
  };
  const Case cases[] = {
      {"line 0", "abc\n", span(0, 1, 0, 2), ""},
      {"past the last line", "abc\n", span(2, 1, 2, 2), ""},
      {"column 0 acts as column 1", "abcdef", span(1, 0, 1, 3), "   1 | abcdef\n     | ^^^\n"},
      {"end before start", "abcdef", span(1, 4, 1, 2), "   1 | abcdef\n     |    ^\n"},
      {"end column 0", "abcdef", span(1, 3, 1, 0), "   1 | abcdef\n     |   ^\n"},
      {"multi-line span with end left of start", "abcdef\nxy\n", span(1, 4, 2, 1),
       "   1 | abcdef\n     |    ^\n"},
      {"end past the line", "abc", span(1, 2, 1, 40), "   1 | abc\n     |  ^^\n"},
      {"start just past the line", "abc", span(1, 4, 1, 4), "   1 | abc\n     |    ^\n"},
      {"start far past the line: caret just past its end", "abc", span(1, 6, 1, 9), "   1 | abc\n     |    ^\n"},
      {"huge start column", "abc", span(1, SIZE_MAX, 1, SIZE_MAX), "   1 | abc\n     |    ^\n"},
      {"empty line", "a\n\nb", span(2, 1, 2, 5), "   2 | \n     | ^\n"},
      {"carriage returns dropped", "ab\r\ncd\r\n", span(2, 1, 2, 2), "   2 | cd\n     | ^^\n"},
      {"a lone carriage return stays", "ab\rcd", span(1, 1, 1, 1), "   1 | ab\rcd\n     | ^\n"},
      {"five-digit line number", std::string(12344, '\n') + "x", span(12345, 1, 12345, 1),
       "12345 | x\n     | ^\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Diagnostic::extract_context(c.source, c.span), c.expected) << c.name;
  }
}

TEST(SourceSpanFormat, NamesFileLineAndColumns) {
  struct Case {
    SourceSpan span;
    std::string expected;
  };
  // Equal ends print as one position, a range within a line repeats only the column, and a range
  // over several lines switches to dots, as in 2.9-4.1.
  const Case cases[] = {
      {span(2, 9, 2, 9), "main.k:2:9"},
      {span(2, 9, 2, 13), "main.k:2:9-13"},
      {span(2, 9, 4, 1), "main.k:2.9-4.1"},
      {span(0, 0, 0, 0, ""), ":0:0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.span.format(), c.expected);
  }
  // The last field, 99 here, does not appear in the text.
  EXPECT_EQ((SourceLocation{"a.k", 3, 4, 99}.format()), "a.k:3:4");
}

}  // namespace

/*
 * Checks how byte offsets become line and column positions, and how those positions become source
 * excerpts and diagnostics. The table tests compare rendered text, so one string covers a whole
 * position or excerpt. The last test advances a LocatedInput through its source, then builds
 * diagnostics from hand-made spans.
 */
#include "frontend/parser/location.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/debug_text.hpp"

namespace kivo::frontend::parser::location {
namespace {

std::string show(const Position& p) {
  return std::to_string(p.offset) + "@" + std::to_string(p.line) + ":" + std::to_string(p.column);
}

TEST(Location, PositionFromOffset) {
  struct Case {
    std::string source;
    size_t offset;
    std::string expected;  // offset@line:column
  };
  // Offsets count bytes, columns count characters. Offset 1 falls inside the two-byte "é" and
  // moves on to 2, which is column 2. Offset 99 is clamped to the length 5.
  const Case cases[] = {
      {"ab\ncd", 3, "3@2:1"},  {"ab\ncd", 2, "2@1:3"}, {"ab\ncd", 99, "5@2:3"},
      {"é!", 1, "2@1:2"},      {"a\r\nb", 2, "2@1:3"}, {"", 4, "0@1:1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(position_from_offset(c.source, c.offset)), c.expected)
        << support::debug_quoted(c.source) << " at " << c.offset;
  }
}

TEST(Location, ExtractLine) {
  struct Case {
    std::string source;
    size_t line;
    std::optional<std::string> expected;
  };
  // Lines count from 1, and a final newline starts no further line. An empty line in the middle is
  // found as "", distinct from nullopt.
  const Case cases[] = {
      {"a\r\nb", 1, "a"}, {"a\r\nb", 2, "b"}, {"x\n", 1, "x"},         {"x\n", 2, std::nullopt},
      {"x", 0, std::nullopt}, {"", 1, std::nullopt}, {"a\rb\n", 1, "a\rb"}, {"\n\nz", 2, ""},
  };
  for (const auto& c : cases) {
    auto got = extract_line(c.source, c.line);
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.expected)
        << support::debug_quoted(c.source) << " line " << c.line;
  }
}

TEST(Location, CreateContext) {
  auto span = [](uint64_t l1, uint64_t c1, uint64_t l2, uint64_t c2) {
    return Span{Position{0, l1, c1}, Position{0, l2, c2}};
  };
  struct Case {
    Span span;
    std::string expected;
  };
  const std::string source = "ab\ncdefgh";
  // The end column is exclusive: 3 to 6 gives three carets. An empty span or one ending on a later
  // line gets one. Column 7, just past "cdefgh", can still be marked; column 8 cannot.
  const Case cases[] = {
      {span(2, 3, 2, 6), "cdefgh\n  ^^^"},
      {span(2, 3, 2, 3), "cdefgh\n  ^"},
      {span(2, 3, 3, 1), "cdefgh\n  ^"},
      {span(2, 0, 2, 3), "cdefgh\n"},
      {span(2, 8, 2, 9), "cdefgh\n"},
      {span(2, 7, 2, 8), "cdefgh\n      ^"},
      {span(2, 1, 2, UINT64_MAX), "cdefgh\n^^^^^^^"},
      {span(0, 1, 1, 1), ""},
      {span(9, 1, 9, 2), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(create_context(source, c.span), c.expected)
        << c.span.start.line << ":" << c.span.start.column << "-" << c.span.end.line << ":"
        << c.span.end.column;
  }
}

TEST(Location, LocatedInputAndDiagnostic) {
  auto in = LocatedInput::from_source("fé\nxyz");
  in.advance("fé\n");
  EXPECT_EQ(show(in.position), "4@2:1");
  EXPECT_EQ(in.rest, "xyz");
  auto s = in.current_span(99);
  EXPECT_EQ(show(s.end), "7@2:4");
  // Slice offsets count from the start of the source, so text already consumed can still be read.
  EXPECT_EQ(in.slice(1, 3), "é");
  in.advance("much more than is left");
  EXPECT_EQ(in.rest, "");

  Position p5{4, 1, 5};
  auto d = parse_error_diagnostic("E1001", "Parse error", Span{p5, p5}, "main.k");
  EXPECT_EQ(d.context, "at main.k:1:5");
  EXPECT_EQ(d.code, "E1001");
  EXPECT_EQ(d.severity, diagnostics::Severity::Error);
  auto wide = parse_error_diagnostic("", "m", Span{p5, Position{8, 1, 9}}, "main.k");
  EXPECT_EQ(wide.context, "at main.k:1:5-9");
  EXPECT_EQ(wide.code, "");
}

}  // namespace
}  // namespace kivo::frontend::parser::location

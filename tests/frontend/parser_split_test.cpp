// The `||` split keeps its first reading of the text before the "||" when
// the split is abandoned and that reading never met the cut. Whatever the
// shortcut does, every result must equal the parse that reads the whole
// text again: the same trees, the same unread rest, the same failure and
// the same furthest failure position.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/expr.hpp"
#include "frontend/parser/parse_session.hpp"
#include "frontend/parser/top_level.hpp"
#include "parse_tree.hpp"
#include "support/stack_headroom.hpp"

namespace {

namespace parser = kivo::frontend::parser;
using kivo::test::bin;
using kivo::test::lit;
using kivo::test::rest_of;
using kivo::test::show_tree;
using kivo::test::var;

// The whole outcome of a file parse, on one line.
std::string file_outcome(const std::string& source) {
  std::string out;
  kivo::support::run_on_fresh_stack(
      [&] {
        std::optional<size_t> furthest;
        auto r = parser::top_level::parse_kivo(source, &furthest);
        out = r.ok() ? kivo::frontend::ast::debug_text(r.value()) + " rest=" + std::string(r.rest())
                     : r.failure().debug_text();
        out += " furthest=" + (furthest ? std::to_string(*furthest) : std::string("none"));
      },
      size_t(256) << 20);
  return out;
}

// The same parse with the first reading never kept.
std::string file_outcome_reread(const std::string& source) {
  parser::set_reread_split_left(true);
  std::string out = file_outcome(source);
  parser::set_reread_split_left(false);
  return out;
}

std::string expr_outcome(const std::string& text) {
  std::string out;
  kivo::support::run_on_fresh_stack([&] { out = show_tree(parser::expr::parse_expr(text)); }, size_t(64) << 20);
  return out;
}

TEST(ParserSplit, LeftPartsThatDoOrDoNotReadUpToTheCut) {
  const std::string point_lit =
      "StructLit { variant: \"Point\", fields: [(\"x\", " + bin("||", var("a"), var("b")) + ")] }";
  struct Case {
    const char* input;
    std::string expected;
  };
  const Case cases[] = {
      // The left part is one operand: the split holds.
      {"a || b", rest_of(bin("||", var("a"), var("b")), "")},
      {"a || b || c", rest_of(bin("||", var("a"), bin("||", var("b"), var("c"))), "")},
      // The struct literal runs into the cut: read again, whole.
      {"Point { x: a || b }", rest_of(point_lit, "")},
      // A call whose arguments run into the cut.
      {"f(a || b)", rest_of(kivo::test::call("None", "f", "[" + bin("||", var("a"), var("b")) + "]"), "")},
      // The left reading stops well before the cut and is kept.
      {"x; y || z", rest_of(var("x"), "; y || z")},
      {"1 } || z", rest_of(lit(1), "} || z")},
      // A string holding "||" is read again as a whole.
      {"s == \"a || b\"", rest_of(bin("==", var("s"), "StringLit(\"a || b\")"), "")},
      // A block comment holding "||" ends past the cut.
      {"a /* || */ + b", rest_of(bin("+", var("a"), var("b")), "")},
      // A failure before the cut is the same failure on the whole text.
      {"- ; || b", "Error(Error { input: \"; || b\", code: Tag })"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expr_outcome(c.input), c.expected) << "input: " << c.input;
    parser::set_reread_split_left(true);
    EXPECT_EQ(expr_outcome(c.input), c.expected) << "input, read again: " << c.input;
    parser::set_reread_split_left(false);
  }
}

// Files chosen so that left parts meet the cut in each way the parser can:
// through braces, strings, comments, nested splits at the same "||",
// unclosed brackets and type arguments.
TEST(ParserSplit, KeptReadingsEqualReadingAgainOnChosenFiles) {
  const char* sources[] = {
      "fn main() { let t = 0; for i in 0..n { if i % 3 == 0 { t += f(i, p.m()); } else if i > 5 || i < 2 { t = 1; } } }",
      "fn main() { if x { a || b } else { c } }",
      "fn main() { let p = Point { x: a || b }; q }",
      "fn main() { f(a, \"x || y\") || g }",
      "fn main() { f(a, \"never closed || y) }",
      "fn main() { a // note || b\n || c }",
      "fn main() { a /* never closed || b }",
      "fn main() { v::<Vec<i64 || b>>() }",
      "fn main() { let c = |x| x + 1 || y; }",
      "fn main() { match m { 1 => a || b, _ => c } }",
      "fn main() { [a, b || c] }",
      "fn main() { (a || b) || c }",
      "fn main() { x { y } else || z }",
      "fn main() { n { a: b } || c }",
      "fn main() { m!(a, b) || c; w }",
      "fn main() { if a { 1 } else if b || c { 2 } }\nfn g() { a || }",
      "fn main() { return || x; }",
      "fn main() { a[0 || b }",
  };
  for (const char* source : sources) {
    EXPECT_EQ(file_outcome(source), file_outcome_reread(source)) << "source: " << source;
  }
}

// Random programs made of the tokens that decide where readings stop.
TEST(ParserSplit, KeptReadingsEqualReadingAgainOnRandomFiles) {
  const std::vector<std::string> tokens = {
      "||", "||", "||", "|", "|x|", "{", "}", "(", ")", "[", "]", "a", "b", "Point", "f", "1", "0..n",
      ",", ";", ":", "=", "=>", "+", "==", "&&", "&", "!", "-", "if", "else", "match", "let", "for", "in",
      "while", "return", "fn", "\"s || t\"", "\"open", "// c ||\n", "/* c || */", "/* open", "::<", ">",
      "<", "as", "i64", ".", "m", "?", "\n", "x:", "_", "'q'", "r\"raw ||\"", "#[a]", "mut"};
  std::mt19937 rng(4711);
  std::uniform_int_distribution<size_t> pick(0, tokens.size() - 1);
  std::uniform_int_distribution<int> length(1, 24);
  for (int n = 0; n < 1500; ++n) {
    std::string body;
    for (int i = length(rng); i > 0; --i) body += tokens[pick(rng)] + " ";
    std::string source = n % 2 ? "fn main() { " + body + "}" : body;
    ASSERT_EQ(file_outcome(source), file_outcome_reread(source)) << "source: " << source;
  }
}

}  // namespace

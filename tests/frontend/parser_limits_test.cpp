// Nesting limits and linear work: deep but sane input parses, absurd depth
// is refused with TooDeep (not a crash), and doubling the input at most
// about doubles the parser's work.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/parse_session.hpp"
#include "frontend/parser/top_level.hpp"
#include "support/stack_headroom.hpp"

namespace {

namespace parser = kivo::frontend::parser;

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  // The final size is known, so inputs of 100000 levels are built without reallocating.
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// One program per shape, nested `n` levels deep inside a function body.
struct Shape {
  const char* name;
  std::function<std::string(size_t)> build;
};

// Some shapes look flat in the text but must still count as depth: every `-`, `|x|` or `else if`
// holds the next one inside it, so 100000 of them are refused just like 100000 parentheses.
const Shape kShapes[] = {
    {"parentheses", [](size_t n) { return "let x = " + repeat("(", n) + "1" + repeat(")", n) + ";"; }},
    {"brackets", [](size_t n) { return "let x = " + repeat("[", n) + "1" + repeat("]", n) + ";"; }},
    {"blocks", [](size_t n) { return repeat("{ ", n) + "1" + repeat(" }", n); }},
    {"minus", [](size_t n) { return "let x = " + repeat("-", n) + "1;"; }},
    {"if", [](size_t n) { return repeat("if c { ", n) + "f()" + repeat(" }", n); }},
    {"else if", [](size_t n) { return "if c { }" + repeat(" else if c { }", n); }},
    {"closures", [](size_t n) { return "let f = " + repeat("|x| ", n) + "x;"; }},
    {"calls", [](size_t n) { return "let x = " + repeat("f(", n) + "1" + repeat(")", n) + ";"; }},
    {"types", [](size_t n) { return "let v: " + repeat("Vec<", n) + "i64" + repeat(">", n) + " = 1;"; }},
};

std::string in_main(const std::string& body) { return "fn main() -> i64 {\n" + body + "\n}\n"; }

// Parses on a stack big enough to walk and drop very deep trees.
std::string parse_outcome(const std::string& source, bool* whole = nullptr) {
  std::string outcome;
  kivo::support::run_on_fresh_stack(
      [&] {
        // The result lives and dies inside the lambda, because dropping a very deep tree needs the
        // large stack too. Only the string leaves.
        auto r = parser::top_level::parse_kivo(source);
        if (!r.ok()) {
          // The first 30 characters keep the opening `Failure(` or `Error(` without the input
          // text, which may be huge. The kind name is appended so that callers can search for it.
          outcome = r.failure().debug_text().substr(0, 30) + "… " +
                    std::string(parser::error_kind_name(r.failure().kind));
        } else {
          outcome = "ok";
          // Written on success only, so callers start with false. An outcome of "ok" is not enough
          // by itself, since parse_kivo can succeed and leave text unread.
          if (whole) *whole = r.rest().empty();
        }
      },
      size_t(1) << 30);
  return outcome;
}

TEST(ParserLimits, FiveHundredLevelsOfEveryShapeParse) {
  for (const Shape& shape : kShapes) {
    bool whole = false;
    EXPECT_EQ(parse_outcome(in_main(shape.build(500)), &whole), "ok") << "shape: " << shape.name;
    EXPECT_TRUE(whole) << "shape: " << shape.name;
  }
  bool whole = false;
  // 499 additions after the first `1` make 500 operands. Chains of `+` group to the left, so this
  // flat text also yields a tree about 500 levels deep.
  EXPECT_EQ(parse_outcome(in_main("1" + repeat(" + 1", 499)), &whole), "ok");
  EXPECT_TRUE(whole);
}

TEST(ParserLimits, AbsurdDepthIsTooDeep) {
  for (const Shape& shape : kShapes) {
    std::string outcome = parse_outcome(in_main(shape.build(100000)));
    // An ordinary syntax error in an item can come back as "ok" with unread text. The depth limit
    // must instead end the whole parse as a failure.
    EXPECT_NE(outcome.find("Failure("), std::string::npos) << "shape: " << shape.name << " got " << outcome;
    EXPECT_NE(outcome.find("TooDeep"), std::string::npos) << "shape: " << shape.name << " got " << outcome;
  }
}

TEST(ParserLimits, FlatChainsUpToTheOperandCap) {
  bool whole = false;
  // The cap counts operands, not operators: the first `1` plus kMaxChainOperands - 1 additions fit
  // exactly, and one more addition goes over.
  EXPECT_EQ(parse_outcome(in_main("1" + repeat(" + 1", parser::kMaxChainOperands - 1)), &whole), "ok");
  EXPECT_TRUE(whole);
  std::string over = parse_outcome(in_main("1" + repeat(" + 1", parser::kMaxChainOperands)));
  EXPECT_NE(over.find("TooDeep"), std::string::npos) << over;
}

// Rule entries for one whole parse (a deterministic measure of work).
uint64_t work(const std::string& source) {
  uint64_t entries = 0;
  kivo::support::run_on_fresh_stack(
      [&] {
        // The counter runs on from one parse to the next, so only the difference belongs to this
        // one.
        uint64_t before = parser::rule_entry_count();
        auto r = parser::top_level::parse_kivo(source);
        // Unread text is accepted here, since several of the growth inputs are left unclosed on
        // purpose.
        EXPECT_TRUE(r.ok());
        entries = parser::rule_entry_count() - before;
      },
      size_t(1) << 30);
  return entries;
}

TEST(ParserLimits, WorkGrowsLinearly) {
  // One function that passes through many rules: let, if, match, closure, index assignment, method
  // call and array.
  const std::string fn =
      "fn f(a: i64) -> i64 {\n  let x = a + 1;\n  if x > 2 { return x * 2; }\n"
      "  match x { 1 => { g(x) }, _ => h(|y| y + 1) }\n  v[x] = w.m(x, [1, 2]);\n  x\n}\n";
  struct Growth {
    const char* name;
    std::function<std::string(size_t)> build;
    // Size of the smaller input; the larger one has twice as many repeats. Small values are enough
    // where a level might double the work: going from 6 to 12 levels would then multiply it by 2^6
    // = 64.
    size_t n;
  };
  // Unclosed shapes fail only at the end of the text. An enclosing rule that then tries its next
  // alternative reads the same text again, and with nesting such repeats would multiply from level
  // to level.
  const Growth cases[] = {
      {"more functions", [&](size_t n) { return repeat(fn, n); }, 200},
      {"a || at the end", [&](size_t n) { return repeat(fn, n) + "a || b\n"; }, 200},
      {"deeper blocks", [](size_t n) { return in_main(repeat("{ x = ", n) + "1" + repeat(" }", n)); }, 200},
      {"deeper dictionaries or blocks", [](size_t n) { return in_main(repeat("{ match x { 1 => ", n) + "1" + repeat(" } }", n)); }, 150},
      {"deeper ifs", [](size_t n) { return in_main(repeat("if p { q } else { ", n) + "1" + repeat(" }", n)); }, 200},
      {"deeper closures", [](size_t n) { return in_main("f(" + repeat("|| g(", n) + "1" + repeat(")", n) + ")"); }, 200},
      {"unclosed calls", [](size_t n) { return in_main(repeat("super((", n) + "x"); }, 100},
      {"closures ending at a call", [](size_t n) { return in_main(repeat("||", n) + "()(" + repeat("||", n) + "(" + repeat("||", n) + "()(g,(("); }, 30},
      {"closures ending at an index", [](size_t n) { return in_main(repeat("||", n) + "[1][" + repeat("||", n) + "[" + repeat("||", n) + "[1][g,[["); }, 30},
      {"unclosed closures", [](size_t n) { return in_main("nn" + repeat("||", n) + "|"); }, 40},
      {"closures assigned unclosed arrays", [](size_t n) { return in_main(repeat("a = [2,b||||||", n)); }, 6},
      {"prefix operators on unclosed calls", [](size_t n) { return in_main("let x = " + repeat("f(|x|-", n)); }, 6},
      {"unclosed macro calls", [](size_t n) { return in_main("x = " + repeat("{m! ", n)); }, 16},
      {"operand tails after early returns", [](size_t n) { return in_main(repeat("||return- ", n)); }, 16},
      {"prefixed closures as statements", [](size_t n) { return in_main(repeat("||-||&||c", n)); }, 8},
      {"deeper patterns", [](size_t n) { return in_main("let " + repeat("S(", n) + "a, .." + repeat(")", n) + " = 1;"); }, 200},
  };
  for (const Growth& g : cases) {
    uint64_t small = work(g.build(g.n));
    uint64_t large = work(g.build(2 * g.n));
    // Linear work gives a factor near 2 and quadratic work one near 4, so 2.5 tells them apart
    // with some slack.
    EXPECT_LE(double(large), 2.5 * double(small)) << g.name << ": " << small << " -> " << large;
  }
}

// The split index must find exactly what a scan of the text finds.
TEST(ParserLimits, SplitIndexAgreesWithTheLiteralScan) {
  // The sources place `||` as an operator, as an empty parameter list, inside string and quote
  // literals, and after a stray `)`. The raw string holds a lone `(`, which would upset a bracket
  // count that did not skip literals.
  const std::string sources[] = {
      "fn main() { let a = x || y; let b = (p || q) && r; f(|| 1, |x| x || z); }",
      "fn f() { \"a || b\" == s; [a || b]; { a || b }; (a) || (b); ) || c; }\nx || y",
      "fn g() { if a || b { c } else { d || e } ((( a || b ) || c )) }\n(||)",
      "let s = '||'; let t = r\"(\"; u || v; w(|| (|| 0))",
  };
  for (const std::string& source : sources) {
    std::string indexed, scanned;
    kivo::support::run_on_fresh_stack(
        [&] {
          auto a = parser::top_level::parse_kivo(source);
          // Switches the split search to scanning the text for the second parse only. The setting
          // outlasts the call, so it is turned off right after; otherwise later sources and tests
          // would no longer use the index.
          parser::set_literal_split_scan(true);
          auto b = parser::top_level::parse_kivo(source);
          parser::set_literal_split_scan(false);
          // Tree and rest are compared together, so a split that yields the same tree but stops
          // elsewhere is caught too. If a parse fails, its failure text takes their place.
          indexed = a.ok() ? kivo::frontend::ast::debug_text(a.value()) + "|" + std::string(a.rest())
                           : a.failure().debug_text();
          scanned = b.ok() ? kivo::frontend::ast::debug_text(b.value()) + "|" + std::string(b.rest())
                           : b.failure().debug_text();
        },
        size_t(1) << 30);
    EXPECT_EQ(indexed, scanned) << "source: " << source;
  }
}

}  // namespace

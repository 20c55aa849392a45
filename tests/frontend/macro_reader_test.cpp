/*
 * Checks the reader of macro_rules! definitions by comparing one-line debug texts. A row pairs
 * source text with an expected string; the parsed result, success or failure, is flattened by the
 * shown() overloads, and expectations for successful reads go through the same code, with their
 * tokens built by hand from small helpers. Two further tests drive the nesting limit and the token
 * loop, which is called directly on a cursor to see where it stops.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/macro_expand.hpp"

namespace {

using namespace kivo::frontend::macro_expand;

MacroToken ident(std::string text) { return token::Ident{std::move(text)}; }
MacroToken punct(char32_t c) { return token::Punct{c}; }
MacroToken group(char32_t open, MacroTokens tokens) { return token::Group{open, std::move(tokens)}; }
// No separator means none was read, and no max means there is no upper bound. So `*` is min 0
// without max, `+` is min 1 without max, and `?` is 0 to 1.
MacroToken rep(MacroTokens tokens, std::optional<char32_t> separator, std::optional<uint64_t> min,
               std::optional<uint64_t> max) {
  return token::Repetition{std::move(tokens), separator, min, max};
}

struct Rule {
  MacroTokens pattern;
  MacroTokens expansion;
};

// The text is the name, a colon, then ` pattern => expansion;` for each rule in order, so a macro
// without rules gives just `m:`.
std::string shown(const std::string& name, const std::vector<Rule>& rules) {
  std::string out = name + ":";
  for (const Rule& r : rules) out += " " + debug_text(r.pattern) + " => " + debug_text(r.expansion) + ";";
  return out;
}

// Copies the parsed rules into local Rule values so that both sides of a comparison are formatted
// by the overload above.
std::string shown(const kivo::support::Result<DeclarativeMacro>& r) {
  if (!r) return "fails: " + r.error();
  std::vector<Rule> rules;
  for (const MacroPattern& p : r->rules) rules.push_back({p.pattern, p.expansion});
  return shown(r->name, rules);
}

TEST(MacroReader, ReadsDefinitionsOrFails) {
  const MacroToken sp = punct(' ');
  struct Case {
    std::string text;
    std::string expected;
  };
  // Spaces between the parts of a definition are dropped, but inside a pattern or expansion they
  // are tokens. `$x:expr` is one ident, while a space after the colon splits `$y: z` into `$y`,
  // ':', ' ' and `z`. A character after `$(...)` is a separator only if it fits what follows: in
  // `$(a), b` the comma stays a token of its own.
  const Case cases[] = {
      {"macro_rules!m{}", shown("m", {})},
      {"  macro_rules!  m  {  }  trailing", shown("m", {})},
      {"{ () => {} }", "fails: Expected 'macro_rules!'"},
      {"macro_rule", "fails: Expected 'macro_rules!'"},
      {"macro_rules! {", "fails: Expected macro name"},
      {"macro_rules! m (", "fails: Expected '{' after macro name"},
      {"macro_rules! m", "fails: Expected '{' after macro name"},
      {"macro_rules! m { x", "fails: Expected '(' for pattern"},
      {"macro_rules! m {", "fails: Expected '(' for pattern"},
      {"macro_rules! m { () x", "fails: Expected '=>' after pattern"},
      {"macro_rules! m { () =", "fails: Expected '=>' after pattern"},
      {"macro_rules! m { () => x", "fails: Expected '{' for expansion"},
      {"macro_rules! m { ($ x) => {} }", "fails: Expected '(' after '$'"},
      {"macro_rules! m { () => { $ } }", "fails: Expected '(' after '$'"},
      {"macro_rules! m { () => { 1 ", "fails: Expected '(' for pattern"},
      {"macro_rules! m { (a ] b) => {} }", "fails: Expected '=>' after pattern"},
      {"macro_rules! m { () => { 1 } }", shown("m", {{{}, {sp, ident("1"), sp}}})},
      {"macro_rules! m { (a) => {x}; (b) => {y} }", shown("m", {{{ident("a")}, {ident("x")}}, {{ident("b")}, {ident("y")}}})},
      {"macro_rules! m { (a) => {x} (b) => {y} }", shown("m", {{{ident("a")}, {ident("x")}}, {{ident("b")}, {ident("y")}}})},
      {"macro_rules! m { ($x:expr) => {} }", shown("m", {{{ident("$x:expr")}, {}}})},
      {"macro_rules! m { (a$x $y: z) => {} }",
       shown("m", {{{ident("a"), ident("$x"), sp, ident("$y"), punct(':'), sp, ident("z")}, {}}})},
      {"macro_rules! m { ($(a)ab*) => {} }", shown("m", {{{rep({ident("a")}, U'a', 0, {})}, {}}})},
      {"macro_rules! m { ($(a)ab c) => {} }", shown("m", {{{rep({ident("a")}, U'a', 0, {}), sp, ident("c")}, {}}})},
      {"macro_rules! m { ($($x:expr),*) => {} }", shown("m", {{{rep({ident("$x:expr")}, U',', 0, {})}, {}}})},
      {"macro_rules! m { ($(a);+) => {} }", shown("m", {{{rep({ident("a")}, U';', 1, {})}, {}}})},
      {"macro_rules! m { ($(a)?) => {} }", shown("m", {{{rep({ident("a")}, {}, 0, 1)}, {}}})},
      {"macro_rules! m { ($(a), b) => {} }", shown("m", {{{rep({ident("a")}, {}, 0, {}), punct(','), sp, ident("b")}, {}}})},
      {"macro_rules! m { ($(a)**) => {} }", shown("m", {{{rep({ident("a")}, {}, 0, {}), punct('*')}, {}}})},
      {"macro_rules! m { ($(a)→*) => {} }", shown("m", {{{rep({ident("a")}, U'→', 0, {})}, {}}})},
      {"macro_rules! m { () => { f[a{b}] } }",
       shown("m", {{{}, {sp, ident("f"), group('[', {ident("a"), group('{', {ident("b")})}), sp}}})},
      {"macro_rules! m { ($(a) => {} }", "fails: Expected '=>' after pattern"},
      {"macro_rules!\u3000größe\u00a0{ (ä_1) => {} }", shown("größe", {{{ident("ä_1")}, {}}})},
      {"macro_rules! m { () => {\xff} }", shown("m", {{{}, {punct(0xFFFD)}}})},
  };
  for (const Case& c : cases) {
    // The last rows go beyond ASCII: U+3000 and U+00A0 count as spaces around the name, and the
    // byte 0xFF, which is not valid UTF-8, is read as U+FFFD instead of failing.
    EXPECT_EQ(shown(parse_macro_rules(c.text)), c.expected) << "text: " << c.text;
  }
}

TEST(MacroReader, NestingIsBounded) {
  // With a limit of 1000, 999 parentheses plus the expansion's braces just fit, and 1000
  // parentheses are one level too many.
  auto nested = [](size_t depth) {
    return "macro_rules! m { () => {" + std::string(depth, '(') + std::string(depth, ')') + "} }";
  };
  // The expansion's braces are one level; each "(" one more.
  EXPECT_TRUE(parse_macro_rules(nested(kMaxMacroNesting - 1)));
  auto deep = parse_macro_rules(nested(kMaxMacroNesting));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error(), "Macro definition nested deeper than 1000");
  // Repetitions count against the same limit as plain groups. The 2000 openings meet a single `)`,
  // yet the error must be the nesting one, so the limit has to act before the missing brackets are
  // noticed.
  std::string repetitions;
  for (int i = 0; i < 2000; ++i) repetitions += "$(";
  auto repeated = parse_macro_rules("macro_rules! m { (" + repetitions + ") => {} }");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error(), "Macro definition nested deeper than 1000");
}

// The closing character is consumed, a stray bracket is not: `a b) c` leaves ` c`, but `a] c`
// leaves `] c` for the caller to report. The end of the text also ends the list without a failure,
// even inside an open group, as `(x` shows.
TEST(MacroReader, TokensStopAtTheClosingCharacterOrAStrayBracket) {
  struct Case {
    std::string text;
    char32_t closing;
    MacroTokens expected;
    std::string rest;
  };
  const Case cases[] = {
      {"a b) c", ')', {ident("a"), punct(' '), ident("b")}, " c"},
      {"a] c", ')', {ident("a")}, "] c"},
      {"ab", '}', {ident("ab")}, ""},
      {"(x", '}', {group('(', {ident("x")})}, ""},
  };
  for (const Case& c : cases) {
    MacroCursor cursor(c.text);
    MacroTokens got;
    ASSERT_TRUE(parse_macro_tokens(cursor, got, c.closing)) << c.text;
    EXPECT_EQ(debug_text(got), debug_text(c.expected)) << c.text;
    // Draining the cursor character by character shows exactly where the token loop stopped.
    std::u32string rest;
    while (auto ch = cursor.take()) rest += *ch;
    // Widening byte by byte is right for ASCII only; a row whose rest holds other characters would
    // need decoding first.
    EXPECT_EQ(rest, std::u32string(c.rest.begin(), c.rest.end())) << c.text;
    // Each level entered must be left again, also when the text ends inside a group.
    EXPECT_EQ(cursor.depth, 0u) << c.text;
  }
}

}  // namespace

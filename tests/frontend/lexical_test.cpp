/*
 * Table tests for the lowest layer of the parser: literal tokens, identifiers, blanks and
 * comments, paths and attributes. The rules return different value types, so rule and token wrap
 * each one in a function from input to text, which lets a single table hold them all. The wrappers
 * also check that the unread rest lies at the end of the input. Digit separator removal works on
 * plain strings and has its own small table.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/parser/parser.hpp"
#include "parse_check.hpp"

namespace kivo::frontend::parser::parser {
namespace {

using test::describe;
using test::is_suffix_view;

// These overloads must stand before the rule template. Its call to show depends on T, and for
// standard library types argument lookup searches namespace std, so an overload declared further
// down here would not be found.
std::string show(std::string_view s) { return support::debug_quoted(s); }
std::string show(const Unit&) { return "()"; }
// Each item is quoted, so a comma or bracket inside an item can't be mistaken for the list's own
// punctuation.
std::string show(const std::vector<std::string>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + support::debug_quoted(v[i]);
  return out + "]";
}

// Each row: a rule run on an input, and the one-line outcome expected
// (`ok <value> rest=<rest>` or the failure's debug text).
struct Case {
  // The name only labels failure messages; run decides what is tested.
  std::string name;
  std::function<std::string(std::string_view)> run;
  std::string input;
  std::string expected;
};

// T is deduced from the function pointer, which limits this wrapper to rules taking just the
// input. The rest is checked for refused inputs as well as accepted ones.
template <class T>
std::function<std::string(std::string_view)> rule(ParseResult<T> (*fn)(std::string_view)) {
  return [fn](std::string_view in) {
    auto r = fn(in);
    EXPECT_TRUE(is_suffix_view(in, r.rest())) << "rest outside input for " << show(in);
    return describe(r, [](const T& v) { return show(v); });
  };
}

// literal_token takes a second argument and so can't go through rule. The literal is captured by
// copy, because the returned function is used after this parameter is gone.
std::function<std::string(std::string_view)> token(std::string literal) {
  return [literal](std::string_view in) {
    auto r = literal_token(in, literal);
    EXPECT_TRUE(is_suffix_view(in, r.rest()));
    return describe(r, [](std::string_view v) { return show(v); });
  };
}

TEST(Lexical, RulesTable) {
  // A non-ASCII letter may continue an identifier but not start one. Reserved words fail with
  // Verify rather than Tag, though self and crate are let through.
  const auto ident = rule(parse_ident);
  // This form succeeds on any input in the table: an unclosed comment is not an error but is left
  // in the rest.
  const auto skip0 = rule(skip_ws_and_comments0);
  const auto skip1 = rule(skip_ws_and_comments1);
  // A "::" is taken only together with a segment after it, so "a::let" and "Vec::<T>" give it
  // back. Here super is a valid first segment, although the identifier rule refuses it.
  const auto path = rule(parse_path);
  // The end is the bracket that matches the opening one, and brackets inside string literals don't
  // count. In the row with two backslashes, the first escapes the second, so the quote after them
  // closes the string.
  const auto attr = rule(parse_attribute);
  // Blanks between attributes are consumed, but those after the last one stay in the rest. Once
  // "#[" has been read, a missing end is an error and not the end of the list.
  const auto attrs = rule(parse_attributes);
  const Case cases[] = {
      // Keywords are whole words; punctuation is an exact prefix.
      {"let", token("let"), "letter", R"~(Error(Error { input: "letter", code: Tag }))~"},
      {"let", token("let"), "let_x", R"~(Error(Error { input: "let_x", code: Tag }))~"},
      {"let", token("let"), "let2", R"~(Error(Error { input: "let2", code: Tag }))~"},
      {"let", token("let"), "leté", R"~(Error(Error { input: "leté", code: Tag }))~"},
      {"let", token("let"), "let x", R"~(ok "let" rest=" x")~"},
      {"let", token("let"), "let(", R"~(ok "let" rest="(")~"},
      {"let", token("let"), "Let x", R"~(Error(Error { input: "Let x", code: Tag }))~"},
      {"&mut", token("&mut"), "&mutable", R"~(Error(Error { input: "&mutable", code: Tag }))~"},
      {"<<=", token("<<="), "<<", R"~(Error(Error { input: "<<", code: Tag }))~"},
      {"->", token("->"), "->x", R"~(ok "->" rest="x")~"},
      {"macro_rules!", token("macro_rules!"), "macro_rules!m", R"~(ok "macro_rules!" rest="m")~"},
      // Identifiers.
      {"ident", ident, "letter = 5", R"~(ok "letter" rest=" = 5")~"},
      {"ident", ident, "Let", R"~(ok "Let" rest="")~"},
      {"ident", ident, "self.x", R"~(ok "self" rest=".x")~"},
      {"ident", ident, "crate", R"~(ok "crate" rest="")~"},
      {"ident", ident, "aé+", R"~(ok "aé" rest="+")~"},
      {"ident", ident, "x²", R"~(ok "x²" rest="")~"},
      {"ident", ident, "_1", R"~(ok "_1" rest="")~"},
      {"ident", ident, "_", R"~(ok "_" rest="")~"},
      {"ident", ident, "let", R"~(Error(Error { input: "let", code: Verify }))~"},
      {"ident", ident, "super::x", R"~(Error(Error { input: "super::x", code: Verify }))~"},
      {"ident", ident, "defer", R"~(Error(Error { input: "defer", code: Verify }))~"},
      {"ident", ident, "é", R"~(Error(Error { input: "é", code: Tag }))~"},
      {"ident", ident, "1a", R"~(Error(Error { input: "1a", code: Tag }))~"},
      {"ident", ident, "", R"~(Error(Error { input: "", code: Tag }))~"},
      // Blanks.
      {"skip0", skip0, " /* c */ x", R"~(ok () rest="x")~"},
      {"block", rule(block_comment), "/* a /* b */ c */", R"~(ok () rest=" c */")~"},
      {"skip0", skip0, "/* a /* b */ c */", R"~(ok () rest="c */")~"},
      {"skip0", skip0, "/**/x", R"~(ok () rest="x")~"},
      {"skip0", skip0, "/*/", R"~(ok () rest="/*/")~"},
      {"skip0", skip0, "\fx", R"~(ok () rest="\u{c}x")~"},
      {"skip0", skip0, "\u00a0x", R"~(ok () rest="\u{a0}x")~"},
      {"skip0", skip0, "// x", R"~(ok () rest="")~"},
      {"skip0", skip0, "// x\ry", R"~(ok () rest="y")~"},
      {"skip0", skip0, " / x", R"~(ok () rest="/ x")~"},
      {"skip0", skip0, "  /* open", R"~(ok () rest="/* open")~"},
      {"skip1", skip1, "x", R"~(Error(Error { input: "x", code: Tag }))~"},
      {"skip1", skip1, "/* open", R"~(Error(Error { input: " open", code: TakeUntil }))~"},
      {"skip1", skip1, "\t//c\n y", R"~(ok () rest="y")~"},
      // Paths.
      {"path", path, "a :: /* c */ b", R"~(ok ["a", "b"] rest="")~"},
      {"path", path, ":: a::b c", R"~(ok ["a", "b"] rest="c")~"},
      {"path", path, "Vec::<T>", R"~(ok ["Vec"] rest="::<T>")~"},
      {"path", path, "a::", R"~(ok ["a"] rest="::")~"},
      {"path", path, "super::x", R"~(ok ["super", "x"] rest="")~"},
      {"path", path, "selfish::x", R"~(ok ["selfish", "x"] rest="")~"},
      {"path", path, "a::let", R"~(ok ["a"] rest="::let")~"},
      {"path", path, "let", R"~(Error(Error { input: "let", code: Verify }))~"},
      // Attributes.
      {"attr", attr, "#[a[b]c]", R"~(ok "a[b]c" rest="")~"},
      {"attr", attr, "#[  test  ]", R"~(ok "test" rest="")~"},
      {"attr", attr, "#[\u3000x\f]", R"~(ok "x" rest="")~"},
      {"attr", attr, "#[]", R"~(ok "" rest="")~"},
      {"attr", attr, "#[a]]", R"~(ok "a" rest="]")~"},
      {"attr", attr, "#[a", R"~(Error(Error { input: "a", code: TakeUntil }))~"},
      {"attr", attr, "# [a]", R"~(Error(Error { input: "# [a]", code: Tag }))~"},
      {"attr", attr, R"~(#[doc = "x]"] y)~", R"~(ok "doc = \"x]\"" rest=" y")~"},
      {"attr", attr, R"~(#[p = "\\"] y)~", R"~(ok "p = \"\\\\\"" rest=" y")~"},
      {"attrs", attrs, "#[a] // c\n /* d */ #[b]  fn", R"~(ok ["a", "b"] rest="  fn")~"},
      {"attrs", attrs, "  fn", R"~(ok [] rest="  fn")~"},
      {"attrs", attrs, " #[a] #[b", R"~(Error(Error { input: "b", code: TakeUntil }))~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.run(c.input), c.expected) << c.name << " on " << show(c.input);
  }
}

TEST(Lexical, StripDigitSeparators) {
  struct StripCase {
    std::string input, expected;
  };
  // Only underscores are removed and nothing is checked: letters of a hex number stay, and "___"
  // becomes an empty string, so a caller can't rely on getting a digit back.
  const StripCase cases[] = {{"1_000_000", "1000000"}, {"___", ""}, {"FF_FF", "FFFF"}, {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(strip_digit_separators(c.input), c.expected) << "input " << show(c.input);
  }
}

}  // namespace
}  // namespace kivo::frontend::parser::parser

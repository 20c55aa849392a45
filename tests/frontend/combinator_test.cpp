/*
 * Runs the parser combinators on short inputs and compares a one-line rendering of each outcome
 * with the expected text. Two kinds of refusal matter throughout: an Error lets alternatives,
 * options and lists carry on, while a Failure has to come out unchanged. The last part drives a
 * recursive rule through a nesting guard inside a parse session, whose depth limit and tripped
 * state are shared by the rules run during that session.
 */
#include "frontend/parser/combinator.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/parser/parse_session.hpp"
#include "frontend/parser/parser.hpp"
#include "parse_check.hpp"

namespace kivo::frontend::parser {
namespace {

using test::describe;

std::string show_list(const std::vector<std::string>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + v[i];
  return out + "]";
}

TEST(ParseFailure, DebugText) {
  struct Case {
    ParseFailure failure;
    std::string expected;
  };
  // The expected texts are raw strings, so the first row wants a backslash and an n where the
  // input has a real newline: debug_text escapes its input.
  const Case cases[] = {
      {error("x\ny", ErrorKind::Tag), R"~(Error(Error { input: "x\ny", code: Tag }))~"},
      {failure("", ErrorKind::TooDeep), R"~(Failure(Error { input: "", code: TooDeep }))~"},
      {error("}", ErrorKind::SeparatedList),
       R"~(Error(Error { input: "}", code: SeparatedList }))~"},
      {incomplete(), "Incomplete(Unknown)"},
      {incomplete(3), "Incomplete(Size(3))"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.failure.debug_text(), c.expected);
}

TEST(SeparatedList, EndsBeforeTrailingSeparatorAndStopsOnFailure) {
  // Elements are identifiers; a "!" is an unrecoverable element failure.
  auto element = [](std::string_view in) -> ParseResult<std::string> {
    // This has to be tested before parse_ident, which would refuse "!" with an Error; the list
    // takes an Error as its normal end, so the row "a, !" would then succeed with [a].
    if (starts_with(in, "!")) return failure(in, ErrorKind::Fail);
    return parser::parse_ident(in);
  };
  struct Case {
    std::string input;
    bool min_one;
    std::string expected;
  };
  // A separator belongs to the list only if an element follows it: "a,)" reads a, tries an element
  // at ")", and gives back ",)" with the comma still in it. Blanks and comments around elements
  // are skipped, even after the last one, hence rest "x" in the " a ,\n b  x" row.
  const Case cases[] = {
      {")", false, R"~(ok [] rest=")")~"},
      {"a,)", false, R"~(ok [a] rest=",)")~"},
      {",a)", false, R"~(ok [] rest=",a)")~"},
      {"a, , b)", false, R"~(ok [a] rest=", , b)")~"},
      {"a , /* c */ b ,c", false, R"~(ok [a, b, c] rest="")~"},
      {" a ,\n b  x", false, R"~(ok [a, b] rest="x")~"},
      {"a, !", false, R"~(Failure(Error { input: "!", code: Fail }))~"},
      {")", true, R"~(Error(Error { input: ")", code: Tag }))~"},
      {"  let", true, R"~(Error(Error { input: "let", code: Verify }))~"},
  };
  for (const auto& c : cases) {
    auto r = separated_list(c.input, ",", element, c.min_one);
    EXPECT_TRUE(r.is_failure() || test::is_suffix_view(c.input, r.rest()));
    EXPECT_EQ(describe(r, show_list), c.expected) << "input " << c.input;
  }
}

TEST(Combinators, ChoiceOptionAndRepetition) {
  auto a = [](std::string_view in) { return tag(in, "a"); };
  auto b = [](std::string_view in) { return tag(in, "b"); };
  // The result type is spelled out so that this lambda yields a ParseResult, as the two tag rules
  // do.
  auto fatal = [](std::string_view in) -> ParseResult<std::string_view> {
    return failure(in, ErrorKind::Fail);
  };
  // Succeeds without consuming input. A repetition that accepted this would never end, so many0
  // has to answer with an error of its own kind, Many0.
  auto nothing = [](std::string_view in) { return success(in, std::string_view()); };
  auto show = [](std::string_view v) { return std::string(v); };
  auto show_n = [](const std::vector<std::string_view>& v) { return std::to_string(v.size()); };

  EXPECT_EQ(describe(alt("bx", a, b), show), R"~(ok b rest="x")~");
  EXPECT_EQ(describe(alt("cx", a, b), show), R"~(Error(Error { input: "cx", code: Tag }))~");
  EXPECT_EQ(describe(alt("b", fatal, b), show), R"~(Failure(Error { input: "b", code: Fail }))~");
  auto o = opt("x", a);
  ASSERT_TRUE(o.ok());
  EXPECT_FALSE(o.value().has_value());
  // opt turns an Error into an empty optional, but must not hide a Failure.
  EXPECT_TRUE(opt("x", fatal).is_failure());
  EXPECT_EQ(describe(many0("aab", a), show_n), R"~(ok 2 rest="b")~");
  EXPECT_EQ(describe(many0("b", nothing), show_n), R"~(Error(Error { input: "b", code: Many0 }))~");
  EXPECT_EQ(describe(many1("b", a), show_n), R"~(Error(Error { input: "b", code: Tag }))~");
  EXPECT_EQ(describe(many1("ab", a), show_n), R"~(ok 1 rest="b")~");
}

// A rule that nests once per "(" and counts how often it was entered.
int entered = 0;
ParseResult<Unit> nest(std::string_view in) {
  ++entered;
  // The guard lives until this call returns, so it also spans the recursive calls below; a
  // temporary would not count nested levels.
  NestingGuard guard(in);
  if (!guard) return guard.failure();
  if (!starts_with(in, "(")) return success(in);
  auto inner = nest(in.substr(1));
  if (!inner.ok()) {
    // Swallowing the failure must not let a second descent succeed.
    if (inner.is_failure()) {
      auto again = nest(in.substr(1));
      if (again.ok()) return again;
    }
    return inner;
  }
  return success(inner.rest());
}

TEST(NestingGuard, TooDeepIsUnrecoverableAndSticky) {
  std::string deep(40, '(');
  {
    // The block bounds the session's lifetime, so its limit of 10 and its tripped state are gone
    // before the default limit is tried below.
    ParseSession session(10);
    auto r = nest(deep);
    ASSERT_TRUE(r.is_failure());
    EXPECT_EQ(r.failure().kind, ErrorKind::TooDeep);
    EXPECT_TRUE(test::is_suffix_view(deep, r.failure().input));
    entered = 0;
    // "x" holds no parenthesis and would pass by itself, so a failure here can only come from the
    // earlier trip.
    EXPECT_TRUE(nest("x").is_failure()) << "trip stays for the rest of the session";
  }
  // Outside the session the default limit holds and nothing is tripped.
  EXPECT_TRUE(nest(deep).ok());
  {
    ParseSession session(5);
    entered = 0;
    EXPECT_TRUE(nest(deep).is_failure());
    // If five levels are admitted, a sticky trip costs 5 entries, 1 refusal and 5 refused retries,
    // 11 in all. Were each retry to descend again, the work would double per level: 63 entries.
    EXPECT_LT(entered, 20) << "the swallowed failure was retried at depth";
  }
}

}  // namespace
}  // namespace kivo::frontend::parser

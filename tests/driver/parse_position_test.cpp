// Where E1001 points: at the token the parser could not read, however deep
// inside an item it stands, not at the first line of that item.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "driver/driver.hpp"
#include "frontend/parser/top_level.hpp"

namespace {

// Gives the text reported for a source the parser reads only in part. It then succeeds with a rest
// left over, and that rest, with the furthest position noted, is turned into a place and a quoted
// token.
std::string unread_text_of(const std::string& source) {
  std::optional<size_t> furthest;
  auto parsed = kivo::frontend::parser::top_level::parse_kivo(source, &furthest);
  if (!parsed.ok()) return "parse failed: " + parsed.failure().debug_text();
  // With nothing found unread the text is `nothing unread`, which matches no expected value, so
  // the case fails plainly.
  return kivo::driver::find_unread_text("t.k", source, parsed.rest(), furthest).value_or("nothing unread");
}

TEST(ParseErrorPosition, NamesTheUnreadToken) {
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  const std::string main = "fn main() -> i64 { 1 }\n";
  const Case cases[] = {
      {"missing ) in the middle of the fifth line of a function",
       main + "fn f(a: i64) -> i64 {\n    let b = 1;\n    let c = 2;\n    let d = 3;\n    let e = (a + b * c;\n    e\n}\n",
       "unread text at t.k:6:23: \";\""},
      {"stray token after a statement", main + "fn g() -> i64 {\n    let x = 1; @\n    x\n}\n",
       "unread text at t.k:3:16: \"@\""},
      {"unterminated string", main + "fn h() -> i64 {\n    let s = \"open;\n    1\n}\n",
       "unread text at t.k:3:13: \"\\\"open;\""},
      {"bad token in a nested block",
       main + "fn k(n: i64) -> i64 {\n    if n > 0 {\n        while n < 9 {\n            n = n + $;\n        }\n    }\n    n\n}\n",
       "unread text at t.k:5:21: \"$;\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unread_text_of(c.source), c.expected) << c.name << "\nsource:\n" << c.source;
  }
}

}  // namespace

/*
 * Checks the two texts that explain returns, one for output and one for errors. Given a code it
 * describes that code or reports it as unknown; given none it lists them all, one per line below a
 * heading.
 */
#include <gtest/gtest.h>

#include "driver/driver.hpp"

namespace {

using kivo::driver::explain;

TEST(Explain, WritesOneEntryOrAnUnknownCodeNotice) {
  struct Case {
    std::optional<std::string> code;
    std::string out;
    std::string err;
  };
  // Lookup is case-sensitive, so e1001 is unknown although E1001 exists. Each case fills just one
  // of the two texts.
  const Case cases[] = {
      {"E1001",
       "Error code: E1001\nCategory:   Parse\nTitle:      General parse error\n\n"
       "Suggestion: Check for syntax errors near the reported location.\n",
       ""},
      {"E8007",
       "Error code: E8007\nCategory:   Optimization\nTitle:      Loop unrolling limit\n\n"
       "Suggestion: Reduce the loop's trip count or stop forcing unrolling.\n",
       ""},
      {"e1001", "", "Unknown error code: e1001\nUse --explain without an argument to list all codes.\n"},
      {"", "", "Unknown error code: \nUse --explain without an argument to list all codes.\n"},
  };
  for (const auto& c : cases) {
    const auto got = explain(c.code);
    EXPECT_EQ(got.out, c.out) << *c.code;
    EXPECT_EQ(got.err, c.err) << *c.code;
  }
}

TEST(Explain, ListsEveryCodeInCodeOrder) {
  const auto got = explain(std::nullopt);
  EXPECT_EQ(got.err, "");
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Cuts at each line feed and leaves start just past the last one, so the check below fails if
  // text follows it.
  for (std::size_t lf; (lf = got.out.find('\n', start)) != std::string::npos; start = lf + 1) {
    lines.push_back(got.out.substr(start, lf - start));
  }
  EXPECT_EQ(start, got.out.size()) << "output must end with a line feed";
  // One heading plus 175 codes. With the heading at index 0, a code's index is its position in the
  // list: E2001 at 26 means 25 codes come before it.
  ASSERT_EQ(lines.size(), 176u);
  EXPECT_EQ(lines[0], "Kivo error codes (175 total):");
  EXPECT_EQ(lines[1], "  E1001  Parse: General parse error");
  EXPECT_EQ(lines[26], "  E2001  Type: Typecheck failed");
  EXPECT_EQ(lines[175], "  E9015  Tooling: Resource limit exceeded");
}

}  // namespace

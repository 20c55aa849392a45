// kivoc on sources the parser cannot read whole: E1001 names the place, and
// nothing is compiled in silence.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run_kivoc.hpp"

namespace {

namespace fs = std::filesystem;

using kivo::test::RunResult;

// Runs kivoc on `file` (written with `source` unless empty) in a fresh directory.
RunResult run_kivoc(const std::string& file, const std::string& source) {
  fs::path dir = fs::temp_directory_path() / ("kivo_parse_errors_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (!source.empty()) std::ofstream(dir / file, std::ios::binary) << source;
  RunResult r = kivo::test::run_kivoc(dir, {file}, "/dev/null");
  fs::remove_all(dir);
  return r;
}

const std::string kMain = "fn main() -> i64 { 1 }";

TEST(KivocParseErrors, UnreadTextIsReportedExactly) {
  RunResult r = run_kivoc("t.k", kMain + "\nfn broken( {");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "error[E1001]: Parse error: unread text at t.k:2:12: \"{\"\n"
            "     = suggestion: Check for syntax errors near the reported location.\n\n"
            "Error: \"Parse failed\"\n");
}

TEST(KivocParseErrors, WhereAndWhat) {
  struct Case {
    std::string file, source;
    std::string expected;  // in stderr; empty: no E1001 at all
    int status;  // -1: not checked (later stages decide)
  };
  const std::string bom = "\xEF\xBB\xBF";
  const Case cases[] = {
      {"t.k", kMain + "\n  /* ok */ \xC3\xA9 @", "unread text at t.k:2:12: \"\xC3\xA9 @\"", 1},
      {"t.k", kMain + "\n/* open", "unread text at t.k:2:4: \"open\"", 1},
      {"t.k", bom + bom + "fn broken( {", "unread text at t.k:1:12: \"{\"", 1},
      {"t.k", kMain + "\n// end\n", "", -1},
      {"t.k", std::string(100000, '('), "Parse error: Failure(Error { input: \"", 1},
      {"missing.k", "", "Error: Os { code: 2, kind: NotFound, ", 1},
  };
  for (const Case& c : cases) {
    RunResult r = run_kivoc(c.file, c.source);
    std::string shown = c.source.substr(0, 40);
    if (!c.expected.empty()) EXPECT_EQ(r.out, "") << "source: " << shown;
    if (c.status >= 0) EXPECT_EQ(r.status, c.status) << "source: " << shown << "\nstderr: " << r.err.substr(0, 300);
    if (c.expected.empty()) {
      EXPECT_EQ(r.err.find("E1001"), std::string::npos) << "source: " << shown << "\nstderr: " << r.err;
    } else {
      EXPECT_NE(r.err.find(c.expected), std::string::npos)
          << "source: " << shown << "\nexpected in stderr: " << c.expected << "\nstderr: " << r.err.substr(0, 300);
    }
  }
  RunResult deep = run_kivoc("t.k", std::string(100000, '('));
  EXPECT_NE(deep.err.find("code: TooDeep })"), std::string::npos) << deep.err.substr(0, 200);
}

// However much text follows the place the parser gave up, E1001 quotes a
// short excerpt of it and names the line and column.
TEST(KivocParseErrors, ADeepExpressionGetsAShortLineWithItsPlace) {
  const std::string source = "fn main() -> i64 {\n    " + std::string(1000000, '(') + "1" +
                             std::string(1000000, ')') + "\n}\n";
  RunResult r = run_kivoc("t.k", source);
  EXPECT_EQ(r.status, 1);
  const std::size_t start = r.err.find("error[E1001]");
  ASSERT_NE(start, std::string::npos) << r.err.substr(0, 300);
  const std::string line = r.err.substr(start, r.err.find('\n', start) - start);
  EXPECT_LT(line.size(), 200u) << line.substr(0, 300);
  EXPECT_NE(line.find("code: TooDeep }) at t.k:2:"), std::string::npos) << line.substr(0, 300);
  EXPECT_LT(r.err.size(), 2000u) << r.err.substr(0, 300);
}

}  // namespace

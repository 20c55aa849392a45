// kivoc on inputs built to exhaust it: chains too long for a recursive walk,
// a tight memory limit, files too large to hold. Each ends with a message and
// status 0 or 1, never a signal or a hang.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run_kivoc.hpp"
#include "support/sanitizers.hpp"

namespace {

namespace fs = std::filesystem;

using kivo::test::RunResult;

// Runs kivoc ARG in a fresh directory holding `t.k` with `source` (unless
// empty), its address space capped when `address_space_bytes` is not 0.
RunResult run_kivoc(const std::string& source, const std::string& arg = "t.k", std::size_t address_space_bytes = 0) {
  fs::path dir = fs::temp_directory_path() / ("kivo_limits_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  if (!source.empty()) std::ofstream(dir / "t.k", std::ios::binary) << source;
  RunResult r = kivo::test::run_kivoc(dir, {arg}, "/dev/null", address_space_bytes);
  fs::remove_all(dir);
  return r;
}

std::string repeat(const std::string& piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// The part of a long stderr worth showing: its first line of each kind.
std::string shown(const std::string& err) {
  std::string out;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("error") != std::string::npos || line.find("Error") != std::string::npos ||
        line.find("Result") != std::string::npos)
      out += line.substr(0, 200) + "\n";
  }
  return out;
}

TEST(KivocLimits, LongChainsEndInAnErrorOrAResult) {
  struct Case {
    const char* name;
    std::string source;
    std::string expected;  // in stderr or stdout
  };
  const std::string point = "struct P { a: i64 }\nfn main() -> i64 { let p = P { a: 7 }; ";
  const Case cases[] = {
      {"1,000,000 casts", "fn main() -> i64 { let x: i64 = 7; x" + repeat(" as i64", 1'000'000) + " }",
       "code: TooDeep"},
      {"1,000,000 field accesses", point + "p" + repeat(".a", 1'000'000) + " }", "code: TooDeep"},
      {"1,000,000 calls", "fn main() -> i64 { f" + repeat("()", 1'000'000) + " }", "code: TooDeep"},
      {"50,000 casts compile", "fn main() -> i64 { let x: i64 = 7; x" + repeat(" as i64", 50'000) + " }",
       "Result: 7"},
  };
  for (const Case& c : cases) {
    RunResult r = run_kivoc(c.source);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << c.name << ": status " << r.status << "\n" << shown(r.err);
    EXPECT_NE((r.err + r.out).find(c.expected), std::string::npos)
        << c.name << "\nexpected: " << c.expected << "\ngot:\n" << shown(r.err) << r.out;
  }
  // A field chain within the limit goes through code generation (which may
  // refuse `a` of an integer); it is never run.
  RunResult fields = run_kivoc("struct P { a: i64 }\nfn unused(p: P) -> i64 { p" + repeat(".a", 50'000) +
                              " }\nfn main() -> i64 { 0 }");
  EXPECT_TRUE(fields.status == 0 || fields.status == 1) << "status " << fields.status << "\n" << shown(fields.err);
  EXPECT_TRUE(fields.out.find("Result: 0") != std::string::npos || fields.err.find("Error: ") != std::string::npos)
      << shown(fields.err) << fields.out;
}

TEST(KivocLimits, MemoryAndSizeLimitsAreErrors) {
  // Under a sanitizer kivoc cannot start below an address-space limit: the
  // shadow memory alone reserves far more than any such limit leaves.
  if (!kivo::support::kSanitized) {
    // Many functions with long bodies: several times the address space the
    // cap leaves kivoc (a trivial program runs in a quarter of it), but well
    // under the size limit. The cap is small, so kivoc meets it long before
    // the machine runs short of memory or the run of time.
    std::string big;
    for (int f = 0; f < 800; ++f) {
      big += "fn f" + std::to_string(f) + "(x: i64) -> i64 { x" + repeat(" + x * 3 - 1", 200) + " }\n";
    }
    big += "fn main() -> i64 { 0 }\n";
    RunResult oom = run_kivoc(big, "t.k", std::size_t{256} << 20);
    EXPECT_EQ(oom.status, 1) << shown(oom.err);
    EXPECT_NE(oom.err.find("Error: \"out of memory while compiling\""), std::string::npos) << shown(oom.err);
  }

  // An endless stream is read up to the cap, not forever.
  RunResult zero = run_kivoc("", "/dev/zero");
  EXPECT_EQ(zero.status, 1) << zero.err;
  EXPECT_NE(zero.err.find("file is larger than 67108864 bytes"), std::string::npos) << zero.err;
}

TEST(KivocLimits, SourceOverSixtyFourMebibytesIsRefusedUnread) {
  fs::path dir = fs::temp_directory_path() / ("kivo_limits_big_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "big.k";
  // Sparse: the size says 65 MiB, and nothing has to be written or read.
  std::ofstream(file).put(' ');
  fs::resize_file(file, (std::uintmax_t{65} << 20));
  RunResult r = run_kivoc("", file.string());
  fs::remove_all(dir);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("file is larger than 67108864 bytes"), std::string::npos) << r.err;
}

}  // namespace

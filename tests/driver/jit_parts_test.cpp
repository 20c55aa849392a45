// A program large enough that the JIT emits its machine code in parts on
// several threads: calls between functions that land in different parts,
// a string constant local to the module, and `main` in a part of its own
// must give what the program computes whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "run_kivoc.hpp"

namespace {

namespace fs = std::filesystem;

// Each function mixes a loop, branches and division and calls the one at
// half its index, so most calls cross from one part to another.
constexpr int kFunctions = 260;

std::string kivo_function(int i) {
  const std::string call = i > 0 ? "f" + std::to_string(i / 2) + "(s % 50, b) % 13" : "b % 13";
  return "fn f" + std::to_string(i) + "(a: i64, b: i64) -> i64 {\n    let mut s = a * " + std::to_string(i % 7 + 2) +
         " + b;\n    let mut k = 0;\n    while k < " + std::to_string(i % 5 + 2) +
         " {\n        if s % 2 == 0 {\n            s = s / 2 + k;\n        } else {\n"
         "            s = (s * 3 + 1) % 100003;\n        }\n        k = k + 1;\n    }\n    s + " +
         call + "\n}\n";
}

int64_t expected_function(int i, int64_t a, int64_t b) {
  int64_t s = a * (i % 7 + 2) + b;
  for (int64_t k = 0; k < i % 5 + 2; ++k) s = s % 2 == 0 ? s / 2 + k : (s * 3 + 1) % 100003;
  return s + (i > 0 ? expected_function(i / 2, s % 50, b) % 13 : b % 13);
}

TEST(JitParts, ALargeProgramRunsAsItWouldWhole) {
  std::string source;
  for (int i = 0; i < kFunctions; ++i) source += kivo_function(i);
  source += "fn main() -> i64 {\n    println(\"checksum of the parts\");\n    let mut total = 0;\n";
  int64_t total = 0;
  for (int i = 0; i < kFunctions; ++i) {
    source += "    total = (total + f" + std::to_string(i) + "(" + std::to_string(i % 90) +
              ", total % 1000)) % 1000003;\n";
    total = (total + expected_function(i, i % 90, total % 1000)) % 1000003;
  }
  source += "    println(total);\n    0\n}\n";

  const fs::path dir = fs::temp_directory_path() / ("kivo_jit_parts_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "parts.k", std::ios::binary) << source;
  const kivo::test::RunResult run = kivo::test::run_kivoc(dir, {"parts.k"}, "/dev/null");
  fs::remove_all(dir);

  const std::string expected = "checksum of the parts\n" + std::to_string(total) + "\nResult: 0\n";
  EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 2000 ? run.err.size() - 2000 : 0);
  EXPECT_EQ(run.out, expected);
}

}  // namespace

// kivoc on long forms a program may really hold: `||` / `&&` chains of
// thousands of terms, array literals of tens of thousands of constants,
// values whose types nest thousands of levels deep, functions of a
// hundred thousand statements and programs of hundreds of functions.
// Each compiles and computes what the source says; how fast is for the
// benchmarks under bench/.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "run_kivoc.hpp"
#include "support/sanitizers.hpp"

namespace {

namespace fs = std::filesystem;

kivo::test::RunResult run_source(const std::string& source) {
  fs::path dir = fs::temp_directory_path() / ("kivo_long_forms_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "t.k", std::ios::binary) << source;
  kivo::test::RunResult r = kivo::test::run_kivoc(dir, {"t.k"}, "/dev/null");
  fs::remove_all(dir);
  return r;
}

// `x == 1 OP x == 2 OP ... OP x == n`.
std::string chain(const char* op, int n) {
  std::string out = "x == 1";
  for (int k = 2; k <= n; ++k) out += std::string(" ") + op + " x == " + std::to_string(k);
  return out;
}

// `x != 1 && x != 2 ...`: true exactly when x is none of 1..n.
std::string all_differ(int n) {
  std::string out = "x != 1";
  for (int k = 2; k <= n; ++k) out += " && x != " + std::to_string(k);
  return out;
}

std::string test_with(int64_t x, const std::string& condition) {
  return "fn main() -> i64 {\n    let x = " + std::to_string(x) + ";\n    if " + condition +
         " { println(1); } else { println(0); }\n    0\n}\n";
}

TEST(KivocLongForms, ChainsOfThousandsOfTermsGiveTheirTruthValue) {
  struct Case {
    const char* name;
    std::string source;
    std::string expected;
  };
  const Case cases[] = {
      {"|| matching the last of 20,000", test_with(20000, chain("||", 20000)), "1\n"},
      {"|| matching none of 20,000", test_with(0, chain("||", 20000)), "0\n"},
      {"&& of 20,000 all true", test_with(0, all_differ(20000)), "1\n"},
      {"&& of 20,000 false in the middle", test_with(9999, all_differ(20000)), "0\n"},
  };
  for (const Case& c : cases) {
    kivo::test::RunResult r = run_source(c.source);
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(r.out, c.expected + "Result: 0\n") << c.name;
  }
}

// A literal of constants longer than lowering builds inline is one constant
// block copied in: its elements, its length and its bounds are the literal's.
TEST(KivocLongForms, LongConstantLiteralKeepsEveryElement) {
  std::string elements;
  for (int k = 0; k < 30000; ++k) elements += (k ? ", " : "") + std::to_string(k % 1000 - 500);
  const std::string source = "fn main() -> i64 {\n    let a = [" + elements +
                             "];\n    let mut s = 0;\n    for v in a { s = s + v; }\n"
                             "    println(a[0] + a[12345] + a[29999]);\n    println(a.len());\n"
                             "    println(s);\n    println(a[30000]);\n    0\n}\n";
  kivo::test::RunResult r = run_source(source);
  // -500 + -155 + 499; the sum of 30 rounds of -500..499; then the index past the end stops the program.
  EXPECT_EQ(r.out, "-156\n30000\n-15000\n") << r.err.substr(0, 400);
  EXPECT_NE(r.err.find("index out of bounds: the length is 30000 but the index is 30000"), std::string::npos)
      << r.err.substr(0, 400);
  EXPECT_NE(r.status, 0);
}

// Each value's type holds the one before it: the last is 20,000 arrays
// deep. Types share their nested parts, so this compiles in time and memory
// linear in the chain.
TEST(KivocLongForms, TwentyThousandNestedArrayTypes) {
  std::string source = "fn main() -> i64 {\n    let a0 = [5];\n";
  for (int k = 1; k < 20000; ++k) {
    source += "    let a" + std::to_string(k) + " = [a" + std::to_string(k - 1) + "];\n";
  }
  source += "    println(a3[0][0][0][0]);\n    println(a19999.len());\n    0\n}\n";
  kivo::test::RunResult r = run_source(source);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
  EXPECT_EQ(r.out, "5\n1\nResult: 0\n") << r.err.substr(0, 400);
}

// The compiler holds one copy of a function's tree at a time and gives a
// stack slot only to the values that need one: 100,000 statements (1.1 MB
// of source) once took more than 1 GB.
TEST(KivocLongForms, HundredThousandStatementsInBoundedMemory) {
  std::string source = "fn main() -> i64 {\n    let mut x = 0;\n";
  for (int k = 0; k < 100000; ++k) source += "    x = x + 1;\n";
  source += "    println(x);\n    0\n}\n";
  kivo::test::RunResult r = run_source(source);
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
  EXPECT_EQ(r.out, "100000\nResult: 0\n") << r.err.substr(0, 400);
  constexpr long kBoundKib = 320 * 1024;
  if (!kivo::support::kSanitized) EXPECT_LT(r.peak_rss_kib, kBoundKib) << "peak resident size in KiB";
}

// Hundreds of functions are optimised in parts on threads of their own:
// calls between parts, helpers every part calls, a program function with a
// C library function's name, mutual recursion, and functions passed as
// values all compute what they do in one piece.
struct ManyFunctions {
  static constexpr int kCount = 300;

  static std::string source() {
    std::string text =
        "fn labs(x: i64) -> i64 {\n    x * 3 + 1\n}\n"
        "fn twice(x: i64) -> i64 {\n    x + x\n}\n"
        "fn even(n: i64) -> i64 {\n    if n == 0 { 1 } else { odd(n - 1) }\n}\n"
        "fn odd(n: i64) -> i64 {\n    if n == 0 { 0 } else { even(n - 1) }\n}\n"
        "fn apply(f: fn(i64) -> i64, x: i64) -> i64 {\n    f(x)\n}\n";
    for (int i = 0; i < kCount; ++i) {
      const std::string n = std::to_string(i);
      std::string call = "even(s % 9)";
      if (i % 10 == 3) {
        call = "apply(g" + std::to_string(i - 1) + ", s % 50) % 5";
      } else if (i > 0) {
        call = "g" + std::to_string(i / 2) + "(s % 100) % 7";
      }
      text += "fn g" + n + "(a: i64) -> i64 {\n    let mut s = a + " + n + ";\n    let mut k = 0;\n    while k < " +
              std::to_string(i % 5 + 2) + " {\n        s = (s * 3 + twice(k)) % 1000003;\n        k = k + 1;\n    }\n" +
              "    s + labs(k) + " + call + "\n}\n";
    }
    text += "fn main() -> i64 {\n    let mut total = 0;\n";
    for (int i = 0; i < kCount; ++i) {
      text += "    total = (total + g" + std::to_string(i) + "(" + std::to_string(i % 90) + ")) % 1000003;\n";
    }
    return text + "    println(total);\n    0\n}\n";
  }

  static int64_t g(int i, int64_t a) {
    int64_t s = a + i;
    int64_t k = 0;
    for (; k < i % 5 + 2; ++k) s = (s * 3 + 2 * k) % 1000003;
    int64_t call = (s % 9) % 2 == 0 ? 1 : 0;
    if (i % 10 == 3) {
      call = g(i - 1, s % 50) % 5;
    } else if (i > 0) {
      call = g(i / 2, s % 100) % 7;
    }
    return s + (k * 3 + 1) + call;
  }

  static int64_t total() {
    int64_t sum = 0;
    for (int i = 0; i < kCount; ++i) sum = (sum + g(i, i % 90)) % 1000003;
    return sum;
  }
};

TEST(KivocLongForms, HundredsOfFunctionsComputeAsOne) {
  kivo::test::RunResult r = run_source(ManyFunctions::source());
  EXPECT_EQ(r.status, 0) << r.err.substr(0, 400);
  EXPECT_EQ(r.out, std::to_string(ManyFunctions::total()) + "\nResult: 0\n") << r.err.substr(0, 400);
}

}  // namespace

// The embedding entry points: whole programs from a string to the value of
// their `main`, or the text of the first failure.
#include "lib/compile.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "middle/resolver/resolver_fixture.hpp"

namespace {

using CompileAndRun = kivo::test::InTempDir;

// The value, or the error text prefixed "error: ", for one-line messages.
std::string outcome_text(const kivo::support::Result<int64_t>& result) {
  return result ? std::to_string(*result) : "error: " + result.error();
}

TEST_F(CompileAndRun, GivesMainsValueOrTheFirstFailure) {
  struct Case {
    const char* source;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"fn main() -> i64 { 7 }", "7"},
      {"", "error: No main function"},
      {" \n", "error: No main function"},
      {"fn main() -> i64 { 1 }\n  fn broken( {  \n",
       "error: Syntax error: incomplete parse. Remaining: 'fn broken( {'"},
      // A program's own function whose name begins with "malloc_" keeps its body.
      {"fn malloc_pool(n: i64) -> i64 { n + 1 } fn main() -> i64 { malloc_pool(41) }", "42"},
      // Any called name beginning with "malloc_" or "free_" reaches the tracked allocator.
      {"fn main() -> i64 { let p = malloc_block(16); free_block(p); if p != 0 { 1 } else { 0 } }", "1"},
      // Bound to the fetch-and operation, which kivoc itself does not bind.
      {"fn main() -> i64 { let c = atomic_i64_new(6); atomic_i64_and(c, 3); atomic_i64_load(c) }", "2"},
      {"fn main() -> i64 { let c = atomic_i64_new(4); atomic_i64_or(c, 3); atomic_i64_load(c) }", "7"},
      // A comptime function stays a function of the program.
      {"comptime fn five() -> i64 { 5 } fn main() -> i64 { five() + 1 }", "6"},
      // Only a top-level `main` counts.
      {"mod inner { fn main() -> i64 { 1 } }", "error: No main function"},
      {"fn main() -> i64 { intrinsic_popcnt_u64(255) }", "8"},
      {"fn main() -> i64 { foo!(); 1 }", "error: Macro expansion error: Unknown macro: foo"},
      // Macros are expanded before constants are evaluated.
      {"const Z: i64 = 1 / 0; fn main() -> i64 { foo!(); Z }", "error: Macro expansion error: Unknown macro: foo"},
      // The back end's own text, unchanged.
      {"fn main() -> i64 { nothing_binds_this(1) }", "error: Undefined function: nothing_binds_this"},
      {"fn main() -> i64 { cuont + 1 }", "error: Undefined variable: cuont (in function main)"},
      // A comment after the last item is no unread text.
      {"fn main() -> i64 { 3 } // done\n", "3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome_text(kivo::compile_and_run_kivo(c.source)), c.expected) << "source: " << c.source;
  }
}

TEST_F(CompileAndRun, SecondCallCompilesAfresh) {
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(outcome_text(kivo::compile_and_run_kivo("fn main() -> i64 { 7 }")), "7") << "round " << round;
  }
  EXPECT_EQ(outcome_text(kivo::compile_and_run_kivo("fn main() -> i64 { 8 }")), "8");
}

class CompileWithDiagnostics : public kivo::test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    if (const char* value = std::getenv("NO_COLOR")) previous_no_color_ = value;
    setenv("NO_COLOR", "1", 1);
  }
  void TearDown() override {
    if (previous_no_color_) {
      setenv("NO_COLOR", previous_no_color_->c_str(), 1);
    } else {
      unsetenv("NO_COLOR");
    }
    InTempDir::TearDown();
  }

 private:
  std::optional<std::string> previous_no_color_;
};

TEST_F(CompileWithDiagnostics, RendersTheFailureWithItsPlace) {
  struct Case {
    const char* source;
    std::vector<std::string> fragments;  // each must appear in the error text
    std::string ending;
  };
  const std::vector<Case> cases = {
      {"fn main() -> i64 { 1 }\n@",
       {"error[E1001]: Syntax error: incomplete parse. Remaining: '@'", "--> f.k:2:1"},
       "1 error, 0 warnings"},
      {"fn main() -> i64 { 1 } @", {"--> f.k:1:24"}, "1 error, 0 warnings"},
      {"fn main() -> i64 { 1 }\n\n   @ x", {"Remaining: '@ x'", "--> f.k:3:4"}, "1 error, 0 warnings"},
      {"", {"error[E4001]: No main function"}, "1 error, 0 warnings"},
      {"fn main() -> i64 { foo!(); 1 }", {"error[E3001]: Macro expansion error: Unknown macro: foo", "--> f.k:1:1"},
       "1 error, 0 warnings"},
      {"fn main() -> i64 { cuont + 1 }", {"error[E2009]: Undefined variable: cuont (in function main)"},
       "1 error, 0 warnings"},
      {"fn main() -> i64 { nothing_binds_this(1) }",
       {"error[E4002]: Code generation failed: Undefined function: nothing_binds_this", "--> f.k:1:1"},
       "1 error, 0 warnings"},
  };
  for (const Case& c : cases) {
    auto result = kivo::compile_with_diagnostics(c.source, "f.k");
    ASSERT_FALSE(result) << "source: " << c.source << "\ngot the value " << *result;
    const std::string& text = result.error();
    for (const std::string& fragment : c.fragments) {
      EXPECT_NE(text.find(fragment), std::string::npos) << "source: " << c.source << "\nexpected to hold: " << fragment
                                                        << "\ngot:\n" << text;
    }
    const std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
    EXPECT_TRUE(trimmed.ends_with(c.ending)) << "source: " << c.source << "\nexpected to end with: " << c.ending
                                            << "\ngot:\n" << text;
  }
}

TEST_F(CompileWithDiagnostics, GivesMainsValue) {
  auto result = kivo::compile_with_diagnostics("fn helper() -> i64 { 20 } fn main() -> i64 { helper() + 1 }", "f.k");
  EXPECT_EQ(outcome_text(result), "21");
}

}  // namespace

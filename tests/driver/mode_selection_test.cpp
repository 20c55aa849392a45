/*
 * Checks how kivoc's command line is turned into a mode and its options, by calling select_mode
 * directly without starting a process. A table pairs argument lists with the expected result, and
 * one loop compares the mode, input path, output name, target and explain code. Modes are compared
 * through their printed names, so a failure shows words instead of enum numbers.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "driver/driver.hpp"

namespace {

using kivo::driver::Mode;
using kivo::driver::select_mode;

// The switch has no default, so a compiler can warn when a new mode is not listed here. The "?" is
// reached only by a value outside the listed ones.
const char* mode_name(Mode mode) {
  switch (mode) {
    case Mode::ExplainOne: return "explain-one";
    case Mode::ExplainAll: return "explain-all";
    case Mode::Repl: return "repl";
    case Mode::Bootstrap: return "bootstrap";
    case Mode::SelfHost: return "self-host";
    case Mode::InputFile: return "input-file";
  }
  return "?";
}

TEST(SelectMode, FollowsTheFixedOrderOfTests) {
  // Rows are filled by position, so the field order matters. {} in an optional's place means that
  // no value is expected, and a row may stop early to accept the remaining defaults.
  struct Case {
    std::vector<std::string> args;
    Mode mode;
    std::optional<std::string> input = std::nullopt;
    std::optional<std::string> output = std::nullopt;
    std::string target = "native";
    std::string code = "";
  };
  // Where rules compete, the rows show which wins. "--explain" beats "--repl", and "--repl" counts
  // only as the first argument: after A it is taken as the input path. With "-o X -o Y" bootstrap
  // keeps X but an input file gets Y. Bootstrap also leaves the target at "native" despite
  // "--target wasm32".
  const Case cases[] = {
      {{}, Mode::SelfHost},
      {{"kivoc"}, Mode::SelfHost},
      {{"kivoc", "--explain"}, Mode::ExplainAll},
      {{"kivoc", "A", "--explain"}, Mode::ExplainAll},
      {{"kivoc", "--repl", "--explain"}, Mode::ExplainAll},
      {{"kivoc", "--explain", "E1001", "A"}, Mode::ExplainOne, {}, {}, "native", "E1001"},
      {{"kivoc", "--explain", "--explain"}, Mode::ExplainOne, {}, {}, "native", "--explain"},
      {{"kivoc", "--repl"}, Mode::Repl},
      {{"kivoc", "--repl", "A"}, Mode::Repl},
      {{"kivoc", "A", "--repl"}, Mode::InputFile, "--repl"},
      {{"kivoc", "A", "B"}, Mode::InputFile, "B"},
      {{"kivoc", "A", "--bootstrap"}, Mode::Bootstrap},
      {{"kivoc", "--bootstrap", "-o", "X", "-o", "Y"}, Mode::Bootstrap, {}, "X"},
      {{"kivoc", "--bootstrap", "--target", "wasm32"}, Mode::Bootstrap},
      {{"kivoc", "A", "-o", "X", "-o", "Y"}, Mode::InputFile, "A", "Y"},
      {{"kivoc", "A", "-o"}, Mode::InputFile, "A"},
      {{"kivoc", "-o"}, Mode::SelfHost},
      {{"kivoc", "A", "--target"}, Mode::InputFile, "A"},
      {{"kivoc", "--target", "wasm32"}, Mode::SelfHost, {}, {}, "wasm32"},
      {{"kivoc", "A", "--dump-mir"}, Mode::InputFile, "A"},
      {{"kivoc", "A", "-o", "--target"}, Mode::InputFile, "A", "--target"},
      {{"kivoc", "-o", "X", "--target", "wasm32-wasi", "A"}, Mode::InputFile, "A", "X", "wasm32-wasi"},
      // The first scan takes X after "-o"; the loop reads "-o" as the target's value.
      {{"kivoc", "--target", "-o", "X"}, Mode::InputFile, "X", "X", "-o"},
      {{"kivoc", "-x", "--unknown"}, Mode::InputFile, "--unknown"},
  };
  for (const auto& c : cases) {
    const auto got = select_mode(c.args);
    const std::string args = fmt::format("[{}]", fmt::join(c.args, " "));
    // Compares the characters of the names, not the pointers. The expectations are non-fatal, so
    // one wrong row reports all its differences and the later rows still run.
    EXPECT_STREQ(mode_name(got.mode), mode_name(c.mode)) << args;
    EXPECT_EQ(got.options.input_path, c.input) << args;
    EXPECT_EQ(got.options.output_name, c.output) << args;
    EXPECT_EQ(got.options.target, c.target) << args;
    EXPECT_EQ(got.explain_code, c.code) << args;
  }
}

}  // namespace

/*
 * Command lines are parsed into a CompilerConfig, which is then validated and turned into a
 * diagnostic reporter. Parsing stops at the first problem and returns its text as the error, while
 * checks that need the whole record, such as a missing input file or two output kinds at once,
 * wait for validate(). The tests follow that order and end with the defaults of the build and
 * profile settings.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "compiler_config/compiler_config.hpp"

namespace {

using kivo::compiler_config::CompilerConfig;
using kivo::compiler_config::Sanitizer;
using kivo::diagnostics::WarningLevel;
using Args = std::vector<std::string>;

// Help is delivered as an error too, so the order of arguments decides: -x before --help reports
// the unknown option, and --help before -x gives the help text.
TEST(CompilerConfigFromArgs, RejectsWithTheFirstError) {
  struct Case {
    Args args;
    std::string error;
  };
  // The arguments must not include the program's own name: in the first case kivoc is taken as an
  // input file and main.k as a second one. -Wno- and -Werror- take the warning's code as a
  // separate argument, so the joined -Wno-unused is unknown.
  const Case cases[] = {
      {{"kivoc", "main.k", "-O2", "-o", "out"}, "Multiple input files not supported"},
      {{"-W", "deny"}, "Unknown warning level: deny"},
      {{"-W", "warn"}, "Unknown warning level: warn"},
      {{"-o"}, "Missing argument for -o"},
      {{"a.k", "--target"}, "Missing argument for --target"},
      {{"-W"}, "Missing argument for -W"},
      {{"-Wno-"}, "Missing argument for -Wno-"},
      {{"-Werror-"}, "Missing argument for -Werror-"},
      {{"-I"}, "Missing argument for -I"},
      {{"-D"}, "Missing argument for -D"},
      {{"--sanitizer"}, "Missing argument for --sanitizer"},
      {{"--sanitizer", "leak"}, "Unknown sanitizer: leak"},
      {{"-Wno-unused"}, "Unknown option: -Wno-unused"},
      {{"-O4"}, "Unknown option: -O4"},
      {{"-"}, "Unknown option: -"},
      {{"--dump-mir"}, "Unknown option: --dump-mir"},
      {{"", "b.k"}, "Multiple input files not supported"},
      {{"-x", "--help"}, "Unknown option: -x"},
      {{"--help", "-x"}, CompilerConfig::help_text()},
      {{"-h"}, CompilerConfig::help_text()},
  };
  for (const auto& c : cases) {
    const auto got = CompilerConfig::from_args(c.args);
    const std::string args = fmt::format("[{}]", fmt::join(c.args, " "));
    // Ends the test if parsing succeeded, since there would be no error to read below.
    ASSERT_FALSE(got) << args;
    EXPECT_EQ(got.error(), c.error) << args;
  }
}

TEST(CompilerConfigFromArgs, FillsTheRecord) {
  auto got = CompilerConfig::from_args({"main.k", "-O2", "-o", "out"});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->input_file, "main.k");
  EXPECT_EQ(got->opt_level, 2);
  EXPECT_EQ(got->output_file, "out");

  // An option that needs a value takes the next argument even if it starts with a dash, so -o
  // takes -g as its file and debug info stays off, and --target takes -x. Repeated single settings
  // keep the last one: -O3 then -O1 gives 1.
  got = CompilerConfig::from_args({"-o", "-g", "-D", "n=a=b", "-D", "e=", "-D", "flag", "-D", "n=c",
                                   "--sanitizer", "address", "--sanitizer", "thread", "--sanitizer", "address",
                                   "-W", "all", "-W", "forbid", "-Wno-", "W1", "-Werror-", "W1", "-Wno-", "W2",
                                   "-I", "b", "-I", "a", "--no-color", "--no-color", "-v", "--lto", "--pgo",
                                   "--emit-asm", "--incremental", "--target", "-x", "-O3", "-O1", ""});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(got->output_file, "-g");
  EXPECT_FALSE(got->debug_info);
  // A later define replaces an earlier one of the same name. `e=` defines an empty value, while a
  // bare `flag` has no value at all.
  const std::map<std::string, std::optional<std::string>> defines{{"n", "c"}, {"e", ""}, {"flag", std::nullopt}};
  EXPECT_EQ(got->defines, defines);
  // Sanitizers keep their order and their repeats.
  EXPECT_EQ(got->sanitizers, (std::vector{Sanitizer::Address, Sanitizer::Thread, Sanitizer::Address}));
  EXPECT_EQ(got->warning_level, WarningLevel::Forbid);
  // The last override of a code wins: W1 is first allowed and then denied, so it ends as Deny.
  const std::map<std::string, WarningLevel> overrides{{"W1", WarningLevel::Deny}, {"W2", WarningLevel::Allow}};
  EXPECT_EQ(got->warning_overrides, overrides);
  EXPECT_EQ(got->include_paths, (Args{"b", "a"}));
  EXPECT_FALSE(got->color);
  EXPECT_TRUE(got->verbose && got->lto && got->pgo && got->emit_asm && got->incremental);
  EXPECT_FALSE(got->emit_llvm);
  EXPECT_EQ(got->target, "-x");
  EXPECT_EQ(got->opt_level, 1);
  EXPECT_EQ(got->input_file, "");

  // An empty command line parses without error and leaves the defaults.
  got = CompilerConfig::from_args({});
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->input_file || got->output_file || got->target);
  EXPECT_TRUE(got->color);
  EXPECT_EQ(got->warning_level, WarningLevel::Warn);
}

TEST(CompilerConfigValidate, ChecksInOrder) {
  struct Case {
    Args args;
    std::optional<std::string> error;
  };
  // The input file is checked first, then the clash of outputs, then the target, so a command line
  // with several mistakes reports the earliest of these. A target needs at least three parts
  // between dashes, and parts may be empty: wasm32-wasi has two and is refused, while a-b- and --
  // have three and pass.
  const Case cases[] = {
      {{}, "No input file specified"},
      {{"--emit-llvm", "--emit-asm"}, "No input file specified"},
      {{"a.k", "--emit-llvm", "--emit-asm", "--target", "x"}, "Cannot emit both LLVM IR and assembly"},
      {{"a.k", "--target", "wasm32-wasi"}, "Invalid target triple: wasm32-wasi"},
      {{"a.k", "--target", "x86_64-unknown-linux-gnu"}, std::nullopt},
      {{"a.k", "--target", "a-b-"}, std::nullopt},
      {{"a.k", "--target", "--"}, std::nullopt},
      {{"a.k", "--emit-llvm"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto config = CompilerConfig::from_args(c.args);
    // Parsing has to accept every case here, as the errors expected below belong to validate().
    ASSERT_TRUE(config) << config.error();
    const auto status = config->validate();
    const std::string args = fmt::format("[{}]", fmt::join(c.args, " "));
    if (c.error) {
      ASSERT_FALSE(status) << args;
      EXPECT_EQ(status.error(), *c.error) << args;
    } else {
      EXPECT_TRUE(status) << args << ": " << status.error();
    }
  }
}

TEST(CompilerConfigHelp, IsTheFixedUsageText) {
  const std::string help = CompilerConfig::help_text();
  // The size and the line count pin the text without repeating it, so an edit to the help means
  // updating these numbers.
  EXPECT_EQ(help.size(), 1355u);
  EXPECT_EQ(std::count(help.begin(), help.end(), '\n'), 34);
  EXPECT_EQ(help.back(), '\n');
  EXPECT_EQ(CompilerConfig::from_args({"--help"}).error(), help);
}

TEST(CompilerConfigReporter, DescribesOverridesAndAppliesLevels) {
  // The level named error on the command line becomes Deny in the reporter.
  auto config = CompilerConfig::from_args({"-W", "error", "-Wno-", "W9999", "-Werror-", "E2001"});
  ASSERT_TRUE(config);
  auto reporter = config->create_diagnostic_reporter();
  EXPECT_EQ(reporter.default_level, WarningLevel::Deny);
  ASSERT_EQ(reporter.warning_configs.size(), 2u);
  // A code without a known description gets a generic one built from its name, while E2001 brings
  // its own.
  EXPECT_EQ(reporter.warning_configs.at("W9999").description, "Warning W9999");
  EXPECT_EQ(reporter.warning_configs.at("W9999").level, WarningLevel::Allow);
  EXPECT_EQ(reporter.warning_configs.at("E2001").description, "Typecheck failed");
  EXPECT_EQ(reporter.warning_configs.at("E2001").level, WarningLevel::Deny);
  // W9999 is overridden to Allow and is dropped. W1 has no override, so it takes the default level
  // Deny, stays as the single entry and gets that level as a prefix.
  reporter.report(kivo::diagnostics::Diagnostic::warning("W9999", "dropped"));
  reporter.report(kivo::diagnostics::Diagnostic::warning("W1", "m"));
  ASSERT_EQ(reporter.diagnostics.size(), 1u);
  EXPECT_EQ(reporter.diagnostics[0].message, "[deny] m");
}

TEST(BuildAndPgoConfig, HaveTheirDefaults) {
  const kivo::compiler_config::BuildConfig build;
  EXPECT_EQ(build.output_dir, "target");
  EXPECT_EQ(build.cache_dir, "target/.kivo_cache");
  // 100 * 1024 * 1024, or 100 MiB if counted in bytes.
  EXPECT_EQ(build.max_cache_size, 104857600u);
  const kivo::compiler_config::PGOConfig pgo;
  EXPECT_EQ(pgo.profile_dir, "target/pgo");
  EXPECT_TRUE(pgo.profiles.empty());
}

}  // namespace

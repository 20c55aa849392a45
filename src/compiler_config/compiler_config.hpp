// A configuration record for programs that drive the compiler as a library:
// an option parser over argument strings, a validity check, the usage text,
// and a diagnostics reporter built from the warning settings. kivoc itself
// parses its own, smaller command line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "support/result.hpp"

namespace kivo::compiler_config {

enum class Sanitizer : std::uint8_t { Address, Memory, Thread, Undefined };

struct CompilerConfig {
  std::optional<std::string> input_file;
  std::optional<std::string> output_file;
  std::uint8_t opt_level = 0;  // 0 to 3
  bool emit_llvm = false;
  bool emit_asm = false;
  std::optional<std::string> target;
  diagnostics::WarningLevel warning_level = diagnostics::WarningLevel::Warn;
  std::map<std::string, diagnostics::WarningLevel> warning_overrides;
  bool debug_info = false;
  bool color = true;
  bool verbose = false;
  bool incremental = false;
  std::vector<std::string> include_paths;
  std::map<std::string, std::optional<std::string>> defines;
  std::vector<Sanitizer> sanitizers;  // in the order given, repeats kept
  bool lto = false;
  bool pgo = false;

  static CompilerConfig new_() { return {}; }

  // Walks `args` from the first element (no program name is skipped); an
  // option's value is the next element whatever it looks like. The first
  // error ends the walk; "-h"/"--help" give the usage text as the error.
  static support::Result<CompilerConfig> from_args(const std::vector<std::string>& args);

  // An input file, not both emit kinds, a target of at least three "-" pieces.
  support::Status validate() const;

  static std::string help_text();

  // A reporter whose default level is `warning_level`, with one setting per
  // override described by the code's registered title or "Warning {code}".
  diagnostics::DiagnosticReporter create_diagnostic_reporter() const;
};

// Build settings with defaults only; nothing reads them yet.
struct BuildConfig {
  std::string output_dir = "target";
  std::string cache_dir = "target/.kivo_cache";
  std::uint64_t max_cache_size = 104857600;  // 100 MiB
  bool parallel = false;
};

// Profile-guided optimisation settings with defaults only; nothing reads them yet.
struct PGOConfig {
  std::string profile_dir = "target/pgo";
  std::vector<std::string> profiles;  // profile file paths
  std::uint8_t instrument_level = 0;
  std::uint8_t optimize_level = 0;
};

}  // namespace kivo::compiler_config

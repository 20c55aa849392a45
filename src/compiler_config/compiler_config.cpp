/*
 * Turns option strings into a settings record in one left-to-right pass, then lets the caller
 * check that record and build a reporter from it. Parsing rejects what it can judge from one
 * element or its value, while rules that depend on several settings wait for validate(), which
 * from_args() does not call. A caller therefore parses, validates, and only then relies on the
 * input file being present. Errors travel back as results holding a message, and the partly filled
 * record is dropped.
 */
#include "compiler_config/compiler_config.hpp"

#include <fmt/format.h>

#include "error_codes/error_codes.hpp"

namespace kivo::compiler_config {

namespace {

using diagnostics::WarningLevel;
using support::fail;

// The accepted words differ from the enumerator names: "all" gives Warn and "error" gives Deny,
// while "warn" or "deny" match nothing. Matching is case-sensitive, and an empty result lets the
// caller put the rejected word in its message.
std::optional<WarningLevel> parse_warning_level(const std::string& word) {
  if (word == "allow") return WarningLevel::Allow;
  if (word == "all") return WarningLevel::Warn;
  if (word == "error") return WarningLevel::Deny;
  if (word == "forbid") return WarningLevel::Forbid;
  return std::nullopt;
}

std::optional<Sanitizer> parse_sanitizer(const std::string& word) {
  if (word == "address") return Sanitizer::Address;
  if (word == "memory") return Sanitizer::Memory;
  if (word == "thread") return Sanitizer::Thread;
  if (word == "undefined") return Sanitizer::Undefined;
  return std::nullopt;
}

// Options that take the next element as their value.
bool takes_value(const std::string& arg) {
  // This list and the branch chain in from_args() must change together. The chain's last branch
  // has no test of its own, so an option added only here would have its value parsed as a
  // sanitizer name.
  return arg == "-o" || arg == "--target" || arg == "-W" || arg == "-Wno-" || arg == "-Werror-" ||
         arg == "-I" || arg == "-D" || arg == "--sanitizer";
}

}  // namespace

support::Result<CompilerConfig> CompilerConfig::from_args(const std::vector<std::string>& args) {
  CompilerConfig config;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (takes_value(arg)) {
      // Checked before the index moves, so an option in last place, such as a lone "-o", ends in
      // an error instead of a read past the end.
      if (i + 1 >= args.size()) return fail("Missing argument for " + arg);
      const std::string& value = args[++i];
      if (arg == "-o") {
        config.output_file = value;
      } else if (arg == "--target") {
        config.target = value;
      } else if (arg == "-W") {
        auto level = parse_warning_level(value);
        if (!level) return fail(fmt::format("Unknown warning level: {}", value));
        // Single settings are overwritten, so the last one wins: "-W all -W error" leaves Deny.
        // Include paths and sanitizers accumulate instead.
        config.warning_level = *level;
      } else if (arg == "-Wno-") {
        config.warning_overrides.insert_or_assign(value, WarningLevel::Allow);
      } else if (arg == "-Werror-") {
        config.warning_overrides.insert_or_assign(value, WarningLevel::Deny);
      } else if (arg == "-I") {
        config.include_paths.push_back(value);
      } else if (arg == "-D") {
        // Only the first '=' splits: "A=b=c" defines A as "b=c". "A=" stores an empty string,
        // which stays distinct from plain "A", stored with no value.
        const std::size_t eq = value.find('=');
        if (eq == std::string::npos) {
          config.defines.insert_or_assign(value, std::nullopt);
        } else {
          config.defines.insert_or_assign(value.substr(0, eq), value.substr(eq + 1));
        }
      } else {  // --sanitizer
        auto sanitizer = parse_sanitizer(value);
        if (!sanitizer) return fail(fmt::format("Unknown sanitizer: {}", value));
        config.sanitizers.push_back(*sanitizer);
      }
      // Without this, a value option would go on to the flag chain below and be refused there as
      // unknown.
      continue;
    }
    // The length test comes first, so index 2 exists when it is read. "-O2" yields '2' - '0' = 2,
    // while "-O" and "-O10" fall through to the unknown-option error.
    if (arg.size() == 3 && arg.starts_with("-O") && arg[2] >= '0' && arg[2] <= '3') {
      config.opt_level = static_cast<std::uint8_t>(arg[2] - '0');
    } else if (arg == "--emit-llvm") {
      config.emit_llvm = true;
    } else if (arg == "--emit-asm") {
      config.emit_asm = true;
    } else if (arg == "-g") {
      config.debug_info = true;
    } else if (arg == "--no-color") {
      config.color = false;
    } else if (arg == "-v" || arg == "--verbose") {
      config.verbose = true;
    } else if (arg == "--incremental") {
      config.incremental = true;
    } else if (arg == "--lto") {
      config.lto = true;
    } else if (arg == "--pgo") {
      config.pgo = true;
    } else if (arg == "-h" || arg == "--help") {
      return fail(help_text());
    } else if (arg.starts_with("-")) {
      // Must stay after every known flag, since it catches whatever still begins with a dash. What
      // passes it is taken as the input file.
      return fail(fmt::format("Unknown option: {}", arg));
    } else if (config.input_file) {
      return fail("Multiple input files not supported");
    } else {
      config.input_file = arg;
    }
  }
  return config;
}

support::Status CompilerConfig::validate() const {
  if (!input_file) return fail("No input file specified");
  if (emit_llvm && emit_asm) return fail("Cannot emit both LLVM IR and assembly");
  if (target) {
    // Pieces are dashes plus one: "wasm32-unknown-unknown" has two dashes and passes with 3,
    // "x86_64-linux" gives 2 and fails. The names themselves are not checked.
    std::size_t pieces = 1;
    for (char c : *target) pieces += c == '-';
    if (pieces < 3) return fail(fmt::format("Invalid target triple: {}", *target));
  }
  return support::ok_status();
}

std::string CompilerConfig::help_text() {
  return "Kivo Compiler v0.3.38 - Compiler Improvements Release\n"
         "\n"
         "Usage: kivo [OPTIONS] <input-file>\n"
         "\n"
         "Options:\n"
         "  -o <file>                Write output to <file>\n"
         "  -O0, -O1, -O2, -O3       Set optimization level (default: -O0)\n"
         "  --emit-llvm              Emit LLVM IR instead of binary\n"
         "  --emit-asm               Emit assembly instead of binary\n"
         "  --target <triple>        Target architecture (e.g., x86_64-unknown-linux-gnu)\n"
         "  \n"
         "  Warnings and Diagnostics:\n"
         "  -W <level>               Set warning level (all, error, allow, forbid)\n"
         "  -Wno-<warning>           Disable specific warning\n"
         "  -Werror-<warning>        Treat specific warning as error\n"
         "  -g                       Generate debug information\n"
         "  --no-color               Disable colored diagnostics\n"
         "  -v, --verbose            Verbose output\n"
         "  \n"
         "  Compilation Features:\n"
         "  --incremental            Enable incremental compilation\n"
         "  -I <path>                Add include path\n"
         "  -D <name>[=<value>]      Define macro\n"
         "  --sanitizer <type>       Enable sanitizer (address, memory, thread, undefined)\n"
         "  --lto                    Enable link-time optimization\n"
         "  --pgo                    Enable profile-guided optimization\n"
         "  \n"
         "  Miscellaneous:\n"
         "  -h, --help               Display this help message\n"
         "  \n"
         "Examples:\n"
         "  kivo -O2 -o program program.k\n"
         "  kivo --emit-llvm --target wasm32-unknown-unknown program.k\n"
         "  kivo -W error -g program.k\n";
}

diagnostics::DiagnosticReporter CompilerConfig::create_diagnostic_reporter() const {
  diagnostics::DiagnosticReporter reporter;
  reporter.default_level = warning_level;
  for (const auto& [code, level] : warning_overrides) {
    // A code with no registered entry is still configured, under a generated title: "foo" becomes
    // "Warning foo".
    const error_codes::ErrorCode* entry = error_codes::ERROR_CODES().get(code);
    reporter.configure_warning(code, level, entry ? entry->title : fmt::format("Warning {}", code));
  }
  return reporter;
}

}  // namespace kivo::compiler_config

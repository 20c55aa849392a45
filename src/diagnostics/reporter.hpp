// Collecting diagnostics: a reporter applies per-code warning levels as each
// diagnostic arrives and renders them all with a closing count. Every thread
// also owns one reporter, TL_REPORTER, that `emit` files into; the pipeline's
// non-fatal diagnostics land there and nothing prints it. A fresh-stack
// continuation (support/stack_headroom.hpp) files into the reporter of the
// thread it runs for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "diagnostics/diagnostic.hpp"

namespace kivo::diagnostics {

enum class WarningLevel : std::uint8_t {
  Allow,   // dropped
  Warn,    // kept as a warning
  Deny,    // becomes an error, message prefixed "[deny] "
  Forbid,  // same as Deny
};

struct WarningConfig {
  std::string description;
  WarningLevel level = WarningLevel::Warn;
};

// Owned by one thread at a time; no locking of its own.
struct DiagnosticReporter {
  std::vector<Diagnostic> diagnostics;                          // filing order
  std::unordered_map<std::string, std::string> sources;         // file name -> text
  std::unordered_map<std::string, WarningConfig> warning_configs;  // code -> setting
  WarningLevel default_level = WarningLevel::Warn;

  static DiagnosticReporter new_() { return {}; }

  void add_source(std::string_view file, std::string text);
  void configure_warning(std::string_view code, WarningLevel level, std::string description);
  WarningLevel get_warning_level(std::string_view code) const;

  // Files a diagnostic; warning levels act on warnings only, and a warning
  // without a code is never promoted.
  void report(Diagnostic diagnostic);

  // Every diagnostic rendered (with its file's source when stored), each
  // followed by an empty line, then "\n{e} error(s), {w} warning(s)" when
  // either count is non-zero. Empty for an empty reporter.
  std::string format_all() const;

  bool has_errors() const;
  bool has_warnings() const;
  // Drops the diagnostics; sources, settings and the default level stay.
  void clear();
};

namespace detail {
// Hands out the calling thread's reporter for exclusive use, creating it on
// first use. Returns null once the thread's reporter has been destroyed
// during thread exit.
DiagnosticReporter* borrow_thread_reporter();
void return_thread_reporter();
}  // namespace detail

// The per-thread reporter cell. `TL_REPORTER.with(f)` calls f with the calling
// thread's reporter; a nested `with` on the same thread is a broken invariant
// and stops the process. During thread teardown f gets a throwaway reporter,
// so late filings are discarded.
struct ThreadReporterCell {
  template <class F>
  decltype(auto) with(F&& f) const {
    DiagnosticReporter* reporter = detail::borrow_thread_reporter();
    if (reporter == nullptr) {
      DiagnosticReporter discarded;
      return std::forward<F>(f)(discarded);
    }
    struct Release {
      ~Release() { detail::return_thread_reporter(); }
    } release;
    return std::forward<F>(f)(*reporter);
  }
};

inline constexpr ThreadReporterCell TL_REPORTER{};

// Files into the calling thread's TL_REPORTER. Prints nothing.
void emit(Diagnostic diagnostic);

}  // namespace kivo::diagnostics

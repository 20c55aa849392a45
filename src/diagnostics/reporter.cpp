#include "diagnostics/reporter.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "support/stack_headroom.hpp"

namespace kivo::diagnostics {

void DiagnosticReporter::add_source(std::string_view file, std::string text) {
  sources.insert_or_assign(std::string(file), std::move(text));
}

void DiagnosticReporter::configure_warning(std::string_view code, WarningLevel level,
                                           std::string description) {
  warning_configs.insert_or_assign(std::string(code), WarningConfig{std::move(description), level});
}

WarningLevel DiagnosticReporter::get_warning_level(std::string_view code) const {
  auto it = warning_configs.find(std::string(code));
  return it == warning_configs.end() ? default_level : it->second.level;
}

void DiagnosticReporter::report(Diagnostic diagnostic) {
  if (diagnostic.severity != Severity::Warning) {
    diagnostics.push_back(std::move(diagnostic));
    return;
  }
  const WarningLevel level = diagnostic.code ? get_warning_level(*diagnostic.code) : default_level;
  if (level == WarningLevel::Allow) return;
  // Only a coded warning can be promoted: a level names a code.
  if (diagnostic.code && (level == WarningLevel::Deny || level == WarningLevel::Forbid)) {
    diagnostic.message = "[deny] " + diagnostic.message;
    diagnostic.severity = Severity::Error;
  }
  diagnostics.push_back(std::move(diagnostic));
}

std::string DiagnosticReporter::format_all() const {
  std::string out;
  std::size_t errors = 0;
  std::size_t warnings = 0;
  for (const auto& d : diagnostics) {
    std::optional<std::string_view> source;
    if (d.span) {
      auto it = sources.find(d.span->start.file);
      if (it != sources.end()) source = it->second;
    }
    out += d.format(source);
    out += '\n';
    if (d.severity >= Severity::Error) ++errors;
    if (d.severity == Severity::Warning) ++warnings;
  }
  if (errors != 0 || warnings != 0) {
    out += fmt::format("\n{} error{}, {} warning{}", errors, errors == 1 ? "" : "s", warnings,
                       warnings == 1 ? "" : "s");
  }
  return out;
}

bool DiagnosticReporter::has_errors() const {
  for (const auto& d : diagnostics) {
    if (d.severity >= Severity::Error) return true;
  }
  return false;
}

bool DiagnosticReporter::has_warnings() const {
  for (const auto& d : diagnostics) {
    if (d.severity == Severity::Warning) return true;
  }
  return false;
}

void DiagnosticReporter::clear() { diagnostics.clear(); }

namespace detail {

namespace {

// Trivially destructible, so it stays readable after the thread's other
// thread_local objects are gone.
thread_local bool tl_reporter_destroyed = false;

struct ThreadReporter {
  DiagnosticReporter reporter;
  bool in_use = false;
  ~ThreadReporter() { tl_reporter_destroyed = true; }
};

ThreadReporter& thread_reporter() {
  // Function-local, so a thread that never files never builds one.
  thread_local ThreadReporter cell;
  return cell;
}

// On a continuation thread: the cell of the thread it works for, which waits
// for it meanwhile, so the cell still has one user at a time.
thread_local ThreadReporter* tl_adopted = nullptr;

// The cell this thread files into; null once its own is destroyed.
ThreadReporter* filing_cell() {
  if (tl_adopted != nullptr) return tl_adopted;
  if (tl_reporter_destroyed) return nullptr;
  return &thread_reporter();
}

// Continuations carry the cell whole, its in-use mark included, so a filing
// from a continuation started inside `with` is caught as the nested use it is.
[[maybe_unused]] const bool carried_into_continuations = [] {
  support::carry_into_continuations({
      [] { return static_cast<void*>(filing_cell()); },
      [](void* captured) { tl_adopted = static_cast<ThreadReporter*>(captured); },
  });
  return true;
}();

}  // namespace

DiagnosticReporter* borrow_thread_reporter() {
  ThreadReporter* cell = filing_cell();
  if (cell == nullptr) return nullptr;
  if (cell->in_use) {
    std::fputs("internal error: TL_REPORTER used again while already in use on this thread\n", stderr);
    std::abort();
  }
  cell->in_use = true;
  return &cell->reporter;
}

void return_thread_reporter() {
  if (ThreadReporter* cell = filing_cell()) cell->in_use = false;
}

}  // namespace detail

void emit(Diagnostic diagnostic) {
  TL_REPORTER.with([&](DiagnosticReporter& reporter) { reporter.report(std::move(diagnostic)); });
}

}  // namespace kivo::diagnostics

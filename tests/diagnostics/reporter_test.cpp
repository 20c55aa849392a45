/*
 * Tests the diagnostic reporter both as a plain local object and as the instance that each thread
 * reaches through emit and TL_REPORTER. The local tests cover warning levels, which are applied
 * when a diagnostic is filed, and the combined output with its excerpts and counts. The thread
 * tests ask which reporter a filing lands in: the thread's own, that of the waiting caller when
 * work has moved to a fresh stack, or a discarded one during thread teardown. A callback given to
 * TL_REPORTER.with must not emit, since nested use ends the process. The last test fixes the texts
 * of the error constructors.
 */
#include <gtest/gtest.h>

#include <thread>

#include "diagnostics/env_guard.hpp"
#include "diagnostics/errors.hpp"
#include "diagnostics/reporter.hpp"
#include "support/stack_headroom.hpp"

namespace {

using namespace kivo::diagnostics;
using kivo::testing::EnvGuard;

// The factory takes a code, so it is removed afterwards. The deny case for code-less warnings
// depends on the code being absent.
Diagnostic warning_without_code(std::string message) {
  Diagnostic d = Diagnostic::warning("", std::move(message));
  d.code.reset();
  return d;
}

TEST(DiagnosticReporter, AppliesWarningLevelsToWarningsOnly) {
  struct Case {
    const char* name;
    WarningLevel default_level;
    std::optional<WarningLevel> configured;  // for code W1
    Diagnostic filed;
    std::optional<Severity> stored;  // nullopt: dropped
    std::string message;
  };
  // Carries the code W1, so the Allow setting would match it if levels were applied to notes as
  // well.
  Diagnostic note = Diagnostic::error("W1", "n");
  note.severity = Severity::Note;
  // Promotion needs a code: under Deny a warning with W1 becomes an error with "[deny] " before
  // its message, while one without a code stays as it is. Forbid uses the same prefix. Dropping
  // needs no code, so Allow as the default removes both kinds.
  const Case cases[] = {
      {"deny promotes a coded warning", WarningLevel::Deny, std::nullopt, Diagnostic::warning("W1", "m"),
       Severity::Error, "[deny] m"},
      {"deny keeps a code-less warning", WarningLevel::Deny, std::nullopt, warning_without_code("m"),
       Severity::Warning, "m"},
      {"forbid promotes with the deny prefix", WarningLevel::Warn, WarningLevel::Forbid,
       Diagnostic::warning("W1", "m"), Severity::Error, "[deny] m"},
      {"allow drops a coded warning", WarningLevel::Warn, WarningLevel::Allow, Diagnostic::warning("W1", "m"),
       std::nullopt, ""},
      {"allow as default drops a code-less warning", WarningLevel::Allow, std::nullopt,
       warning_without_code("m"), std::nullopt, ""},
      {"a setting overrides the default", WarningLevel::Deny, WarningLevel::Warn,
       Diagnostic::warning("W1", "m"), Severity::Warning, "m"},
      {"allow leaves errors alone", WarningLevel::Allow, WarningLevel::Allow, Diagnostic::error("W1", "m"),
       Severity::Error, "m"},
      {"allow leaves notes alone", WarningLevel::Allow, WarningLevel::Allow, note, Severity::Note, "n"},
  };
  for (const auto& c : cases) {
    DiagnosticReporter reporter;
    reporter.default_level = c.default_level;
    // The level has to be set before the filing, because what the reporter stores is already
    // promoted or dropped.
    if (c.configured) reporter.configure_warning("W1", *c.configured, "w");
    reporter.report(c.filed);
    if (!c.stored) {
      EXPECT_TRUE(reporter.diagnostics.empty()) << c.name;
      continue;
    }
    ASSERT_EQ(reporter.diagnostics.size(), 1u) << c.name;
    EXPECT_EQ(reporter.diagnostics[0].severity, *c.stored) << c.name;
    EXPECT_EQ(reporter.diagnostics[0].message, c.message) << c.name;
    // Promotion changes the severity and the message but keeps the code.
    EXPECT_EQ(reporter.diagnostics[0].code, c.filed.code) << c.name;
  }
}

TEST(DiagnosticReporter, SecondSettingOfACodeCounts) {
  DiagnosticReporter reporter;
  reporter.configure_warning("W1", WarningLevel::Allow, "a");
  reporter.configure_warning("W1", WarningLevel::Forbid, "b");
  // The later setting replaces the earlier one. If Allow had stayed in force, the warning filed
  // below would be dropped and there would be no error to find. W2 was not configured and gets the
  // default level.
  EXPECT_EQ(reporter.get_warning_level("W1"), WarningLevel::Forbid);
  EXPECT_EQ(reporter.get_warning_level("W2"), WarningLevel::Warn);
  reporter.report(Diagnostic::warning("W1", "m"));
  EXPECT_TRUE(reporter.has_errors());
  // A promoted warning counts as an error only, not as both.
  EXPECT_FALSE(reporter.has_warnings());
}

TEST(DiagnosticReporter, FormatAllEndsWithTheCounts) {
  EnvGuard no_color("NO_COLOR", "1");
  Diagnostic note = Diagnostic::error("N", "just a note");
  note.severity = Severity::Note;
  Diagnostic fatal = Diagnostic::error("F", "f");
  fatal.severity = Severity::Fatal;
  struct Case {
    const char* name;
    std::vector<Diagnostic> filed;
    std::string expected;
  };
  // Each diagnostic is followed by a blank line, and the count comes after one more newline with
  // none behind it. The count is left out when there are neither errors nor warnings. Only the
  // number 1 takes the singular, so one error alone gives "1 error, 0 warnings".
  const Case cases[] = {
      {"nothing", {}, ""},
      {"notes only: no count", {note}, "note[N]: just a note\n\n"},
      {"one error", {Diagnostic::error("E1", "a")}, "error[E1]: a\n\n\n1 error, 0 warnings"},
      {"fatal counts as an error; two warnings",
       {fatal, Diagnostic::warning("W", "b"), Diagnostic::warning("W", "c")},
       "fatal[F]: f\n\nwarning[W]: b\n\nwarning[W]: c\n\n\n1 error, 2 warnings"},
      {"two errors and one warning",
       {Diagnostic::error("E1", "a"), Diagnostic::warning("W", "b"), Diagnostic::error("E2", "c")},
       "error[E1]: a\n\nwarning[W]: b\n\nerror[E2]: c\n\n\n2 errors, 1 warning"},
  };
  for (const auto& c : cases) {
    DiagnosticReporter reporter;
    for (const auto& d : c.filed) reporter.report(d);
    EXPECT_EQ(reporter.format_all(), c.expected) << c.name;
  }
}

TEST(DiagnosticReporter, ExcerptsComeFromStoredSourcesThatSurviveClear) {
  EnvGuard no_color("NO_COLOR", "1");
  const SourceSpan in_a{{"a.k", 1, 1, 0}, {"a.k", 1, 2, 0}};
  // No source is ever stored for b.k, so this span yields an arrow line without an excerpt, even
  // though the reporter holds a source for another file.
  const SourceSpan in_b{{"b.k", 1, 1, 0}, {"b.k", 1, 1, 0}};
  DiagnosticReporter reporter;
  reporter.add_source("a.k", "old");
  // Adding the same file again replaces its text: the excerpt at the end of the test shows "xy",
  // not "old".
  reporter.add_source("a.k", "xy");
  reporter.report(errors::parse_error("E1", "m", in_b));
  EXPECT_EQ(reporter.format_all(),
            "error[E1]: m\n  --> b.k:1:1\n   = help: Check syntax and try again\n\n\n1 error, 0 warnings");
  // Clearing removes the diagnostics but keeps the sources, so the next filing can still quote a.k
  // without adding it again.
  reporter.clear();
  EXPECT_EQ(reporter.format_all(), "");
  reporter.report(errors::type_error("E2", "t", in_a));
  EXPECT_EQ(reporter.format_all(),
            "error[E2]: t\n  --> a.k:1:1\n   |\n   1 | xy\n     | ^^\n"
            "   = help: Check type annotations and definitions\n\n\n1 error, 0 warnings");
}

TEST(ThreadReporter, EachThreadKeepsItsOwnDiagnostics) {
  auto file_and_read = [](std::string code, std::vector<std::string>& seen) {
    // The emit has to be finished before the reporter is opened below, since the two may not be
    // nested.
    emit(Diagnostic::warning(code, "m"));
    TL_REPORTER.with([&](DiagnosticReporter& r) {
      for (const auto& d : r.diagnostics) seen.push_back(*d.code);
    });
  };
  std::vector<std::string> first;
  std::vector<std::string> second;
  std::thread a(file_and_read, "A", std::ref(first));
  std::thread b(file_and_read, "B", std::ref(second));
  // Both threads are joined before the vectors are read. Each thread writes only to its own
  // vector, so no lock is needed.
  a.join();
  b.join();
  EXPECT_EQ(first, std::vector<std::string>{"A"});
  EXPECT_EQ(second, std::vector<std::string>{"B"});
}

// Returns the codes held by the calling thread's reporter in filing order and empties it, with "-"
// standing for a missing code. The fresh stack test calls it once at the start, to discard what
// earlier tests left on the same thread, and once at the end to read the result.
std::vector<std::string> take_codes() {
  return TL_REPORTER.with([](DiagnosticReporter& r) {
    std::vector<std::string> codes;
    for (const auto& d : r.diagnostics) codes.push_back(d.code.value_or("-"));
    r.clear();
    return codes;
  });
}

// Recurses, as the compiler's walks do, until the walk has been moved off the
// thread it started on, and files there.
int file_once_moved(std::thread::id started_on, std::thread::id& filed_on) {
  volatile char frame[4096];  // uses up the small stack in few levels
  frame[0] = 0;
  if (std::this_thread::get_id() != started_on) {
    filed_on = std::this_thread::get_id();
    emit(Diagnostic::warning("W_DEEP", "filed on a fresh stack"));
    return frame[0];
  }
  // Adding frame[0], which is 0, after the call keeps the frame in use until the deeper levels
  // return, so the recursion cannot turn into a loop that uses no stack. The result is 0 at every
  // level.
  return kivo::support::with_stack_headroom([&] { return file_once_moved(started_on, filed_on); }) + frame[0];
}

// A continuation works for the thread that waits on it, so what it files must
// be in that thread's reporter, however many continuations deep it is.
TEST(ThreadReporter, FilingsOnAFreshStackReachTheCallersReporter) {
  take_codes();
  emit(Diagnostic::warning("W_BEFORE", "m"));
  std::thread::id walk_started_on;
  std::thread::id filed_on;
  // The walk starts on a stack of 1 MiB (1 << 20 bytes), so frames of 4 KiB use it up after at
  // most 256 levels and force a further move.
  kivo::support::run_on_fresh_stack(
      [&] {
        // Taken inside the callback because the walk begins on whichever thread the fresh stack
        // belongs to. With an id taken outside, the first level could already look as if it had
        // moved.
        walk_started_on = std::this_thread::get_id();
        file_once_moved(walk_started_on, filed_on);
      },
      std::size_t{1} << 20);
  ASSERT_NE(filed_on, std::thread::id{}) << "the walk never moved to a fresh stack";
  ASSERT_NE(filed_on, walk_started_on);
  // Filed on the test's own thread again. Finding all three codes in filing order shows that the
  // deep one went to this same reporter.
  emit(Diagnostic::warning("W_AFTER", "m"));
  EXPECT_EQ(take_codes(), (std::vector<std::string>{"W_BEFORE", "W_DEEP", "W_AFTER"}));
}

// A thread_local built before the reporter is destroyed after it; filing from
// its destructor must be discarded, not touch the destroyed reporter: what
// it reaches is a reporter of its own, holding none of the thread's earlier
// filings, and what it files there is gone by the next look. The reporter is
// looked at before anything is filed, so a filing that would reach the
// destroyed one fails the checks instead of corrupting the heap first.
TEST(ThreadReporter, FilingDuringThreadTeardownIsDiscarded) {
  struct Seen {
    const DiagnosticReporter* own = nullptr;
    size_t own_held = 0;
    const DiagnosticReporter* late = nullptr;
    size_t late_held = 0;
    size_t held_after_filing = 0;
  };
  // Static, because member functions of a local class cannot use the automatic variables of the
  // enclosing function, and because the destructor writes to it while the thread is ending.
  static Seen seen;
  struct FilesOnExit {
    ~FilesOnExit() {
      TL_REPORTER.with([](DiagnosticReporter& r) {
        seen.late = &r;
        seen.late_held = r.diagnostics.size();
      });
      // The same address means the destroyed reporter was reached. Leaving here avoids filing into
      // it, and the comparison after the join reports the failure.
      if (seen.late == seen.own) return;
      emit(Diagnostic::error("E", "late"));
      TL_REPORTER.with([](DiagnosticReporter& r) { seen.held_after_filing = r.diagnostics.size(); });
    }
  };
  std::thread t([] {
    // Must come before the first emit: thread_local objects are destroyed in reverse order of
    // construction, so this one outlives the reporter only if it is built first.
    thread_local FilesOnExit files_on_exit;
    (void)&files_on_exit;
    emit(Diagnostic::error("E", "early"));
    TL_REPORTER.with([](DiagnosticReporter& r) {
      // Kept only to compare addresses; it is not dereferenced once the thread has ended.
      seen.own = &r;
      seen.own_held = r.diagnostics.size();
    });
  });
  // The thread's thread_local destructors have run by the time join returns, so the late results
  // are complete.
  t.join();
  ASSERT_NE(seen.own, nullptr);
  EXPECT_EQ(seen.own_held, 1u) << "the thread's own filing was not kept";
  ASSERT_NE(seen.late, nullptr) << "the late filing never ran";
  EXPECT_NE(seen.late, seen.own) << "filing reached the thread's destroyed reporter";
  EXPECT_EQ(seen.late_held, 0u);
  EXPECT_EQ(seen.held_after_filing, 0u) << "the late filing was kept";
}

TEST(ThreadReporter, NestedUseStopsTheProcess) {
  // The callback already holds the reporter when emit asks for it again. The death test runs this
  // in a child process, so the remaining tests still run.
  EXPECT_DEATH(TL_REPORTER.with([](DiagnosticReporter&) { emit(Diagnostic::error("E", "m")); }),
               "already in use");
}

TEST(ErrorConstructors, BuildTheirFixedTexts) {
  const SourceSpan at{{"m.k", 1, 2, 0}, {"m.k", 1, 3, 0}};
  struct Case {
    Diagnostic got;
    std::string code;
    std::string message;
    std::vector<std::string> suggestions;
  };
  // The expected token comes first and the found one second, which the suggestion turns round:
  // with ";" and "}" it says to replace `}` with `;`.
  const Case cases[] = {
      {errors::unexpected_token(";", "}", at), "E1001", "expected `;`, found `}`", {"Replace `}` with `;`"}},
      {errors::undefined_variable("x", at), "E3001", "undefined variable `x`",
       {"Define `x` before using it", "Check for typos in `x`"}},
      {errors::unterminated_string(at), "E1002", "unterminated string literal", {"Add closing quote `\"`"}},
      {errors::missing_closing_brace(at), "E1003", "missing closing brace", {"Add closing brace `}`"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.got.code, c.code);
    EXPECT_EQ(c.got.message, c.message);
    EXPECT_EQ(c.got.suggestions, c.suggestions) << c.message;
    EXPECT_EQ(c.got.severity, Severity::Error);
    EXPECT_EQ(c.got.span, at);
    // These constructors put their advice in suggestions and leave the help empty, unlike
    // parse_error and type_error, whose help lines appear in the excerpt test above.
    EXPECT_FALSE(c.got.help || c.got.note || c.got.context) << c.message;
  }
}

}  // namespace

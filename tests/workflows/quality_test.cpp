/*
 * Checks single files, directory trees and the written report of the code quality workflow. The
 * tests fill a Scratch directory with small files, run a CodeQualityChecker over a file or a tree,
 * and flatten the issues with `summary`, so that rule, line, message and order are compared in one
 * go. The tests of the whole workflow go through `check_tree`, which captures stdout beside the
 * result, and then read the report from disk with `only_report`. Files live in the Scratch that
 * the test itself creates, so no test relies on what another left behind.
 */
#include "workflows/quality.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "runtime/stdout_capture.hpp"
#include "workflows/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::capture_stdout;
using kivo::test::Scratch;
using namespace kivo::workflows::quality;

// A count of zero or less gives an empty string, since the loop never runs.
std::string repeat(const std::string& line, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += line;
  return out;
}

// A function whose "fn " line is line 3 and whose closing brace is on line
// `last`.
std::string function_ending_at(int last) {
  return "// a\n\nfn long() {\n" + repeat("    x();\n", last - 4) + "}\n";
}

// One issue as "rule@line: message", the file left out.
std::vector<std::string> summary(const std::vector<QualityIssue>& issues) {
  std::vector<std::string> out;
  for (const auto& i : issues) {
    // `line` is optional: a finding about the whole file, such as long_file, has none and shows
    // "-" in its place.
    out.push_back(i.rule + "@" + (i.line ? std::to_string(*i.line) : "-") + ": " + i.message);
  }
  return out;
}

// Each entry starts with its own line feed, so the list can follow "expected:" or "got:" directly
// in a failure message.
std::string show(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += "\n  " + l;
  return out.empty() ? " (none)" : out;
}

// Runs each text twice, with LF and with CR LF endings, against the same expected list. The limits
// are tested from both sides: 1000 lines pass and 1001 do not, and a function of 50 lines passes
// where 51 do not.
TEST(WorkflowsQuality, LineChecksFindWhatTheyShould) {
  struct Case {
    std::string label, text;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"1000 lines", repeat("x\n", 1000), {}},
      {"1001 lines", repeat("x\n", 1001), {"long_file@-: File is too long (1001 lines)"}},
      {"1000 lines, no final line feed", repeat("x\n", 999) + "x", {}},
      {"1000 lines then an empty rest", repeat("x\n", 999) + "x\n", {}},
      {"function of 50 lines", function_ending_at(52), {}},
      {"function of 51 lines", function_ending_at(53), {"complex_function@3: Function is too long (51 lines)"}},
      {"mixed-case Todo and FIXME on one line",
       "  // Todo: x FIXME  \n",
       {"todo_comment@1: TODO/FIXME comment found: // Todo: x FIXME"}},
      {"FIXME alone, in a string", "let s = \"fixMe\";\n", {"todo_comment@1: TODO/FIXME comment found: let s = \"fixMe\";"}},
      {"mixed-case print macro", "PrintLn!(x)\n", {"debug_code@1: Debug print statement found"}},
      {"dbg and eprintln", "a\ndbg!(y);\neprintln!(\"e\")\n",
       {"debug_code@2: Debug print statement found", "debug_code@3: Debug print statement found"}},
      {"TODO and println on one line, TODO issues first",
       "println!(1)\nprintln!(\"TODO\")\n",
       {"todo_comment@2: TODO/FIXME comment found: println!(\"TODO\")", "debug_code@1: Debug print statement found",
        "debug_code@2: Debug print statement found"}},
      // "ＴＯＤＯ" in full-width letters lower-cases to full-width, not "todo".
      {"full-width letters are other letters", "\xEF\xBC\xB4\xEF\xBC\xAF\xEF\xBC\xA4\xEF\xBC\xAF\n", {}},
      // The one-line function keeps the count open, so the issue points at it.
      {"one-line function then a long one",
       "fn short() { 1 }\nfn long() {\n" + repeat("x\n", 60) + "}\n",
       {"complex_function@1: Function is too long (63 lines)"}},
      {"a blank line after a one-line function closes it", "fn short() { 1 }\n\nfn long() {\n" + repeat("x\n", 60) + "}\n",
       {"complex_function@3: Function is too long (62 lines)"}},
      {"a word before fn opens nothing", "pub fn f() {\n" + repeat("x\n", 60) + "}\n", {}},
      {"function never closed", "fn f() {\n" + repeat("x\n", 60), {}},
  };
  Scratch s;
  const CodeQualityChecker checker = CodeQualityChecker::new_();
  for (const auto& c : cases) {
    // The same name is overwritten for each case, so the checker must read the file anew on every
    // call.
    s.write("a.k", c.text);
    auto got = summary(checker.check_file(s / "a.k"));
    EXPECT_EQ(got, c.expected) << c.label << "\nexpected:" << show(c.expected) << "\ngot:" << show(got);
    // Lines ending CR LF read exactly like the same lines ending LF.
    s.write("crlf.k", std::regex_replace(c.text, std::regex("\n"), "\r\n"));
    auto crlf = summary(checker.check_file(s / "crlf.k"));
    EXPECT_EQ(crlf, c.expected) << c.label << " (CRLF)\nexpected:" << show(c.expected) << "\ngot:" << show(crlf);
  }
}

TEST(WorkflowsQuality, IssuesCarryThePathAsPassedAndTheSuggestion) {
  Scratch s;
  s.write("src/main.k", "// TODO\n");
  auto issues = CodeQualityChecker::new_().check_file(s / "src/main.k");
  ASSERT_EQ(issues.size(), 1u);
  // The full path given to `check_file` comes back, not one relative to some root.
  EXPECT_EQ(issues[0].file, (s / "src/main.k").string());
  EXPECT_EQ(issues[0].severity, IssueSeverity::Medium);
  EXPECT_EQ(issues[0].suggestion, "Address the TODO comment or remove it");
  EXPECT_FALSE(issues[0].column);

  // A file name that is not UTF-8 is shown with U+FFFD in its place.
  s.write("b\xFF.k", "// TODO\n");
  issues = CodeQualityChecker::new_().check_file(s / "b\xFF.k");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].file, (s / "b\xEF\xBF\xBD.k").string());
}

TEST(WorkflowsQuality, UnreadableOrNonUtf8FilesGiveNothing) {
  Scratch s;
  s.write("bad.k", "// TODO \xFF\n");
  // Writing a file below it makes `dir.k` a directory whose name looks like a source file.
  s.write("dir.k/x", "");
  CodeQualityChecker checker = CodeQualityChecker::new_();
  int custom_calls = 0;
  checker.add_custom_check([&](const fs::path&) {
    ++custom_calls;
    return std::vector<QualityIssue>{};
  });
  for (const char* rel : {"bad.k", "missing.k", "dir.k"}) {
    EXPECT_EQ(summary(checker.check_file(s / rel)), std::vector<std::string>{}) << rel;
  }
  // Custom checks take only a path and could run without the text, but they too are skipped when
  // the file cannot be read as UTF-8.
  EXPECT_EQ(custom_calls, 0);
}

TEST(WorkflowsQuality, FlagsSelectTheBuiltInChecksAndCustomChecksComeLast) {
  const std::string text = "fn f() {\n// TODO one\n" + repeat("println!(x);\n", 1000) + "}\n";
  Scratch s;
  s.write("a.k", text);
  auto full = summary(CodeQualityChecker::new_().check_file(s / "a.k"));
  ASSERT_EQ(full.size(), 1003u);
  // Drops one rule's entries from the full list and keeps the rest in order, so the cases also
  // show that disabling a check does not reorder the others.
  auto without = [&](std::string_view prefix) {
    std::vector<std::string> out;
    for (const auto& line : full) {
      if (!line.starts_with(prefix)) out.push_back(line);
    }
    return out;
  };
  struct Case {
    std::string disabled;
    std::vector<std::string> expected;
  };
  // The last three names change nothing when disabled: the first two have no effect on this text,
  // and the third stands for an unknown name, which is accepted.
  const Case cases[] = {
      {"todo_comments", without("todo_comment@")},
      {"debug_code", without("debug_code@")},
      {"long_files", without("long_file@")},
      {"complex_functions", without("complex_function@")},
      {"security_issues", full},
      {"unused_variables", full},
      {"no_such_check", full},
  };
  for (const auto& c : cases) {
    CodeQualityChecker checker = CodeQualityChecker::new_();
    checker.disable_check(c.disabled);
    EXPECT_EQ(summary(checker.check_file(s / "a.k")), c.expected) << "disabled " << c.disabled;
    // Enabling on the same checker must restore the full list, so disabling loses nothing for
    // good.
    checker.enable_check(c.disabled);
    EXPECT_EQ(summary(checker.check_file(s / "a.k")), full) << "enabled again " << c.disabled;
  }
  // An absent name counts as enabled.
  CodeQualityChecker bare;
  EXPECT_EQ(summary(bare.check_file(s / "a.k")), full);

  CodeQualityChecker custom = CodeQualityChecker::new_();
  custom.disable_check("debug_code");
  custom.add_custom_check([](const fs::path& p) {
    return std::vector<QualityIssue>{QualityIssue::new_("mine", IssueSeverity::Critical, p.filename().string(), "seen")};
  });
  auto got = summary(custom.check_file(s / "a.k"));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), "mine@-: seen");
  EXPECT_EQ(got.front(), "todo_comment@2: TODO/FIXME comment found: // TODO one");
}

TEST(WorkflowsQuality, FormatShowsLocationMessageWordAndSuggestion) {
  struct Case {
    std::optional<uint32_t> line, column;
    std::optional<std::string> suggestion;
    IssueSeverity severity;
    std::string expected;
  };
  // The column shows only behind a line: with a column of 5 and no line, the location is just the
  // path.
  const Case cases[] = {
      {12, std::nullopt, "Remove debug statements before production", IssueSeverity::Low,
       "src/main.k:12: Debug print statement found [LOW]\n  Suggestion: Remove debug statements before production"},
      {12, 5, std::nullopt, IssueSeverity::Critical, "src/main.k:12:5: Debug print statement found [CRITICAL]"},
      {std::nullopt, 5, std::nullopt, IssueSeverity::Info, "src/main.k: Debug print statement found [INFO]"},
      {std::nullopt, std::nullopt, "x", IssueSeverity::High, "src/main.k: Debug print statement found [HIGH]\n  Suggestion: x"},
      {1, std::nullopt, std::nullopt, IssueSeverity::Medium, "src/main.k:1: Debug print statement found [MEDIUM]"},
  };
  for (const auto& c : cases) {
    QualityIssue issue = QualityIssue::new_("debug_code", c.severity, "src/main.k", "Debug print statement found");
    issue.line = c.line;
    issue.column = c.column;
    // The second call replaces the first suggestion, so "first" must not appear in the output.
    if (c.suggestion) issue = std::move(issue).with_suggestion("first").with_suggestion(*c.suggestion);
    EXPECT_EQ(issue.format(), c.expected);
  }
}

// Every checked file holds one TODO line, so the issues name the files seen.
std::multiset<std::string> files_seen(const std::vector<QualityIssue>& issues, const fs::path& root) {
  std::multiset<std::string> out;
  // `lexically_relative` works on the text of the path alone and resolves no links, so a file
  // reached through `sub/linked` keeps that name.
  for (const auto& i : issues) out.insert(fs::path(i.file).lexically_relative(root).string());
  return out;
}

TEST(WorkflowsQuality, WalkSkipsBuildAndHiddenDirectoriesAndEndsLinkLoops) {
  Scratch s;
  // Near misses are mixed in: the extension is case-sensitive (`a.K`), and `k` and `.k` have no
  // extension at all. A leading dot excludes directories but not files, so `.x.k` is expected
  // while `.hidden/h.k` is not.
  for (const char* rel : {"p/a.k", "p/.x.k", "p/a.K", "p/a.cc", "p/a.txt", "p/k", "p/.k", "p/target/t.k",
                          "p/.hidden/h.k", "p/sub/s.k", "p/sub/target/t.k", "p/sub/.git/g.k", "p/sub/deeper/d.cc",
                          "other/o.k", "target/t.k", "target/target/tt.k"}) {
    s.write(rel, "// TODO\n");
  }
  // `self` leads back to `p/sub` and `up` to `p`, so a walk that followed them blindly would not
  // end. `linked` leads out of the tree to `other`, which is entered.
  ASSERT_EQ(::symlink(".", (s / "p/sub/self").c_str()), 0);
  ASSERT_EQ(::symlink("..", (s / "p/sub/up").c_str()), 0);
  ASSERT_EQ(::symlink("../../other", (s / "p/sub/linked").c_str()), 0);
  // A link to a file is checked under its own name, so `a.k` and `link.k` both appear; only
  // directories are entered once.
  ASSERT_EQ(::symlink("a.k", (s / "p/link.k").c_str()), 0);
  ASSERT_EQ(::symlink("missing", (s / "p/dangling.k").c_str()), 0);

  const CodeQualityChecker checker = CodeQualityChecker::new_();
  auto seen = files_seen(checker.check_directory(s / "p"), s / "p");
  const std::multiset<std::string> expected = {"a.k",        ".x.k",       "a.cc",           "link.k",
                                               "sub/s.k",    "sub/deeper/d.cc", "sub/linked/o.k"};
  EXPECT_EQ(seen, expected);

  // The filter applies below the start only.
  EXPECT_EQ(files_seen(checker.check_directory(s / "target"), s / "target"), std::multiset<std::string>{"t.k"});
  // A start that is a plain file or does not exist gives an empty list, not an error.
  EXPECT_TRUE(checker.check_directory(s / "p/a.k").empty());
  EXPECT_TRUE(checker.check_directory(s / "nowhere").empty());
}

// Every level holds one finding and is reached under three names (its real
// name and two links); a walk by path would meet the deepest level 3^11
// times.
TEST(WorkflowsQuality, WalkEntersEachDirectoryOnceHoweverManyLinksReachIt) {
  Scratch s;
  constexpr int kLevels = 12;
  std::string dir = "t";
  for (int level = 0; level < kLevels; ++level) {
    s.write(dir + "/f.k", "// TODO level " + std::to_string(level) + "\n");
    if (level + 1 < kLevels) {
      fs::create_directories(s / (dir + "/next"));
      // The last level gets no links, so 11 of the 12 levels branch three ways.
      for (const char* link : {"a", "b"}) ASSERT_EQ(::symlink("next", (s / (dir + "/" + link)).c_str()), 0);
    }
    dir += "/next";
  }
  const auto issues = CodeQualityChecker::new_().check_directory(s / "t");
  std::multiset<std::string> levels;
  // Which of `next`, `a` and `b` the walk takes first is not fixed, so the path may vary; the
  // level number in the message does not.
  for (const auto& i : issues) levels.insert(i.message);
  ASSERT_EQ(issues.size(), static_cast<size_t>(kLevels)) << show(summary(issues));
  for (int level = 0; level < kLevels; ++level) {
    EXPECT_EQ(levels.count("TODO/FIXME comment found: // TODO level " + std::to_string(level)), 1u) << level;
  }
}

// The outcome of one workflow run with what it printed, so a test can compare both.
struct QualityRun {
  kivo::workflows::WorkflowResult<std::vector<QualityIssue>> result;
  std::string out;
};

QualityRun check_tree(const Scratch& s, const CodeQualityChecker& checker) {
  // The result is produced inside the capturing callback; the optional lets it be built there and
  // moved out afterwards.
  std::optional<kivo::workflows::WorkflowResult<std::vector<QualityIssue>>> result;
  std::string out = capture_stdout([&] { result.emplace(check_code_quality(s.root, checker)); });
  return {std::move(*result), out};
}

std::string only_report(const Scratch& s) {
  auto names = s.names("reports");
  // Any count but one returns a placeholder that matches no expected report, so the caller's
  // comparison fails and shows the count. A missing directory counts as zero.
  if (names.size() != 1) return "<" + std::to_string(names.size()) + " reports>";
  EXPECT_TRUE(std::regex_match(*names.begin(), std::regex(R"(quality_report_\d{8}_\d{6}\.md)"))) << *names.begin();
  return s.read("reports/" + *names.begin());
}

TEST(WorkflowsQuality, EmptyTreeGivesTheBareSummary) {
  Scratch s;
  QualityRun run = check_tree(s, CodeQualityChecker::new_());
  ASSERT_TRUE(run.result) << run.result.error().display();
  EXPECT_TRUE(run.result->empty());
  EXPECT_EQ(run.out, "Code quality check completed. Found 0 issues.\nReport saved to reports/ directory.\n");
  // With no issues the report ends after the counts; severities without issues get no section.
  EXPECT_EQ(only_report(s),
            "# Code Quality Report\n\n## Summary\n\n- Total Issues: 0\n- Critical: 0\n- High: 0\n- Medium: 0\n"
            "- Low: 0\n- Info: 0\n\n");
}

TEST(WorkflowsQuality, ReportOrdersBySeverityFileAndLineWhileTheResultKeepsDiscoveryOrder) {
  Scratch s;
  s.write("b.k", "// TODO b\n");
  s.write("a.k", "// TODO a\nprintln!(x)\n" + repeat("x\n", 999));
  s.write("sub/c.k", "x\n");
  CodeQualityChecker checker = CodeQualityChecker::new_();
  checker.add_custom_check([](const fs::path& p) {
    std::vector<QualityIssue> out;
    // The custom check runs for every file but reports only for `c.k`, and its file field is the
    // literal "c", which the report prints as given.
    if (p.filename() == "c.k") out.push_back(QualityIssue::new_("mine", IssueSeverity::Info, "c", "note"));
    return out;
  });
  QualityRun run = check_tree(s, checker);
  ASSERT_TRUE(run.result) << run.result.error().display();
  // This second walk runs with the report already on disk, so it also shows that the report adds
  // no findings of its own.
  EXPECT_EQ(summary(*run.result), summary(checker.check_directory(s.root)));
  EXPECT_EQ(run.out, "Code quality check completed. Found 5 issues.\nReport saved to reports/ directory.\n");

  const std::string a = (s / "a.k").string(), b = (s / "b.k").string();
  const std::string expected =
      "# Code Quality Report\n\n## Summary\n\n- Total Issues: 5\n- Critical: 0\n- High: 0\n- Medium: 3\n"
      "- Low: 1\n- Info: 1\n\n"
      "## Medium Issues\n\n"
      "- " + a + ": File is too long (1001 lines) [MEDIUM]\n  Suggestion: Consider splitting into smaller modules\n"
      "- " + a + ":1: TODO/FIXME comment found: // TODO a [MEDIUM]\n  Suggestion: Address the TODO comment or remove it\n"
      "- " + b + ":1: TODO/FIXME comment found: // TODO b [MEDIUM]\n  Suggestion: Address the TODO comment or remove it\n"
      "\n## Low Issues\n\n"
      "- " + a + ":2: Debug print statement found [LOW]\n  Suggestion: Remove debug statements before production\n"
      "\n## Info Issues\n\n"
      "- c: note [INFO]\n\n";
  EXPECT_EQ(only_report(s), expected);
}

TEST(WorkflowsQuality, UnwritableReportsDirectoryFailsSilently) {
  Scratch s;
  s.write("a.k", "// TODO\n");
  // A plain file takes the name `reports`, so the directory cannot be created there.
  s.write("reports", "plain");
  QualityRun run = check_tree(s, CodeQualityChecker::new_());
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().kind, kivo::workflows::WorkflowError::Kind::FileSystem);
  EXPECT_TRUE(run.result.error().display().starts_with("File system error: ")) << run.result.error().display();
  // Neither the count nor the "saved" line may be printed when the report could not be written,
  // even though the tree has a finding.
  EXPECT_EQ(run.out, "");
}

}  // namespace

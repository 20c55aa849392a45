// Code-quality checker: consumes a source tree and a checker; produces the
// issues in discovery order (file by file in listing order, and within a
// file by check, then by line) and a report ordered by severity, file, line.
// Files that cannot be read as UTF-8 text are skipped without a word.
#include "workflows/quality.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "support/file.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"
#include "workflows/files.hpp"
#include "workflows/local_time.hpp"

namespace kivo::workflows::quality {

namespace fs = std::filesystem;

namespace {

constexpr std::array<IssueSeverity, 5> kSeverities = {IssueSeverity::Critical, IssueSeverity::High,
                                                      IssueSeverity::Medium, IssueSeverity::Low, IssueSeverity::Info};

// Only "complex_functions", "long_files", "todo_comments" and "debug_code"
// select a check; the others are names a caller may toggle.
constexpr std::string_view kCheckNames[] = {"unused_variables", "dead_code",       "complex_functions",
                                            "long_files",       "todo_comments",   "debug_code",
                                            "security_issues",  "performance_issues"};

constexpr std::size_t kMaxFileLines = 1000;
constexpr std::size_t kMaxFunctionLines = 50;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

QualityIssue issue_at(std::string rule, const std::string& file, std::size_t index, std::string message,
                      std::string suggestion) {
  QualityIssue issue = QualityIssue::new_(std::move(rule), IssueSeverity::Medium, file, std::move(message));
  issue.line = static_cast<uint32_t>(index + 1);
  return std::move(issue).with_suggestion(std::move(suggestion));
}

void check_todo_comments(const std::vector<std::string_view>& lines, const std::string& file,
                         std::vector<QualityIssue>& out) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string lower = support::to_lower_case(lines[i]);
    if (!contains(lower, "todo") && !contains(lower, "fixme")) continue;
    out.push_back(issue_at("todo_comment", file, i,
                           fmt::format("TODO/FIXME comment found: {}", support::trim_white_space(lines[i])),
                           "Address the TODO comment or remove it"));
  }
}

void check_debug_code(const std::vector<std::string_view>& lines, const std::string& file,
                      std::vector<QualityIssue>& out) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string lower = support::to_lower_case(lines[i]);
    if (!contains(lower, "println!") && !contains(lower, "dbg!") && !contains(lower, "eprintln!")) continue;
    QualityIssue issue = issue_at("debug_code", file, i, "Debug print statement found",
                                  "Remove debug statements before production");
    issue.severity = IssueSeverity::Low;
    out.push_back(std::move(issue));
  }
}

void check_long_file(const std::vector<std::string_view>& lines, const std::string& file,
                     std::vector<QualityIssue>& out) {
  if (lines.size() <= kMaxFileLines) return;
  out.push_back(QualityIssue::new_("long_file", IssueSeverity::Medium, file,
                                   fmt::format("File is too long ({} lines)", lines.size()))
                    .with_suggestion("Consider splitting into smaller modules"));
}

// A function opens at a line starting "fn " and ends at the first later line
// where its brace count is back to zero; braces in strings and comments
// count too, and a function that never closes is not reported.
void check_long_functions(const std::vector<std::string_view>& lines, const std::string& file,
                          std::vector<QualityIssue>& out) {
  bool open = false;
  std::size_t first = 0;
  int64_t balance = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!open && support::trim_white_space(lines[i]).starts_with("fn ")) {
      open = true;
      first = i;
      balance = 0;
    }
    if (!open) continue;
    balance += std::count(lines[i].begin(), lines[i].end(), '{');
    balance -= std::count(lines[i].begin(), lines[i].end(), '}');
    if (balance != 0 || i == first) continue;
    std::size_t length = i - first + 1;
    if (length > kMaxFunctionLines) {
      out.push_back(issue_at("complex_function", file, first, fmt::format("Function is too long ({} lines)", length),
                             "Consider breaking into smaller functions"));
    }
    open = false;
  }
}

// Extension exactly "k", or "cc" for the C++ sources of the toolchain
// itself. A leading dot starts no extension.
bool is_source_file(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view extension = name.substr(dot + 1);
  return extension == "k" || extension == "cc";
}

struct DirectoryId {
  dev_t device;
  ino_t inode;
  auto operator<=>(const DirectoryId&) const = default;
};

// The entry names of `dir` in listing order, read to the end before any is
// visited so that one directory handle is open at a time, however deep.
std::vector<std::string> list_directory(const fs::path& dir) {
  std::vector<std::string> names;
  DIR* handle = ::opendir(dir.c_str());
  if (!handle) return names;
  while (const dirent* entry = ::readdir(handle)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(handle);
  return names;
}

// `visited` holds every directory entered so far. Links to directories are
// followed, but a directory is entered once whatever the number of paths that
// reach it: a tree with two links per level would otherwise be walked 2^depth
// times and report each finding that often. A link loop ends the same way;
// the depth is bounded because joined paths longer than the system allows
// fail to stat.
void walk(const CodeQualityChecker& checker, const fs::path& dir, std::set<DirectoryId>& visited,
          std::vector<QualityIssue>& out) {
  for (const std::string& name : list_directory(dir)) {
    fs::path entry = dir / name;
    struct stat st {};
    if (::stat(entry.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (name.starts_with('.') || name == "target") continue;
      if (!visited.insert(DirectoryId{st.st_dev, st.st_ino}).second) continue;
      walk(checker, entry, visited, out);
    } else if (S_ISREG(st.st_mode) && is_source_file(name)) {
      auto issues = checker.check_file(entry);
      std::move(issues.begin(), issues.end(), std::back_inserter(out));
    }
  }
}

std::string report_text(const std::vector<QualityIssue>& issues) {
  // Stable, so issues equal in file and line keep their discovery order.
  std::vector<const QualityIssue*> ordered;
  for (const QualityIssue& issue : issues) ordered.push_back(&issue);
  std::stable_sort(ordered.begin(), ordered.end(), [](const QualityIssue* a, const QualityIssue* b) {
    if (a->file != b->file) return a->file < b->file;
    return a->line < b->line;  // an absent line sorts first
  });
  std::array<std::size_t, kSeverities.size()> counts{};
  for (const QualityIssue& issue : issues) ++counts[static_cast<std::size_t>(issue.severity)];

  std::string out = "# Code Quality Report\n\n## Summary\n\n";
  out += fmt::format("- Total Issues: {}\n", issues.size());
  for (IssueSeverity s : kSeverities) {
    out += fmt::format("- {}: {}\n", heading_word(s), counts[static_cast<std::size_t>(s)]);
  }
  out += "\n";
  for (IssueSeverity s : kSeverities) {
    if (counts[static_cast<std::size_t>(s)] == 0) continue;
    out += fmt::format("## {} Issues\n\n", heading_word(s));
    for (const QualityIssue* issue : ordered) {
      if (issue->severity == s) out += fmt::format("- {}\n", issue->format());
    }
    out += "\n";
  }
  return out;
}

}  // namespace

std::string_view issue_word(IssueSeverity s) {
  switch (s) {
    case IssueSeverity::Critical: return "CRITICAL";
    case IssueSeverity::High: return "HIGH";
    case IssueSeverity::Medium: return "MEDIUM";
    case IssueSeverity::Low: return "LOW";
    case IssueSeverity::Info: return "INFO";
  }
  return "INFO";
}

std::string_view heading_word(IssueSeverity s) {
  switch (s) {
    case IssueSeverity::Critical: return "Critical";
    case IssueSeverity::High: return "High";
    case IssueSeverity::Medium: return "Medium";
    case IssueSeverity::Low: return "Low";
    case IssueSeverity::Info: return "Info";
  }
  return "Info";
}

QualityIssue QualityIssue::new_(std::string rule, IssueSeverity severity, std::string file, std::string message) {
  QualityIssue issue;
  issue.rule = std::move(rule);
  issue.severity = severity;
  issue.file = std::move(file);
  issue.message = std::move(message);
  return issue;
}

QualityIssue QualityIssue::with_suggestion(std::string text) && {
  suggestion = std::move(text);
  return std::move(*this);
}

std::string QualityIssue::format() const {
  std::string location = file;
  if (line) {
    location += fmt::format(":{}", *line);
    if (column) location += fmt::format(":{}", *column);
  }
  std::string out = fmt::format("{}: {} [{}]", location, message, issue_word(severity));
  if (suggestion) out += fmt::format("\n  Suggestion: {}", *suggestion);
  return out;
}

CodeQualityChecker CodeQualityChecker::new_() {
  CodeQualityChecker checker;
  for (std::string_view name : kCheckNames) checker.enabled_checks.emplace(name, true);
  return checker;
}

void CodeQualityChecker::enable_check(std::string_view name) { enabled_checks[std::string(name)] = true; }

void CodeQualityChecker::disable_check(std::string_view name) { enabled_checks[std::string(name)] = false; }

void CodeQualityChecker::add_custom_check(CustomCheck check) { custom_checks.push_back(std::move(check)); }

bool CodeQualityChecker::is_enabled(std::string_view name) const {
  auto it = enabled_checks.find(std::string(name));
  return it == enabled_checks.end() || it->second;
}

std::vector<QualityIssue> CodeQualityChecker::check_file(const fs::path& path) const {
  std::vector<QualityIssue> issues;
  auto text = support::read_file(path);
  if (!text || !support::is_valid_utf8(*text)) return issues;
  std::string file = path_text(path);
  std::vector<std::string_view> lines = split_lines(*text);
  if (is_enabled("todo_comments")) check_todo_comments(lines, file, issues);
  if (is_enabled("debug_code")) check_debug_code(lines, file, issues);
  if (is_enabled("long_files")) check_long_file(lines, file, issues);
  if (is_enabled("complex_functions")) check_long_functions(lines, file, issues);
  for (const CustomCheck& check : custom_checks) {
    auto found = check(path);
    std::move(found.begin(), found.end(), std::back_inserter(issues));
  }
  return issues;
}

std::vector<QualityIssue> CodeQualityChecker::check_directory(const fs::path& dir) const {
  std::vector<QualityIssue> issues;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return issues;
  std::set<DirectoryId> visited{{st.st_dev, st.st_ino}};
  walk(*this, dir, visited, issues);
  return issues;
}

WorkflowResult<std::vector<QualityIssue>> check_code_quality(const fs::path& project_dir,
                                                             const CodeQualityChecker& checker) {
  std::vector<QualityIssue> issues = checker.check_directory(project_dir);
  std::string report = report_text(issues);
  fs::path reports = project_dir / "reports";
  if (auto made = make_directories(reports); !made) return made.error();
  std::string name = fmt::format("quality_report_{}.md", LocalTime::now().format("%Y%m%d_%H%M%S"));
  if (auto written = replace_file(reports / name, report); !written) return written.error();
  print_out(fmt::format("Code quality check completed. Found {} issues.\n", issues.size()));
  print_out("Report saved to reports/ directory.\n");
  return issues;
}

}  // namespace kivo::workflows::quality

// Line-based code-quality heuristics over a source tree (no parsing): TODO
// and FIXME markers, debug prints, long files and long functions, plus
// checks a caller adds; and the Markdown report of what they found.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "workflows/error.hpp"

namespace kivo::workflows::quality {

enum class IssueSeverity { Critical, High, Medium, Low, Info };

// "CRITICAL", "HIGH", ...: the word in an issue's one-line text.
std::string_view issue_word(IssueSeverity s);
// "Critical", "High", ...: the word in the report's headings.
std::string_view heading_word(IssueSeverity s);

struct QualityIssue {
  std::string rule;
  IssueSeverity severity = IssueSeverity::Info;
  std::string file;
  std::optional<uint32_t> line;
  std::optional<uint32_t> column;  // shown only together with a line
  std::string message;
  std::optional<std::string> suggestion;

  static QualityIssue new_(std::string rule, IssueSeverity severity, std::string file, std::string message);
  QualityIssue with_suggestion(std::string text) &&;

  // "{file}[:{line}[:{column}]]: {message} [{WORD}]", then
  // "\n  Suggestion: {}" when there is one.
  std::string format() const;
};

// A caller's check: the path of one source file in, its issues out.
using CustomCheck = std::function<std::vector<QualityIssue>(const std::filesystem::path&)>;

struct CodeQualityChecker {
  // A check whose name is absent counts as enabled.
  std::unordered_map<std::string, bool> enabled_checks;
  std::vector<CustomCheck> custom_checks;  // run after the built-in checks

  // All eight named checks enabled, no custom checks.
  static CodeQualityChecker new_();

  void enable_check(std::string_view name);
  void disable_check(std::string_view name);
  void add_custom_check(CustomCheck check);

  // The issues of one file, whatever its extension; none when it cannot be
  // read as UTF-8.
  std::vector<QualityIssue> check_file(const std::filesystem::path& path) const;

  // The issues of every ".k" and ".cc" file below `dir`, skipping
  // directories named "target" or starting with "."; none when `dir` is not
  // a directory.
  std::vector<QualityIssue> check_directory(const std::filesystem::path& dir) const;

  bool is_enabled(std::string_view name) const;
};

// Checks the tree under `project_dir`, writes "reports/quality_report_{stamp}.md"
// and prints two lines. Returns the issues in the order they were found.
WorkflowResult<std::vector<QualityIssue>> check_code_quality(const std::filesystem::path& project_dir,
                                                             const CodeQualityChecker& checker);

}  // namespace kivo::workflows::quality

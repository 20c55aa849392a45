// The entry point of the developer workflows for one project directory: the
// project skeleton, CI files, documentation, profiling and quality checks,
// each written under `project_root`.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "workflows/ci_cd.hpp"
#include "workflows/documentation.hpp"
#include "workflows/error.hpp"
#include "workflows/profiling.hpp"
#include "workflows/quality.hpp"

namespace kivo::workflows {

struct WorkflowManager {
  // Kept as given; a relative root is resolved against the working
  // directory at each use.
  std::filesystem::path project_root;
  std::vector<ci_cd::CICDTemplate> ci_templates;  // GitHub Actions, GitLab CI, Jenkins
  documentation::DocumentationGenerator doc_generator;
  quality::CodeQualityChecker quality_checker;
  profiling::ProfilerConfig profiler_config;

  // Touches nothing on disk.
  static WorkflowManager new_(std::filesystem::path project_root);

  // Eight directories, then README.md, CONTRIBUTING.md and CODE_OF_CONDUCT.md
  // where no such file is yet; stops at the first failure. Prints nothing.
  WorkflowStatus create_project_structure() const;

  // The first template of `provider`; a provider without one fails with
  // Template "No template for provider: {}".
  WorkflowStatus setup_ci_cd(ci_cd::CICDProvider provider) const;

  WorkflowResult<std::vector<profiling::ProfileResult>> run_profiling(std::string_view target) const;
  WorkflowResult<std::vector<quality::QualityIssue>> run_quality_checks() const;
  WorkflowStatus generate_documentation(documentation::DocFormat format) const;
};

}  // namespace kivo::workflows

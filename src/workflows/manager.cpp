/*
 * Ties the workflow generators to one project root and one set of settings. Besides laying out the
 * project skeleton itself, the manager hands the root and the matching settings to the generator
 * concerned and returns its result unchanged. The operations are const and need no fixed order: CI
 * setup, for instance, makes the directories it needs.
 */
#include "workflows/manager.hpp"

#include <sys/stat.h>

#include <fmt/format.h>

#include "workflows/files.hpp"

namespace kivo::workflows {

namespace {

// Relative to the project root; for nested entries the missing parents are made as well.
constexpr const char* kSkeletonDirectories[] = {"src",        "tests",           "docs",   "examples",
                                                "benchmarks", ".github/workflows", ".gitlab", "scripts"};

struct StarterFile {
  const char* name;
  std::string_view content;
};

constexpr StarterFile kStarterFiles[] = {
    {"README.md", "# Project\n\nWelcome to the project!"},
    {"CONTRIBUTING.md", "# Contributing\n\nThank you for considering contributing!"},
    {"CODE_OF_CONDUCT.md", "# Code of Conduct\n\nBe respectful to everyone."},
};

}  // namespace

WorkflowManager WorkflowManager::new_(std::filesystem::path project_root) {
  return {std::move(project_root),
          {ci_cd::CICDTemplate::github_actions(), ci_cd::CICDTemplate::gitlab_ci(), ci_cd::CICDTemplate::jenkins()},
          documentation::DocumentationGenerator::new_(),
          quality::CodeQualityChecker::new_(),
          {100, 10}};
}

WorkflowStatus WorkflowManager::create_project_structure() const {
  // A failure returns at once and leaves what was already made. Running it again is fine, since
  // existing directories and files are passed over.
  for (const char* dir : kSkeletonDirectories) {
    if (auto made = make_directories(project_root / dir); !made) return made;
  }
  for (const StarterFile& file : kStarterFiles) {
    std::filesystem::path path = project_root / file.name;
    struct stat st {};
    // Whatever already has the name counts, even a directory. stat follows links, so a dangling
    // one gets past this check and is then refused by create_new_file. That gives false rather
    // than an error, and the test below stops only on errors.
    if (::stat(path.c_str(), &st) == 0) continue;
    // Created exclusively: a file that appears after the check is the
    // user's and is left alone too.
    if (auto created = create_new_file(path, file.content); !created) return created.error();
  }
  return ok_status();
}

WorkflowStatus WorkflowManager::setup_ci_cd(ci_cd::CICDProvider provider) const {
  // The first template for the provider wins. new_ supplies three, so with its list CircleCI,
  // TravisCI and AzureDevOps fall through to the error, such as "No template for provider:
  // CircleCI".
  for (const ci_cd::CICDTemplate& t : ci_templates) {
    if (t.provider == provider) return ci_cd::generate_ci_config(project_root, t);
  }
  return WorkflowError::Template(fmt::format("No template for provider: {}", ci_cd::display_name(provider)));
}

WorkflowResult<std::vector<profiling::ProfileResult>> WorkflowManager::run_profiling(std::string_view target) const {
  return profiling::run_profiler(project_root, profiler_config, target);
}

WorkflowResult<std::vector<quality::QualityIssue>> WorkflowManager::run_quality_checks() const {
  return quality::check_code_quality(project_root, quality_checker);
}

WorkflowStatus WorkflowManager::generate_documentation(documentation::DocFormat format) const {
  return documentation::generate_docs(project_root, doc_generator, format);
}

}  // namespace kivo::workflows

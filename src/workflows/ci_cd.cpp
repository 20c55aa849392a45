/*
 * Pairs each fixed CI text with the path its service reads it from, and writes a chosen one into a
 * project. The factories build self-contained templates that own copies of the texts;
 * generate_ci_config then takes one through directory, file and progress message, stopping at the
 * first failure.
 */
#include "workflows/ci_cd.hpp"

#include <fmt/format.h>

#include "workflows/ci_templates.hpp"
#include "workflows/files.hpp"

namespace kivo::workflows::ci_cd {

std::string_view display_name(CICDProvider provider) {
  switch (provider) {
    case CICDProvider::GitHubActions: return "GitHubActions";
    case CICDProvider::GitLabCI: return "GitLabCI";
    case CICDProvider::Jenkins: return "Jenkins";
    case CICDProvider::CircleCI: return "CircleCI";
    case CICDProvider::TravisCI: return "TravisCI";
    case CICDProvider::AzureDevOps: return "AzureDevOps";
  }
  // Reached only by a value outside the enumerators, since each of them has its own case.
  return "unknown";
}

CICDTemplate CICDTemplate::github_actions() {
  return {"GitHub Actions", std::string(kGitHubActionsWorkflow), ".github/workflows/ci.yml", CICDProvider::GitHubActions};
}

CICDTemplate CICDTemplate::gitlab_ci() {
  return {"GitLab CI", std::string(kGitLabPipeline), ".gitlab-ci.yml", CICDProvider::GitLabCI};
}

CICDTemplate CICDTemplate::jenkins() {
  return {"Jenkins", std::string(kJenkinsPipeline), "Jenkinsfile", CICDProvider::Jenkins};
}

WorkflowStatus generate_ci_config(const std::filesystem::path& project_root, const CICDTemplate& ci_template) {
  std::filesystem::path target = project_root / ci_template.path;
  // Comes first because the file needs its directory. For the Jenkinsfile the parent is the
  // project root itself, so a missing root is created too.
  if (auto made = make_directories(target.parent_path()); !made) return made;
  if (auto written = replace_file(target, ci_template.content); !written) return written;
  print_out(fmt::format("Generated {} configuration at: {}\n", ci_template.name, path_text(target)));
  return ok_status();
}

}  // namespace kivo::workflows::ci_cd

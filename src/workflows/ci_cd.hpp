// Ready-made CI configurations for kivo projects on three services, and the
// step that writes one into a project. The texts are fixed: nothing in them
// depends on the project.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "workflows/error.hpp"

namespace kivo::workflows::ci_cd {

enum class CICDProvider { GitHubActions, GitLabCI, Jenkins, CircleCI, TravisCI, AzureDevOps };

// The provider's own name: "GitHubActions", "GitLabCI", ...
std::string_view display_name(CICDProvider provider);

struct CICDTemplate {
  std::string name;     // the service's display name, for the progress line
  std::string content;  // the whole file
  std::string path;     // relative to the project root, "/" between directories
  CICDProvider provider;

  static CICDTemplate github_actions();
  static CICDTemplate gitlab_ci();
  static CICDTemplate jenkins();
};

// Writes the template's file under `project_root` (making its directories,
// replacing an earlier file) and prints "Generated {name} configuration at: {path}".
WorkflowStatus generate_ci_config(const std::filesystem::path& project_root, const CICDTemplate& ci_template);

}  // namespace kivo::workflows::ci_cd

// The three CI configuration texts. Every one runs the same toolchain
// commands through the package tool yole: build, test, lint and format
// check, and API documentation into target/doc. Lines end in LF; the last
// has none.
#pragma once

#include <string_view>

namespace kivo::workflows::ci_cd {

extern const std::string_view kGitHubActionsWorkflow;
extern const std::string_view kGitLabPipeline;
extern const std::string_view kJenkinsPipeline;

}  // namespace kivo::workflows::ci_cd

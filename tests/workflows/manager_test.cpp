/*
 * Checks the manager that ties the project workflows to one root directory: creating the skeleton,
 * setting up CI, profiling, quality checks and documentation. Constructing it only stores the root
 * and the default settings, and the disk is touched when a method runs. The skeleton tests cover
 * repeated runs, a missing root, a blocked path and a symbolic link, since existing user files
 * must survive. The remaining tests follow calls through to the other workflows by their messages
 * and files.
 */
#include "workflows/manager.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/stdout_capture.hpp"
#include "workflows/scratch.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::capture_stdout;
using kivo::test::Scratch;
using kivo::workflows::WorkflowManager;
using kivo::workflows::WorkflowStatus;
using kivo::workflows::ci_cd::CICDProvider;
using kivo::workflows::documentation::DocFormat;
using kivo::workflows::documentation::DocumentationGenerator;

// Entries directly under the root, both directories and starter files. The nested
// .github/workflows shows up here only as .github.
const std::set<std::string> kSkeletonNames = {"src",       "tests",   "docs",      "examples",        "benchmarks",
                                              ".github",   ".gitlab", "scripts",   "README.md",       "CONTRIBUTING.md",
                                              "CODE_OF_CONDUCT.md"};

std::string display(const WorkflowStatus& s) { return s ? "ok" : s.error().display(); }

struct SkeletonRun {
  WorkflowStatus status;
  std::string out;
};

// A new manager is built for each run, so a second run can learn about the first only from what is
// on disk.
SkeletonRun make_skeleton(const fs::path& root) {
  std::optional<WorkflowStatus> status;
  std::string out = capture_stdout([&] { status.emplace(WorkflowManager::new_(root).create_project_structure()); });
  return {std::move(*status), out};
}

TEST(WorkflowsManager, NewHoldsTheDefaultsAndTouchesNothing) {
  Scratch s;
  WorkflowManager m = WorkflowManager::new_(s / "not/yet");
  // Looking at the first path component shows that not even a parent directory was made.
  EXPECT_FALSE(fs::exists(s / "not"));
  EXPECT_EQ(m.project_root, s / "not/yet");
  // A fatal check, because the lines below index the vector.
  ASSERT_EQ(m.ci_templates.size(), 3u);
  EXPECT_EQ(m.ci_templates[0].name, "GitHub Actions");
  EXPECT_EQ(m.ci_templates[1].name, "GitLab CI");
  EXPECT_EQ(m.ci_templates[2].name, "Jenkins");
  EXPECT_EQ(m.profiler_config.iterations, 100u);
  EXPECT_EQ(m.profiler_config.warmup_iterations, 10u);
  EXPECT_EQ(m.doc_generator.name, "My Project");
  EXPECT_EQ(m.quality_checker.enabled_checks.size(), 8u);
}

TEST(WorkflowsManager, SkeletonOnAnEmptyDirectory) {
  Scratch s;
  SkeletonRun run = make_skeleton(s.root);
  ASSERT_TRUE(run.status) << display(run.status);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(s.names(), kSkeletonNames);
  EXPECT_EQ(s.names(".github"), std::set<std::string>{"workflows"});
  for (const char* dir : {"src", "tests", "docs", "examples", "benchmarks", ".github/workflows", ".gitlab", "scripts"}) {
    EXPECT_TRUE(fs::is_directory(s / dir)) << dir;
    EXPECT_TRUE(s.names(dir).empty()) << dir;
  }
  // The starter texts end without a line feed, and the exact comparison would notice one.
  EXPECT_EQ(s.read("README.md"), "# Project\n\nWelcome to the project!");
  EXPECT_EQ(s.read("CONTRIBUTING.md"), "# Contributing\n\nThank you for considering contributing!");
  EXPECT_EQ(s.read("CODE_OF_CONDUCT.md"), "# Code of Conduct\n\nBe respectful to everyone.");

  // A second run keeps whatever the user made of the files.
  s.write("README.md", "# Mine");
  ::unlink((s / "CONTRIBUTING.md").c_str());
  // Each starter file is judged separately: the edited README stays as it is, while the deleted
  // CONTRIBUTING.md is written again.
  SkeletonRun again = make_skeleton(s.root);
  ASSERT_TRUE(again.status) << display(again.status);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(s.read("README.md"), "# Mine");
  EXPECT_EQ(s.read("CONTRIBUTING.md"), "# Contributing\n\nThank you for considering contributing!");
  EXPECT_EQ(s.names(), kSkeletonNames);
}

TEST(WorkflowsManager, SkeletonMakesAMissingRoot) {
  Scratch s;
  SkeletonRun run = make_skeleton(s / "new/project");
  ASSERT_TRUE(run.status) << display(run.status);
  EXPECT_EQ(s.names("new/project"), kSkeletonNames);
}

TEST(WorkflowsManager, SkeletonStopsAtTheFirstFailure) {
  Scratch s;
  // A plain file named tests stands where the skeleton needs a directory.
  s.write("tests", "a plain file");
  SkeletonRun run = make_skeleton(s.root);
  ASSERT_FALSE(run.status);
  EXPECT_EQ(run.status.error().kind, kivo::workflows::WorkflowError::Kind::FileSystem);
  EXPECT_TRUE(display(run.status).starts_with("File system error: ")) << display(run.status);
  EXPECT_EQ(run.out, "");
  // src is made before tests and is not removed again after the failure, and nothing later in the
  // order is attempted. The parentheses around the set keep the preprocessor from splitting the
  // macro argument at the comma.
  EXPECT_EQ(s.names(), (std::set<std::string>{"src", "tests"}));
  EXPECT_EQ(s.read("tests"), "a plain file");
}

TEST(WorkflowsManager, StarterFilesAreNeverWrittenThroughALink) {
  Scratch s;
  fs::create_directories(s / "root");
  // The link dangles, because outside.md does not exist. A check that follows links would call
  // README.md missing, and writing to it would then create the file outside the root.
  ASSERT_EQ(::symlink((s / "outside.md").c_str(), (s / "root/README.md").c_str()), 0);
  SkeletonRun run = make_skeleton(s / "root");
  ASSERT_TRUE(run.status) << display(run.status);
  EXPECT_FALSE(fs::exists(s / "outside.md"));
  EXPECT_TRUE(fs::is_symlink(s / "root/README.md"));
  // The link is passed over without an error, and the files after it are still written.
  EXPECT_EQ(s.read("root/CONTRIBUTING.md"), "# Contributing\n\nThank you for considering contributing!");
}

TEST(WorkflowsManager, HandsOnToProfilingQualityAndDocumentation) {
  Scratch s;
  WorkflowManager m = WorkflowManager::new_(s.root);
  std::string out = capture_stdout([&] {
    auto profiled = m.run_profiling("nope");
    // A fatal assertion inside the lambda leaves only the lambda, so the checks after the capture
    // still run.
    ASSERT_FALSE(profiled);
    EXPECT_EQ(profiled.error().display(), "Profiling error: Unknown profiling target: nope");
  });
  EXPECT_EQ(out, "");
  EXPECT_TRUE(s.names().empty());

  // The skeleton gives the quality checks a project in which they find nothing. It needs no
  // capture, since it prints nothing.
  ASSERT_TRUE(m.create_project_structure());
  out = capture_stdout([&] {
    auto issues = m.run_quality_checks();
    ASSERT_TRUE(issues) << issues.error().display();
    EXPECT_TRUE(issues->empty());
  });
  EXPECT_EQ(out, "Code quality check completed. Found 0 issues.\nReport saved to reports/ directory.\n");
  // A report is saved even when there are no issues.
  EXPECT_EQ(s.names("reports").size(), 1u);

  out = capture_stdout([&] { EXPECT_TRUE(m.generate_documentation(DocFormat::Html)); });
  EXPECT_EQ(out, "Generated HTML documentation in docs/\n");
  EXPECT_TRUE(s.exists("docs/index.html"));
}

TEST(WorkflowsManager, SetupCiCdPicksTheTemplateOfTheProvider) {
  struct Case {
    CICDProvider provider;
    std::string expected;  // "" for success
    std::string file;
  };
  const Case cases[] = {
      {CICDProvider::GitHubActions, "", ".github/workflows/ci.yml"},
      {CICDProvider::GitLabCI, "", ".gitlab-ci.yml"},
      {CICDProvider::Jenkins, "", "Jenkinsfile"},
      {CICDProvider::CircleCI, "Template error: No template for provider: CircleCI", ""},
      {CICDProvider::TravisCI, "Template error: No template for provider: TravisCI", ""},
      {CICDProvider::AzureDevOps, "Template error: No template for provider: AzureDevOps", ""},
  };
  for (const auto& c : cases) {
    Scratch s;
    WorkflowManager manager = WorkflowManager::new_(s.root);
    std::optional<WorkflowStatus> status;
    std::string out = capture_stdout([&] { status.emplace(manager.setup_ci_cd(c.provider)); });
    std::string label(kivo::workflows::ci_cd::display_name(c.provider));
    if (c.expected.empty()) {
      ASSERT_TRUE(*status) << label << ": " << display(*status);
      // One entry at the top level, which for GitHub Actions is the .github directory and not the
      // file itself.
      EXPECT_EQ(s.names().size(), 1u) << label;
      EXPECT_TRUE(s.exists(c.file)) << label;
      // Only the end of the message is compared, because its beginning contains the template's
      // name.
      EXPECT_TRUE(out.ends_with("configuration at: " + (s / c.file).string() + "\n")) << out;
    } else {
      EXPECT_EQ(display(*status), c.expected);
      EXPECT_EQ(out, "") << label;
      // A provider without a template must be refused before anything is written.
      EXPECT_TRUE(s.names().empty()) << label;
    }
  }
}

// The skeleton leaves an existing README.md alone, but asking for Markdown documentation
// overwrites it. The order of the two calls therefore decides which text remains.
TEST(WorkflowsManager, MarkdownDocumentationReplacesTheSkeletonReadme) {
  Scratch s;
  WorkflowManager m = WorkflowManager::new_(s.root);
  ASSERT_TRUE(m.create_project_structure());
  std::optional<WorkflowStatus> status;
  std::string out = capture_stdout([&] { status.emplace(m.generate_documentation(DocFormat::Markdown)); });
  ASSERT_TRUE(*status) << display(*status);
  EXPECT_EQ(out, "Generated README.md\n");
  EXPECT_EQ(s.read("README.md"), DocumentationGenerator::new_().generate_readme());
}

}  // namespace

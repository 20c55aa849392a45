/*
 * Checks the three built-in CI templates (GitHub Actions, GitLab CI and Jenkins), first as values
 * in memory and then as files written to disk. The structure test walks a table of markers through
 * each template's text with a helper that insists on their order. The other tests go through one
 * wrapper that captures standard output while the configuration is generated, so status, message
 * and file content can be compared together. Each of those runs gets its own scratch directory.
 */
#include "workflows/ci_cd.hpp"

#include <gtest/gtest.h>

#include "runtime/stdout_capture.hpp"
#include "workflows/files.hpp"
#include "workflows/scratch.hpp"

namespace {

using kivo::test::capture_stdout;
using kivo::test::Scratch;
using kivo::workflows::WorkflowStatus;
using namespace kivo::workflows::ci_cd;

struct Written {
  WorkflowStatus status;
  std::string out;
};

// The status is created inside the callback, so an optional holds it until the capture ends. It is
// dereferenced without a check, which relies on capture_stdout having run the callback.
Written write_template(const std::filesystem::path& root, const CICDTemplate& t) {
  std::optional<WorkflowStatus> status;
  std::string out = capture_stdout([&] { status.emplace(generate_ci_config(root, t)); });
  return {std::move(*status), out};
}

// The error is read only when the status converts to false, so this can be used in a failure
// message whatever the outcome.
std::string display(const WorkflowStatus& s) { return s ? "ok" : s.error().display(); }

// The first marker not found after the one before it, or "" when all are in
// order.
std::string first_missing_in_order(const std::string& text, const std::vector<std::string>& markers) {
  // The search position only moves forward. In the text "aXbX" the markers X, b, X move it from 0
  // to 2, 3 and 4 and all are found, while b followed by a returns "a", because the only a lies
  // before the b.
  std::size_t at = 0;
  for (const auto& m : markers) {
    std::size_t found = text.find(m, at);
    if (found == std::string::npos) return m;
    // Stepping past the whole match stops a repeated marker from matching the same characters
    // twice.
    at = found + m.size();
  }
  return "";
}

TEST(WorkflowsCiCd, TemplatesKeepTheirFixedStructure) {
  struct Case {
    CICDTemplate t;
    std::string name, path;
    CICDProvider provider;
    // Number of spaces in one indentation level, 2 for the two YAML files and 4 for the
    // Jenkinsfile.
    std::size_t indent;
    std::vector<std::string> markers;  // in file order
  };
  const Case cases[] = {
      {CICDTemplate::github_actions(), "GitHub Actions", ".github/workflows/ci.yml", CICDProvider::GitHubActions, 2,
       {"name: CI\n", "on:\n  push:\n    branches: [ main, develop ]\n  pull_request:\n    branches: [ main ]\n",
        "jobs:\n  build:\n    runs-on: ubuntu-latest\n", "steps:\n      - uses: actions/checkout@v4\n",
        "- name: Setup kivo\n", "components: fmt, lint", "- name: Cache dependencies\n        uses: actions/cache@v3\n",
        "~/.yole/registry", "~/.yole/git", "target", "key: ${{ runner.os }}-yole-${{ hashFiles('**/Cargo.lock') }}",
        "- name: Build\n        run: yole build --verbose", "- name: Run tests\n        run: yole test --verbose",
        "- name: Run lint\n        run: yole lint --deny-warnings", "- name: Run fmt check\n        run: yole fmt --check",
        "- name: Build documentation\n        run: yole doc --no-deps", "- name: Upload documentation\n",
        "if: github.event_name == 'push' && github.ref == 'refs/heads/main'\n", "${{ secrets.GITHUB_TOKEN }}",
        "publish_dir: ./target/doc"}},
      {CICDTemplate::gitlab_ci(), "GitLab CI", ".gitlab-ci.yml", CICDProvider::GitLabCI, 2,
       {"image: ", ":latest", "stages:\n  - build\n  - test\n  - lint\n  - deploy\n", "variables:\n  YOLE_HOME: $CI_PROJECT_DIR/",
        "cache:\n  paths:\n    - .yole/\n    - target/\n", "before_script:\n  - yole toolchain version\n  - yole --version\n",
        "build:\n  stage: build\n  script:\n    - yole build --verbose\n",
        "test:\n  stage: test\n  script:\n    - yole test --verbose\n",
        "lint:\n  stage: lint\n  script:\n    - yole component add lint\n    - yole lint --deny-warnings\n",
        "fmt:\n  stage: lint\n  script:\n    - yole component add fmt\n    - yole fmt --check\n",
        "pages:\n  stage: deploy\n  script:\n    - yole doc --no-deps\n    - mv target/doc public\n",
        "  artifacts:\n    paths:\n      - public\n  only:\n    - main"}},
      {CICDTemplate::jenkins(), "Jenkins", "Jenkinsfile", CICDProvider::Jenkins, 4,
       {"pipeline {\n    agent any\n", "environment {\n        YOLE_HOME = \"${WORKSPACE}/", "stages {",
        "stage('Checkout') {\n            steps {\n                checkout scm\n", "stage('Setup')",
        "yole toolchain update stable", "yole component add fmt lint", "stage('Build')", "yole build --verbose",
        "stage('Test')", "yole test --verbose", "stage('Lint')", "yole lint --deny-warnings", "yole fmt --check",
        "stage('Documentation')", "yole doc --no-deps", "stage('Deploy') {\n            when {\n                branch 'main'\n",
        "// Add deployment steps here\n                echo 'Deploying...'\n",
        "post {\n        always {\n            cleanWs()\n        }\n    }\n}"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.t.name, c.name);
    EXPECT_EQ(c.t.path, c.path);
    EXPECT_EQ(c.t.provider, c.provider) << c.name;
    const std::string& text = c.t.content;
    // An empty result means that no marker was missing. Otherwise the marker itself appears as the
    // actual value in the failure, which is why the message speaks of the marker above.
    EXPECT_EQ(first_missing_in_order(text, c.markers), "") << c.name << " lacks, in order, the marker above in:\n"
                                                          << text;
    // The templates end without a line feed, and the write test compares the file with the content
    // exactly, so none may be added on the way to disk either.
    EXPECT_NE(text.back(), '\n') << c.name;
    EXPECT_EQ(text.find_first_of("\r\t"), std::string::npos) << c.name;
    for (auto line : kivo::workflows::split_lines(text)) {
      std::size_t spaces = line.find_first_not_of(' ');
      // A line of six spaces passes for a width of 2 but would fail for 4. Blank lines have no
      // first non-space character and are skipped.
      if (spaces != std::string::npos) EXPECT_EQ(spaces % c.indent, 0u) << c.name << ": " << line;
    }
  }
  // The marker search would accept extra text before the first marker or after the last one, so
  // the outer ends are pinned separately.
  EXPECT_TRUE(CICDTemplate::github_actions().content.starts_with("name: CI\n"));
  EXPECT_TRUE(CICDTemplate::jenkins().content.ends_with("}"));
}

TEST(WorkflowsCiCd, WritesUnderTheRootAndReplacesAnEditedFile) {
  for (const CICDTemplate& t : {CICDTemplate::github_actions(), CICDTemplate::gitlab_ci(), CICDTemplate::jenkins()}) {
    Scratch s;
    const auto root = s / "proj";  // made too when missing
    Written first = write_template(root, t);
    ASSERT_TRUE(first.status) << t.name << ": " << display(first.status);
    // The message gives the full path, root included, and ends with a single line feed.
    EXPECT_EQ(first.out, "Generated " + t.name + " configuration at: " + (root / t.path).string() + "\n");
    EXPECT_EQ(s.read("proj/" + t.path), t.content) << t.name;

    s.write("proj/" + t.path, "edited by hand\n");
    // The second run meets a file with different content. Comparing the whole file afterwards
    // shows that the old text was replaced, neither kept nor appended to.
    Written second = write_template(root, t);
    ASSERT_TRUE(second.status) << t.name << ": " << display(second.status);
    EXPECT_EQ(s.read("proj/" + t.path), t.content) << t.name;
  }
}

TEST(WorkflowsCiCd, RootThatIsAPlainFileFails) {
  for (const CICDTemplate& t : {CICDTemplate::github_actions(), CICDTemplate::gitlab_ci(), CICDTemplate::jenkins()}) {
    Scratch s;
    s.write("root", "plain");
    // A plain file stands where the root directory is needed, so nothing can be created beneath
    // it.
    Written w = write_template(s / "root", t);
    ASSERT_FALSE(w.status) << t.name;
    EXPECT_EQ(w.status.error().kind, kivo::workflows::WorkflowError::Kind::FileSystem) << t.name;
    EXPECT_TRUE(display(w.status).starts_with("File system error: ")) << display(w.status);
    // The success message must not appear when the write failed, and the file in the way must keep
    // its content.
    EXPECT_EQ(w.out, "") << t.name;
    EXPECT_EQ(s.read("root"), "plain");
  }
}

}  // namespace

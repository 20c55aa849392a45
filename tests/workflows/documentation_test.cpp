/*
 * Checks how project details are read from a manifest, turned into a README or an HTML page, and
 * written to disk. The manifest tests flatten a generator into one line of text, so that one
 * comparison covers the changed fields as well as those that must keep their defaults. The
 * rendering tests work on strings alone, and the last tests write into a scratch directory while
 * standard output is captured. Defaults matter throughout: a generator starts with usable values,
 * and loading a manifest replaces only what it finds.
 */
#include "workflows/documentation.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "runtime/stdout_capture.hpp"
#include "support/text.hpp"
#include "workflows/files.hpp"
#include "workflows/scratch.hpp"

namespace {

using kivo::test::capture_stdout;
using kivo::test::Scratch;
using kivo::workflows::WorkflowStatus;
using namespace kivo::workflows::documentation;

std::string display(const WorkflowStatus& s) { return s ? "ok" : s.error().display(); }

// The author count stands beside the joined list because joining hides the difference between no
// authors and one empty author: both print as []. Unset optional fields print as "-", which keeps
// them apart from fields set to an empty string.
std::string fields(const DocumentationGenerator& g) {
  return "name=" + g.name + " version=" + g.version + " authors" + std::to_string(g.authors.size()) + "=[" + kivo::support::join(g.authors, "|") +
         "] description=" + g.description + " repository=" + g.repository.value_or("-") +
         " license=" + g.license.value_or("-");
}

// The manifest is scanned line by line and not parsed as TOML. A key counts only when written with
// exactly one space before the equals sign, though the line may be indented. Table headers are
// ignored, so a name under [[bin]] overwrites the one from [package].
TEST(WorkflowsDocumentation, ManifestLineScan) {
  const std::string defaults = fields(DocumentationGenerator::new_());
  EXPECT_EQ(defaults,
            "name=My Project version=0.1.0 authors1=[Author Name <author@example.com>] description=A fantastic project "
            "repository=- license=-");
  struct Case {
    std::string label, manifest, expected;
  };
  // Double quotes are stripped from the outer ends of a value only. Three on each side of d leave
  // d, but in "x" # the name the closing quote is no longer at the end and stays, together with
  // the comment. Author lists are split at commas, so ["a", "b",] yields three entries with the
  // last one empty, and [] yields one empty entry.
  const Case cases[] = {
      {"package table",
       "[package]\nname = \"demo\"\nversion = \"1.2.0\"\nauthors = [\"Ann\", \"Bob\"]\n",
       "name=demo version=1.2.0 authors2=[Ann|Bob] description=A fantastic project repository=- license=-"},
      {"empty author list", "authors = []",
       "name=My Project version=0.1.0 authors1=[] description=A fantastic project repository=- license=-"},
      {"trailing comma", "authors = [\"a\", \"b\",]",
       "name=My Project version=0.1.0 authors3=[a|b|] description=A fantastic project repository=- license=-"},
      {"indented key", "    name = \"x\"",
       "name=x version=0.1.0 authors1=[Author Name <author@example.com>] description=A fantastic project repository=- "
       "license=-"},
      {"no spaces around =", "name=\"x\"", defaults},
      {"two spaces before =", "name  = \"x\"", defaults},
      {"later table wins", "[package]\nname = \"demo\"\n\n[[bin]]\nname = \"tool\"\n",
       "name=tool version=0.1.0 authors1=[Author Name <author@example.com>] description=A fantastic project "
       "repository=- license=-"},
      {"CRLF lines, no final line feed", "name = \"crlf\"\r\nversion = \"2.0.0\"",
       "name=crlf version=2.0.0 authors1=[Author Name <author@example.com>] description=A fantastic project "
       "repository=- license=-"},
      {"single quotes stay", "name = 'single'",
       "name='single' version=0.1.0 authors1=[Author Name <author@example.com>] description=A fantastic project "
       "repository=- license=-"},
      {"a comment keeps the closing quote", "name = \"x\" # the name",
       "name=x\" # the name version=0.1.0 authors1=[Author Name <author@example.com>] description=A fantastic project "
       "repository=- license=-"},
      {"optional fields", "description = \"\"\"d\"\"\"\nrepository = \"https://example.org/r\"\nlicense = \"Apache-2.0\"",
       "name=My Project version=0.1.0 authors1=[Author Name <author@example.com>] description=d "
       "repository=https://example.org/r license=Apache-2.0"},
  };
  Scratch s;
  for (const auto& c : cases) {
    s.write("Cargo.toml", c.manifest);
    // A new generator for each row keeps values from an earlier manifest out of the rows that
    // expect the defaults.
    DocumentationGenerator g = DocumentationGenerator::new_();
    ASSERT_TRUE(g.load_from_cargo_toml(s / "Cargo.toml")) << c.label;
    EXPECT_EQ(fields(g), c.expected) << c.label << "\nmanifest: " << c.manifest;
  }
}

TEST(WorkflowsDocumentation, UnreadableManifestLeavesTheGeneratorUnchanged) {
  Scratch s;
  // The byte E9 followed by a quote is not valid UTF-8, so this file exists and can be opened but
  // still has to be refused.
  s.write("latin1.toml", "name = \"caf\xE9\"\n");
  // Writing a file inside dir makes dir a directory, which gives the third case: a path that
  // exists but cannot be read as a file.
  s.write("dir/x", "");
  for (const char* rel : {"missing.toml", "latin1.toml", "dir"}) {
    DocumentationGenerator g = DocumentationGenerator::new_();
    // A value other than the default shows that a failed load leaves the fields alone instead of
    // resetting them.
    g.license = "ISC";
    const std::string before = fields(g);
    WorkflowStatus status = g.load_from_cargo_toml(s / rel);
    ASSERT_FALSE(status) << rel;
    EXPECT_EQ(status.error().kind, kivo::workflows::WorkflowError::Kind::FileSystem) << rel;
    EXPECT_TRUE(display(status).starts_with("File system error: ")) << display(status);
    EXPECT_EQ(fields(g), before) << rel;
  }
}

TEST(WorkflowsDocumentation, DefaultReadme) {
  // The heading keeps the name as given, while links and the install command use it in lower case
  // with its space intact. With no licence set, the text falls back to MIT.
  const std::string expected = R"(# My Project

A fantastic project

[![Build Status](https://img.shields.io/github/actions/workflow/status/my project/ci.yml)](https://github.com/my project/actions)
[![Version](https://yole.kivo-lang.org/badges/version/my project.svg)](https://yole.kivo-lang.org/packages/my project)
[![License](https://yole.kivo-lang.org/badges/license/my project.svg)](LICENSE)

## Description

A fantastic project

## Installation

```sh
yole add my project
```

## Usage

```kivo
// Add usage example here
```

## Features

- Feature 1
- Feature 2
- Feature 3

## Documentation

Full documentation is available at [docs.kivo-lang.org/my project](https://docs.kivo-lang.org/my project).

## Contributing

Contributions are welcome! Please see [CONTRIBUTING.md](CONTRIBUTING.md) for details.

## License

This project is licensed under the MIT License - see the [LICENSE](LICENSE) file for details.

## Authors

Author Name <author@example.com>

)";
  EXPECT_EQ(DocumentationGenerator::new_().generate_readme(), expected);
}

TEST(WorkflowsDocumentation, ReadmeTakesLicenceAuthorsAndUnicodeLowerCase) {
  DocumentationGenerator g = DocumentationGenerator::new_();
  // The literal is split because a hex escape takes in as many hex digits as follow, and the C of
  // COLE is one. The same holds for the lower-case c in the expected strings below.
  g.name = "\xC3\x89" "COLE";  // ÉCOLE
  g.license = "Apache-2.0";
  g.authors = {"Ann", "Bob <b@x>"};
  g.repository = "https://example.org/never-shown";
  g.version = "9.9.9";
  std::string readme = g.generate_readme();
  EXPECT_TRUE(readme.starts_with("# \xC3\x89" "COLE\n\n")) << readme;
  // C3 89 has to become C3 A9, so lower-casing must work on whole characters. A conversion limited
  // to ASCII would leave the first letter in upper case.
  EXPECT_NE(readme.find("yole add \xC3\xA9" "cole\n"), std::string::npos) << readme;
  EXPECT_NE(readme.find("[docs.kivo-lang.org/\xC3\xA9" "cole]"), std::string::npos) << readme;
  EXPECT_NE(readme.find("under the Apache-2.0 License - see"), std::string::npos) << readme;
  EXPECT_EQ(readme.find("MIT"), std::string::npos) << readme;
  // The repository and the version are set to values that can be recognised, to show that the
  // README uses neither.
  EXPECT_EQ(readme.find("never-shown"), std::string::npos) << readme;
  EXPECT_EQ(readme.find("9.9.9"), std::string::npos) << readme;
  EXPECT_TRUE(readme.ends_with("## Authors\n\nAnn\nBob <b@x>\n\n")) << readme;
}

TEST(WorkflowsDocumentation, HtmlPage) {
  DocumentationGenerator g = DocumentationGenerator::new_();
  std::string page = g.generate_api_docs();
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n    <meta charset=\"UTF-8\">\n")) << page;
  EXPECT_TRUE(page.ends_with("</html>")) << page;
  EXPECT_NE(page.find("<title>My Project - API Documentation</title>"), std::string::npos);
  // With no repository set, its place in the page remains as a line holding only the indentation.
  // The expected text includes those twelve spaces.
  EXPECT_NE(page.find("<h1>My Project <span class=\"version\">v0.1.0</span></h1>\n"
                      "            <p>A fantastic project</p>\n"
                      "            \n"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<div class=\"signature\">fn main() -> Result<(), Error></div>"), std::string::npos);
  // The time of generation changes from run to run, so only its shape is checked, along with the
  // MIT fallback.
  EXPECT_TRUE(std::regex_search(page, std::regex(R"(<p>Generated on \d{4}-\d\d-\d\d \d\d:\d\d:\d\d \| MIT License</p>)")))
      << page;
  for (auto line : kivo::workflows::split_lines(page)) {
    std::size_t spaces = line.find_first_not_of(' ');
    if (spaces != std::string::npos) EXPECT_EQ(spaces % 4, 0u) << line;
  }

  // The same generator is rendered again, now with both optional fields set. The repository
  // appears twice, as link target and as link text.
  g.repository = "https://example.org/r";
  g.license = "Apache-2.0";
  page = g.generate_api_docs();
  EXPECT_NE(page.find("            <p>Repository: <a href=\"https://example.org/r\">https://example.org/r</a></p>\n"),
            std::string::npos)
      << page;
  EXPECT_TRUE(std::regex_search(page, std::regex(R"(Generated on [-0-9: ]+ \| Apache-2.0 License</p>)"))) << page;
}

TEST(WorkflowsDocumentation, HtmlEscapesEveryInsertedValue) {
  DocumentationGenerator g = DocumentationGenerator::new_();
  g.name = "<script>x</script>";
  g.version = "1\"2";
  g.description = "Fish & 'chips'";
  // The leading quote and angle bracket would end the href attribute and open a new tag if they
  // were inserted as they are.
  g.repository = "\"><img src=x onerror=alert(1)>";
  g.license = "<b>";
  std::string page = g.generate_api_docs();
  // These three searches also rely on the page's own markup containing none of the tags. The body
  // tag does not match, since the search for the b tag includes its closing bracket.
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<img"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  EXPECT_NE(page.find("<title>&lt;script&gt;x&lt;/script&gt; - API Documentation</title>"), std::string::npos);
  EXPECT_NE(page.find("<h1>&lt;script&gt;x&lt;/script&gt; <span class=\"version\">v1&quot;2</span></h1>"),
            std::string::npos);
  // The ampersand must be escaped before the other characters or in the same pass. Escaping it
  // last would turn &#39; into &amp;#39;.
  EXPECT_NE(page.find("<p>Fish &amp; &#39;chips&#39;</p>"), std::string::npos);
  const std::string repo = "&quot;&gt;&lt;img src=x onerror=alert(1)&gt;";
  // The attribute and the visible text must both carry the escaped form.
  EXPECT_NE(page.find("<a href=\"" + repo + "\">" + repo + "</a>"), std::string::npos) << page;
  EXPECT_NE(page.find("| &lt;b&gt; License</p>"), std::string::npos);
}

struct DocsRun {
  WorkflowStatus status;
  std::string out;
};

// Every run uses a generator with default values, so the outcome depends only on the format and on
// what the scratch directory already holds.
DocsRun generate(const Scratch& s, DocFormat format) {
  std::optional<WorkflowStatus> status;
  std::string out = capture_stdout([&] {
    status.emplace(generate_docs(s.root, DocumentationGenerator::new_(), format));
  });
  return {std::move(*status), out};
}

TEST(WorkflowsDocumentation, GenerateDocsPerFormat) {
  struct Case {
    DocFormat format;
    std::string out;
    // Names expected directly under the root afterwards. An empty set means that the format writes
    // nothing.
    std::set<std::string> names;
  };
  // PDF and man page requests count as successes: they print a notice, create no file and return
  // no error.
  const Case cases[] = {
      {DocFormat::Html, "Generated HTML documentation in docs/\n", {"docs"}},
      {DocFormat::Markdown, "Generated README.md\n", {"README.md"}},
      {DocFormat::Pdf, "PDF generation not yet implemented\n", {}},
      {DocFormat::ManPage, "Man page generation not yet implemented\n", {}},
  };
  for (const auto& c : cases) {
    Scratch s;
    DocsRun run = generate(s, c.format);
    ASSERT_TRUE(run.status) << c.out << display(run.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(s.names(), c.names) << c.out;
  }
  // The table looks only at the top level, so a separate run checks what was put inside docs.
  Scratch s;
  ASSERT_TRUE(generate(s, DocFormat::Html).status);
  EXPECT_EQ(s.names("docs"), std::set<std::string>{"index.html"});
  EXPECT_TRUE(s.read("docs/index.html").ends_with("</html>"));
}

// Each format is blocked by an entry of the wrong type: a plain file where the docs directory
// belongs, or a directory where README.md belongs.
TEST(WorkflowsDocumentation, UnwritableTargetsFailSilently) {
  struct Case {
    DocFormat format;
    std::string blocker;  // a plain file or directory in the way
    bool as_directory;
  };
  const Case cases[] = {{DocFormat::Html, "docs", false}, {DocFormat::Markdown, "README.md", true}};
  for (const auto& c : cases) {
    Scratch s;
    // The file inside brings the directory into being and also keeps it from being empty.
    if (c.as_directory) s.write(c.blocker + "/keep", "x");
    else s.write(c.blocker, "plain");
    DocsRun run = generate(s, c.format);
    ASSERT_FALSE(run.status) << c.blocker;
    EXPECT_EQ(run.status.error().kind, kivo::workflows::WorkflowError::Kind::FileSystem) << c.blocker;
    EXPECT_EQ(run.out, "") << c.blocker;
    // The blocker must be the only entry left, so the failed run has created nothing beside it.
    EXPECT_EQ(s.names(), std::set<std::string>{c.blocker});
  }
}

}  // namespace

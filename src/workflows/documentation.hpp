// Project documentation from a small record of project data: a README in
// Markdown, or a one-page HTML API overview.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "workflows/error.hpp"

namespace kivo::workflows::documentation {

struct DocumentationGenerator {
  std::string name;
  std::string version;
  std::vector<std::string> authors;
  std::string description;
  std::optional<std::string> repository;
  std::optional<std::string> license;  // "MIT" is shown when absent

  // Placeholder project data.
  static DocumentationGenerator new_();

  // Overwrites the fields that the manifest names, by a line scan rather than
  // as TOML: a key counts under any table and the last occurrence wins. A
  // file that cannot be read as UTF-8 leaves every field as it was.
  WorkflowStatus load_from_cargo_toml(const std::filesystem::path& path);

  // Markdown; values go in as they are.
  std::string generate_readme() const;

  // One HTML page; every value is escaped. Reads the local clock.
  std::string generate_api_docs() const;
};

enum class DocFormat { Html, Markdown, Pdf, ManPage };

// Html writes docs/index.html, Markdown README.md (either replaced); Pdf and
// ManPage only say they are not implemented. Prints one line on success.
WorkflowStatus generate_docs(const std::filesystem::path& project_root, const DocumentationGenerator& generator,
                             DocFormat format);

}  // namespace kivo::workflows::documentation

// A client of the external package tool `yole`: each operation runs one
// `yole` command as a child process (no shell, empty input, both outputs
// captured) and reads back its status and output. Manifest edits and the
// export into a package registry happen here without the tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "package/dependency/version.hpp"
#include "package/resolver.hpp"
#include "package/result.hpp"
#include "support/ordered_map.hpp"

namespace kivo::package::yole_integration {

using dependency::Version;

struct PackageInfo {
  std::string name;
  std::vector<Version> versions;
  Version latest_version;
  std::optional<std::string> description;
  uint64_t downloads = 0;  // ranks local search results, highest first

  // One version, which is also the latest; no description, no downloads.
  static PackageInfo new_(std::string_view name, Version version);

  friend bool operator==(const PackageInfo&, const PackageInfo&) = default;
};

struct OutdatedDependency {
  std::string name;
  std::string current_version;
  std::string latest_version;

  friend bool operator==(const OutdatedDependency&, const OutdatedDependency&) = default;
};

// Progress lines go to `out`; failures are message texts and print nothing.
struct YoleClient {
  std::filesystem::path yole_path;  // found on PATH once, at creation
  std::filesystem::path cache_dir;  // the user's cache directory, then kivo/yole
  support::OrderedMap<std::string, std::vector<PackageInfo>> packages;

  // Finds "yole" on PATH and creates the cache directory with its parents.
  static Result<YoleClient> new_();

  // `yole update`; an "index.json" in the cache directory empties the table.
  Status update_index(std::ostream& out = std::cout);

  Status build_package(const std::string& manifest_path, std::ostream& out = std::cout) const;
  Status generate_docs(const std::string& manifest_path, std::ostream& out = std::cout) const;
  Status update_dependencies(const std::string& manifest_path, std::ostream& out = std::cout) const;
  Status publish(const std::string& manifest_path, std::ostream& out = std::cout) const;
  Status run_tests(const std::string& manifest_path, std::ostream& out = std::cout) const;

  // Rows of `yole outdated` after its header line: words 1, 2 and 4 of each
  // line of at least four words.
  Result<std::vector<OutdatedDependency>> check_outdated(const std::string& manifest_path,
                                                         std::ostream& out = std::cout) const;

  // The table's matches, most downloaded first; without any, `yole search`.
  // A query beginning with "-" is refused: the tool would read it as an option.
  Result<std::vector<PackageInfo>> search(const std::string& query) const;

  // `yole install` and the directory it leaves under packages/NAME/VERSION
  // (or latest). A name that is empty, holds "/" or begins with "-" is
  // refused before anything runs.
  Result<std::filesystem::path> install(const std::string& name, const std::optional<Version>& version,
                                        std::ostream& out = std::cout) const;

  // Edit the manifest file directly; unknown keys survive, and the file is
  // replaced atomically.
  Status add_dependency(const std::string& manifest_path, const std::string& name, const std::string& requirement,
                        std::ostream& out = std::cout) const;
  Status remove_dependency(const std::string& manifest_path, const std::string& name,
                           std::ostream& out = std::cout) const;

  // Every version of every record, under the table's key.
  resolver::PackageRegistry to_package_registry() const;
};

}  // namespace kivo::package::yole_integration

// The package manifest ("Cargo.toml") in memory and as TOML text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <variant>
#include <vector>

#include "package/result.hpp"
#include "support/ordered_map.hpp"

namespace kivo::package {
using support::OrderedMap;
}  // namespace kivo::package

namespace kivo::package::manifest {

// A TOML value the manifest records do not interpret: kept so that keys this
// version does not know survive a read-and-write cycle.
struct TomlEntry;
struct TomlDateTime {
  std::string text;  // the value as TOML writes it, e.g. 1979-05-27T07:32:00Z
  friend bool operator==(const TomlDateTime&, const TomlDateTime&) = default;
};
struct TomlValue {
  using Array = std::vector<TomlValue>;
  using Table = std::vector<TomlEntry>;  // in document order
  std::variant<std::string, std::int64_t, double, bool, TomlDateTime, Array, Table> data;
  friend bool operator==(const TomlValue&, const TomlValue&) = default;
};
struct TomlEntry {
  std::string key;
  TomlValue value;
  friend bool operator==(const TomlEntry&, const TomlEntry&) = default;
};
using ExtraKeys = std::vector<TomlEntry>;

struct Package {
  std::string name;
  std::string version;
  std::vector<std::string> authors;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::optional<std::string> repository;
  std::optional<std::string> documentation;
  std::optional<std::string> readme;
  std::string edition;
  ExtraKeys extra;
  friend bool operator==(const Package&, const Package&) = default;
};

struct DependencyDetails {
  std::string version;
  std::optional<std::string> git;
  std::optional<std::string> branch;
  std::optional<std::string> tag;
  std::optional<std::string> rev;
  std::optional<std::string> path;
  std::vector<std::string> features;
  bool optional = false;
  bool default_features = false;
  ExtraKeys extra;
  friend bool operator==(const DependencyDetails&, const DependencyDetails&) = default;
};

struct DependencySpec {
  struct Simple {
    std::string version;
    friend bool operator==(const Simple&, const Simple&) = default;
  };
  using Detailed = DependencyDetails;
  std::variant<Simple, Detailed> value;

  static DependencySpec simple(std::string version) { return {Simple{std::move(version)}}; }
  static DependencySpec detailed(DependencyDetails details) { return {std::move(details)}; }
  const Simple* as_simple() const { return std::get_if<Simple>(&value); }
  const Detailed* as_detailed() const { return std::get_if<Detailed>(&value); }
  // The version requirement text, whichever the variant.
  const std::string& requirement() const;
  friend bool operator==(const DependencySpec&, const DependencySpec&) = default;
};

using DependencyMap = OrderedMap<std::string, DependencySpec>;

struct WorkspaceConfig {
  std::vector<std::string> members;
  std::vector<std::string> exclude;
  std::vector<std::string> default_members;
  DependencyMap dependencies;
  ExtraKeys extra;

  static WorkspaceConfig default_() { return {}; }
  friend bool operator==(const WorkspaceConfig&, const WorkspaceConfig&) = default;
};

// Why a manifest could not be loaded: the file, or its content.
struct LoadError {
  enum class Kind { Io, Toml } kind;
  std::string message;
  const std::string& what() const { return message; }
};

struct Manifest {
  Package package;
  DependencyMap dependencies;
  DependencyMap dev_dependencies;
  DependencyMap build_dependencies;
  OrderedMap<std::string, std::vector<std::string>> features;
  WorkspaceConfig workspace;
  ExtraKeys extra;  // unknown root keys

  static Manifest default_for_crate(const std::string& name);
  void add_dependency(const std::string& name, const std::string& version);
  void add_detailed_dependency(const std::string& name, DependencyDetails details);
  // Normal, then development, then build dependencies; a later map wins for a
  // repeated name. The references point into this manifest.
  OrderedMap<std::string, const DependencySpec*> all_dependencies() const;

  static Result<Manifest> parse(std::string_view text);
  static Result<Manifest, LoadError> load_from_file(const std::filesystem::path& path);
  Result<std::string> to_toml() const;

  friend bool operator==(const Manifest&, const Manifest&) = default;
};

}  // namespace kivo::package::manifest

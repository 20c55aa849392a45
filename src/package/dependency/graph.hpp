// The graph of resolved packages: roots, and one node per package name with
// the names it depends on.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "package/dependency/version.hpp"
#include "package/result.hpp"
#include "support/ordered_map.hpp"

namespace kivo::package {
using support::OrderedMap;
}  // namespace kivo::package

namespace kivo::package::dependency {

struct DependencySource {
  struct Registry {
    friend bool operator==(const Registry&, const Registry&) = default;
  };
  struct Git {
    std::string url;
    std::optional<std::string> branch;
    std::optional<std::string> tag;
    std::optional<std::string> rev;
    friend bool operator==(const Git&, const Git&) = default;
  };
  struct Path {
    std::string path;
    friend bool operator==(const Path&, const Path&) = default;
  };
  std::variant<Registry, Git, Path> value;
  friend bool operator==(const DependencySource&, const DependencySource&) = default;
};

struct Dependency {
  std::string name;
  Version version;
  DependencySource source;
  std::vector<std::string> features;
  bool optional = false;
  friend bool operator==(const Dependency&, const Dependency&) = default;
};

struct DependencyNode {
  Dependency dependency;
  std::vector<std::string> dependencies;  // names; a name need not have a node
};

struct DependencyGraph {
  std::vector<std::string> roots;  // first-added order, no duplicates
  OrderedMap<std::string, DependencyNode> nodes;

  static DependencyGraph new_() { return {}; }
  void add_root(std::string name);
  // Stores the node under the dependency's name, replacing any earlier node.
  void add_dependency(Dependency dependency, std::vector<std::string> dependencies);

  // Every name reachable from the roots, each after all it depends on.
  Result<std::vector<std::string>> topological_order() const;
  Status visit(const std::string& name, std::set<std::string>& visited, std::set<std::string>& in_progress,
               std::vector<std::string>& order) const;
  bool has_cycles() const;
  // Names reachable from `name`; `name` itself only when a cycle leads back.
  std::set<std::string> transitive_dependencies(const std::string& name) const;
};

}  // namespace kivo::package::dependency

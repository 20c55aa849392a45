// Dependency resolution: one selected version per package name, chosen from
// an in-memory registry, and the lock-file text of the outcome.
#pragma once

#include <string>
#include <vector>

#include "package/dependency/graph.hpp"
#include "package/dependency/version.hpp"
#include "package/manifest.hpp"
#include "package/result.hpp"
#include "support/ordered_map.hpp"

namespace kivo::package::resolver {

using dependency::Version;
using dependency::VersionReq;

struct PackageMetadata {
  OrderedMap<std::string, VersionReq> dependencies;
  OrderedMap<std::string, std::vector<std::string>> features;  // carried, not read by resolution
};

struct PackageRegistry {
  OrderedMap<std::string, std::vector<Version>> packages;  // registration order, repeats allowed
  OrderedMap<std::string, OrderedMap<Version, PackageMetadata>> metadata;

  static PackageRegistry new_() { return {}; }
  void add_package(std::string_view name, Version version, PackageMetadata metadata);
  const std::vector<Version>* get_versions(const std::string& name) const;
  const PackageMetadata* get_metadata(const std::string& name, const Version& version) const;
  // The highest matching version; of two equal in order, the later registered.
  std::optional<Version> find_best_match(const std::string& name, const VersionReq& req) const;
};

struct ResolutionResult {
  dependency::DependencyGraph graph;
  OrderedMap<std::string, Version> selected;  // the root package included

  // Every node of the graph has a selected version.
  bool is_satisfied() const;
  std::string generate_lockfile() const;
};

using SelectedMap = OrderedMap<std::string, Version>;

// Greedy and depth first: the first requirement met for a name decides its
// version; later requirements are only checked against it. Names are taken
// in byte order, so equal inputs always give the same outcome.
struct DependencyResolver {
  PackageRegistry registry;
  SelectedMap locked;  // recorded by lock_versions; resolution does not consult it

  static DependencyResolver new_(PackageRegistry registry) { return {std::move(registry), {}}; }
  void lock_versions(const ResolutionResult& result);
  Result<ResolutionResult> resolve(const manifest::Manifest& manifest) const;
  Status resolve_dependency(const std::string& name, const manifest::DependencySpec& spec,
                            dependency::DependencyGraph& graph, SelectedMap& selected) const;
};

}  // namespace kivo::package::resolver

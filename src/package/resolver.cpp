// Resolution needs: a manifest whose package version parses, and a registry
// with metadata for every registered version.
// It guarantees: one version per name, each satisfying the first requirement
// that reached it and every later one; a graph rooted at the manifest's
// package with no cycle; the same result for the same inputs.
#include "package/resolver.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kivo::package::resolver {

using dependency::Dependency;
using dependency::DependencySource;

void PackageRegistry::add_package(std::string_view name, Version version, PackageMetadata meta) {
  std::string key(name);
  packages[key].push_back(version);
  metadata[key].insert_or_assign(std::move(version), std::move(meta));
}

const std::vector<Version>* PackageRegistry::get_versions(const std::string& name) const {
  return packages.find(name);
}

const PackageMetadata* PackageRegistry::get_metadata(const std::string& name, const Version& version) const {
  const auto* versions = metadata.find(name);
  return versions == nullptr ? nullptr : versions->find(version);
}

std::optional<Version> PackageRegistry::find_best_match(const std::string& name, const VersionReq& req) const {
  const auto* versions = packages.find(name);
  if (versions == nullptr) return std::nullopt;
  const Version* best = nullptr;
  for (const auto& v : *versions) {
    if (req.matches(v) && (best == nullptr || v >= *best)) best = &v;
  }
  return best == nullptr ? std::nullopt : std::optional<Version>(*best);
}

void DependencyResolver::lock_versions(const ResolutionResult& result) { locked = result.selected; }

namespace {

template <class Map>
std::vector<std::string> names_in_byte_order(const Map& map) {
  std::vector<std::string> names;
  for (const auto& entry : map) names.push_back(entry.first);
  std::sort(names.begin(), names.end());
  return names;
}

DependencySource source_of(const manifest::DependencySpec& spec) {
  const auto* d = spec.as_detailed();
  if (d == nullptr) return {DependencySource::Registry{}};
  if (d->git) return {DependencySource::Git{*d->git, d->branch, d->tag, d->rev}};
  if (d->path) return {DependencySource::Path{*d->path}};
  return {DependencySource::Registry{}};
}

}  // namespace

Result<ResolutionResult> DependencyResolver::resolve(const manifest::Manifest& manifest) const try {
  ResolutionResult result;
  auto root_version = Version::parse(manifest.package.version);
  if (!root_version) return fail(fmt::format("Invalid root package version: {}", root_version.error()));

  const std::string& root = manifest.package.name;
  result.selected.insert_or_assign(root, *root_version);
  result.graph.add_root(root);

  auto direct = manifest.all_dependencies();
  auto names = names_in_byte_order(direct);
  // The root's own node lets the final check see cycles among resolved
  // packages, which are reachable only through it.
  result.graph.add_dependency(Dependency{root, *root_version, {DependencySource::Registry{}}, {}, false}, names);

  for (const auto& name : names) {
    if (auto status = resolve_dependency(name, **direct.find(name), result.graph, result.selected); !status) {
      return fail(status.error());
    }
  }
  if (result.graph.has_cycles()) return fail("Cyclic dependencies detected");
  return result;
} catch (...) {
  return failure_of_current_exception();
}

namespace {

// One name decided: its requirement is checked against an earlier choice, or
// a version is chosen and its node added. Gives the metadata whose
// dependencies are to be resolved next, or null when the name was decided
// before.
Result<const PackageMetadata*> decide(const PackageRegistry& registry, const std::string& name,
                                      const manifest::DependencySpec& spec, dependency::DependencyGraph& graph,
                                      SelectedMap& selected) {
  auto req = VersionReq::parse(spec.requirement());
  if (!req) return fail(fmt::format("Invalid version requirement for {}: {}", name, req.error()));

  if (const Version* chosen = selected.find(name)) {
    if (req->matches(*chosen)) return nullptr;
    return fail(fmt::format("Version conflict for {}: required {}, but {} is already selected", name, req->text,
                            chosen->to_version_string()));
  }

  auto best = registry.find_best_match(name, *req);
  if (!best) return fail(fmt::format("No version of {} matches {}", name, req->text));
  selected.insert_or_assign(name, *best);

  const PackageMetadata* meta = registry.get_metadata(name, *best);
  if (meta == nullptr) return fail(fmt::format("No metadata for {} version {}", name, best->to_version_string()));

  Dependency dep{name, *best, source_of(spec), {}, false};
  if (const auto* d = spec.as_detailed()) {
    dep.features = d->features;
    dep.optional = d->optional;
  }
  graph.add_dependency(std::move(dep), names_in_byte_order(meta->dependencies));
  return meta;
}

}  // namespace

// Depth first through the registry's metadata, each package's dependencies in
// byte order of name. The walk keeps its own stack of packages whose
// dependencies are still being taken, so a chain of any length costs heap,
// not call frames.
Status DependencyResolver::resolve_dependency(const std::string& name, const manifest::DependencySpec& spec,
                                              dependency::DependencyGraph& graph, SelectedMap& selected) const try {
  struct Frame {
    const PackageMetadata* meta;
    std::vector<std::string> names;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  auto first = decide(registry, name, spec, graph, selected);
  if (!first) return fail(first.error());
  if (*first != nullptr) stack.push_back(Frame{*first, names_in_byte_order((*first)->dependencies)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.names.size()) {
      stack.pop_back();
      continue;
    }
    const std::string& dep_name = top.names[top.next++];
    auto dep_spec = manifest::DependencySpec::simple(top.meta->dependencies.find(dep_name)->text);
    auto meta = decide(registry, dep_name, dep_spec, graph, selected);
    if (!meta) return fail(meta.error());
    if (*meta != nullptr) stack.push_back(Frame{*meta, names_in_byte_order((*meta)->dependencies)});
  }
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

bool ResolutionResult::is_satisfied() const {
  return std::all_of(graph.nodes.begin(), graph.nodes.end(),
                     [this](const auto& entry) { return selected.contains(entry.first); });
}

}  // namespace kivo::package::resolver

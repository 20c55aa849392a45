/*
 * Fills in and queries manifests held in memory, leaving the choice between a bare version and the
 * detailed form to the DependencySpec factories.
 */
#include "package/manifest.hpp"

namespace kivo::package::manifest {

const std::string& DependencySpec::requirement() const {
  if (const auto* s = as_simple()) return s->version;
  // The variant has two alternatives, so with Simple ruled out this finds Detailed.
  return std::get<Detailed>(value).version;
}

Manifest Manifest::default_for_crate(const std::string& name) {
  Manifest m;
  m.package.name = name;
  m.package.version = "0.1.0";
  m.package.edition = "2024";
  m.workspace = WorkspaceConfig::default_();
  return m;
}

void Manifest::add_dependency(const std::string& name, const std::string& version) {
  dependencies.insert_or_assign(name, DependencySpec::simple(version));
}

void Manifest::add_detailed_dependency(const std::string& name, DependencyDetails details) {
  dependencies.insert_or_assign(name, DependencySpec::detailed(std::move(details)));
}

OrderedMap<std::string, const DependencySpec*> Manifest::all_dependencies() const {
  OrderedMap<std::string, const DependencySpec*> merged;
  for (const DependencyMap* map : {&dependencies, &dev_dependencies, &build_dependencies}) {
    // `spec` is bound by reference so that its address is that of the map's own element; a copy
    // would leave the pointer dangling.
    for (const auto& [name, spec] : *map) merged.insert_or_assign(name, &spec);
  }
  return merged;
}

}  // namespace kivo::package::manifest

/*
 * Builds a package graph from a manifest, annotates its nodes and renders it as Graphviz DOT text.
 * from_manifest stores the root and lets build_graph add the dependencies, linking each node back
 * to its dependents. The two check passes then fill in signature status and vulnerabilities in
 * place; until they run, nodes hold Unknown and an empty list. The queries and to_dot read
 * whatever the nodes hold at that moment, so the checks belong before them.
 */
#include "package/enhanced/graph.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kivo::package::enhanced {

namespace {

std::vector<std::string> dependency_names(const manifest::Manifest& manifest) {
  std::vector<std::string> names;
  for (const auto& [name, spec] : manifest.dependencies) names.push_back(name);
  return names;
}

// Taking the minimum relies on graver levels having smaller enum values, with Info the largest as
// the neutral start. High together with Low gives "darkorange".
std::string_view border_colour(const std::vector<Vulnerability>& vulnerabilities) {
  if (vulnerabilities.empty()) return "white";
  SeverityLevel gravest = SeverityLevel::Info;
  for (const Vulnerability& v : vulnerabilities) gravest = std::min(gravest, v.severity);
  switch (gravest) {
    case SeverityLevel::Critical: return "red";
    case SeverityLevel::High: return "darkorange";
    case SeverityLevel::Medium: return "yellow";
    case SeverityLevel::Low: return "lightyellow";
    case SeverityLevel::Info: return "white";
  }
  return "white";
}

}  // namespace

DependencyGraph DependencyGraph::from_manifest(const manifest::Manifest& manifest) {
  NodeMap nodes;
  const std::string& root = manifest.package.name;
  // The root goes in before the walk, so a dependency bearing the root's own name finds this node
  // instead of replacing it.
  nodes.insert_or_assign(root, DependencyNode{root, manifest.package.version, dependency_names(manifest), {}, {},
                                              SignatureStatus::Unknown});
  build_graph(root, manifest, nodes);
  return DependencyGraph{root, std::move(nodes)};
}

void DependencyGraph::build_graph(const std::string& parent, const manifest::Manifest& manifest, NodeMap& nodes) {
  for (const auto& [name, spec] : manifest.dependencies) {
    if (DependencyNode* known = nodes.find(name)) {
      // A known package only gains a dependent, once per parent; its version and dependencies stay
      // as first stored.
      auto& dependents = known->dependents;
      if (std::find(dependents.begin(), dependents.end(), parent) == dependents.end()) dependents.push_back(parent);
      continue;
    }
    // A dependency's own manifest is not looked up: it stands as a package
    // of that name at version 1.0.0 with no dependencies.
    manifest::Manifest placeholder;
    placeholder.package.name = name;
    placeholder.package.version = "1.0.0";
    // Inserting before the recursive call lets a name met again deeper down be found above, which
    // ends the recursion.
    nodes.insert_or_assign(name, DependencyNode{name, "1.0.0", dependency_names(placeholder), {parent}, {},
                                                SignatureStatus::Unknown});
    build_graph(name, placeholder, nodes);
  }
}

// The outcome for a package is found in its node, not in the returned Status, which is ok whatever
// the verifier reports. A node without a package is reset to Unknown.
Status DependencyGraph::check_signatures(const SignatureVerifier& verifier, const PackageSource& source) {
  for (auto& [key, node] : nodes) {
    auto package = source(node);
    node.signature_status =
        package ? verifier.verify_package(package->content, package->signature) : SignatureStatus::Unknown;
  }
  return ok_status();
}

Status DependencyGraph::check_vulnerabilities(const VulnerabilityDatabase& database) {
  // Replaces each list, so pointers obtained earlier from get_all_vulnerabilities no longer hold.
  for (auto& [key, node] : nodes) node.vulnerabilities = database.check_package(node.name, node.version);
  return ok_status();
}

// The pairs point into this graph's nodes and are valid only while those stay unchanged. Entries
// of equal severity keep node order.
std::vector<std::pair<const std::string*, const Vulnerability*>> DependencyGraph::get_all_vulnerabilities() const {
  std::vector<std::pair<const std::string*, const Vulnerability*>> all;
  for (const auto& [key, node] : nodes) {
    for (const Vulnerability& v : node.vulnerabilities) all.emplace_back(&node.name, &v);
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.second->severity > b.second->severity; });
  return all;
}

const DependencyNode* DependencyGraph::root() const { return nodes.find(root_name); }

const DependencyNode* DependencyGraph::get_node(std::string_view name) const { return nodes.find(std::string(name)); }

std::string DependencyGraph::to_dot() const {
  std::string out =
      "digraph dependencies {\n"
      "  rankdir=LR;\n"
      "  node [shape=box, style=filled, fillcolor=lightblue];\n"
      "\n";
  for (const auto& [key, node] : nodes) {
    std::string vulns =
        node.vulnerabilities.empty() ? std::string("No vulns") : fmt::format("{} vulns", node.vulnerabilities.size());
    out += fmt::format("  \"{}\" [label=\"{}\\n{}\\n{}\", fillcolor=\"{}\", color=\"{}\"];\n", key, node.name,
                       node.version, vulns, fill_colour(node.signature_status), border_colour(node.vulnerabilities));
  }
  out += "\n";
  for (const auto& [key, node] : nodes) {
    for (const std::string& dependency : node.dependencies) {
      // Graphviz would create a bare default node for an undeclared name, so edges to names
      // without a node are left out.
      if (nodes.contains(dependency)) out += fmt::format("  \"{}\" -> \"{}\";\n", key, dependency);
    }
  }
  out += "}\n";
  return out;
}

}  // namespace kivo::package::enhanced

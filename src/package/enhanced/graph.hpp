// A package's direct dependencies annotated for security review: who depends
// on whom, each package's signature state and advisories, and a Graphviz
// rendering. Built from one manifest; unrelated to the resolution graph of
// package::dependency.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "package/enhanced/signature.hpp"
#include "package/enhanced/vulnerability.hpp"
#include "package/manifest.hpp"
#include "package/result.hpp"
#include "support/ordered_map.hpp"

namespace kivo::package::enhanced {

struct DependencyNode {
  std::string name;
  std::string version;  // not parsed; "1.0.0" for every dependency node
  std::vector<std::string> dependencies;
  std::vector<std::string> dependents;  // no repeats, in the order found
  std::vector<Vulnerability> vulnerabilities;
  SignatureStatus signature_status = SignatureStatus::Unknown;

  friend bool operator==(const DependencyNode&, const DependencyNode&) = default;
};

// What a package's signature is checked against: its content, and its
// signature text when it has one.
struct PackageContent {
  std::string content;
  std::optional<std::string> signature;
};
// Supplies a node's content, or nothing when it cannot be had (the node then
// stays Unknown).
using PackageSource = std::function<std::optional<PackageContent>(const DependencyNode&)>;

using NodeMap = support::OrderedMap<std::string, DependencyNode>;

struct DependencyGraph {
  std::string root_name;
  NodeMap nodes;

  // The root and one node per normal dependency; development and build
  // dependencies are not part of it.
  static DependencyGraph from_manifest(const manifest::Manifest& manifest);
  static void build_graph(const std::string& parent, const manifest::Manifest& manifest, NodeMap& nodes);

  Status check_signatures(const SignatureVerifier& verifier, const PackageSource& source);
  Status check_vulnerabilities(const VulnerabilityDatabase& database);

  // (node name, advisory) pairs, the least grave first; equal severities keep
  // node order, then list order.
  std::vector<std::pair<const std::string*, const Vulnerability*>> get_all_vulnerabilities() const;

  // Null when the graph has no node under `root_name` (never after from_manifest).
  const DependencyNode* root() const;
  const DependencyNode* get_node(std::string_view name) const;

  // Graphviz text: fill colour by signature state, border by the gravest advisory.
  std::string to_dot() const;
};

}  // namespace kivo::package::enhanced

#include "package/dependency/graph.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace kivo::package::dependency {

void DependencyGraph::add_root(std::string name) {
  if (std::find(roots.begin(), roots.end(), name) == roots.end()) roots.push_back(std::move(name));
}

void DependencyGraph::add_dependency(Dependency dependency, std::vector<std::string> dependencies) {
  std::string key = dependency.name;
  nodes.insert_or_assign(std::move(key), DependencyNode{std::move(dependency), std::move(dependencies)});
}

// Depth first, post-order. A name met again while still in progress closes a
// cycle; a name without a node is a package without dependencies. The walk
// keeps its own stack, so a chain of any length costs heap, not call frames.
Status DependencyGraph::visit(const std::string& name, std::set<std::string>& visited,
                              std::set<std::string>& in_progress, std::vector<std::string>& order) const {
  struct Frame {
    const std::string* name;
    const DependencyNode* node;
    std::size_t next = 0;  // the next entry of the node's dependencies
  };
  std::vector<Frame> stack;
  auto enter = [&](const std::string& next) -> Status {
    if (visited.count(next) != 0) return ok_status();
    if (in_progress.count(next) != 0) return fail(fmt::format("Cyclic dependency detected involving {}", next));
    in_progress.insert(next);
    stack.push_back(Frame{&next, nodes.find(next)});
    return ok_status();
  };
  if (auto status = enter(name); !status) return status;
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.node != nullptr && top.next < top.node->dependencies.size()) {
      if (auto status = enter(top.node->dependencies[top.next++]); !status) return status;
      continue;
    }
    in_progress.erase(*top.name);
    visited.insert(*top.name);
    order.push_back(*top.name);
    stack.pop_back();
  }
  return ok_status();
}

Result<std::vector<std::string>> DependencyGraph::topological_order() const try {
  std::set<std::string> visited;
  std::set<std::string> in_progress;
  std::vector<std::string> order;
  for (const auto& root : roots) {
    if (auto status = visit(root, visited, in_progress, order); !status) return fail(status.error());
  }
  return order;
} catch (...) {
  return failure_of_current_exception();
}

bool DependencyGraph::has_cycles() const { return !topological_order().ok(); }

std::set<std::string> DependencyGraph::transitive_dependencies(const std::string& name) const {
  std::set<std::string> result;
  std::vector<std::string> stack{name};
  while (!stack.empty()) {
    std::string current = std::move(stack.back());
    stack.pop_back();
    const DependencyNode* node = nodes.find(current);
    if (node == nullptr) continue;
    for (const auto& dep : node->dependencies) {
      if (result.insert(dep).second) stack.push_back(dep);  // each name is pushed at most once
    }
  }
  return result;
}

}  // namespace kivo::package::dependency

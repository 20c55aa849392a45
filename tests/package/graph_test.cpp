/*
 * Checks the walks over the dependency graph: topological order, cycle detection and transitive
 * dependencies. Tests describe a graph as roots plus edge lists, which graph_of adds through the
 * public methods, roots first. The order and the cycle error depend on what the roots reach, while
 * the transitive walk starts from a given name and needs no root.
 */
#include <gtest/gtest.h>

#include "package/dependency/graph.hpp"

namespace {

using namespace kivo::package::dependency;

struct Edge {
  std::string from;
  std::vector<std::string> to;
};

// Names that appear just as edge targets get no node, yet the walks still list them.
DependencyGraph graph_of(std::vector<std::string> roots, std::vector<Edge> edges) {
  DependencyGraph g = DependencyGraph::new_();
  for (auto& r : roots) g.add_root(r);
  for (auto& e : edges) g.add_dependency(Dependency{e.from, {}, {}, {}, false}, e.to);
  return g;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
  return out;
}

TEST(PackageGraph, TopologicalOrderAndCycles) {
  struct Case {
    std::string label;
    std::vector<std::string> roots;
    std::vector<Edge> edges;
    std::string expected;  // comma-joined order, or the error text
  };
  // In the diamond, a visits c first and emits it, then b, whose c is already done, then a itself:
  // c,b,a. The second root b adds nothing. A cycle is named by the node that is met again: the
  // path r, a, b, a names a. A cycle the roots do not reach is no error.
  const Case cases[] = {
      {"diamond", {"a", "b"}, {{"a", {"c", "b"}}, {"b", {"c"}}}, "c,b,a"},
      {"root without node", {"x"}, {}, "x"},
      {"no roots", {}, {{"a", {"b"}}}, ""},
      {"cycle", {"r"}, {{"r", {"a"}}, {"a", {"b"}}, {"b", {"a"}}}, "Cyclic dependency detected involving a"},
      {"self", {"r"}, {{"r", {"a"}}, {"a", {"a"}}}, "Cyclic dependency detected involving a"},
      {"unreachable cycle", {"r"}, {{"a", {"b"}}, {"b", {"a"}}}, "r"},
  };
  for (const auto& c : cases) {
    DependencyGraph g = graph_of(c.roots, c.edges);
    auto order = g.topological_order();
    EXPECT_EQ(order.ok() ? joined(*order) : order.error(), c.expected) << c.label;
    EXPECT_EQ(g.has_cycles(), !order.ok()) << c.label;
  }
}

// The walks keep their own stacks: a chain 100,000 links long is ordered, or
// its cycle named, without one call frame per link.
TEST(PackageGraph, DeepChainsAreWalkedWithoutRecursion) {
  constexpr int kDepth = 100000;
  auto name = [](int i) { return "n" + std::to_string(i); };
  for (bool closed : {false, true}) {
    DependencyGraph g = DependencyGraph::new_();
    g.add_root(name(0));
    for (int i = 0; i < kDepth; ++i) {
      std::vector<std::string> next;
      if (i + 1 < kDepth) {
        next.push_back(name(i + 1));
      } else if (closed) {
        // Closing the chain at n1 rather than n0 keeps the start outside the cycle. n0 then
        // reaches n1 to n99999 in both variants, so the count of 99,999 holds for either.
        next.push_back(name(1));
      }
      g.add_dependency(Dependency{name(i), {}, {}, {}, false}, next);
    }
    auto order = g.topological_order();
    if (closed) {
      EXPECT_EQ(order.ok() ? "an order" : order.error(), "Cyclic dependency detected involving n1");
    } else {
      ASSERT_TRUE(order.ok()) << order.error();
      ASSERT_EQ(order->size(), static_cast<std::size_t>(kDepth));
      EXPECT_EQ(order->front(), name(kDepth - 1));
      EXPECT_EQ(order->back(), name(0));
    }
    EXPECT_EQ(g.has_cycles(), closed);
    EXPECT_EQ(g.transitive_dependencies(name(0)).size(), static_cast<std::size_t>(kDepth - 1)) << closed;
  }
}

TEST(PackageGraph, TransitiveDependencies) {
  struct Case {
    std::vector<Edge> edges;
    std::set<std::string> expected;
  };
  // The start belongs to its own result when a cycle leads back to it, as in the second row. A
  // start without a node gives an empty set.
  const Case cases[] = {
      {{{"a", {"b"}}, {"b", {"c"}}}, {"b", "c"}},
      {{{"a", {"b"}}, {"b", {"a"}}}, {"a", "b"}},
      {{{"b", {"c"}}}, {}},
  };
  for (const auto& c : cases) {
    auto got = graph_of({}, c.edges).transitive_dependencies("a");
    EXPECT_EQ(got, c.expected) << "edges from a: " << c.edges.front().from;
  }
}

TEST(PackageGraph, RootsAndNodesReplace) {
  DependencyGraph g = graph_of({"b", "a", "b"}, {{"a", {"x"}}});
  EXPECT_EQ(g.roots, (std::vector<std::string>{"b", "a"}));
  // Adding a again replaces its edges and its record as a whole; the old edge to x is not merged
  // in.
  g.add_dependency(Dependency{"a", *Version::parse("2.0.0"), {}, {}, true}, {});
  ASSERT_EQ(g.nodes.size(), 1u);
  EXPECT_TRUE(g.nodes.find("a")->dependencies.empty());
  EXPECT_TRUE(g.nodes.find("a")->dependency.optional);
}

}  // namespace

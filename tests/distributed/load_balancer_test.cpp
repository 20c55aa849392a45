/*
 * Checks how the load balancer picks nodes under each strategy, how it reads weights and counts
 * connections, and how it behaves with several threads. Most tests feed it a small node list and
 * turn its choices into a string of letters, so that a whole sequence is compared at once.
 * Selecting can move the round-robin position even through a const reference, so the number and
 * order of picks matter within a test.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "distributed/cluster/load_balancer.hpp"

namespace {

using namespace kivo::distributed::cluster;
using kivo::support::SocketAddr;
namespace json = kivo::support::json;
using S = LoadBalancerStrategy;

// Looked up by the numeric value of the strategy, so the names must stay in enumerator order.
const char* const kStrategyNames[] = {"RoundRobin", "LeastConnections", "Random", "HighestWeight", "KeyHash"};
constexpr S kStrategies[] = {S::RoundRobin, S::LeastConnections, S::Random, S::HighestWeight, S::KeyHash};

// The weight key is set only when given, which keeps an absent weight distinct from an empty one.
NodeInfo node(uint64_t id, NodeStatus status = NodeStatus::Healthy, std::optional<std::string> weight = {}) {
  NodeInfo n{*SocketAddr::parse("10.0.0.1:7000"), {}, NodeId{id}, 0, status};
  if (weight) n.metadata["weight"] = *weight;
  return n;
}

// Healthy A, B, C with ids 1, 2, 3.
LoadBalancer over_abc(S strategy) {
  auto b = LoadBalancer::new_(strategy);
  b.update_nodes({node(1), node(2), node(3)});
  return b;
}

// Id 1 becomes A, 2 becomes B, and a dash means no node was chosen. Use small ids from 1 up, or
// the letters lose their meaning.
std::string picks(const LoadBalancer& b, int n, std::optional<std::string_view> key = {}) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    auto chosen = b.select_node(key);
    out += chosen ? static_cast<char>('A' + chosen->id.value - 1) : '-';
  }
  return out;
}

TEST(LoadBalancer, SelectsNothingWithoutHealthyNodes) {
  for (S s : kStrategies) {
    auto b = LoadBalancer::new_(s);
    EXPECT_EQ(picks(b, 1), "-") << kStrategyNames[int(s)];
    EXPECT_EQ(picks(b, 1, "key"), "-") << kStrategyNames[int(s)];
    // A list without a single Healthy node must behave like an empty one.
    b.update_nodes({node(1, NodeStatus::Joining), node(2, NodeStatus::Left)});
    EXPECT_EQ(picks(b, 1), "-") << kStrategyNames[int(s)];
  }
}

TEST(LoadBalancer, KeepsOnlyHealthyNodes) {
  for (S s : kStrategies) {
    auto b = LoadBalancer::new_(s);
    // Gives node 2 the only open connection, so LeastConnections would prefer node 1 or 3 if
    // either were wrongly kept.
    b.increment_connections(NodeId{2});
    b.update_nodes({node(1, NodeStatus::Joining), node(2), node(3, NodeStatus::Suspected)});
    EXPECT_EQ(picks(b, 6), "BBBBBB") << kStrategyNames[int(s)];
    EXPECT_EQ(picks(b, 2, "k"), "BB") << kStrategyNames[int(s)];
  }
}

TEST(LoadBalancer, StrategiesChooseAsDocumented) {
  EXPECT_EQ(picks(over_abc(S::RoundRobin), 4), "ABCA");

  auto rr = over_abc(S::RoundRobin);
  // The picks are thrown away; they only move the position to 2, which the shorter list below must
  // then cope with.
  picks(rr, 2);
  EXPECT_EQ(rr.round_robin_position(), 2u);
  rr.update_nodes({node(1), node(2)});
  EXPECT_EQ(picks(rr, 1), "A");  // 2 mod 2
  EXPECT_EQ(rr.round_robin_position(), 1u);

  auto least = over_abc(S::LeastConnections);
  // All counts are 0 and the first node wins the tie. It wins twice because selecting does not
  // itself count as a connection.
  EXPECT_EQ(picks(least, 2), "AA");
  // Counts become 2, 1, 1, and B beats C as the earlier of two equals. Two decrements then bring
  // node 1 to 0.
  for (uint64_t id : {1, 1, 2, 3}) least.increment_connections(NodeId{id});
  EXPECT_EQ(picks(least, 1), "B");
  least.decrement_connections(NodeId{1});
  least.decrement_connections(NodeId{1});
  EXPECT_EQ(picks(least, 1), "A");

  struct WeightCase {
    std::vector<std::optional<std::string>> weights;
    std::string expected;
  };
  // Here a tie goes to the last node, unlike LeastConnections: 5, 9, 9 picks C. Absent or
  // unreadable weights count as 1, so "0", none, "0" is 0, 1, 0 and picks B.
  const WeightCase weights[] = {
      {{"5", "9", "9"}, "C"},
      {{{}, {}, {}}, "C"},
      {{"9", "5", {}}, "A"},
      {{"2", "abc", {}}, "A"},
      {{"0", {}, "0"}, "B"},
      {{"+7", "6", "-1"}, "A"},
  };
  for (const WeightCase& c : weights) {
    auto b = LoadBalancer::new_(S::HighestWeight);
    b.update_nodes({node(1, NodeStatus::Healthy, c.weights[0]), node(2, NodeStatus::Healthy, c.weights[1]),
                    node(3, NodeStatus::Healthy, c.weights[2])});
    std::string shown;
    for (const auto& w : c.weights) shown += (w ? "\"" + *w + "\"" : "none") + " ";
    EXPECT_EQ(picks(b, 1), c.expected) << "weights " << shown;
  }
}

TEST(LoadBalancer, ReadsWeightsStrictly) {
  struct Case {
    std::optional<std::string> text;
    uint64_t expected;
  };
  // Text that is not a whole unsigned number gives 1, spaces included, but a single plus and
  // leading zeros are accepted. One above the 64-bit maximum also gives 1 instead of wrapping to
  // 0, while "0" is a real weight.
  const Case cases[] = {
      {{}, 1},        {"abc", 1},  {"-1", 1}, {" 5", 1}, {"5 ", 1}, {"", 1}, {"+", 1}, {"-", 1}, {"++1", 1},
      {"18446744073709551616", 1}, {"18446744073709551615", 18446744073709551615u},
      {"0", 0},       {"+7", 7},   {"007", 7}, {"1.5", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(node_weight(node(1, NodeStatus::Healthy, c.text)), c.expected)
        << "weight text " << (c.text ? "\"" + *c.text + "\"" : "absent");
  }
}

TEST(LoadBalancer, RandomStaysInRangeAndReachesEveryNode) {
  auto b = over_abc(S::Random);
  std::map<char, int> seen;
  // With even odds, the chance that 300 picks miss one of three nodes is below 10^-52.
  for (char c : picks(b, 300)) ++seen[c];
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.count('-'), 0u);
}

TEST(LoadBalancer, KeyHashIsStableAndFallsBackToRoundRobin) {
  auto b = over_abc(S::KeyHash);
  EXPECT_EQ(picks(b, 3, "abc"), "BBB");  // SipHash-1-3 0xef09e0f4895a251d mod 3 = 1
  EXPECT_EQ(picks(b, 3, "user-42"), "CCC");  // 0x78cd4ed2c0860098 mod 3 = 2
  // Picks by key leave the position alone; the four without a key move it to 4 mod 3 = 1.
  EXPECT_EQ(b.round_robin_position(), 0u);
  EXPECT_EQ(picks(b, 4), "ABCA");
  EXPECT_EQ(b.round_robin_position(), 1u);
}

TEST(LoadBalancer, ConnectionCountsNeverGoNegativeOrAppearFromDecrements) {
  auto b = over_abc(S::LeastConnections);
  // A decrement for an unknown node must not create an entry.
  b.decrement_connections(NodeId{7});
  EXPECT_FALSE(b.connection_count(NodeId{7}));
  b.increment_connections(NodeId{7});
  b.decrement_connections(NodeId{7});
  // One decrement too many stops at 0, and the entry remains.
  b.decrement_connections(NodeId{7});
  EXPECT_EQ(b.connection_count(NodeId{7}), 0u);
  // Counts outlive the node list.
  b.increment_connections(NodeId{1});
  b.update_nodes({});
  EXPECT_EQ(b.connection_count(NodeId{1}), 1u);
}

TEST(LoadBalancer, ConcurrentRoundRobinLosesNoPosition) {
  constexpr int kThreads = 8;
  constexpr int kSelections = 1000;
  auto b = LoadBalancer::new_(S::RoundRobin);
  b.update_nodes({node(1), node(2), node(3), node(4)});
  // Each thread counts in its own map, so the tallies need no lock.
  std::vector<std::map<uint64_t, int>> counts(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The index is captured by value because the loop goes on changing it while threads run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < kSelections; ++i) ++counts[t][b.select_node()->id.value];
    });
  }
  // All threads must finish before their maps are read.
  for (auto& t : threads) t.join();
  std::map<uint64_t, int> total;
  for (const auto& c : counts) {
    for (auto [id, n] : c) total[id] += n;
  }
  // 8 threads times 1000 picks over 4 nodes is 2000 each.
  EXPECT_EQ(total, (std::map<uint64_t, int>{{1, 2000}, {2, 2000}, {3, 2000}, {4, 2000}}));
}

TEST(LoadBalancer, StrategyJsonRoundTrips) {
  for (S s : kStrategies) {
    auto text = json::write_compact(to_json(s));
    EXPECT_EQ(text, std::string("\"") + kStrategyNames[int(s)] + "\"");
    auto back = json::parse_as(text, read_load_balancer_strategy);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, s);
  }
  auto bad = json::parse_as("4", read_load_balancer_strategy);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "invalid type: integer `4`, expected enum LoadBalancerStrategy at line 1 column 1");
}

}  // namespace

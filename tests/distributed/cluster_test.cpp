/*
 * Checks cluster membership, service lookup, health endpoints and their JSON forms through the
 * public calls alone. Each test builds its own manager, registry or checker, so what one registers
 * is not seen by the next. The manager tests start from a node that is still joining and follow it
 * through stop, while the JSON test writes records to text, reads them back and compares whole
 * values. Exact error strings, columns included, are part of what is pinned here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "distributed/cluster/cluster.hpp"

namespace {

using namespace kivo::distributed::cluster;
using kivo::runtime::task::TryRecvStatus;
using kivo::support::SocketAddr;
namespace json = kivo::support::json;
using namespace std::chrono_literals;

// Dereferences the parse result unchecked, so pass only literals that are valid socket addresses.
SocketAddr addr(const char* text) { return *SocketAddr::parse(text); }

// Everything but id and status is fixed, so two records with the same arguments compare equal.
NodeInfo record(uint64_t id, NodeStatus status = NodeStatus::Healthy) {
  return NodeInfo{addr("10.0.0.1:7000"), {{"zone", "a"}}, NodeId{id}, 1700000000000, status};
}

// ADD_FAILURE is used because the fatal ASSERT macros cannot appear in a function that returns a
// value.
ClusterManager new_manager() {
  auto m = ClusterManager::new_(ClusterConfig::default_(), addr("127.0.0.1:7001"));
  if (!m.ok()) ADD_FAILURE() << m.error();
  return std::move(m).value();
}

TEST(ClusterManager, StartsWithOnlyItsOwnJoiningNode) {
  auto config = ClusterConfig::default_();
  EXPECT_EQ(config.cluster_name, "kivo-cluster");
  EXPECT_TRUE(config.seed_nodes.empty() && config.metadata.empty());
  EXPECT_EQ(config.heartbeat_interval_ms, 1000u);
  EXPECT_EQ(config.failure_timeout_ms, 5000u);

  // Taken before the manager exists, so it is a lower bound for the node's last_seen.
  auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count();
  auto m = new_manager();
  NodeInfo local = m.local_node();
  EXPECT_EQ(local.status, NodeStatus::Joining);
  EXPECT_EQ(local.address.to_string(), "127.0.0.1:7001");
  EXPECT_GE(static_cast<int64_t>(local.last_seen), before);
  auto nodes = m.get_nodes();
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_EQ(nodes[0], local);
  // The table holds one node, but Joining does not count as healthy.
  EXPECT_TRUE(m.get_healthy_nodes().empty());
  EXPECT_FALSE(m.get_leader());
  EXPECT_FALSE(m.is_leader());
  EXPECT_FALSE(m.get_node(NodeId{local.id.value + 1000}));

  // The second id must follow the first directly, so creating another manager between the two
  // would break this check.
  auto second = new_manager();
  EXPECT_EQ(second.local_node().id.value, local.id.value + 1);
}

// The manager answers from two records: the table entry, which stop changes to Left, and the local
// node, which stays Joining. Code that needs to know about the stop has to ask get_node.
TEST(ClusterManager, StopMarksTheTableEntryLeftOnly) {
  auto config = ClusterConfig::default_();
  config.metadata["weight"] = "3";
  auto made = ClusterManager::new_(config, addr("[::1]:7001"));
  ASSERT_TRUE(made.ok());
  // The const reference also shows that stop can be called on a const manager.
  const ClusterManager& m = *made;
  EXPECT_EQ(m.local_node().metadata, config.metadata);
  NodeId id = m.local_node().id;
  m.stop();
  EXPECT_EQ(m.get_node(id)->status, NodeStatus::Left);
  EXPECT_EQ(m.local_node().status, NodeStatus::Joining);
  m.stop();  // again: no change, no failure
  EXPECT_EQ(m.get_node(id)->status, NodeStatus::Left);
}

TEST(ClusterManager, SubscriptionsReportClosedAtOnce) {
  auto m = new_manager();
  // The running state has to come first, since the same manager is stopped in the second pass.
  for (bool stopped : {false, true}) {
    if (stopped) m.stop();
    auto rx = m.subscribe();
    EXPECT_EQ(rx.try_recv().status, TryRecvStatus::Closed) << "stopped: " << stopped;
    // Bounded in case it would wait: a closed channel answers at once.
    EXPECT_EQ(rx.recv_for(1000ms).status, TryRecvStatus::Closed) << "stopped: " << stopped;
    // Placed after the bounded calls because this one takes no time limit.
    EXPECT_FALSE(rx.recv()) << "stopped: " << stopped;
  }
}

TEST(ServiceDiscovery, RegistersInOrderAndUnregistersEveryRecordOfANode) {
  auto s = ServiceDiscovery::new_();
  EXPECT_TRUE(s.discover_service("db").empty());
  EXPECT_TRUE(s.unregister_service("db", NodeId{1}).ok());  // unknown name: nothing

  NodeInfo a = record(1);
  NodeInfo b = record(2);
  // The same record goes in twice on purpose: registration keeps duplicates, so the list becomes
  // a, a, b.
  EXPECT_TRUE(s.register_service("db", a).ok());
  EXPECT_TRUE(s.register_service("db", a).ok());
  EXPECT_TRUE(s.register_service("db", b).ok());
  EXPECT_TRUE(s.register_service("cache", b).ok());
  EXPECT_EQ(s.discover_service("db"), (std::vector<NodeInfo>{a, a, b}));

  // A known name with an unknown node leaves the list as it was and still reports success.
  EXPECT_TRUE(s.unregister_service("db", NodeId{9}).ok());
  EXPECT_EQ(s.discover_service("db"), (std::vector<NodeInfo>{a, a, b}));

  // One call drops both copies of a, not just the first.
  EXPECT_TRUE(s.unregister_service("db", a.id).ok());
  EXPECT_EQ(s.discover_service("db"), (std::vector<NodeInfo>{b}));
  EXPECT_TRUE(s.unregister_service("db", b.id).ok());
  EXPECT_TRUE(s.discover_service("db").empty());
  // A name disappears once its last record goes, and b stays under "cache" because unregistering
  // touches one name only.
  EXPECT_EQ(s.get_services(), (std::vector<std::string>{"cache"}));
}

TEST(HealthChecker, KeepsTheLatestEndpointPerNode) {
  auto h = HealthChecker::new_(5s);
  EXPECT_EQ(h.check_interval(), 5s);
  h.add_endpoint(NodeId{1}, "http://10.0.0.1/health");
  // A second add for the same node replaces the first endpoint.
  h.add_endpoint(NodeId{1}, "http://10.0.0.1/ready");
  h.add_endpoint(NodeId{2}, "x");
  EXPECT_EQ(h.get_endpoint(NodeId{1}), "http://10.0.0.1/ready");
  h.remove_endpoint(NodeId{2});
  // Node 3 was never added; removing it must not disturb the others.
  h.remove_endpoint(NodeId{3});
  EXPECT_FALSE(h.get_endpoint(NodeId{2}));
  EXPECT_EQ(h.get_endpoint(NodeId{1}), "http://10.0.0.1/ready");
}

TEST(ClusterJson, FormsRoundTrip) {
  NodeInfo n{addr("[::1]:7001"), {{"weight", "5"}, {"zone", "eu"}}, NodeId{3}, 1700000000123, NodeStatus::Healthy};
  auto n_back = json::parse_as(json::write_compact(to_json(n)), read_node_info);
  ASSERT_TRUE(n_back.ok()) << n_back.error();
  EXPECT_EQ(*n_back, n);

  ClusterConfig c = ClusterConfig::default_();
  // The second address carries a scope id, %2, which must survive the trip through text.
  c.seed_nodes = {addr("10.0.0.1:7001"), addr("[fe80::1%2]:7002")};
  c.metadata["role"] = "db";
  auto c_text = json::write_compact(to_json(c));
  auto c_back = json::parse_as(c_text, read_cluster_config);
  ASSERT_TRUE(c_back.ok()) << c_text << ": " << c_back.error();
  EXPECT_EQ(*c_back, c);
  // Comparing the whole text also fixes the order of the fields.
  EXPECT_EQ(json::write_compact(to_json(ClusterConfig::default_())),
            R"({"cluster_name":"kivo-cluster","seed_nodes":[],"metadata":{},"heartbeat_interval_ms":1000,)"
            R"("failure_timeout_ms":5000})");

  const MembershipEvent events[] = {
      {MembershipEvent::NodeJoined{n}},
      {MembershipEvent::NodeLeft{NodeId{4}}},
      {MembershipEvent::NodeStatusChanged{NodeId{5}, NodeStatus::Left}},
  };
  for (const MembershipEvent& e : events) {
    auto text = json::write_compact(to_json(e));
    auto back = json::parse_as(text, read_membership_event);
    ASSERT_TRUE(back.ok()) << text << ": " << back.error();
    EXPECT_EQ(*back, e) << text;
  }
  // A single payload is written bare, whereas the two values of a status change become an array.
  EXPECT_EQ(json::write_compact(to_json(events[1])), R"({"NodeLeft":4})");
  EXPECT_EQ(json::write_compact(to_json(events[2])), R"({"NodeStatusChanged":[5,"Left"]})");

  struct Bad {
    const char* input;
    std::string expected;
  };
  // The column is where the offending value starts: in {"address":"nowhere" the brace, the quoted
  // key and the colon fill columns 1 to 11, so the value is at 12.
  const Bad bad[] = {
      {R"("node")", "invalid type: string \"node\", expected struct NodeInfo at line 1 column 1"},
      {R"({"address":"nowhere","metadata":{},"id":1,"last_seen":0,"status":"Left"})",
       "invalid socket address syntax at line 1 column 12"},
      {R"({"address":"1.2.3.4:5","metadata":{},"id":1,"last_seen":0,"status":"Gone"})",
       "unknown variant `Gone`, expected one of `Joining`, `Healthy`, `Suspected`, `Unhealthy`, `Left` at line 1 "
       "column 68"},
  };
  for (const Bad& b : bad) {
    auto r = json::parse_as(b.input, read_node_info);
    // The word "read" stands for success, so input that is wrongly accepted shows up as a
    // mismatch.
    EXPECT_EQ(r.ok() ? "read" : r.error(), b.expected) << "input: " << b.input;
  }
  // The variant name is known but its payload is no array, so the error points at the 5 in column
  // 22.
  auto status_changed = json::parse_as(R"({"NodeStatusChanged":5})", read_membership_event);
  ASSERT_FALSE(status_changed.ok());
  EXPECT_EQ(status_changed.error(),
            "invalid type: integer `5`, expected tuple variant MembershipEvent::NodeStatusChanged at line 1 column 22");
  auto event = json::parse_as("7", read_membership_event);
  ASSERT_FALSE(event.ok());
  EXPECT_NE(event.error().find("enum MembershipEvent"), std::string::npos) << event.error();
  auto status = json::parse_as("1", read_node_status);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(status.error().find("enum NodeStatus"), std::string::npos) << status.error();
  auto config = json::parse_as("[]", read_cluster_config);
  ASSERT_FALSE(config.ok());
  EXPECT_NE(config.error().find("struct ClusterConfig"), std::string::npos) << config.error();
}

}  // namespace

// Cluster membership, health-check endpoints and service discovery, all
// in-process: nodes are records in tables, events travel over in-process
// channels, and nothing here opens a socket or contacts a peer. Every table
// and flag sits behind its own read-write lock in a shared handle; where two
// are held, `running` comes before `nodes`.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "distributed/cluster/node_id.hpp"
#include "distributed/rw_locked.hpp"
#include "runtime/task/task.hpp"
#include "support/json/json.hpp"
#include "support/result.hpp"
#include "support/socket_addr.hpp"

namespace kivo::distributed::cluster {

// Suspected and Unhealthy are names for failure detection; nothing sets them yet.
enum class NodeStatus : uint8_t { Joining = 0, Healthy = 1, Suspected = 2, Unhealthy = 3, Left = 4 };

using Metadata = std::unordered_map<std::string, std::string>;

struct NodeInfo {
  support::SocketAddr address;
  Metadata metadata;  // "weight" is read by the load balancer
  NodeId id;
  uint64_t last_seen = 0;  // milliseconds since the Unix epoch
  NodeStatus status = NodeStatus::Joining;

  friend bool operator==(const NodeInfo&, const NodeInfo&) = default;
};

// Only `metadata` is read today (copied into the local node record); the
// rest is kept for membership traffic.
struct ClusterConfig {
  std::string cluster_name;
  std::vector<support::SocketAddr> seed_nodes;
  Metadata metadata;
  uint64_t heartbeat_interval_ms = 0;
  uint64_t failure_timeout_ms = 0;

  // "kivo-cluster", no seeds, no metadata, 1000 ms, 5000 ms.
  static ClusterConfig default_();

  friend bool operator==(const ClusterConfig&, const ClusterConfig&) = default;
};

struct MembershipEvent {
  struct NodeJoined {
    NodeInfo node;
    friend bool operator==(const NodeJoined&, const NodeJoined&) = default;
  };
  struct NodeLeft {
    NodeId id;
    friend bool operator==(const NodeLeft&, const NodeLeft&) = default;
  };
  struct NodeStatusChanged {
    NodeId id;
    NodeStatus status;
    friend bool operator==(const NodeStatusChanged&, const NodeStatusChanged&) = default;
  };

  std::variant<NodeJoined, NodeLeft, NodeStatusChanged> event;

  friend bool operator==(const MembershipEvent&, const MembershipEvent&) = default;
};

// The node table of one local node. Nothing chooses a leader or delivers
// events to subscribers yet: the leader stays absent, and `stop` announces
// the departure on the manager's own channel only.
class ClusterManager {
 public:
  // Fails only when the system clock reads before the Unix epoch.
  static support::Result<ClusterManager> new_(ClusterConfig config, support::SocketAddr local_addr);

  // Marks the local table entry Left and announces it; `local_node()` keeps
  // the record as created.
  void stop() const;

  NodeInfo local_node() const { return local_node_; }
  const ClusterConfig& config() const { return config_; }
  std::optional<NodeInfo> get_node(NodeId id) const;
  std::vector<NodeInfo> get_nodes() const;  // unspecified order
  std::vector<NodeInfo> get_healthy_nodes() const;
  std::optional<NodeInfo> get_leader() const;
  bool is_leader() const;
  // A receiver whose sender is already gone: it reports closed at once.
  runtime::task::Receiver<MembershipEvent> subscribe() const;

 private:
  using Events = std::pair<runtime::task::Sender<MembershipEvent>, runtime::task::Receiver<MembershipEvent>>;

  ClusterManager(ClusterConfig config, NodeInfo local);
  ClusterManager(ClusterConfig config, NodeInfo local, Events events);

  ClusterConfig config_;
  NodeInfo local_node_;
  std::shared_ptr<RwLocked<std::unordered_map<NodeId, NodeInfo>>> nodes_;
  // Channel ends lock inside, so sending leaves the manager const.
  mutable runtime::task::Sender<MembershipEvent> event_sender_;
  runtime::task::Receiver<MembershipEvent> event_receiver_;  // not read yet
  std::shared_ptr<RwLocked<std::optional<NodeId>>> leader_;
  std::shared_ptr<RwLocked<bool>> running_;
};

// Health-check endpoints per node; the interval is kept for the checks to come.
class HealthChecker {
 public:
  static HealthChecker new_(std::chrono::nanoseconds check_interval);

  void add_endpoint(NodeId node, std::string endpoint) const;  // replaces
  void remove_endpoint(NodeId node) const;
  std::optional<std::string> get_endpoint(NodeId node) const;
  std::chrono::nanoseconds check_interval() const { return check_interval_; }

 private:
  std::shared_ptr<RwLocked<std::unordered_map<NodeId, std::string>>> endpoints_;
  std::chrono::nanoseconds check_interval_{};
};

// Node records per service name, in registration order; one node may be
// registered under a name more than once.
class ServiceDiscovery {
 public:
  static ServiceDiscovery new_();

  support::Status register_service(std::string name, NodeInfo node) const;
  // Removes every record of the node; a name left without records goes.
  support::Status unregister_service(std::string_view name, NodeId node) const;
  std::vector<NodeInfo> discover_service(std::string_view name) const;
  std::vector<std::string> get_services() const;  // unspecified order

 private:
  std::shared_ptr<RwLocked<std::unordered_map<std::string, std::vector<NodeInfo>>>> services_;
};

// ---- JSON forms -------------------------------------------------------------------
// Addresses are their text; enumerations their variant's name; events
// {"NodeJoined":{...}}, {"NodeLeft":3}, {"NodeStatusChanged":[3,"Healthy"]}.

nlohmann::ordered_json to_json(NodeStatus s);
nlohmann::ordered_json to_json(const NodeInfo& n);
nlohmann::ordered_json to_json(const ClusterConfig& c);
nlohmann::ordered_json to_json(const MembershipEvent& e);
support::Result<NodeStatus> read_node_status(const support::json::Value& v);
support::Result<NodeInfo> read_node_info(const support::json::Value& v);
support::Result<ClusterConfig> read_cluster_config(const support::json::Value& v);
support::Result<MembershipEvent> read_membership_event(const support::json::Value& v);

}  // namespace kivo::distributed::cluster

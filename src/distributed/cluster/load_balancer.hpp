// Picks one healthy node per request by a strategy fixed at construction.
// Callers report connections opened and closed; the balancer opens nothing.
// Three values, each behind its own read-write lock; where two are held,
// `nodes` comes first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "distributed/cluster/cluster.hpp"
#include "distributed/rw_locked.hpp"

namespace kivo::distributed::cluster {

enum class LoadBalancerStrategy : uint8_t { RoundRobin, LeastConnections, Random, HighestWeight, KeyHash };

class LoadBalancer {
 public:
  static LoadBalancer new_(LoadBalancerStrategy strategy);

  // Keeps the Healthy records, in their order. Connection counts stay.
  void update_nodes(std::vector<NodeInfo> nodes) const;
  // Absent when no node is listed. KeyHash without a key picks round robin.
  std::optional<NodeInfo> select_node(std::optional<std::string_view> key = std::nullopt) const;
  void increment_connections(NodeId node) const;
  // Never below 0, and a node without a count gets none.
  void decrement_connections(NodeId node) const;

  LoadBalancerStrategy strategy() const { return strategy_; }
  uint64_t round_robin_position() const;
  std::optional<uint64_t> connection_count(NodeId node) const;

 private:
  std::size_t next_round_robin(std::size_t n) const;

  std::shared_ptr<RwLocked<std::vector<NodeInfo>>> nodes_;
  std::shared_ptr<RwLocked<uint64_t>> next_index_;
  std::shared_ptr<RwLocked<std::unordered_map<NodeId, uint64_t>>> connections_;
  LoadBalancerStrategy strategy_ = LoadBalancerStrategy::RoundRobin;
};

// The "weight" metadata as a number: an optional '+' and decimal digits that
// fit in 64 bits; anything else weighs 1.
uint64_t node_weight(const NodeInfo& node);

nlohmann::ordered_json to_json(LoadBalancerStrategy s);
support::Result<LoadBalancerStrategy> read_load_balancer_strategy(const support::json::Value& v);

}  // namespace kivo::distributed::cluster

/*
 * Strategies turn a list of nodes into one index, and select_node returns a copy of the record at
 * that index. update_nodes replaces the list, the connection methods maintain the counts that
 * LeastConnections reads, and round robin advances a shared position. Copies of a balancer hold
 * the same shared pointers, so they see one list, one position and one set of counts, while each
 * carries its own strategy value. That sharing is also why the mutating methods can be const.
 */
#include "distributed/cluster/load_balancer.hpp"

#include <charconv>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "support/rng.hpp"
#include "support/siphash.hpp"

namespace kivo::distributed::cluster {

namespace json = support::json;
using support::fail;
using support::Result;

LoadBalancer LoadBalancer::new_(LoadBalancerStrategy strategy) {
  LoadBalancer b;
  b.nodes_ = std::make_shared<RwLocked<std::vector<NodeInfo>>>();
  b.next_index_ = std::make_shared<RwLocked<uint64_t>>();
  b.connections_ = std::make_shared<RwLocked<std::unordered_map<NodeId, uint64_t>>>();
  b.strategy_ = strategy;
  return b;
}

void LoadBalancer::update_nodes(std::vector<NodeInfo> nodes) const {
  // Filtering works on the caller's own vector before the lock is taken, so selections are not
  // held up by it.
  std::erase_if(nodes, [](const NodeInfo& n) { return n.status != NodeStatus::Healthy; });
  // Declared outside the locked block so that the previous list is destroyed after the guard has
  // been released.
  std::vector<NodeInfo> old;
  {
    std::unique_lock guard(nodes_->lock);
    old.swap(nodes_->value);
    nodes_->value = std::move(nodes);
  }
}

// Reading and advancing happen under one write lock, so two selections never
// take the same position.
std::size_t LoadBalancer::next_round_robin(std::size_t n) const {
  std::unique_lock guard(next_index_->lock);
  // The stored position may come from a longer list, so it is reduced again before use. With 4
  // stored and n now 3, index 1 is returned and 2 is stored. n must not be 0; select_node returns
  // early on an empty list.
  uint64_t index = next_index_->value % n;
  next_index_->value = (next_index_->value + 1) % n;
  return static_cast<std::size_t>(index);
}

std::optional<NodeInfo> LoadBalancer::select_node(std::optional<std::string_view> key) const {
  // Held until the return value has been copied, since `nodes` is a reference into the guarded
  // vector.
  std::shared_lock guard(nodes_->lock);
  const std::vector<NodeInfo>& nodes = nodes_->value;
  if (nodes.empty()) return std::nullopt;
  const std::size_t n = nodes.size();
  std::size_t index = 0;
  switch (strategy_) {
    case LoadBalancerStrategy::RoundRobin: index = next_round_robin(n); break;
    case LoadBalancerStrategy::LeastConnections: {
      // Taken while the nodes lock is held; code that takes both must keep this order to avoid a
      // deadlock.
      std::shared_lock counts(connections_->lock);
      auto count_of = [&](const NodeInfo& node) {
        auto it = connections_->value.find(node.id);
        return it == connections_->value.end() ? uint64_t{0} : it->second;
      };
      uint64_t least = count_of(nodes[0]);
      for (std::size_t i = 1; i < n; ++i) {
        uint64_t c = count_of(nodes[i]);
        if (c < least) {  // strictly less: the earliest minimum wins
          least = c;
          index = i;
        }
      }
      break;
    }
    case LoadBalancerStrategy::Random: index = static_cast<std::size_t>(support::uniform_below(n)); break;
    case LoadBalancerStrategy::HighestWeight: {
      uint64_t heaviest = node_weight(nodes[0]);
      for (std::size_t i = 1; i < n; ++i) {
        uint64_t w = node_weight(nodes[i]);
        // Weights 1, 5, 5 give index 2. Changing this to a strict comparison would move ties to
        // the earliest node.
        if (w >= heaviest) {  // the latest maximum wins
          heaviest = w;
          index = i;
        }
      }
      break;
    }
    case LoadBalancerStrategy::KeyHash:
      if (!key) {
        index = next_round_robin(n);
      } else {
        std::string bytes(*key);
        // The extra byte is part of the hashed input, so "ab" is hashed as three bytes. Dropping
        // it, or changing the zero seeds, would send existing keys to different nodes.
        bytes.push_back('\xff');
        index = static_cast<std::size_t>(support::siphash13(0, 0, bytes) % n);
      }
      break;
  }
  return nodes[index];
}

void LoadBalancer::increment_connections(NodeId node) const {
  std::unique_lock guard(connections_->lock);
  ++connections_->value[node];
}

void LoadBalancer::decrement_connections(NodeId node) const {
  std::unique_lock guard(connections_->lock);
  auto it = connections_->value.find(node);
  if (it != connections_->value.end() && it->second > 0) --it->second;
}

uint64_t LoadBalancer::round_robin_position() const {
  std::shared_lock guard(next_index_->lock);
  return next_index_->value;
}

std::optional<uint64_t> LoadBalancer::connection_count(NodeId node) const {
  std::shared_lock guard(connections_->lock);
  auto it = connections_->value.find(node);
  // A node whose count has fallen back to 0 keeps its entry and yields 0, unlike one that was
  // never counted.
  if (it == connections_->value.end()) return std::nullopt;
  return it->second;
}

uint64_t node_weight(const NodeInfo& node) {
  auto it = node.metadata.find("weight");
  if (it == node.metadata.end()) return 1;
  std::string_view text = it->second;
  if (text.starts_with('+')) text.remove_prefix(1);
  // from_chars takes no sign for unsigned types, so "-1" and "+-1" are refused here.
  uint64_t weight = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, weight);
  // The whole text must be consumed, so "12x" weighs 1, as does a number too large for 64 bits.
  // "0" is valid and weighs 0, less than a node with no weight at all.
  if (text.empty() || error != std::errc() || stop != end) return 1;
  return weight;
}

namespace {

// Indexed by the enum's numeric value in both directions, so the order must match the declaration
// of LoadBalancerStrategy.
constexpr std::string_view kStrategyNames[] = {"RoundRobin", "LeastConnections", "Random", "HighestWeight",
                                               "KeyHash"};

}  // namespace

nlohmann::ordered_json to_json(LoadBalancerStrategy s) {
  return std::string(kStrategyNames[static_cast<std::size_t>(s)]);
}

Result<LoadBalancerStrategy> read_load_balancer_strategy(const json::Value& v) {
  auto index = json::get_variant(v, "enum LoadBalancerStrategy", kStrategyNames);
  if (!index.ok()) return fail(index.error());
  return static_cast<LoadBalancerStrategy>(*index);
}

}  // namespace kivo::distributed::cluster

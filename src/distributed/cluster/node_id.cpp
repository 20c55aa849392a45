/*
 * Hands out node numbers from a process-wide atomic counter and converts them to and from text and
 * JSON.
 */
#include "distributed/cluster/node_id.hpp"

#include <atomic>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "distributed/json_forms.hpp"

namespace kivo::distributed::cluster {

NodeId NodeId::new_() {
  static std::atomic<uint64_t> counter{1};
  // Relaxed order is enough: fetch_add alone keeps concurrent callers from getting the same
  // number, and no other data is published through the counter.
  return NodeId{counter.fetch_add(1, std::memory_order_relaxed)};
}

std::string NodeId::debug_text() const { return fmt::format("NodeId({})", value); }

nlohmann::ordered_json to_json(NodeId id) { return id.value; }

support::Result<NodeId> read_node_id(const support::json::Value& v) {
  auto n = read_wrapped_u64(v, "tuple struct NodeId");
  if (!n.ok()) return support::fail(n.error());
  return NodeId{*n};
}

}  // namespace kivo::distributed::cluster

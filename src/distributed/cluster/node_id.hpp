// The identity of a node of a cluster, shared by the replicated types, the
// actor layer, the transport and cluster membership.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "support/json/json.hpp"
#include "support/result.hpp"

namespace kivo::distributed::cluster {

struct NodeId {
  uint64_t value = 0;

  // The next number of one process-wide counter that starts at 1.
  static NodeId new_();

  // "NodeId(3)".
  std::string debug_text() const;

  friend bool operator==(NodeId, NodeId) = default;
  friend auto operator<=>(NodeId, NodeId) = default;
};

// Written as the bare number; read from a number or a one-element array.
nlohmann::ordered_json to_json(NodeId id);
support::Result<NodeId> read_node_id(const support::json::Value& v);

}  // namespace kivo::distributed::cluster

template <>
struct std::hash<kivo::distributed::cluster::NodeId> {
  size_t operator()(kivo::distributed::cluster::NodeId id) const noexcept { return std::hash<uint64_t>{}(id.value); }
};

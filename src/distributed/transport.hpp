// The message transport between nodes. A connection is the sending end of an
// in-process unbounded channel of envelopes: the transport opens no socket
// and does no input or output itself. Tables sit behind their own read-write
// locks and no operation holds two of them at once.
#pragma once

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "distributed/actor.hpp"
#include "distributed/cluster/node_id.hpp"
#include "runtime/task/task.hpp"
#include "support/json/json.hpp"
#include "support/result.hpp"
#include "support/socket_addr.hpp"

namespace kivo::distributed::transport {

using actor::ActorMessage;
using actor::ActorRef;
using cluster::NodeId;

enum class MessageType : uint8_t { Actor = 0 };

struct NetworkMessage {
  ActorRef from;
  ActorRef to;
  std::vector<uint8_t> payload;  // an encoded ActorMessage
  uint64_t message_id = 0;
  uint64_t timestamp = 0;  // whole seconds since the Unix epoch
  MessageType message_type = MessageType::Actor;

  friend bool operator==(const NetworkMessage&, const NetworkMessage&) = default;
};

// The sender of every envelope built here: no node, "system", id 0.
ActorRef system_sender();

struct ConnectionPool {
  struct Connections {
    std::shared_mutex lock;
    std::unordered_map<NodeId, runtime::task::Sender<NetworkMessage>> table;
  };
  struct Addresses {
    std::shared_mutex lock;
    std::unordered_map<NodeId, support::SocketAddr> table;
  };

  std::shared_ptr<Connections> connections;
  std::shared_ptr<Addresses> addresses;

  static ConnectionPool new_();
};

class NetworkTransport {
 public:
  // An empty pool, running.
  static NetworkTransport new_();

  // Opens a channel for `node` and keeps its sending end and the address;
  // the caller consumes the envelopes. An earlier connection of the node is
  // replaced (its receiver then reports closed once drained).
  runtime::task::Receiver<NetworkMessage> add_connection(NodeId node, support::SocketAddr address) const;

  // Encodes `message` into an envelope from the system sender and puts it on
  // the node's channel. Never waits: the channels are unbounded.
  support::Status send_to_node(NodeId node, ActorRef to, ActorMessage message) const;

  void remove_node(NodeId node) const;
  bool is_connected(NodeId node) const;
  // Marks the transport stopped; connections stay.
  void stop() const;
  bool is_running() const;

 private:
  struct Running {
    std::shared_mutex lock;
    bool value = true;
  };

  std::shared_ptr<ConnectionPool> pool_;
  std::shared_ptr<Running> running_;
};

// ---- JSON forms -------------------------------------------------------------------

nlohmann::ordered_json to_json(MessageType t);
nlohmann::ordered_json to_json(const NetworkMessage& m);
support::Result<MessageType> read_message_type(const support::json::Value& v);
support::Result<NetworkMessage> read_network_message(const support::json::Value& v);

}  // namespace kivo::distributed::transport

/*
 * Keeps one channel sender and one address per node, and delivers actor messages by wrapping their
 * encoded bytes in an envelope and queuing it on the node's channel. add_connection must come
 * before send_to_node, which otherwise fails for that node. The methods are const because the
 * tables and the running flag sit behind shared handles, so copies of a transport act on the same
 * state. The last part converts envelopes to JSON and back.
 */
#include "distributed/transport.hpp"

#include <chrono>
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "distributed/json_forms.hpp"

namespace kivo::distributed::transport {

namespace json = support::json;
using support::fail;
using support::Result;

namespace {

// Whole seconds since the Unix epoch; 0 for a clock set before it.
uint64_t epoch_seconds() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  // Without this test a negative count would wrap to a huge unsigned number; -5 gives 0 instead.
  return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

}  // namespace

ActorRef system_sender() { return ActorRef{std::nullopt, "system", actor::ActorId{0}}; }

ConnectionPool ConnectionPool::new_() {
  return ConnectionPool{std::make_shared<Connections>(), std::make_shared<Addresses>()};
}

NetworkTransport NetworkTransport::new_() {
  NetworkTransport t;
  t.pool_ = std::make_shared<ConnectionPool>(ConnectionPool::new_());
  t.running_ = std::make_shared<Running>();
  return t;
}

runtime::task::Receiver<NetworkMessage> NetworkTransport::add_connection(NodeId node,
                                                                         support::SocketAddr address) const {
  auto [sender, receiver] = runtime::task::unbounded_channel<NetworkMessage>();
  // A replaced sender is released after the table lock, which is held only
  // for the table change.
  std::optional<runtime::task::Sender<NetworkMessage>> replaced;
  {
    std::unique_lock guard(pool_->connections->lock);
    // try_emplace copies `sender` only when the node is new. For a known node it leaves the
    // argument untouched, so it can still be moved into the entry below.
    auto [it, inserted] = pool_->connections->table.try_emplace(node, sender);
    if (!inserted) {
      replaced.emplace(std::move(it->second));
      it->second = std::move(sender);
    }
  }
  {
    std::unique_lock guard(pool_->addresses->lock);
    pool_->addresses->table.insert_or_assign(node, address);
  }
  // The explicit move is needed because a structured binding is not moved implicitly on return.
  return std::move(receiver);
}

support::Status NetworkTransport::send_to_node(NodeId node, ActorRef to, ActorMessage message) const {
  // Encoding comes before the lookup and outside the lock, so a message that cannot be encoded
  // reports that error even when the node is unknown.
  auto payload = actor::encode(message);
  if (!payload.ok()) return fail(fmt::format("Failed to serialize message: {}", payload.error()));
  NetworkMessage envelope{system_sender(), std::move(to), std::move(payload).value(), 0, epoch_seconds(),
                          MessageType::Actor};
  std::optional<runtime::task::Sender<NetworkMessage>> connection;
  {
    // The sender is copied out under a shared lock and used after its release. A remove_node that
    // runs in between therefore does not stop this send.
    std::shared_lock guard(pool_->connections->lock);
    auto it = pool_->connections->table.find(node);
    if (it != pool_->connections->table.end()) connection.emplace(it->second);
  }
  if (!connection) return fail(fmt::format("No connection to node {}", node.debug_text()));
  // A value returned here is the error; an empty result means the envelope was accepted. A failed
  // send leaves the table entry in place.
  if (auto error = connection->send(std::move(envelope))) {
    return fail(fmt::format("Failed to send message: {}", *error));
  }
  return support::ok_status();
}

void NetworkTransport::remove_node(NodeId node) const {
  // Declared before both guards, so the removed sender is destroyed after the last lock is
  // released. For an unknown node it stays empty and both tables are unchanged.
  std::optional<runtime::task::Sender<NetworkMessage>> removed;
  {
    std::unique_lock guard(pool_->connections->lock);
    auto it = pool_->connections->table.find(node);
    if (it != pool_->connections->table.end()) {
      removed.emplace(std::move(it->second));
      pool_->connections->table.erase(it);
    }
  }
  std::unique_lock guard(pool_->addresses->lock);
  pool_->addresses->table.erase(node);
}

bool NetworkTransport::is_connected(NodeId node) const {
  std::shared_lock guard(pool_->connections->lock);
  // Tells only whether the table has an entry, not whether someone still holds the receiver.
  return pool_->connections->table.contains(node);
}

void NetworkTransport::stop() const {
  std::unique_lock guard(running_->lock);
  running_->value = false;
}

bool NetworkTransport::is_running() const {
  std::shared_lock guard(running_->lock);
  return running_->value;
}

// ---- JSON forms -------------------------------------------------------------------

namespace {

// Indexed by the value of MessageType, so a new kind needs its name at the same position.
constexpr std::string_view kMessageTypeNames[] = {"Actor"};

}  // namespace

nlohmann::ordered_json to_json(MessageType t) {
  return std::string(kMessageTypeNames[static_cast<std::size_t>(t)]);
}

nlohmann::ordered_json to_json(const NetworkMessage& m) {
  nlohmann::ordered_json out;
  out["from"] = actor::to_json(m.from);
  out["to"] = actor::to_json(m.to);
  // Starting from an explicit array makes an empty payload [] rather than null; the bytes 1 and
  // 255 become [1, 255].
  auto payload = nlohmann::ordered_json::array();
  for (uint8_t b : m.payload) payload.push_back(b);
  out["payload"] = std::move(payload);
  out["message_id"] = m.message_id;
  out["timestamp"] = m.timestamp;
  out["message_type"] = to_json(m.message_type);
  return out;
}

Result<MessageType> read_message_type(const json::Value& v) {
  auto index = json::get_variant(v, "enum MessageType", kMessageTypeNames);
  if (!index.ok()) return fail(index.error());
  return static_cast<MessageType>(*index);
}

Result<NetworkMessage> read_network_message(const json::Value& v) {
  static constexpr json::Field fields[] = {{"from"},       {"to"},        {"payload"},
                                           {"message_id"}, {"timestamp"}, {"message_type"}};
  // Nested records go through their own readers, and a failure is checked once after the chain, so
  // a partly read envelope is never returned.
  json::RecordReader r(v, "struct NetworkMessage", fields);
  NetworkMessage m;
  r.read_with("from", m.from, actor::read_actor_ref)
      .read_with("to", m.to, actor::read_actor_ref)
      .read_with("payload", m.payload, read_bytes)
      .read("message_id", m.message_id)
      .read("timestamp", m.timestamp)
      .read_with("message_type", m.message_type, read_message_type);
  if (!r.ok()) return fail(r.error());
  return m;
}

}  // namespace kivo::distributed::transport

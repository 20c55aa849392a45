// Actors that may live in this process or on another node: identities and
// references, the message union with its compact binary encoding, and the
// actor system that routes a stop by the reference — to its own mailbox for
// a local actor, through the shared transport for a remote one.
//
// Needs: a remote stop to be asked for from a task of the task runtime.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "distributed/cluster/node_id.hpp"
#include "runtime/task/task.hpp"
#include "support/json/json.hpp"
#include "support/result.hpp"

namespace kivo::distributed::transport {
class NetworkTransport;
}

namespace kivo::distributed::actor {

using cluster::NodeId;

struct ActorId {
  uint64_t value = 0;

  // The next number of one process-wide counter that starts at 1; 0 is never
  // handed out and marks the library's own "system" sender.
  static ActorId new_();

  friend bool operator==(ActorId, ActorId) = default;
  friend auto operator<=>(ActorId, ActorId) = default;
};

}  // namespace kivo::distributed::actor

template <>
struct std::hash<kivo::distributed::actor::ActorId> {
  size_t operator()(kivo::distributed::actor::ActorId id) const noexcept { return std::hash<uint64_t>{}(id.value); }
};

namespace kivo::distributed::actor {

struct ActorRef {
  std::optional<NodeId> node;  // absent: the actor lives in this process
  std::string name;
  ActorId id;

  friend bool operator==(const ActorRef&, const ActorRef&) = default;
};

struct ActorMessage {
  struct Data {
    std::vector<uint8_t> bytes;
    friend bool operator==(const Data&, const Data&) = default;
  };
  struct Text {
    std::string text;
    friend bool operator==(const Text&, const Text&) = default;
  };
  struct Value {
    uint64_t value = 0;
    friend bool operator==(const Value&, const Value&) = default;
  };
  struct Request {
    std::vector<uint8_t> bytes;
    friend bool operator==(const Request&, const Request&) = default;
  };
  struct Response {
    std::vector<uint8_t> bytes;
    friend bool operator==(const Response&, const Response&) = default;
  };
  struct Stop {
    friend bool operator==(const Stop&, const Stop&) = default;
  };
  struct Error {
    std::string text;
    friend bool operator==(const Error&, const Error&) = default;
  };

  // The alternative's index is the variant index of the binary encoding.
  std::variant<Data, Text, Value, Request, Response, Stop, Error> payload;

  friend bool operator==(const ActorMessage&, const ActorMessage&) = default;
};

// The variant index as u32 LE, then for byte strings and texts the length as
// u64 LE and the bytes, for Value its 8 LE bytes, for Stop nothing. A text
// that is not UTF-8 is refused, so every encoding decodes again.
support::Result<std::vector<uint8_t>> encode(const ActorMessage& message);
// Refuses a truncated buffer, trailing bytes, an unknown index and text that
// is not UTF-8.
support::Result<ActorMessage> decode(std::span<const uint8_t> bytes);

class DistributedActorSystem;

struct ActorContext {
  ActorRef actor_ref;
  std::shared_ptr<DistributedActorSystem> system;

  // Stops the actor that owns this context.
  void stop() const;
};

class DistributedActorSystem {
 public:
  using Envelope = std::pair<ActorRef, ActorMessage>;

  static DistributedActorSystem new_(std::shared_ptr<transport::NetworkTransport> transport);
  // The same transport with a new mailbox and a new actor table: a copy must
  // never read pairs meant for the original, so copying is only explicit.
  DistributedActorSystem clone() const;
  DistributedActorSystem(const DistributedActorSystem&) = delete;
  DistributedActorSystem& operator=(const DistributedActorSystem&) = delete;
  DistributedActorSystem(DistributedActorSystem&&) noexcept = default;
  DistributedActorSystem& operator=(DistributedActorSystem&&) noexcept = default;

  // A local reference queues (reference, Stop) on this system's mailbox. A
  // remote one starts a detached task on the calling worker's runtime that
  // sends Stop through the transport; its outcome is not reported. Outside
  // the task runtime a remote stop ends the process.
  void stop_actor(ActorRef target) const;

  // The oldest pair on this system's own mailbox, without waiting.
  runtime::task::TryRecv<Envelope> try_receive() const;

  const std::shared_ptr<transport::NetworkTransport>& transport() const { return transport_; }

 private:
  // Local actors by id; nothing fills it yet.
  struct ActorTable {
    std::shared_mutex lock;
    std::unordered_map<ActorId, ActorRef> actors;
  };

  using Mailbox = std::pair<runtime::task::Sender<Envelope>, runtime::task::Receiver<Envelope>>;

  explicit DistributedActorSystem(std::shared_ptr<transport::NetworkTransport> transport);
  DistributedActorSystem(std::shared_ptr<transport::NetworkTransport> transport, Mailbox mailbox);

  std::shared_ptr<transport::NetworkTransport> transport_;
  // Both ends live here, so the mailbox stays open as long as the system.
  // Channel ends lock inside, so sending and receiving leave the system const.
  mutable runtime::task::Receiver<Envelope> receiver_;
  mutable runtime::task::Sender<Envelope> sender_;
  std::unique_ptr<ActorTable> actors_;
};

// ---- JSON forms -------------------------------------------------------------------
// ActorId is the bare number; ActorRef {"node","name","id"}; ActorMessage
// "Stop" or {"Text":"hi"}, byte strings as arrays of numbers.

nlohmann::ordered_json to_json(ActorId id);
nlohmann::ordered_json to_json(const ActorRef& r);
nlohmann::ordered_json to_json(const ActorMessage& m);
support::Result<ActorId> read_actor_id(const support::json::Value& v);
support::Result<ActorRef> read_actor_ref(const support::json::Value& v);
support::Result<ActorMessage> read_actor_message(const support::json::Value& v);

}  // namespace kivo::distributed::actor


// An object-level actor system for library callers: actors implement the
// Actor interface and are addressed by ActorId; the system keeps each actor's
// mailbox, children and state in tables behind read-write locks. The tables
// are open to whoever runs the actors (registration, draining mailboxes and
// calling back are the runner's); the system itself only sends and stops.
// Distinct from the distributed library's actors and from the host actor
// scheduler.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "runtime/task/task.hpp"
#include "support/result.hpp"

namespace kivo::runtime::actor::advanced {

struct ActorId {
  uint64_t value = 0;
  // The next number of the process, from 1.
  static ActorId new_();
  bool operator==(const ActorId&) const = default;
};

struct ActorIdHash {
  size_t operator()(ActorId id) const { return std::hash<uint64_t>{}(id.value); }
};

struct ActorMessage {
  struct Data {
    std::vector<uint8_t> bytes;
  };
  struct Text {
    std::string text;
  };
  struct Number {
    int64_t value;
  };
  struct Shutdown {};
  struct Error {
    std::string text;
  };
  std::variant<Data, Text, Number, Shutdown, Error> v;

  // Number(7), Data([1, 2]), Text("hi"), Shutdown, Error("...").
  std::string debug_text() const;
};

// The sending end of an actor's queue; closed once its receiver is gone.
using Mailbox = task::Sender<ActorMessage>;

// Nothing in the system sets a state; they are the runner's to record.
enum class ActorState : uint8_t { Starting, Running, Stopping, Stopped, Failed };

template <class V>
struct ActorTable {
  mutable std::shared_mutex lock;
  std::unordered_map<ActorId, V, ActorIdHash> entries;
};

// "" on success, else the error text.
using SendResult = support::Status;

class ActorSystem {
 public:
  static std::shared_ptr<ActorSystem> new_();

  // Errors: "Actor {} not found", "Failed to send message: channel closed";
  // the message is dropped.
  SendResult send(ActorId target, ActorMessage message);
  // Sends Shutdown to an open mailbox; an unknown id or a closed mailbox is
  // ignored, and nothing is removed.
  void stop_actor(ActorId id);
  // Clears `running` and stops every actor.
  void stop_all();
  std::vector<ActorId> get_children(ActorId id) const;
  std::optional<ActorState> get_state(ActorId id) const;
  bool is_running() const { return running; }

  ActorTable<Mailbox> actors;
  ActorTable<std::vector<ActorId>> children;
  ActorTable<ActorState> states;
  std::atomic<bool> running{true};
};

// What an actor gets with every callback, by value.
struct ActorContext {
  std::shared_ptr<ActorSystem> system;
  Mailbox mailbox;
  ActorId actor_id;

  SendResult send(ActorId target, ActorMessage message) const { return system->send(target, std::move(message)); }
  void stop() const { system->stop_actor(actor_id); }
};

struct ActorHandle {
  std::shared_ptr<ActorSystem> system;
  ActorId actor_id;

  SendResult send(ActorMessage message) const { return system->send(actor_id, std::move(message)); }
  void stop() const { system->stop_actor(actor_id); }
};

class Actor {
 public:
  virtual ~Actor() = default;
  virtual void on_start(ActorContext context) = 0;
  virtual void on_message(ActorContext context, ActorMessage message) = 0;
  virtual void on_stop(ActorContext context) = 0;
  virtual void on_error(ActorContext context, std::string error) = 0;
};

// Prints what it receives and echoes text back to itself as "Echo: {}".
class EchoActor final : public Actor {
 public:
  void on_start(ActorContext context) override;
  void on_message(ActorContext context, ActorMessage message) override;
  void on_stop(ActorContext context) override;
  void on_error(ActorContext context, std::string error) override;
  uint64_t message_count = 0;
};

// Sends itself text in upper case and numbers doubled.
class WorkerActor final : public Actor {
 public:
  void on_start(ActorContext context) override;
  void on_message(ActorContext context, ActorMessage message) override;
  void on_stop(ActorContext context) override;
  void on_error(ActorContext context, std::string error) override;
  uint64_t task_count = 0;
};

}  // namespace kivo::runtime::actor::advanced

// The actor system's send and stop operations, the message's debug form and
// the two sample actors. Sends, stops and lookups take only read locks; a
// mailbox append needs no further lock of the system's.
#include "runtime/actor/advanced.hpp"

#include <fmt/format.h>

#include "runtime/host.hpp"
#include "support/debug_text.hpp"
#include "support/overloaded.hpp"

namespace kivo::runtime::actor::advanced {

namespace {

// One counter for the whole process, so ids do not repeat between different actor systems.
// Counting starts at 1.
std::atomic<uint64_t> next_actor_id{1};

// fputs adds no line feed and stops at a zero byte, so each caller ends its own line.
void print_line(const std::string& line) { std::fputs(line.c_str(), out()); }

}  // namespace

// fetch_add returns the value before the increment in one atomic step, so threads creating ids at
// the same time get different ones.
ActorId ActorId::new_() { return ActorId{next_actor_id.fetch_add(1)}; }

// Each alternative has its own lambda, and an alternative without one would not compile. Texts are
// quoted, as in Text("hi"), so they cannot be mistaken for the surrounding form.
std::string ActorMessage::debug_text() const {
  return std::visit(support::Overloaded{
                        [](const Data& d) { return ::fmt::format("Data([{}])", ::fmt::join(d.bytes, ", ")); },
                        [](const Text& t) { return "Text(" + support::debug_quoted(t.text) + ")"; },
                        [](const Number& n) { return ::fmt::format("Number({})", n.value); },
                        [](const Shutdown&) { return std::string("Shutdown"); },
                        [](const Error& e) { return "Error(" + support::debug_quoted(e.text) + ")"; },
                    },
                    v);
}

std::shared_ptr<ActorSystem> ActorSystem::new_() { return std::make_shared<ActorSystem>(); }

// The read lock is held until the mailbox has taken the message, so a writer using the same lock
// cannot remove the entry in between. Success means the message was handed to the mailbox, not
// that the actor has handled it.
SendResult ActorSystem::send(ActorId target, ActorMessage message) {
  std::shared_lock guard(actors.lock);
  auto it = actors.entries.find(target);
  if (it == actors.entries.end()) return support::fail(::fmt::format("Actor {} not found", target.value));
  if (auto error = it->second.send(std::move(message))) {
    return support::fail(::fmt::format("Failed to send message: {}", *error));
  }
  return support::ok_status();
}

// Stopping is only a request, sent as an ordinary message. The result is dropped, so an unknown id
// is silently ignored and the call does not wait for the actor to end.
void ActorSystem::stop_actor(ActorId id) { (void)send(id, ActorMessage{ActorMessage::Shutdown{}}); }

void ActorSystem::stop_all() {
  running = false;
  std::vector<ActorId> ids;
  {
    // The ids are copied in a scope of their own because stop_actor takes this same lock through
    // send, and a thread must not lock a shared mutex it already holds. An actor registered after
    // the copy gets no Shutdown from this call.
    std::shared_lock guard(actors.lock);
    for (const auto& [id, mailbox] : actors.entries) ids.push_back(id);
  }
  for (ActorId id : ids) stop_actor(id);
}

// Returns a copy made while the lock is still held. An unknown id and an actor with an empty list
// look the same to the caller.
std::vector<ActorId> ActorSystem::get_children(ActorId id) const {
  std::shared_lock guard(children.lock);
  auto it = children.entries.find(id);
  return it == children.entries.end() ? std::vector<ActorId>{} : it->second;
}

// A snapshot: the state may change as soon as the lock is released. An id without an entry gives
// nullopt, unlike get_children, which gives an empty list.
std::optional<ActorState> ActorSystem::get_state(ActorId id) const {
  std::shared_lock guard(states.lock);
  auto it = states.entries.find(id);
  if (it == states.entries.end()) return std::nullopt;
  return it->second;
}

// ---- sample actors -------------------------------------------------------------
// Their replies go to their own id; the results of those sends are ignored.

void EchoActor::on_start(ActorContext context) {
  print_line(::fmt::format("EchoActor {} started\n", context.actor_id.value));
}

void EchoActor::on_message(ActorContext context, ActorMessage message) {
  // Counted before printing, so the first message is number 1. Every kind of message counts, not
  // only those that get a reply.
  ++message_count;
  print_line(::fmt::format("EchoActor {} received message {}: {}\n", context.actor_id.value, message_count,
                           message.debug_text()));
  // Text "hi" is answered with "Echo: hi"; the other kinds are only logged.
  if (const auto* text = std::get_if<ActorMessage::Text>(&message.v)) {
    (void)context.send(context.actor_id, ActorMessage{ActorMessage::Text{"Echo: " + text->text}});
  }
}

void EchoActor::on_stop(ActorContext context) {
  print_line(::fmt::format("EchoActor {} stopped after {} messages\n", context.actor_id.value, message_count));
}

void EchoActor::on_error(ActorContext context, std::string error) {
  print_line(::fmt::format("EchoActor {} error: {}\n", context.actor_id.value, error));
}

void WorkerActor::on_start(ActorContext context) {
  print_line(::fmt::format("WorkerActor {} started\n", context.actor_id.value));
}

void WorkerActor::on_message(ActorContext context, ActorMessage message) {
  // Unsupported kinds are counted as well, so the total printed by on_stop can exceed the number
  // of texts and numbers processed.
  ++task_count;
  uint64_t self = context.actor_id.value;
  if (const auto* text = std::get_if<ActorMessage::Text>(&message.v)) {
    print_line(::fmt::format("WorkerActor {} processing text: {}\n", self, text->text));
    // The text passes through the UTF-8 conversion before upper-casing, while the log line above
    // prints the bytes as received.
    std::string upper = no_throw([&] { return to_upper(utf8_lossy(text->text)); });
    (void)context.send(context.actor_id, ActorMessage{ActorMessage::Text{std::move(upper)}});
  } else if (const auto* number = std::get_if<ActorMessage::Number>(&message.v)) {
    print_line(::fmt::format("WorkerActor {} processing number: {}\n", self, number->value));
    // Doubled as unsigned because signed overflow is undefined. 21 gives 42, and the largest
    // int64_t wraps round to -2.
    auto doubled = static_cast<int64_t>(static_cast<uint64_t>(number->value) * 2);
    (void)context.send(context.actor_id, ActorMessage{ActorMessage::Number{doubled}});
  } else {
    print_line(::fmt::format("WorkerActor {} received unsupported message type\n", self));
  }
}

void WorkerActor::on_stop(ActorContext context) {
  print_line(::fmt::format("WorkerActor {} stopped after processing {} tasks\n", context.actor_id.value,
                           task_count));
}

// Only logs the error; the task count stays as it is.
void WorkerActor::on_error(ActorContext context, std::string error) {
  print_line(::fmt::format("WorkerActor {} error: {}\n", context.actor_id.value, error));
}

}  // namespace kivo::runtime::actor::advanced

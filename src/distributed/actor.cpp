/*
 * Implements actor ids, stopping and the mailbox of an actor system, and turns actor messages into
 * bytes or JSON and back. Both forms are keyed by the index of the active payload alternative, so
 * encode, decode, the JSON name table and read_actor_message must agree on one order. A stop for a
 * local actor goes into the system's own channel, where try_receive picks it up; a stop for a
 * remote one goes to the transport from a detached task. The readers report malformed input as a
 * failed Result.
 */
#include "distributed/actor.hpp"

#include <atomic>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "distributed/json_forms.hpp"
#include "distributed/transport.hpp"
#include "runtime/host.hpp"
#include "support/overloaded.hpp"
#include "support/utf8.hpp"

namespace kivo::distributed::actor {

namespace json = support::json;
using support::fail;
using support::Result;

// Ids start at 1 and are shared out from one counter for the whole process. Relaxed order is
// enough: only the atomic increment matters, and no other data is published through it.
ActorId ActorId::new_() {
  static std::atomic<uint64_t> counter{1};
  return ActorId{counter.fetch_add(1, std::memory_order_relaxed)};
}

// ---- binary encoding ------------------------------------------------------------

namespace {

// Writes the low `width` bytes, lowest first, whatever the host's byte order: 258 at width 4
// becomes 02 01 00 00. Width must not exceed 8, as shifting by 64 or more is undefined.
void put_le(std::vector<uint8_t>& out, uint64_t value, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_bytes(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
  put_le(out, bytes.size(), 8);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::span<const uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Reads the encoding front to back; every read checks what is left first, so
// a length past the end is refused before anything is allocated for it.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : rest_(bytes) {}

  Result<uint64_t> le(std::size_t width) {
    if (rest_.size() < width) return truncated();
    uint64_t value = 0;
    // Each byte is widened before the shift; promoted to a plain int it could not be shifted by 32
    // or more.
    for (std::size_t i = 0; i < width; ++i) value |= uint64_t{rest_[i]} << (8 * i);
    rest_ = rest_.subspan(width);
    return value;
  }

  Result<std::vector<uint8_t>> bytes() {
    auto length = le(8);
    if (!length.ok()) return fail(length.error());
    // Compared before the cast below: a length no larger than what is left also fits ptrdiff_t and
    // keeps subspan in range.
    if (rest_.size() < *length) return truncated();
    std::vector<uint8_t> out(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(*length));
    rest_ = rest_.subspan(*length);
    return out;
  }

  Result<std::string> text() {
    auto raw = bytes();
    if (!raw.ok()) return fail(raw.error());
    std::string out(raw->begin(), raw->end());
    if (!support::is_valid_utf8(out)) return fail(std::string("text is not valid UTF-8"));
    return out;
  }

  bool at_end() const { return rest_.empty(); }
  std::size_t left() const { return rest_.size(); }

 private:
  static support::Failure<std::string> truncated() { return fail("unexpected end of input"); }
  std::span<const uint8_t> rest_;
};

}  // namespace

Result<std::vector<uint8_t>> encode(const ActorMessage& message) {
  std::vector<uint8_t> out;
  // The index takes four bytes and decides what follows. Text "hi" (index 1) becomes 01 00 00 00,
  // then 02 and seven zero bytes, then 68 69: 14 bytes in all.
  put_le(out, message.payload.index(), 4);
  using M = ActorMessage;
  // The generic lambda takes the byte-carrying alternatives (Data, Request, Response), since the
  // exact overloads win for the others. Invalid text is already in `out` when it is detected, but
  // the buffer is then dropped, so a caller gets a complete encoding or an error.
  bool valid = std::visit(
      support::Overloaded{
          [&](const M::Text& m) { put_bytes(out, bytes_of(m.text)); return support::is_valid_utf8(m.text); },
          [&](const M::Error& m) { put_bytes(out, bytes_of(m.text)); return support::is_valid_utf8(m.text); },
          [&](const M::Value& m) { put_le(out, m.value, 8); return true; },
          [&](const M::Stop&) { return true; },
          [&](const auto& m) { put_bytes(out, m.bytes); return true; },
      },
      message.payload);
  if (!valid) return fail(std::string("text is not valid UTF-8"));
  return out;
}

Result<ActorMessage> decode(std::span<const uint8_t> bytes) {
  using M = ActorMessage;
  ByteReader in(bytes);
  auto index = in.le(4);
  if (!index.ok()) return fail(index.error());
  auto bytes_as = [&]<class T>() -> Result<ActorMessage> {
    auto b = in.bytes();
    if (!b.ok()) return fail(b.error());
    return ActorMessage{T{std::move(b).value()}};
  };
  auto text_as = [&]<class T>() -> Result<ActorMessage> {
    auto t = in.text();
    if (!t.ok()) return fail(t.error());
    return ActorMessage{T{std::move(t).value()}};
  };
  Result<ActorMessage> message = fail("");
  switch (*index) {
    case 0: message = bytes_as.template operator()<M::Data>(); break;
    case 1: message = text_as.template operator()<M::Text>(); break;
    case 2: {
      auto v = in.le(8);
      message = v.ok() ? Result<ActorMessage>(ActorMessage{M::Value{*v}}) : fail(v.error());
      break;
    }
    case 3: message = bytes_as.template operator()<M::Request>(); break;
    case 4: message = bytes_as.template operator()<M::Response>(); break;
    case 5: message = ActorMessage{M::Stop{}}; break;
    case 6: message = text_as.template operator()<M::Error>(); break;
    default:
      return fail(fmt::format("unknown variant index {}, expected one of 0 to 6", *index));
  }
  // A payload error takes precedence over leftover bytes. A Stop is just its four index bytes, so
  // a fifth byte gives "1 trailing bytes after the message".
  if (message.ok() && !in.at_end()) return fail(fmt::format("{} trailing bytes after the message", in.left()));
  return message;
}

// ---- the actor system ------------------------------------------------------------

namespace {

// Parameters are taken by value so that the coroutine frame owns them: the task can outlive the
// stop_actor call that spawned it.
runtime::task::Task<void> send_stop(std::shared_ptr<transport::NetworkTransport> transport, NodeId node,
                                    ActorRef target) {
  // Nobody waits for a remote stop, so its failure has nowhere to go.
  (void)transport->send_to_node(node, std::move(target), ActorMessage{ActorMessage::Stop{}});
  co_return;
}

}  // namespace

DistributedActorSystem::DistributedActorSystem(std::shared_ptr<transport::NetworkTransport> transport)
    : DistributedActorSystem(std::move(transport), runtime::task::unbounded_channel<Envelope>()) {}

DistributedActorSystem::DistributedActorSystem(std::shared_ptr<transport::NetworkTransport> transport,
                                               Mailbox mailbox)
    : transport_(std::move(transport)),
      receiver_(std::move(mailbox.second)),
      sender_(std::move(mailbox.first)),
      actors_(std::make_unique<ActorTable>()) {}

DistributedActorSystem DistributedActorSystem::new_(std::shared_ptr<transport::NetworkTransport> transport) {
  return DistributedActorSystem(std::move(transport));
}

// Shares only the transport: the clone gets its own channel and actor table, so a local stop
// posted to one system does not show up in the other's try_receive.
DistributedActorSystem DistributedActorSystem::clone() const { return DistributedActorSystem(transport_); }

void DistributedActorSystem::stop_actor(ActorRef target) const {
  if (!target.node) {
    // Both ends live in this system, so the mailbox cannot be closed here.
    (void)sender_.send({std::move(target), ActorMessage{ActorMessage::Stop{}}});
    return;
  }
  runtime::task::Runtime* rt = runtime::task::current_runtime();
  // Only the remote path needs a runtime, because its send runs as a task; a local stop has
  // already returned above.
  if (rt == nullptr) runtime::fatal("stop_actor on a remote actor must run under the task runtime");
  // Copied out first, because the spawn call below moves `target`, node included, and the order in
  // which arguments are evaluated is not fixed.
  NodeId node = *target.node;
  // The handle is dropped at once: the task runs detached and keeps the
  // transport alive until it ends.
  (void)rt->spawn(send_stop(transport_, node, std::move(target)));
}

runtime::task::TryRecv<DistributedActorSystem::Envelope> DistributedActorSystem::try_receive() const {
  return receiver_.try_recv();
}

void ActorContext::stop() const { system->stop_actor(actor_ref); }

// ---- JSON forms -------------------------------------------------------------------

namespace {

// Indexed by payload.index(), so the entries must stay in the order of the alternatives. The flag
// tells whether a variant carries data; Stop alone has none.
constexpr json::VariantShape kMessageVariants[] = {
    {"Data", true}, {"Text", true}, {"Value", true}, {"Request", true},
    {"Response", true}, {"Stop", false}, {"Error", true},
};

nlohmann::ordered_json bytes_to_json(const std::vector<uint8_t>& bytes) {
  auto out = nlohmann::ordered_json::array();
  for (uint8_t b : bytes) out.push_back(b);
  return out;
}

}  // namespace

nlohmann::ordered_json to_json(ActorId id) { return id.value; }

nlohmann::ordered_json to_json(const ActorRef& r) {
  nlohmann::ordered_json out;
  // A default-constructed JSON value is null, which marks an actor without a node:
  // {"node":null,"name":"a","id":3}.
  out["node"] = r.node ? cluster::to_json(*r.node) : nlohmann::ordered_json();
  out["name"] = r.name;
  out["id"] = to_json(r.id);
  return out;
}

nlohmann::ordered_json to_json(const ActorMessage& m) {
  using M = ActorMessage;
  std::string_view name = kMessageVariants[m.payload.index()].name;
  nlohmann::ordered_json data = std::visit(
      support::Overloaded{
          [](const M::Text& t) -> nlohmann::ordered_json { return t.text; },
          [](const M::Error& t) -> nlohmann::ordered_json { return t.text; },
          [](const M::Value& v) -> nlohmann::ordered_json { return v.value; },
          [](const M::Stop&) -> nlohmann::ordered_json { return nullptr; },
          [](const auto& b) -> nlohmann::ordered_json { return bytes_to_json(b.bytes); },
      },
      m.payload);
  // A variant without data is written as its bare name, "Stop"; the others become a one-key object
  // such as {"Value":7}.
  if (std::holds_alternative<M::Stop>(m.payload)) return std::string(name);
  nlohmann::ordered_json out;
  out[std::string(name)] = std::move(data);
  return out;
}

Result<ActorId> read_actor_id(const json::Value& v) {
  auto n = read_wrapped_u64(v, "tuple struct ActorId");
  if (!n.ok()) return fail(n.error());
  return ActorId{*n};
}

Result<ActorRef> read_actor_ref(const json::Value& v) {
  static constexpr json::Field fields[] = {{"node", true}, {"name"}, {"id"}};
  json::RecordReader r(v, "struct ActorRef", fields);
  ActorRef out;
  r.read_with("node", out.node, cluster::read_node_id).read("name", out.name).read_with("id", out.id, read_actor_id);
  if (!r.ok()) return fail(r.error());
  return out;
}

Result<ActorMessage> read_actor_message(const json::Value& v) {
  using M = ActorMessage;
  auto tagged = json::get_tagged_variant(v, "enum ActorMessage", kMessageVariants);
  if (!tagged.ok()) return fail(tagged.error());
  // Stop is the one variant without data, so it has to be handled before the pointer is
  // dereferenced.
  if (tagged->data == nullptr) return ActorMessage{M::Stop{}};
  const json::Value& data = *tagged->data;
  auto bytes_as = [&]<class T>() -> Result<ActorMessage> {
    auto b = read_bytes(data);
    if (!b.ok()) return fail(b.error());
    return ActorMessage{T{std::move(b).value()}};
  };
  auto text_as = [&]<class T>() -> Result<ActorMessage> {
    auto t = json::get_string(data);
    if (!t.ok()) return fail(t.error());
    return ActorMessage{T{std::move(t).value()}};
  };
  switch (tagged->index) {
    case 0: return bytes_as.template operator()<M::Data>();
    case 1: return text_as.template operator()<M::Text>();
    case 2: {
      auto n = json::get_u64(data);
      if (!n.ok()) return fail(n.error());
      return ActorMessage{M::Value{*n}};
    }
    case 3: return bytes_as.template operator()<M::Request>();
    case 4: return bytes_as.template operator()<M::Response>();
    // Error, index 6, lands here; a variant added to kMessageVariants needs its own case, or it
    // would be read as Error.
    default: return text_as.template operator()<M::Error>();
  }
}

}  // namespace kivo::distributed::actor

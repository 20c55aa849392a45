/*
 * Checks the binary and JSON forms of actor messages and the way a stop request travels. An actor
 * reference without a node is local, and stopping it queues a pair of reference and message on the
 * system's own mailbox. With a node, the message is encoded, wrapped in a network message and
 * handed to the transport by a detached task, and it comes out at the receiver of that node's
 * connection. A remote stop therefore needs a running task runtime, and the tests either wait for
 * the message or let the runtime end before they look.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "distributed/actor.hpp"
#include "distributed/transport.hpp"
#include "runtime/host.hpp"
#include "runtime/task/task.hpp"

namespace {

using namespace kivo::distributed::actor;
using kivo::distributed::transport::MessageType;
using kivo::distributed::transport::NetworkMessage;
using kivo::distributed::transport::NetworkTransport;
using kivo::runtime::task::Runtime;
using kivo::runtime::task::Task;
using kivo::runtime::task::TryRecvStatus;
using kivo::support::SocketAddr;
namespace json = kivo::support::json;
using namespace std::chrono_literals;

using Bytes = std::vector<uint8_t>;
using M = ActorMessage;

// Two lower-case digits for each byte with single spaces between, so that a mismatch can be read
// byte by byte. No bytes give an empty string.
std::string hex(const Bytes& bytes) {
  std::string out;
  for (uint8_t b : bytes) out += fmt::format("{}{:02x}", out.empty() ? "" : " ", b);
  return out;
}

std::string describe(const ActorMessage& m) { return json::write_compact(to_json(m)); }

TEST(ActorMessageEncoding, WritesIndexThenPayloadLittleEndian) {
  struct Case {
    ActorMessage message;
    std::string expected;
  };
  // A message is a four-byte variant index followed by its payload, where text and byte payloads
  // begin with an eight-byte length. Text "hi" is index 1, length 2, then 68 69, which makes 14
  // bytes. The length counts bytes, not characters: the two-byte letter in the Error case has
  // length 2. Stop has no payload and ends after its index.
  const Case cases[] = {
      {{M::Stop{}}, "05 00 00 00"},
      {{M::Text{"hi"}}, "01 00 00 00 02 00 00 00 00 00 00 00 68 69"},
      {{M::Value{1}}, "02 00 00 00 01 00 00 00 00 00 00 00"},
      {{M::Data{}}, "00 00 00 00 00 00 00 00 00 00 00 00"},
      {{M::Value{0x0102030405060708}}, "02 00 00 00 08 07 06 05 04 03 02 01"},
      {{M::Request{{0xff}}}, "03 00 00 00 01 00 00 00 00 00 00 00 ff"},
      {{M::Response{{1, 2}}}, "04 00 00 00 02 00 00 00 00 00 00 00 01 02"},
      {{M::Error{"\xc3\xa9"}}, "06 00 00 00 02 00 00 00 00 00 00 00 c3 a9"},
  };
  for (const Case& c : cases) {
    auto bytes = encode(c.message);
    ASSERT_TRUE(bytes.ok()) << describe(c.message) << ": " << bytes.error();
    EXPECT_EQ(hex(*bytes), c.expected) << describe(c.message);
    auto back = decode(*bytes);
    ASSERT_TRUE(back.ok()) << describe(c.message) << ": " << back.error();
    EXPECT_EQ(*back, c.message) << describe(c.message) << " came back as " << describe(*back);
  }
}

TEST(ActorMessageEncoding, RefusesMalformedBuffers) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::string expected;
  };
  // Decoding has to use up the buffer exactly, so both a missing and a surplus byte are refused.
  // The length of eight 0xff bytes is the largest 64-bit value, which would wrap around if it were
  // added to the read position before being compared with the bytes that are left.
  const Case cases[] = {
      {"empty", {}, "unexpected end of input"},
      {"index cut short", {5, 0, 0}, "unexpected end of input"},
      {"index 7", {7, 0, 0, 0}, "unknown variant index 7, expected one of 0 to 6"},
      {"length cut short", {1, 0, 0, 0, 2, 0}, "unexpected end of input"},
      {"text shorter than its length", {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0x68}, "unexpected end of input"},
      {"length past the buffer", {0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
       "unexpected end of input"},
      {"value cut short", {2, 0, 0, 0, 1, 0, 0, 0}, "unexpected end of input"},
      {"trailing byte", {5, 0, 0, 0, 0}, "1 trailing bytes after the message"},
      {"text not UTF-8", {1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xff}, "text is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    auto r = decode(c.bytes);
    // If a buffer is accepted by mistake, the failure shows the message it decoded to instead of
    // reading an error that is not there.
    EXPECT_EQ(r.ok() ? "decoded " + describe(*r) : r.error(), c.expected) << c.what << ": " << hex(c.bytes);
  }
  // Encoding checks text as well, so a sender cannot produce bytes that the decoder would refuse
  // for bad UTF-8.
  auto bad_text = encode(ActorMessage{M::Text{"\xff"}});
  ASSERT_FALSE(bad_text.ok());
  EXPECT_EQ(bad_text.error(), "text is not valid UTF-8");
}

// A transport with one connection, as two nodes of one process would wire it.
struct Wired {
  // Must be declared before the receiver, because members are initialised in declaration order and
  // the receiver's initialiser calls the transport.
  std::shared_ptr<NetworkTransport> transport = std::make_shared<NetworkTransport>(NetworkTransport::new_());
  kivo::runtime::task::Receiver<NetworkMessage> node7 =
      transport->add_connection(NodeId{7}, *SocketAddr::parse("127.0.0.1:7001"));
};

TEST(ActorSystem, LocalStopQueuesOnePairOnItsOwnMailbox) {
  Wired w;
  auto system = DistributedActorSystem::new_(w.transport);
  ActorRef local{std::nullopt, "worker", ActorId{3}};
  system.stop_actor(local);
  auto got = system.try_receive();
  ASSERT_EQ(got.status, TryRecvStatus::Value);
  EXPECT_EQ(got.value->first, local);
  EXPECT_EQ(got.value->second, ActorMessage{M::Stop{}});
  // One receive has emptied the mailbox, so exactly one message was queued, and the empty receiver
  // of node 7 shows that nothing went over the transport.
  EXPECT_EQ(system.try_receive().status, TryRecvStatus::Empty);
  EXPECT_EQ(w.node7.try_recv().status, TryRecvStatus::Empty);

  // Through a context too.
  auto shared = std::make_shared<DistributedActorSystem>(DistributedActorSystem::new_(w.transport));
  ActorContext context{local, shared};
  context.stop();
  EXPECT_EQ(shared->try_receive().value->first, local);
}

TEST(ActorSystem, CloneSharesTheTransportButNotTheMailbox) {
  Wired w;
  auto first = DistributedActorSystem::new_(w.transport);
  long before = w.transport.use_count();
  auto second = first.clone();
  // The clone holds one more reference to the same transport and makes no transport of its own.
  EXPECT_EQ(w.transport.use_count(), before + 1);
  EXPECT_EQ(second.transport(), first.transport());

  // One stop goes to each system. With a shared mailbox, one of them would find a second message
  // in the last two checks.
  first.stop_actor(ActorRef{std::nullopt, "a", ActorId{1}});
  second.stop_actor(ActorRef{std::nullopt, "b", ActorId{2}});
  auto a = first.try_receive();
  auto b = second.try_receive();
  ASSERT_EQ(a.status, TryRecvStatus::Value);
  ASSERT_EQ(b.status, TryRecvStatus::Value);
  EXPECT_EQ(a.value->first.name, "a");
  EXPECT_EQ(b.value->first.name, "b");
  EXPECT_EQ(first.try_receive().status, TryRecvStatus::Empty);
  EXPECT_EQ(second.try_receive().status, TryRecvStatus::Empty);
}

// The target is taken by value so that the coroutine owns it. The system is only referenced and
// has to outlive the task, which holds here because block_on waits for it. The co_return is what
// makes this function a coroutine.
Task<void> stop_from_a_task(const DistributedActorSystem& system, ActorRef target) {
  system.stop_actor(std::move(target));
  co_return;
}

TEST(ActorSystem, RemoteStopTravelsThroughTheTransportFromATask) {
  Wired w;
  auto system = DistributedActorSystem::new_(w.transport);
  ActorRef remote{NodeId{7}, "worker", ActorId{12}};
  Runtime rt(2);
  auto started = std::chrono::system_clock::now();
  rt.block_on(stop_from_a_task(system, remote));

  // The send is detached and may still be under way when block_on returns, so the test waits for
  // up to a second instead of polling once.
  auto got = w.node7.recv_for(1000ms);
  ASSERT_EQ(got.status, TryRecvStatus::Value);
  const NetworkMessage& m = *got.value;
  // Stop requests carry a fixed local sender with id 0, whichever actor is being stopped.
  EXPECT_EQ(m.from, (ActorRef{std::nullopt, "system", ActorId{0}}));
  EXPECT_EQ(m.to, remote);
  EXPECT_EQ(hex(m.payload), "05 00 00 00");
  EXPECT_EQ(m.message_id, 0u);
  EXPECT_EQ(m.message_type, MessageType::Actor);
  auto now = std::chrono::duration_cast<std::chrono::seconds>(started.time_since_epoch()).count();
  // The timestamp counts whole seconds since the epoch. Two seconds of difference are allowed for
  // rounding and for the time the send takes.
  EXPECT_LE(std::abs(static_cast<int64_t>(m.timestamp) - now), 2) << "timestamp " << m.timestamp;
  EXPECT_EQ(system.try_receive().status, TryRecvStatus::Empty);
  // The short wait gives a duplicate send time to arrive, which an immediate poll could miss.
  EXPECT_EQ(w.node7.recv_for(50ms).status, TryRecvStatus::Empty);
}

TEST(ActorSystem, RemoteStopWithoutAConnectionChangesNothing) {
  Wired w;
  auto system = DistributedActorSystem::new_(w.transport);
  {
    Runtime rt(1);
    rt.block_on(stop_from_a_task(system, ActorRef{NodeId{8}, "worker", ActorId{12}}));
  }  // the runtime's end runs every ready task, so the detached send is over
  // With no connection to node 8, the request neither falls back to the local mailbox nor goes to
  // the connected node.
  EXPECT_EQ(system.try_receive().status, TryRecvStatus::Empty);
  EXPECT_EQ(w.node7.try_recv().status, TryRecvStatus::Empty);
  EXPECT_TRUE(w.transport->is_connected(NodeId{7}));
  EXPECT_FALSE(w.transport->is_connected(NodeId{8}));
}

TEST(ActorSystemDeathTest, RemoteStopOutsideTheTaskRuntimeEndsTheProcess) {
  // This style starts the test binary afresh for the child process instead of continuing from a
  // fork, which is unreliable when other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Wired w;
        auto system = DistributedActorSystem::new_(w.transport);
        system.stop_actor(ActorRef{NodeId{7}, "worker", ActorId{12}});
      },
      testing::ExitedWithCode(kivo::runtime::kFatalExitStatus),
      "stop_actor on a remote actor must run under the task runtime");
}

TEST(ActorIds, ComeFromOneCounterInSequence) {
  auto a = ActorId::new_();
  auto b = ActorId::new_();
  // The two ids are drawn back to back, since another one taken in between would break the step of
  // 1.
  EXPECT_EQ(b.value, a.value + 1);
  EXPECT_NE(a.value, 0u);
  auto n = NodeId::new_();
  auto m = NodeId::new_();
  EXPECT_EQ(m.value, n.value + 1);
  EXPECT_EQ(NodeId{3}.debug_text(), "NodeId(3)");
}

TEST(ActorJson, FormsRoundTrip) {
  struct Case {
    ActorMessage message;
    std::string expected;
  };
  // A message without a payload is a bare string, and the others are objects with one key. The
  // Value case is 2^64 - 1, the largest unsigned 64-bit number, which would lose digits if it
  // passed through a double.
  const Case cases[] = {
      {{M::Stop{}}, R"("Stop")"},
      {{M::Text{"hi"}}, R"({"Text":"hi"})"},
      {{M::Value{18446744073709551615u}}, R"({"Value":18446744073709551615})"},
      {{M::Data{{0, 255}}}, R"({"Data":[0,255]})"},
      {{M::Error{"x"}}, R"({"Error":"x"})"},
  };
  for (const Case& c : cases) {
    auto text = json::write_compact(to_json(c.message));
    EXPECT_EQ(text, c.expected);
    auto back = json::parse_as(text, read_actor_message);
    ASSERT_TRUE(back.ok()) << text << ": " << back.error();
    EXPECT_EQ(*back, c.message) << text;
  }

  // One reference has a node and one has none, so the round trip covers both forms of the optional
  // field.
  const ActorRef refs[] = {{NodeId{7}, "worker", ActorId{12}}, {std::nullopt, "local", ActorId{1}}};
  for (const ActorRef& r : refs) {
    auto text = json::write_compact(to_json(r));
    auto back = json::parse_as(text, read_actor_ref);
    ASSERT_TRUE(back.ok()) << text << ": " << back.error();
    EXPECT_EQ(*back, r) << text;
  }
  // Node and actor ids are written as bare numbers, without an object or array around them.
  EXPECT_EQ(json::write_compact(to_json(refs[0])), R"({"node":7,"name":"worker","id":12})");

  struct Bad {
    const char* input;
    const char* expected_part;
  };
  // Range is checked as well as type: 256 is one more than a byte holds, and -1 lies below the
  // unsigned range.
  const Bad bad[] = {
      {"3", "expected enum ActorMessage"},
      {R"({"Data":[256]})", "expected u8"},
      {R"({"Value":-1})", "expected u64"},
      {R"({"Text":null})", "expected a string"},
  };
  for (const Bad& b : bad) {
    auto r = json::parse_as(b.input, read_actor_message);
    ASSERT_FALSE(r.ok()) << b.input;
    // Only a part of the error is compared, so text around it may change without breaking the
    // test.
    EXPECT_NE(r.error().find(b.expected_part), std::string::npos) << b.input << ": " << r.error();
  }
  auto r = json::parse_as(R"("x")", read_actor_ref);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("struct ActorRef"), std::string::npos) << r.error();
  auto id = json::parse_as(R"("x")", read_actor_id);
  ASSERT_FALSE(id.ok());
  EXPECT_NE(id.error().find("tuple struct ActorId"), std::string::npos) << id.error();
}

}  // namespace

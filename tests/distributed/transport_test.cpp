/*
 * Exercises a transport that keeps one channel per node id. add_connection hands the receiving end
 * to the caller, send_to_node serializes an actor message and queues it in an envelope for that
 * node, and remove_node closes the channel. The tests hold the receivers themselves, so they see
 * exactly what was queued without a peer listening at any address. The last test runs sends
 * against connection changes on several threads and accounts for each successful send.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "distributed/transport.hpp"

namespace {

using namespace kivo::distributed::transport;
using kivo::distributed::actor::ActorId;
using kivo::distributed::actor::decode;
using kivo::runtime::task::Receiver;
using kivo::runtime::task::TryRecvStatus;
using kivo::support::SocketAddr;
namespace json = kivo::support::json;
using M = ActorMessage;

// Dereferences the parse result unchecked, so pass only literals that parse.
SocketAddr addr(const char* text) { return *SocketAddr::parse(text); }

const ActorRef kWorker{NodeId{7}, "worker", ActorId{12}};

// Folds a status into one string, so a single comparison covers both success and the exact error
// text.
std::string outcome(const kivo::support::Status& s) { return s.ok() ? "ok" : s.error(); }

TEST(Transport, ReportsMissingAndClosedConnections) {
  auto t = NetworkTransport::new_();
  for (uint64_t n : {0u, 1u, 7u}) EXPECT_FALSE(t.is_connected(NodeId{n})) << n;
  EXPECT_EQ(outcome(t.send_to_node(NodeId{7}, kWorker, M{M::Stop{}})), "No connection to node NodeId(7)");

  {
    // The receiver dies at the closing brace while the transport keeps its entry. The node
    // therefore still counts as connected, and the send fails on the closed channel instead of on
    // a missing connection.
    auto dropped = t.add_connection(NodeId{7}, addr("127.0.0.1:7001"));
  }
  EXPECT_TRUE(t.is_connected(NodeId{7}));
  EXPECT_EQ(outcome(t.send_to_node(NodeId{7}, kWorker, M{M::Stop{}})), "Failed to send message: channel closed");

  // Adding the same node again replaces the dead entry, so the next send succeeds.
  auto rx = t.add_connection(NodeId{7}, addr("[::1]:7001"));
  EXPECT_EQ(outcome(t.send_to_node(NodeId{7}, kWorker, M{M::Stop{}})), "ok");
  // The byte 0xff never occurs in UTF-8. The message fails before anything is queued, which is why
  // only one envelope is found at the end.
  EXPECT_EQ(outcome(t.send_to_node(NodeId{7}, kWorker, M{M::Text{"\xff"}})),
            "Failed to serialize message: text is not valid UTF-8");

  t.remove_node(NodeId{7});
  t.remove_node(NodeId{7});  // nothing left: no effect
  EXPECT_FALSE(t.is_connected(NodeId{7}));
  EXPECT_EQ(outcome(t.send_to_node(NodeId{7}, kWorker, M{M::Stop{}})), "No connection to node NodeId(7)");
  // The one envelope sent before the removal is still there; then the channel is closed.
  EXPECT_EQ(rx.try_recv().status, TryRecvStatus::Value);
  EXPECT_EQ(rx.try_recv().status, TryRecvStatus::Closed);
}

TEST(Transport, StopKeepsEveryConnection) {
  auto t = NetworkTransport::new_();
  auto rx = t.add_connection(NodeId{7}, addr("127.0.0.1:7001"));
  EXPECT_TRUE(t.is_running());
  t.stop();
  EXPECT_FALSE(t.is_running());
  // Stopping changes the running flag but leaves the node's entry and channel usable.
  EXPECT_TRUE(t.is_connected(NodeId{7}));
  EXPECT_EQ(outcome(t.send_to_node(NodeId{7}, kWorker, M{M::Stop{}})), "ok");
}

TEST(Transport, DeliversOneEnvelopePerSend) {
  auto t = NetworkTransport::new_();
  auto rx = t.add_connection(NodeId{7}, addr("127.0.0.1:7001"));
  ASSERT_TRUE(t.send_to_node(NodeId{7}, kWorker, M{M::Stop{}}).ok());
  auto got = rx.try_recv();
  ASSERT_EQ(got.status, TryRecvStatus::Value);
  EXPECT_EQ(got.value->from, system_sender());
  EXPECT_EQ(got.value->from, (ActorRef{std::nullopt, "system", ActorId{0}}));
  EXPECT_EQ(got.value->to, kWorker);
  EXPECT_EQ(got.value->payload, (std::vector<uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(got.value->message_id, 0u);
  EXPECT_EQ(got.value->message_type, MessageType::Actor);
  EXPECT_EQ(rx.try_recv().status, TryRecvStatus::Empty);

  // JSON form of the envelope.
  auto text = json::write_compact(to_json(*got.value));
  // Reading the text back must give an equal envelope, so no field may be lost or altered on the
  // way through JSON.
  auto back = json::parse_as(text, read_network_message);
  ASSERT_TRUE(back.ok()) << text << ": " << back.error();
  EXPECT_EQ(*back, *got.value) << text;
  auto wrong = json::parse_as("[]", read_network_message);
  ASSERT_FALSE(wrong.ok());
  EXPECT_NE(wrong.error().find("struct NetworkMessage"), std::string::npos) << wrong.error();
  auto type = json::parse_as(R"("Other")", read_message_type);
  ASSERT_FALSE(type.ok());
  EXPECT_EQ(type.error(), "unknown variant `Other`, expected one of `Actor` at line 1 column 1");
}

// Senders race connections being added and removed for other nodes; every
// send that reports success must arrive exactly once.
TEST(Transport, ConcurrentSendsAndChurnLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kSends = 1000;
  constexpr uint64_t kChurned = 100;  // nodes 100..103 come and go
  auto t = NetworkTransport::new_();
  std::vector<Receiver<NetworkMessage>> own;
  // These nodes are connected before any thread starts and are never removed, so each send to them
  // has to succeed.
  for (int i = 0; i < kThreads; ++i) own.push_back(t.add_connection(NodeId{uint64_t(i)}, addr("127.0.0.1:1")));

  std::atomic<bool> sending{true};
  std::vector<Receiver<NetworkMessage>> churned;  // kept until the end: a late send may still land
  std::thread churn([&] {
    // Runs at least 100 rounds, even if the senders finish first.
    for (int round = 0; sending.load() || round < 100; ++round) {
      NodeId n{kChurned + uint64_t(round % 4)};
      churned.push_back(t.add_connection(n, addr("127.0.0.1:2")));
      // Removes the node added two rounds earlier: round 5 adds 101 and removes 103, which round 3
      // added. After each round only the two newest churned nodes are connected.
      t.remove_node(NodeId{kChurned + uint64_t((round + 2) % 4)});
    }
  });
  std::atomic<int> churn_successes{0};
  std::vector<std::thread> senders;
  for (int i = 0; i < kThreads; ++i) {
    senders.emplace_back([&, i] {
      for (int k = 0; k < kSends; ++k) {
        // Unique across threads: thread 2 at k = 7 sends 2007, so a repeated tag can only mean a
        // duplicate delivery.
        uint64_t tag = uint64_t(i) * kSends + uint64_t(k);
        ActorRef to{NodeId{uint64_t(i)}, "w", ActorId{tag}};
        // Even k goes to the thread's own node. Odd k gives k % 4 of 1 or 3, so those sends aim at
        // nodes 101 and 103, which may be absent at that moment; only successes are counted.
        if (k % 2 == 0) {
          EXPECT_TRUE(t.send_to_node(NodeId{uint64_t(i)}, to, M{M::Value{tag}}).ok());
        } else if (t.send_to_node(NodeId{kChurned + uint64_t(k % 4)}, to, M{M::Value{tag}}).ok()) {
          ++churn_successes;
        }
      }
    });
  }
  for (auto& s : senders) s.join();
  // Cleared after the senders have joined, so connections keep changing during all sends. Joining
  // the churn thread then makes its vector safe to read here.
  sending = false;
  churn.join();

  // Shared by all drains, so a tag that arrives at two different receivers is caught as well.
  std::set<uint64_t> seen;
  auto drain = [&](Receiver<NetworkMessage>& rx) {
    int count = 0;
    // Ends at Empty for a node still connected and at Closed for a removed one.
    for (auto got = rx.try_recv(); got.status == TryRecvStatus::Value; got = rx.try_recv()) {
      auto message = decode(got.value->payload);
      EXPECT_TRUE(message.ok());
      uint64_t tag = std::get<M::Value>(message->payload).value;
      EXPECT_TRUE(seen.insert(tag).second) << "received twice: " << tag;
      ++count;
    }
    return count;
  };
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(drain(own[i]), kSends / 2) << "node " << i;
  int churn_received = 0;
  for (auto& rx : churned) churn_received += drain(rx);
  EXPECT_EQ(churn_received, churn_successes.load());
}

}  // namespace

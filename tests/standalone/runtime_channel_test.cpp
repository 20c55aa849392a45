// Actor channel ids start at 0 in a fresh process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::actor::channel;
using namespace std::chrono_literals;

// Exercises channels through integer ids and status codes. The first test must run first, since it
// expects ids 0 and 1; the others use whatever id they are given. An unknown id gives -1 on send
// but 0 on receive, which looks the same as a received 0.
TEST(RuntimeChannel, ids_from_zero_and_unknown_ids) {
  EXPECT_EQ(kivo_rt_channel_send(0, 1), -1) << "send before any channel";
  EXPECT_EQ(kivo_rt_channel_recv(0), 0) << "receive before any channel";
  EXPECT_EQ(kivo_rt_channel_new(), 0);
  EXPECT_EQ(kivo_rt_channel_new(), 1);
  EXPECT_EQ(kivo_rt_channel_send(5, 1), -1);
  EXPECT_EQ(kivo_rt_channel_recv(5), 0);  // at once, no wait
}

TEST(RuntimeChannel, bounded_at_1024) {
  int64_t c = kivo_rt_channel_new();
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(kivo_rt_channel_send(c, i), 0) << "send " << i;
  // Values 0 to 1023 fill the channel, so this one is rejected; receiving one value makes room for
  // the next send.
  EXPECT_EQ(kivo_rt_channel_send(c, 1024), -1);
  EXPECT_EQ(kivo_rt_channel_recv(c), 0);
  EXPECT_EQ(kivo_rt_channel_send(c, 1025), 0);
}

TEST(RuntimeChannel, values_arrive_in_order_and_wake_a_waiting_receiver) {
  int64_t c = kivo_rt_channel_new();
  for (int64_t v : {7, 8, 9}) kivo_rt_actor_mpsc_send(c, v);
  for (int64_t v : {7, 8, 9}) EXPECT_EQ(kivo_rt_actor_mpsc_recv(c), v);

  int64_t got = 0;
  std::thread receiver([&] { got = kivo_rt_channel_recv(c); });
  std::this_thread::sleep_for(50ms);  // let it block on the empty channel
  EXPECT_EQ(kivo_rt_channel_send(c, 42), 0);
  // Joining first makes the receiver's write to got visible here.
  receiver.join();
  EXPECT_EQ(got, 42);
}

}  // namespace

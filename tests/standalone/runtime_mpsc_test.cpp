// Mpsc channel ids start at 0 in a fresh process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::mpsc;

TEST(RuntimeMpsc, ids_clones_and_disconnection) {
  EXPECT_EQ(host_mpsc_clone_sender(0), -1) << "clone before any channel";
  EXPECT_EQ(host_mpsc_try_recv(0), 0);
  int64_t c = host_mpsc_channel();
  EXPECT_EQ(c, 0);
  int64_t s = host_mpsc_clone_sender(c);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(host_mpsc_channel(), 2);

  EXPECT_EQ(host_mpsc_send(c, 3), 0);
  EXPECT_EQ(host_mpsc_try_recv(c), 3);
  EXPECT_EQ(host_mpsc_try_recv(c), 0);

  EXPECT_EQ(host_mpsc_send(s, 9), 0);
  EXPECT_EQ(host_mpsc_recv(c), 9);
  EXPECT_EQ(host_mpsc_recv(s), 0);  // disconnected: at once
  EXPECT_EQ(host_mpsc_try_recv(s), -1);
  EXPECT_EQ(host_mpsc_clone_sender(99), -1);
  EXPECT_EQ(host_mpsc_send(99, 1), -1);
}

TEST(RuntimeMpsc, unbounded) {
  int64_t c = host_mpsc_channel();
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(host_mpsc_send(c, i), 0) << "send " << i;
  EXPECT_EQ(host_mpsc_recv(c), 0);
  EXPECT_EQ(host_mpsc_recv(c), 1);
}

// One thread waits in recv on an empty channel, another polls it with
// try_recv: neither may keep a send on any channel from returning.
TEST(RuntimeMpsc, SendReturnsWhileRecvWaitsAndTryRecvPolls) {
  const int64_t waited = host_mpsc_channel();
  const int64_t other = host_mpsc_channel();
  std::future<int64_t> receiver = std::async(std::launch::async, [&] { return host_mpsc_recv(waited); });
  std::atomic<bool> polling{true};
  std::thread poller([&] {
    while (polling) (void)host_mpsc_try_recv(waited);
  });
  // Give the receiver time to block in recv holding its lock.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::future<int64_t> sends = std::async(std::launch::async, [&] {
    int64_t status = 0;
    for (int i = 0; i < 1000; ++i) status |= host_mpsc_send(other, i);
    return status | host_mpsc_send(waited, 77);
  });
  const bool sent = sends.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!sent) {
    // Deadlocked: the threads can never be joined.
    ADD_FAILURE() << "host_mpsc_send did not return while recv and try_recv ran on other threads";
    std::_Exit(1);
  }
  polling = false;
  poller.join();
  EXPECT_EQ(sends.get(), 0);
  // The poller may have taken the value before the waiting receiver did.
  if (receiver.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    EXPECT_EQ(host_mpsc_send(waited, 78), 0);
  }
  const int64_t got = receiver.get();
  EXPECT_TRUE(got == 77 || got == 78) << got;
}

}  // namespace

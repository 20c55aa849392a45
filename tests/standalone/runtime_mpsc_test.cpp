// Mpsc channel ids start at 0 in a fresh process.
#include <gtest/gtest.h>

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

}  // namespace

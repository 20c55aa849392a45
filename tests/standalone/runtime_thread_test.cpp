// Threads by id, in a fresh process so the first id is 1.
#include <gtest/gtest.h>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::thread_;

int64_t plus_one(int64_t x) { return x + 1; }

// Spawns and joins a thread of its own: joins may nest.
int64_t spawn_and_join(int64_t x) { return thread_join(thread_spawn(plus_one, x)) * 2; }

TEST(RuntimeThreadFresh, spawn_and_join_by_id) {
  int64_t first = thread_spawn(plus_one, 41);
  EXPECT_EQ(first, 1) << "the first thread id of a process";
  EXPECT_EQ(thread_join(first), 42);
  EXPECT_EQ(thread_join(first), -1) << "an id is joined once";
  EXPECT_EQ(thread_join(12345), -1) << "unknown id";

  int64_t outer = thread_spawn(spawn_and_join, 4);
  EXPECT_EQ(thread_join(outer), 10);

  int64_t ids[8];
  for (int64_t i = 0; i < 8; ++i) ids[i] = thread_spawn(plus_one, i * 100);
  for (int64_t i = 7; i >= 0; --i) EXPECT_EQ(thread_join(ids[i]), i * 100 + 1) << "thread " << i;

  thread_sleep_ms(-5);  // returns at once
  thread_sleep_ms(0);
  thread_sleep_ms(1);
}

}  // namespace

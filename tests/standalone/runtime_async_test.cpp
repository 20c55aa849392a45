// The process-wide executor and the id counters, in a fresh process so every
// count starts at 1 and the executor starts empty.
#include <gtest/gtest.h>

#include <thread>

#include "runtime/actor/advanced.hpp"
#include "runtime/async.hpp"
#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::async;

// Spawns futures on the shared executor and collects their values by await, by single passes and
// by id. The first test must run first, because it expects an empty executor and future ids 1 and
// 2.
TEST(RuntimeAsyncFresh, executor_ids_values_and_passes) {
  Executor& executor = get_executor();
  EXPECT_EQ(executor.run(), std::nullopt) << "an empty executor completes nothing";

  int64_t first = host_async_spawn(42);
  EXPECT_EQ(first, 1) << "the first future id of a process";
  EXPECT_EQ(host_async_spawn(7), 2);
  EXPECT_EQ(host_async_await(first), 42);
  EXPECT_EQ(host_async_await(2), 7) << "completed by the previous await's pass";

  host_async_spawn(5);
  host_async_spawn(6);
  // One pass completes both futures, 5 and then 6, but returns just the last value.
  EXPECT_EQ(executor.run(), 6) << "the last future completed in the pass";
  EXPECT_EQ(executor.run(), std::nullopt);

  // Never spawned: the id comes back once the passes are used up.
  EXPECT_EQ(host_async_await(99), 99);
  EXPECT_EQ(executor.run_future(99), std::nullopt);
}

TEST(RuntimeAsyncFresh, a_future_completed_on_another_thread_is_still_awaited) {
  int64_t id = host_async_spawn(31);
  std::vector<std::pair<uint64_t, int64_t>> other_pass;
  // The other thread's pass takes the future off the executor, so the await below must find its
  // stored result.
  std::thread([&] { other_pass = get_executor().poll_all(); }).join();
  ASSERT_EQ(other_pass.size(), 1u);
  EXPECT_EQ(other_pass[0], (std::pair<uint64_t, int64_t>{static_cast<uint64_t>(id), 31}));
  EXPECT_EQ(host_async_await(id), 31);
  // Awaiting does not consume the result: it can be read again by id.
  EXPECT_EQ(get_executor().run_future(static_cast<uint64_t>(id)), 31);
}

// These counters are independent of the future ids already handed out above.
TEST(RuntimeAsyncFresh, task_and_actor_ids_start_at_one) {
  EXPECT_EQ(kivo::runtime::async_advanced::TaskId::new_().value, 1u);
  EXPECT_EQ(kivo::runtime::async_advanced::TaskId::new_().value, 2u);
  EXPECT_EQ(kivo::runtime::actor::advanced::ActorId::new_().value, 1u);
  EXPECT_EQ(kivo::runtime::actor::advanced::ActorId::new_().value, 2u);
}

}  // namespace

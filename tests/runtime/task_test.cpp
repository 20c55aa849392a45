#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/finish_or_exit.hpp"
#include "runtime/host.hpp"
#include "runtime/task/task.hpp"

namespace {

using namespace kivo::runtime::task;
using namespace std::chrono_literals;
using kivo::test::finish_or_exit;

Task<int64_t> add(int64_t a, int64_t b) { co_return a + b; }

Task<int64_t> add_twice(int64_t a) {
  int64_t once = co_await add(a, a);
  co_return co_await add(once, once);
}

Task<void> fail() {
  throw std::runtime_error("task failed");
  co_return;
}

TEST(RuntimeTask, spawn_join_and_nested_awaits) {
  Runtime rt(2);
  EXPECT_EQ(rt.worker_count(), 2u);
  EXPECT_EQ(rt.block_on(add_twice(3)), 12);
  auto handle = rt.spawn(add(1, 2));
  EXPECT_EQ(handle.join(), 3);
  EXPECT_THROW(rt.block_on(fail()), std::runtime_error);
}

Task<void> bump(AsyncMutex& m, int64_t& counter, int rounds) {
  for (int i = 0; i < rounds; ++i) {
    auto guard = co_await m.lock();
    int64_t seen = counter;
    co_await yield_now();  // let other tasks try the lock meanwhile
    counter = seen + 1;
  }
}

Task<void> bump_all(AsyncMutex& m, int64_t& counter) {
  std::vector<JoinHandle<void>> handles;
  for (int t = 0; t < 8; ++t) handles.push_back(current_runtime()->spawn(bump(m, counter, 50)));
  for (auto& h : handles) co_await h;
}

TEST(RuntimeTask, async_mutex_excludes_across_suspension) {
  Runtime rt(3);
  AsyncMutex m;
  int64_t counter = 0;
  rt.block_on(bump_all(m, counter));
  EXPECT_EQ(counter, 400);
  {
    auto guard = m.lock_blocking();  // a plain thread may take it too
    counter = 0;
  }
}

TEST(RuntimeTask, channels_report_closure_from_either_end) {
  {
    auto [tx, rx] = channel<int64_t>(1);
    EXPECT_EQ(tx.try_send(1), TrySendStatus::Sent);
    EXPECT_EQ(tx.try_send(2), TrySendStatus::Full);
    auto second = tx;  // senders are copyable
    { auto gone = std::move(rx); }
    EXPECT_EQ(tx.send(3), std::optional<std::string>(kChannelClosed));
    EXPECT_EQ(second.try_send(3), TrySendStatus::Closed);
  }
  {
    auto [tx, rx] = unbounded_channel<int64_t>();
    tx.send(5);
    EXPECT_EQ(rx.recv_for(10ms).status, TryRecvStatus::Value);
    EXPECT_EQ(rx.recv_for(10ms).status, TryRecvStatus::Empty);
    tx.send(6);
    { auto gone = std::move(tx); }
    EXPECT_EQ(rx.recv(), std::optional<int64_t>(6));  // drained first
    EXPECT_EQ(rx.recv(), std::nullopt);
    EXPECT_EQ(rx.try_recv().status, TryRecvStatus::Closed);
  }
}

// A value that keeps its own channel open.
struct CarriesItsSender {
  Sender<CarriesItsSender> tx;
};

// Dropping the receiver destroys what is still queued, and a queued sender's
// destructor takes the channel's lock: the queue must not be destroyed while
// that lock is held.
TEST(RuntimeTask, a_channel_carrying_its_own_sender_drops_cleanly) {
  finish_or_exit(std::chrono::seconds(20), "dropping a channel that carries its own sender", [] {
    auto [tx, rx] = unbounded_channel<CarriesItsSender>();
    ASSERT_EQ(tx.try_send(CarriesItsSender{tx}), TrySendStatus::Sent);
    ASSERT_EQ(tx.send(CarriesItsSender{tx}), std::nullopt);
    { auto gone = std::move(rx); }
    EXPECT_EQ(tx.try_send(CarriesItsSender{tx}), TrySendStatus::Closed);
  });
}

// Giving a receiver another channel drops the one it held, which must close
// like any dropped receiver: its senders would otherwise queue into, or wait
// on, a channel nobody reads any more.
TEST(RuntimeTask, a_receiver_given_another_channel_closes_the_old_one) {
  finish_or_exit(std::chrono::seconds(20), "sending on a full channel whose receiver was replaced", [] {
    auto [old_tx, rx] = channel<int64_t>(1);
    ASSERT_EQ(old_tx.try_send(1), TrySendStatus::Sent);
    auto [new_tx, new_rx] = channel<int64_t>(1);
    rx = std::move(new_rx);
    EXPECT_EQ(old_tx.try_send(2), TrySendStatus::Closed);
    EXPECT_EQ(old_tx.send(2), std::optional<std::string>(kChannelClosed));
    ASSERT_EQ(new_tx.try_send(3), TrySendStatus::Sent);
    EXPECT_EQ(rx.try_recv().value, std::optional<int64_t>(3));
  });
}

Task<void> block_inside_a_task(AsyncMutex& m) {
  auto guard = m.lock_blocking();
  co_return;
}

TEST(RuntimeTaskDeathTest, blocking_on_a_worker_thread_ends_the_process) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Runtime rt(1);
        AsyncMutex m;
        rt.block_on(block_inside_a_task(m));
      },
      testing::ExitedWithCode(kivo::runtime::kFatalExitStatus), "cannot block a task runtime worker");
}

}  // namespace

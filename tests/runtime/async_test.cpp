/*
 * Drives the executor with futures whose readiness is counted in polls, so the pass in which each
 * one finishes is known exactly. spawn returns an id, poll_all makes one pass and returns the ids
 * and values that finished in it, and run_future repeats passes for one id up to a limit.
 */
#include <gtest/gtest.h>

#include <thread>

#include "runtime/async.hpp"

namespace {

using namespace kivo::runtime::async;

// Pending for `passes` polls, then ready with `value`; runs `on_poll` at
// its first poll.
class CountdownFuture final : public Future {
 public:
  CountdownFuture(int passes, int64_t value, std::function<void()> on_poll = {})
      : passes_(passes), value_(value), on_poll_(std::move(on_poll)) {}
  std::optional<int64_t> poll(const Waker& waker) override {
    waker.wake();  // the executor's waker does nothing
    // The callback is emptied before it runs, so later polls skip it.
    if (on_poll_) std::exchange(on_poll_, {})();
    // With passes = 2 the counter goes 2, 1, 0: two empty results, then the value on the third
    // poll and on later ones.
    if (passes_-- > 0) return std::nullopt;
    return value_;
  }

 private:
  int passes_;
  int64_t value_;
  std::function<void()> on_poll_;
};

TEST(RuntimeAsync, pending_futures_wait_for_a_later_pass) {
  Executor executor;
  uint64_t slow = executor.spawn(std::make_unique<CountdownFuture>(2, 10));
  uint64_t quick = executor.spawn(std::make_unique<KivoFuture>(20));
  using Pass = std::vector<std::pair<uint64_t, int64_t>>;
  EXPECT_EQ(executor.poll_all(), (Pass{{quick, 20}}));
  EXPECT_EQ(executor.poll_all(), Pass{});
  EXPECT_EQ(executor.poll_all(), (Pass{{slow, 10}}));
  EXPECT_EQ(executor.poll_all(), Pass{});
  EXPECT_EQ(executor.completed_result(slow), 10);
  EXPECT_EQ(executor.completed_result(quick), 20) << "results stay for later waiters";
}

// Another thread queues a future while a pass holds a pending one.
TEST(RuntimeAsync, futures_queued_during_a_pass_are_kept) {
  Executor executor;
  std::thread spawner;
  std::atomic<uint64_t> late{0};
  uint64_t slow = executor.spawn(std::make_unique<CountdownFuture>(1, 40, [&] {
    // The callback starts the thread without waiting for it, so the spawn may finish during the
    // pass or after it.
    spawner = std::thread([&] { late = executor.spawn(std::make_unique<KivoFuture>(41)); });
  }));
  executor.poll_all();
  // The join must come before late is read, or its id could still be 0.
  spawner.join();
  EXPECT_EQ(executor.run_future(slow), 40);
  EXPECT_EQ(executor.run_future(late), 41);
}

TEST(RuntimeAsync, run_future_gives_up_on_a_future_that_never_finishes) {
  Executor executor;
  // Ready at poll 20,000. The first run must stop short of that and keep the future, and the
  // second must reach it, so a limit from 10,000 to 19,999 passes fits both checks.
  uint64_t id = executor.spawn(std::make_unique<CountdownFuture>(19'999, 1));
  EXPECT_EQ(executor.run_future(id), std::nullopt);
  EXPECT_EQ(executor.run_future(id), 1) << "the rest of its passes";
}

TEST(RuntimeAsync, kivo_future_is_ready_at_every_poll) {
  KivoFuture future(-3);
  EXPECT_FALSE(future.polled());
  EXPECT_EQ(future.poll(Waker{}), -3);
  EXPECT_EQ(future.poll(Waker{}), -3);
  EXPECT_TRUE(future.polled());
}

}  // namespace

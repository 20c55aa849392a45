/*
 * Drives the runtime's epoll reactor with real descriptors: wakers, a socket pair, pipes and
 * timers. A descriptor is registered with an interest mask, made ready, polled for, and then read
 * back through the event accessors or drained. In the masks 1 stands for readable and 2 for
 * writable. The blocking pool is tested with jobs that report through a shared counter guarded by
 * a mutex.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/host.hpp"
#include "runtime/task/task.hpp"

namespace kivo::runtime::reactor {
// Declared inside the reactor namespace so that the using-directive below finds it with the other
// calls.
extern "C" int64_t timerfd_create() noexcept;
}

namespace {

using namespace kivo::runtime::reactor;

// An epoll reactor closed at the end of the test.
struct Reactor {
  // Opened on construction, so the destructor also closes it when an ASSERT leaves the test early.
  int64_t fd = reactor_create();
  ~Reactor() { reactor_destroy(fd); }
};

TEST(RuntimeReactor, woken_waker_is_reported_readable) {
  Reactor ep;
  ASSERT_GE(ep.fd, 0);
  int64_t w = waker_create();
  ASSERT_GE(w, 0);
  ASSERT_EQ(reactor_add(ep.fd, w, 1), 0);
  EXPECT_EQ(reactor_poll(ep.fd, 0, 16, 0), 0) << "nothing woken yet";
  ASSERT_EQ(waker_wake(w), 0);
  EXPECT_EQ(reactor_poll(ep.fd, 0, 16, 1000), 1);
  // Neither the poll nor the accessors are given a buffer, so the event is read back from the
  // runtime's own.
  EXPECT_EQ(reactor_event_fd(nullptr, 0), w);
  EXPECT_EQ(reactor_event_flags(nullptr, 0), 1);
  // A max far above the buffer is limited to it, never overrunning it.
  EXPECT_EQ(reactor_poll(ep.fd, 0, 5000, 0), 1);
  EXPECT_EQ(reactor_poll(ep.fd, 0, 0, 0), -1);
  waker_destroy(w);
}

TEST(RuntimeReactor, event_accessors_refuse_out_of_range) {
  for (int64_t index : {1024, -1}) {
    EXPECT_EQ(reactor_event_fd(nullptr, index), -1) << "index " << index;
    EXPECT_EQ(reactor_event_flags(nullptr, index), -1) << "index " << index;
  }
  int64_t caller_buffer[4] = {};
  EXPECT_EQ(reactor_event_flags(caller_buffer, 0), -1);
}

TEST(RuntimeReactor, idle_connected_socket_is_only_writable) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  Reactor ep;
  // Mask 3 asks for both directions. Nothing has been sent to this end, but there is room to
  // write, so only 2 comes back.
  ASSERT_EQ(reactor_add(ep.fd, pair[0], 3), 0);
  EXPECT_EQ(reactor_poll(ep.fd, 0, 16, 1000), 1);
  EXPECT_EQ(reactor_event_flags(nullptr, 0), 2);
  // With interest cut down to reading, the same idle socket has nothing to report.
  ASSERT_EQ(reactor_modify(ep.fd, pair[0], 1), 0);
  EXPECT_EQ(reactor_poll(ep.fd, 0, 16, 0), 0);
  EXPECT_EQ(reactor_remove(ep.fd, pair[0]), 0);
  close(pair[0]);
  close(pair[1]);
}

TEST(RuntimeReactor, wakers_keep_what_one_consume_leaves) {
  int64_t w = waker_create();
  EXPECT_EQ(waker_consume(w), -1) << "nothing pending";
  // One consume takes up to eight wakes, so ten need two calls and the third finds nothing.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(waker_wake(w), 0);
  EXPECT_EQ(waker_consume(w), 0);
  EXPECT_EQ(waker_consume(w), 0) << "two wakes should remain after reading eight";
  EXPECT_EQ(waker_consume(w), -1);
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  EXPECT_EQ(waker_wake(pipe_ends[0]), -1) << "not a waker";
  close(pipe_ends[0]);
  close(pipe_ends[1]);
  waker_destroy(w);
  EXPECT_EQ(waker_wake(w), -1) << "destroyed waker";
}

TEST(RuntimeReactor, run_reactor_drains_ready_wakers) {
  Reactor ep;
  int64_t a = waker_create(), b = waker_create();
  ASSERT_EQ(scheduler_register_waker(ep.fd, a), 0);
  ASSERT_EQ(scheduler_register_waker(ep.fd, b), 0);
  EXPECT_EQ(scheduler_run_reactor(ep.fd, 0), 0);
  waker_wake(a);
  waker_wake(b);
  // The second wake of b does not add to the result, which counts ready wakers and not wakes.
  waker_wake(b);
  EXPECT_EQ(scheduler_run_reactor(ep.fd, 1000), 2);
  EXPECT_EQ(waker_consume(a), -1);
  EXPECT_EQ(waker_consume(b), -1);
  waker_destroy(a);
  waker_destroy(b);
}

TEST(RuntimeReactor, one_shot_timer_fires_once) {
  int64_t t = timerfd_create();
  ASSERT_GE(t, 0);
  // The delay is 50 ms in nanoseconds, which leaves time for the early read below to happen before
  // expiry.
  ASSERT_EQ(timerfd_set(t, 50'000'000), 0);
  EXPECT_EQ(timerfd_read(t), -1) << "read before expiry";
  Reactor ep;
  ASSERT_EQ(reactor_add(ep.fd, t, 1), 0);
  ASSERT_EQ(reactor_poll(ep.fd, 0, 4, 5000), 1) << "timer never fired";
  EXPECT_EQ(timerfd_read(t), 1);
  EXPECT_EQ(timerfd_set(t, -1), -1);
  int64_t now = monotonic_ns();
  // The deadline is a point on the clock that monotonic_ns reads, here 1 ms ahead.
  ASSERT_EQ(timerfd_set_absolute(t, now + 1'000'000), 0);
  ASSERT_EQ(reactor_poll(ep.fd, 0, 4, 5000), 1);
  EXPECT_EQ(timerfd_read(t), 1);
  EXPECT_LE(now, monotonic_ns());
  close(static_cast<int>(t));
}

TEST(RuntimeReactor, set_nonblocking_makes_reads_return_at_once) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(set_nonblocking(ends[0]), 0);
  char c;
  // The pipe is empty and its write end is open, so a blocking read would hang here.
  EXPECT_EQ(read(ends[0], &c, 1), -1);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(set_nonblocking(-5), -1);
}

// Never destroyed: a pool thread may still be inside the broadcast when the
// test has seen both jobs run and the process exits, and destroying the
// condition variable under it would be a race.
struct JobCount {
  std::mutex lock;
  std::condition_variable done;
  int run = 0;
};
JobCount& job_count() {
  static JobCount* count = new JobCount;
  return *count;
}

int64_t count_job() {
  JobCount& jobs = job_count();
  {
    // Counting under the lock keeps the waiter from missing a job between its check and its sleep.
    // The lock is released before the notify, so a woken waiter can take it at once.
    std::lock_guard guard(jobs.lock);
    ++jobs.run;
  }
  jobs.done.notify_all();
  return 5;
}

TEST(RuntimeBlockingPool, sized_by_parallelism_and_runs_jobs) {
  EXPECT_EQ(blocking_spawn(count_job), 0);
  EXPECT_EQ(blocking_spawn(count_job), 0);
  // A refused job never runs, so the final count stays at 2.
  EXPECT_EQ(blocking_spawn(nullptr), -1);
  unsigned p = kivo::runtime::task::cpu_count();
  // Above five processors the pool has half as many threads, so 8 give 4; five or fewer give 2.
  EXPECT_EQ(blocking_pool_threads(), p > 5 ? p / 2 : 2u);
  JobCount& jobs = job_count();
  std::unique_lock guard(jobs.lock);
  // The condition is checked before waiting, so jobs that have already finished do not cause a
  // hang. The count is never reset, so another use of count_job in this process would break the
  // comparison with 2.
  EXPECT_TRUE(jobs.done.wait_for(guard, std::chrono::seconds(10), [&] { return jobs.run == 2; }));
}

TEST(RuntimeTls, handshake_reports_failure) {
  EXPECT_EQ(kivo::runtime::host::host_tls_handshake(nullptr), -1);
}

}  // namespace

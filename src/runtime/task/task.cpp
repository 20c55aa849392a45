// The executor's threads and the semaphore's hand-off. Needs nothing; every
// worker sleeps on a condition variable while no task is ready, so an idle
// runtime uses no CPU.
#include "runtime/task/task.hpp"

#include <sched.h>

#include "runtime/host.hpp"

namespace kivo::runtime::task {

namespace {
// Set once at the start of work() and null on every other thread; this is how the blocking checks
// recognise a worker.
thread_local Runtime* t_current = nullptr;
}

unsigned cpu_count() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask comes first because it honours a restricted process: one pinned to 2 of 16
  // CPUs gets 2.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

Runtime* current_runtime() noexcept { return t_current; }

void forbid_blocking_on_worker(const char* what) noexcept {
  if (t_current != nullptr) {
    std::string message = "cannot block a task runtime worker thread: ";
    message += what;
    fatal(message);
  }
}

void detail::schedule_on(Runtime* rt, std::coroutine_handle<> h) {
  if (rt == nullptr) fatal("task runtime invariant broken: a waiting task has no runtime");
  rt->schedule(h);
}

Runtime::Runtime(unsigned workers) {
  if (workers == 0) workers = 1;
  workers_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (...) {
      // Letting the exception out would destroy the joinable threads already in workers_, which
      // calls std::terminate without this message.
      fatal("failed to spawn thread");
    }
  }
}

Runtime::~Runtime() {
  {
    // Without the lock, a worker could test the condition, miss the notification and then sleep
    // for good, leaving join() stuck.
    std::lock_guard guard(lock_);
    stopping_ = true;
  }
  ready_cv_.notify_all();
  for (auto& t : workers_) t.join();
}

void Runtime::schedule(std::coroutine_handle<> h) {
  {
    std::lock_guard guard(lock_);
    ready_.push_back(h);
  }
  ready_cv_.notify_one();
}

void Runtime::work() {
  t_current = this;
  for (;;) {
    std::coroutine_handle<> next;
    {
      std::unique_lock guard(lock_);
      ready_cv_.wait(guard, [&] { return stopping_ || !ready_.empty(); });
      if (ready_.empty()) return;  // stopping and drained
      next = ready_.front();
      ready_.pop_front();
    }
    // Runs outside the lock, because the task may call schedule(), which takes it. The coroutine
    // may have freed itself by the time this returns, so `next` is not used again.
    next.resume();
  }
}

bool AsyncSemaphore::try_acquire() {
  std::lock_guard guard(lock_);
  if (permits_ == 0) return false;
  --permits_;
  return true;
}

bool AsyncSemaphore::enqueue_task(std::coroutine_handle<> h) {
  std::lock_guard guard(lock_);
  // Checked again because a release may have come after try_acquire failed; checking and queueing
  // under one lock keeps that permit from being missed.
  if (permits_ > 0) {
    --permits_;
    return false;
  }
  waiters_.push_back(Waiter{h, current_runtime(), nullptr});
  return true;
}

void AsyncSemaphore::acquire_blocking() {
  forbid_blocking_on_worker("lock of an asynchronous mutex");
  std::unique_lock guard(lock_);
  if (permits_ > 0) {
    --permits_;
    return;
  }
  ThreadWaiter me;
  waiters_.push_back(Waiter{nullptr, nullptr, &me});
  // A granted permit is handed over directly and never added to permits_, so nothing is subtracted
  // here.
  me.cv.wait(guard, [&] { return me.granted; });
}

void AsyncSemaphore::release(uint64_t n) {
  std::vector<Waiter> wake;
  {
    std::lock_guard guard(lock_);
    for (; n > 0; --n) {
      if (waiters_.empty()) {
        // n is what remains after the hand-offs: releasing 3 with one waiter grants 1 and adds 2.
        permits_ += n;
        break;
      }
      Waiter w = waiters_.front();
      waiters_.pop_front();
      // A thread waiter is granted under the lock: its stack record must not
      // be touched after it can see `granted` and return.
      if (w.thread != nullptr) {
        w.thread->granted = true;
        w.thread->cv.notify_one();
      } else {
        wake.push_back(w);
      }
    }
  }
  // Tasks are queued after the semaphore's lock is dropped, so it is never held while a runtime's
  // lock is taken.
  for (const Waiter& w : wake) detail::schedule_on(w.runtime, w.task);
}

}  // namespace kivo::runtime::task

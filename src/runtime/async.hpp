// Three small concurrency components for library callers, each apart from
// the task runtime of runtime/task: a polling executor of futures with an
// i64 result (behind the exported host_async_spawn/host_async_await), a
// selector that picks the ready entry of highest priority, and a
// work-stealing runtime for futures without a result.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kivo::runtime::async {

// What a pending future keeps so that it is polled again. A default waker
// does nothing when woken; copies wake the same target.
class Waker {
 public:
  Waker() = default;
  explicit Waker(std::function<void()> on_wake) : on_wake_(std::move(on_wake)) {}
  void wake() const {
    if (on_wake_) on_wake_();
  }

 private:
  std::function<void()> on_wake_;
};

// A future of an i64: its value when ready, nullopt while pending.
class Future {
 public:
  virtual ~Future() = default;
  virtual std::optional<int64_t> poll(const Waker& waker) = 0;
};

// The executor's own future: ready with its value at every poll.
class KivoFuture final : public Future {
 public:
  explicit KivoFuture(int64_t value) : value_(value) {}
  std::optional<int64_t> poll(const Waker&) override {
    polled_ = true;
    return value_;
  }
  bool polled() const { return polled_; }

 private:
  int64_t value_;
  bool polled_ = false;
};

// Futures under ids, completed by polling passes with a waker that does
// nothing, so a pending future is looked at again only by a later pass. A
// poll runs under the queue's lock: a future must not spawn into the
// executor that polls it.
// Every result is also kept by id for the executor's lifetime, so a waiter
// whose future another pass completed still finds it.
class Executor {
 public:
  // Queues `future` under the next id of the process (from 1, never reused).
  uint64_t spawn(std::unique_ptr<Future> future);
  // One pass over every queued future; the (id, result) pairs it completed,
  // in completion order. Pending futures go back to the front of the queue.
  std::vector<std::pair<uint64_t, int64_t>> poll_all();
  // One pass; the result of the last future it completed.
  std::optional<int64_t> run();
  // Up to 10000 passes, back to back, until the future `id` has completed.
  std::optional<int64_t> run_future(uint64_t id);
  // The result of future `id` if any pass completed it.
  std::optional<int64_t> completed_result(uint64_t id) const;

 private:
  std::shared_mutex tasks_lock_;
  std::deque<std::pair<uint64_t, std::unique_ptr<Future>>> tasks_;
  mutable std::mutex completed_lock_;
  std::unordered_map<uint64_t, int64_t> completed_;
};

// The process-wide executor, made on first use.
Executor& get_executor();
void init_async_runtime();

}  // namespace kivo::runtime::async

namespace kivo::runtime::channel_advanced {

// Entries with a priority and a ready flag; `select` picks the ready entry
// of highest priority, the earliest added among equals.
class ChannelSelector {
 public:
  // Appends a not-ready entry; its index is its position.
  uint64_t add_channel(int32_t priority);
  // An index past the end is ignored.
  void set_ready(uint64_t index, bool ready);
  // Blocks until some entry is ready, or until `limit` has passed (nullopt
  // then); a zero limit looks once.
  std::optional<uint64_t> select(std::optional<std::chrono::nanoseconds> limit);

 private:
  struct Entry {
    uint64_t index;
    int32_t priority;
    bool ready = false;
  };
  std::shared_mutex lock_;
  std::condition_variable_any changed_;
  std::vector<Entry> entries_;
};

}  // namespace kivo::runtime::channel_advanced

namespace kivo::runtime::async_advanced {

struct TaskId {
  uint64_t value = 0;
  // The next number of the process, from 1.
  static TaskId new_();
  bool operator==(const TaskId&) const = default;
};

// Polling sets Waiting or Completed; the first two are the creator's.
enum class TaskState { Ready, Running, Waiting, Completed };

// Waking only marks the task: a woken task is not queued again.
struct TaskWaker {
  explicit TaskWaker(TaskId id) : task_id(id) {}
  TaskId task_id;
  std::atomic<bool> woken{false};
  void wake() { woken = true; }
};

// A future without a result: poll answers true once it has finished.
class Future {
 public:
  virtual ~Future() = default;
  virtual bool poll(const async::Waker& waker) = 0;
};

class Task {
 public:
  Task(std::unique_ptr<Future> future, TaskState state);
  static std::shared_ptr<Task> new_(std::unique_ptr<Future> future, TaskState state = TaskState::Ready);

  // Polls once: finished -> Completed; pending and woken during the poll ->
  // state kept, woken cleared; pending otherwise -> Waiting.
  void poll();
  TaskState state() const;

  const std::shared_ptr<TaskWaker> waker;
  const TaskId id;

 private:
  std::mutex future_lock_;
  std::unique_ptr<Future> future_;
  mutable std::shared_mutex state_lock_;
  TaskState state_;
};

// Wakes idle workers when work arrives or the runtime stops.
struct WorkSignal;

class WorkStealingDeque {
 public:
  WorkStealingDeque() = default;
  explicit WorkStealingDeque(std::shared_ptr<WorkSignal> signal) : signal_(std::move(signal)) {}
  void push(std::shared_ptr<Task> task);
  // The newest task (the owner's end), or null.
  std::shared_ptr<Task> pop_back();
  // The oldest task (thieves' end), or null.
  std::shared_ptr<Task> steal_front();

 private:
  std::mutex lock_;
  std::deque<std::shared_ptr<Task>> tasks_;
  std::shared_ptr<WorkSignal> signal_;
};

class AsyncRuntime;

class Worker {
 public:
  Worker(uint64_t id, std::shared_ptr<WorkStealingDeque> deque) : deque(std::move(deque)), id(id) {}
  // The body of the worker's thread, named "kivo-ws-{id}".
  void run(const std::shared_ptr<AsyncRuntime>& runtime);

  const std::shared_ptr<WorkStealingDeque> deque;
  const uint64_t id;
  std::atomic<bool> running{true};

 private:
  // A task from another worker's deque, taken under the workers lock.
  bool steal_and_poll(const AsyncRuntime& runtime);
};

// Worker threads each run their own deque from the back and steal from the
// front of the others'; idle workers sleep until a task is pushed to any of
// the runtime's deques. Threads are detached and end after shutdown.
class AsyncRuntime {
 public:
  static std::shared_ptr<AsyncRuntime> new_(uint64_t workers);
  // One worker per CPU.
  static std::shared_ptr<AsyncRuntime> new_auto();

  uint64_t worker_count() const;
  bool is_running() const { return running_; }
  // Clears every running flag and holds the workers lock for 100 ms; the
  // workers stop at their next iteration.
  void shutdown();

  // Worker i's deque, where callers queue tasks; null past the end.
  std::shared_ptr<WorkStealingDeque> worker_deque(uint64_t i) const;
  // A queue no worker takes from.
  const std::shared_ptr<WorkStealingDeque>& global_queue() const { return global_queue_; }

 private:
  friend class Worker;
  AsyncRuntime() = default;

  mutable std::mutex workers_lock_;
  std::vector<std::shared_ptr<Worker>> workers_;
  std::shared_ptr<WorkSignal> signal_;
  std::shared_ptr<WorkStealingDeque> global_queue_;
  std::atomic<bool> running_{true};
};

}  // namespace kivo::runtime::async_advanced

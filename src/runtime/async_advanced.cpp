// The work-stealing runtime. A worker takes its own newest task first and,
// with its own deque empty, the oldest task of another worker, so owner and
// thief work at opposite ends. A thief holds the workers lock while it looks
// and while it polls what it took, and never holds two deque locks at once.
// Idle workers sleep on the runtime's work signal, which every push to a
// worker's deque and the shutdown raise. A task left pending by its poll is
// not queued again: whoever made it decides.
#include "runtime/async.hpp"

#include <pthread.h>

#include <thread>

#include <fmt/format.h>

#include "runtime/host.hpp"
#include "runtime/task/task.hpp"

namespace kivo::runtime::async_advanced {

struct WorkSignal {
  std::mutex lock;
  std::condition_variable raised;
  uint64_t epoch = 0;  // counts raises, so a sleeper cannot miss one

  void raise() {
    {
      std::lock_guard guard(lock);
      ++epoch;
    }
    raised.notify_all();
  }
  uint64_t current() {
    std::lock_guard guard(lock);
    return epoch;
  }
  // Sleeps until a raise after `seen`, or until `running` is cleared.
  void wait_past(uint64_t seen, const std::atomic<bool>& running) {
    std::unique_lock guard(lock);
    raised.wait(guard, [&] { return epoch != seen || !running; });
  }
};

namespace {

std::atomic<uint64_t> next_task_id{1};

void print_line(const std::string& line) { std::fputs(line.c_str(), out()); }

}  // namespace

TaskId TaskId::new_() { return TaskId{next_task_id.fetch_add(1)}; }

// ---- tasks and deques ---------------------------------------------------------

Task::Task(std::unique_ptr<Future> future, TaskState state)
    : waker(std::make_shared<TaskWaker>(TaskId::new_())), id(waker->task_id), future_(std::move(future)),
      state_(state) {}

std::shared_ptr<Task> Task::new_(std::unique_ptr<Future> future, TaskState state) {
  return std::make_shared<Task>(std::move(future), state);
}

void Task::poll() {
  async::Waker task_waker([w = waker] { w->wake(); });
  std::lock_guard guard(future_lock_);
  bool finished = future_->poll(task_waker);
  if (!finished && waker->woken.exchange(false)) return;
  std::unique_lock state_guard(state_lock_);
  state_ = finished ? TaskState::Completed : TaskState::Waiting;
}

TaskState Task::state() const {
  std::shared_lock guard(state_lock_);
  return state_;
}

void WorkStealingDeque::push(std::shared_ptr<Task> task) {
  {
    std::lock_guard guard(lock_);
    tasks_.push_back(std::move(task));
  }
  if (signal_) signal_->raise();
}

std::shared_ptr<Task> WorkStealingDeque::pop_back() {
  std::lock_guard guard(lock_);
  if (tasks_.empty()) return nullptr;
  auto task = std::move(tasks_.back());
  tasks_.pop_back();
  return task;
}

std::shared_ptr<Task> WorkStealingDeque::steal_front() {
  std::lock_guard guard(lock_);
  if (tasks_.empty()) return nullptr;
  auto task = std::move(tasks_.front());
  tasks_.pop_front();
  return task;
}

// ---- workers ------------------------------------------------------------------

bool Worker::steal_and_poll(const AsyncRuntime& runtime) {
  std::lock_guard guard(runtime.workers_lock_);
  for (const auto& other : runtime.workers_) {
    if (other.get() == this) continue;
    // A completed task found on the way is dropped and the search goes on
    // with the next worker.
    auto task = other->deque->steal_front();
    if (task == nullptr || task->state() == TaskState::Completed) continue;
    task->poll();
    return true;
  }
  return false;
}

void Worker::run(const std::shared_ptr<AsyncRuntime>& runtime) {
  pthread_setname_np(pthread_self(), ::fmt::format("kivo-ws-{}", id).c_str());
  print_line(::fmt::format("Worker {} started\n", id));
  while (running) {
    // Read before looking, so a push during the look wakes the sleep below.
    uint64_t seen = runtime->signal_->current();
    if (auto task = deque->pop_back()) {
      if (task->state() != TaskState::Completed) task->poll();
      continue;
    }
    if (steal_and_poll(*runtime)) continue;
    runtime->signal_->wait_past(seen, running);
  }
  print_line(::fmt::format("Worker {} stopped\n", id));
}

// ---- the runtime ----------------------------------------------------------------

std::shared_ptr<AsyncRuntime> AsyncRuntime::new_(uint64_t count) {
  std::shared_ptr<AsyncRuntime> runtime(new AsyncRuntime);
  runtime->signal_ = std::make_shared<WorkSignal>();
  runtime->global_queue_ = std::make_shared<WorkStealingDeque>();
  for (uint64_t i = 0; i < count; ++i) {
    runtime->workers_.push_back(
        std::make_shared<Worker>(i, std::make_shared<WorkStealingDeque>(runtime->signal_)));
  }
  std::lock_guard guard(runtime->workers_lock_);
  for (const auto& worker : runtime->workers_) {
    try {
      std::thread([worker, runtime] { worker->run(runtime); }).detach();
    } catch (const std::system_error&) {
      fatal("failed to spawn thread");
    }
  }
  return runtime;
}

std::shared_ptr<AsyncRuntime> AsyncRuntime::new_auto() { return new_(task::cpu_count()); }

uint64_t AsyncRuntime::worker_count() const {
  std::lock_guard guard(workers_lock_);
  return workers_.size();
}

std::shared_ptr<WorkStealingDeque> AsyncRuntime::worker_deque(uint64_t i) const {
  std::lock_guard guard(workers_lock_);
  return i < workers_.size() ? workers_[i]->deque : nullptr;
}

void AsyncRuntime::shutdown() {
  running_ = false;
  std::lock_guard guard(workers_lock_);
  for (const auto& worker : workers_) worker->running = false;
  signal_->raise();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

}  // namespace kivo::runtime::async_advanced

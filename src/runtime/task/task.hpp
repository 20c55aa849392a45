// kivo's own small task executor: coroutine tasks run by a fixed pool of
// worker threads that sleep while nothing is ready, join handles, an
// asynchronous semaphore and mutex (waiting tasks are suspended, plain threads
// block), and thread-blocking channels.
//
// Rule shared by every blocking wait here: a worker thread never blocks on
// something only another task could release, so a blocking wait attempted on a
// worker thread ends the process instead of risking a stalled pool.
#pragma once

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kivo::runtime::task {

// Logical CPUs this process may run on; 1 when the query answers 0.
unsigned cpu_count() noexcept;

class Runtime;

// The runtime whose worker is running the calling thread, or null.
Runtime* current_runtime() noexcept;
// Ends the process when called on a worker thread; `what` names the wait.
void forbid_blocking_on_worker(const char* what) noexcept;

// ---- tasks ------------------------------------------------------------------

template <class T>
class Task;

namespace detail {

template <class T>
struct ValueSlot {
  std::optional<T> value;
  template <class U>
  void return_value(U&& v) {
    value.emplace(std::forward<U>(v));
  }
  T take() { return std::move(*value); }
};

template <>
struct ValueSlot<void> {
  void return_void() {}
  void take() {}
};

template <class T>
struct Promise : ValueSlot<T> {
  std::coroutine_handle<> continuation;
  std::exception_ptr error;

  Task<T> get_return_object();
  std::suspend_always initial_suspend() noexcept { return {}; }
  auto final_suspend() noexcept {
    struct Resume {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept {
        auto next = h.promise().continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    return Resume{};
  }
  void unhandled_exception() { error = std::current_exception(); }
};

}  // namespace detail

// A lazy coroutine producing T. Awaiting it runs it to completion on the
// awaiting task's thread and rethrows what escaped it.
template <class T = void>
class [[nodiscard]] Task {
 public:
  using promise_type = detail::Promise<T>;

  explicit Task(std::coroutine_handle<promise_type> h) : handle_(h) {}
  Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  Task(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();
  }

  bool await_ready() const noexcept { return false; }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  T await_resume() {
    if (handle_.promise().error) std::rethrow_exception(handle_.promise().error);
    return handle_.promise().take();
  }

 private:
  std::coroutine_handle<promise_type> handle_;
};

template <class T>
Task<T> detail::Promise<T>::get_return_object() {
  return Task<T>(std::coroutine_handle<Promise>::from_promise(*this));
}

// ---- join handles -------------------------------------------------------------

namespace detail {

// What a spawned task leaves behind for whoever joins it.
template <class T>
struct JoinState {
  std::mutex lock;
  std::condition_variable done_cv;
  bool done = false;
  std::conditional_t<std::is_void_v<T>, std::monostate, std::optional<T>> value;
  std::exception_ptr error;
  std::coroutine_handle<> waiter;
  Runtime* waiter_runtime = nullptr;
};

// A coroutine that starts suspended and frees itself when it ends.
struct Detached {
  struct promise_type {
    Detached get_return_object() {
      return Detached{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }  // the body catches everything
  };
  std::coroutine_handle<promise_type> handle;
};

void schedule_on(Runtime* rt, std::coroutine_handle<> h);

template <class T>
void finish(JoinState<T>& state) {
  std::coroutine_handle<> waiter;
  Runtime* rt = nullptr;
  {
    std::lock_guard guard(state.lock);
    state.done = true;
    waiter = std::exchange(state.waiter, nullptr);
    rt = state.waiter_runtime;
  }
  state.done_cv.notify_all();
  if (waiter) schedule_on(rt, waiter);
}

template <class T>
Detached run_to_join(Task<T> task, std::shared_ptr<JoinState<T>> state) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
    } else {
      state->value.emplace(co_await std::move(task));
    }
  } catch (...) {
    state->error = std::current_exception();
  }
  finish(*state);
}

}  // namespace detail

// The result of a spawned task: awaited by another task, or waited for by a
// plain thread with `join`. An exception that escaped the task is rethrown.
template <class T>
class JoinHandle {
 public:
  explicit JoinHandle(std::shared_ptr<detail::JoinState<T>> s) : state_(std::move(s)) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> h) {
    std::lock_guard guard(state_->lock);
    if (state_->done) return false;
    state_->waiter = h;
    state_->waiter_runtime = current_runtime();
    return true;
  }
  T await_resume() { return result(); }

  T join() {
    forbid_blocking_on_worker("join of a task");
    std::unique_lock guard(state_->lock);
    state_->done_cv.wait(guard, [&] { return state_->done; });
    guard.unlock();
    return result();
  }

  bool is_finished() const {
    std::lock_guard guard(state_->lock);
    return state_->done;
  }

 private:
  T result() {
    if (state_->error) std::rethrow_exception(state_->error);
    if constexpr (!std::is_void_v<T>) return std::move(*state_->value);
  }

  std::shared_ptr<detail::JoinState<T>> state_;
};

// ---- the runtime ----------------------------------------------------------------

class Runtime {
 public:
  // Starts `workers` threads (at least one).
  explicit Runtime(unsigned workers);
  // Stops the workers after the tasks that are ready have run; tasks still
  // suspended are abandoned.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  unsigned worker_count() const noexcept { return static_cast<unsigned>(workers_.size()); }

  template <class T>
  JoinHandle<T> spawn(Task<T> task) {
    auto state = std::make_shared<detail::JoinState<T>>();
    auto root = detail::run_to_join(std::move(task), state);
    schedule(root.handle);
    return JoinHandle<T>(std::move(state));
  }

  // Runs `task` on the workers and waits for it on the calling plain thread.
  template <class T>
  T block_on(Task<T> task) {
    forbid_blocking_on_worker("block_on");
    return spawn(std::move(task)).join();
  }

  // Makes a suspended coroutine ready to run on one of the workers.
  void schedule(std::coroutine_handle<> h);

 private:
  void work();

  std::mutex lock_;
  std::condition_variable ready_cv_;
  std::deque<std::coroutine_handle<>> ready_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

// Suspends the calling task and queues it again behind the tasks already ready.
struct YieldNow {
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) const { current_runtime()->schedule(h); }
  void await_resume() const noexcept {}
};
inline YieldNow yield_now() { return {}; }

// ---- asynchronous semaphore and mutex ----------------------------------------------

// Permits handed out in request order. A task waiting for a permit is
// suspended; a plain thread blocks.
class AsyncSemaphore {
 public:
  explicit AsyncSemaphore(uint64_t permits) : permits_(permits) {}

  struct Acquire {
    AsyncSemaphore& sem;
    bool await_ready() { return sem.try_acquire(); }
    bool await_suspend(std::coroutine_handle<> h) { return sem.enqueue_task(h); }
    void await_resume() const noexcept {}
  };
  Acquire acquire() { return Acquire{*this}; }
  // For plain threads; ends the process on a worker thread.
  void acquire_blocking();
  bool try_acquire();
  void release(uint64_t n = 1);

 private:
  struct ThreadWaiter {
    std::condition_variable cv;
    bool granted = false;
  };
  struct Waiter {
    std::coroutine_handle<> task;
    Runtime* runtime = nullptr;
    ThreadWaiter* thread = nullptr;
  };
  // True when the task was queued; false when a permit came free meanwhile.
  bool enqueue_task(std::coroutine_handle<> h);

  std::mutex lock_;
  uint64_t permits_;
  std::deque<Waiter> waiters_;
};

class AsyncMutex {
 public:
  class Guard {
   public:
    explicit Guard(AsyncMutex* m) : m_(m) {}
    Guard(Guard&& o) noexcept : m_(std::exchange(o.m_, nullptr)) {}
    Guard(const Guard&) = delete;
    ~Guard() {
      if (m_) m_->sem_.release();
    }

   private:
    AsyncMutex* m_;
  };

  struct Lock {
    AsyncMutex& m;
    AsyncSemaphore::Acquire inner;
    bool await_ready() { return inner.await_ready(); }
    bool await_suspend(std::coroutine_handle<> h) { return inner.await_suspend(h); }
    Guard await_resume() { return Guard(&m); }
  };
  // co_await m.lock() gives a guard that unlocks when it goes away.
  Lock lock() { return Lock{*this, sem_.acquire()}; }
  // For plain threads; ends the process on a worker thread.
  Guard lock_blocking() {
    sem_.acquire_blocking();
    return Guard(this);
  }

 private:
  AsyncSemaphore sem_{1};
};

// ---- channels ------------------------------------------------------------------------

inline constexpr const char* kChannelClosed = "channel closed";

enum class TryRecvStatus { Value, Empty, Closed };
enum class TrySendStatus { Sent, Full, Closed };

template <class T>
struct TryRecv {
  TryRecvStatus status;
  std::optional<T> value;
};

namespace detail {

template <class T>
struct ChannelState {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<T> queue;
  size_t capacity = 0;  // 0: unbounded
  size_t senders = 0;
  bool receiver_alive = true;
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {
    std::lock_guard guard(s_->lock);
    ++s_->senders;
  }
  Sender(const Sender& o) : Sender(o.s_) {}
  Sender(Sender&& o) noexcept : s_(std::move(o.s_)) {}
  Sender& operator=(Sender o) noexcept {
    std::swap(s_, o.s_);
    return *this;
  }
  ~Sender() {
    if (!s_) return;
    {
      std::lock_guard guard(s_->lock);
      --s_->senders;
    }
    s_->changed.notify_all();
  }

  // Never waits: Full when a bounded queue has no room, Closed when the
  // receiver is gone.
  TrySendStatus try_send(T value) {
    {
      std::lock_guard guard(s_->lock);
      if (!s_->receiver_alive) return TrySendStatus::Closed;
      if (s_->capacity != 0 && s_->queue.size() >= s_->capacity) return TrySendStatus::Full;
      s_->queue.push_back(std::move(value));
    }
    s_->changed.notify_all();
    return TrySendStatus::Sent;
  }

  // Waits for room in a bounded queue; the error text is kChannelClosed.
  std::optional<std::string> send(T value) {
    {
      std::unique_lock guard(s_->lock);
      if (s_->capacity != 0 && s_->queue.size() >= s_->capacity && s_->receiver_alive) {
        forbid_blocking_on_worker("send on a full channel");
        s_->changed.wait(guard, [&] {
          return !s_->receiver_alive || s_->queue.size() < s_->capacity;
        });
      }
      if (!s_->receiver_alive) return std::string(kChannelClosed);
      s_->queue.push_back(std::move(value));
    }
    s_->changed.notify_all();
    return std::nullopt;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : s_(std::move(s)) {}
  Receiver(Receiver&&) noexcept = default;
  // The channel this receiver held is closed as when the receiver is
  // dropped, so its senders learn it is gone instead of filling it forever.
  Receiver& operator=(Receiver&& o) noexcept {
    if (this != &o) {
      Receiver replaced(std::move(*this));
      s_ = std::move(o.s_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  ~Receiver() {
    if (!s_) return;
    // Values left in the queue are destroyed only after the lock is released:
    // one may hold a sender of this same channel, whose destructor locks it.
    std::deque<T> undelivered;
    {
      std::lock_guard guard(s_->lock);
      s_->receiver_alive = false;
      undelivered.swap(s_->queue);
    }
    s_->changed.notify_all();
  }

  // Waits for the oldest value; nullopt once every sender is gone and the
  // queue is drained.
  std::optional<T> recv() {
    std::unique_lock guard(s_->lock);
    if (s_->queue.empty() && s_->senders > 0) {
      forbid_blocking_on_worker("receive on a channel");
      s_->changed.wait(guard, [&] { return !s_->queue.empty() || s_->senders == 0; });
    }
    return pop(guard);
  }

  // Like recv, but gives up after `timeout` with status Empty.
  TryRecv<T> recv_for(std::chrono::milliseconds timeout) {
    std::unique_lock guard(s_->lock);
    if (s_->queue.empty() && s_->senders > 0) {
      forbid_blocking_on_worker("receive on a channel");
      s_->changed.wait_for(guard, timeout,
                           [&] { return !s_->queue.empty() || s_->senders == 0; });
    }
    return status_of(guard);
  }

  TryRecv<T> try_recv() {
    std::unique_lock guard(s_->lock);
    return status_of(guard);
  }

 private:
  std::optional<T> pop(std::unique_lock<std::mutex>& guard) {
    if (s_->queue.empty()) return std::nullopt;
    T value = std::move(s_->queue.front());
    s_->queue.pop_front();
    guard.unlock();
    s_->changed.notify_all();  // room for a waiting bounded sender
    return value;
  }
  TryRecv<T> status_of(std::unique_lock<std::mutex>& guard) {
    if (!s_->queue.empty()) return {TryRecvStatus::Value, pop(guard)};
    return {s_->senders == 0 ? TryRecvStatus::Closed : TryRecvStatus::Empty, std::nullopt};
  }

  std::shared_ptr<detail::ChannelState<T>> s_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel(size_t capacity) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->capacity = capacity;
  return {Sender<T>(state), Receiver<T>(state)};
}

template <class T>
std::pair<Sender<T>, Receiver<T>> unbounded_channel() {
  return channel<T>(0);
}

}  // namespace kivo::runtime::task

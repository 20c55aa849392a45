// The process-wide polling executor and its C interface. The queue's write
// lock is held for one pop and one poll at a time, so passes on several
// threads interleave and each future is polled by exactly one of them.
#include "runtime/async.hpp"

#include <sched.h>


#include "runtime/host.hpp"

namespace kivo::runtime::async {

namespace {

constexpr int kMaxPasses = 10'000;

std::atomic<uint64_t> next_future_id{1};

}  // namespace

uint64_t Executor::spawn(std::unique_ptr<Future> future) {
  uint64_t id = next_future_id.fetch_add(1);
  std::unique_lock guard(tasks_lock_);
  tasks_.emplace_back(id, std::move(future));
  return id;
}

std::vector<std::pair<uint64_t, int64_t>> Executor::poll_all() {
  const Waker no_op;
  std::vector<std::pair<uint64_t, int64_t>> results;
  std::deque<std::pair<uint64_t, std::unique_ptr<Future>>> pending;
  for (;;) {
    std::unique_lock guard(tasks_lock_);
    if (tasks_.empty()) break;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    if (std::optional<int64_t> value = task.second->poll(no_op)) {
      results.emplace_back(task.first, *value);
    } else {
      pending.push_back(std::move(task));
    }
  }
  if (!pending.empty()) {
    // Back in front of whatever other threads queued meanwhile, in their
    // old order: they were spawned first.
    std::unique_lock guard(tasks_lock_);
    tasks_.insert(tasks_.begin(), std::make_move_iterator(pending.begin()),
                  std::make_move_iterator(pending.end()));
  }
  if (!results.empty()) {
    std::lock_guard guard(completed_lock_);
    for (const auto& [id, value] : results) completed_.emplace(id, value);
  }
  return results;
}

std::optional<int64_t> Executor::run() {
  auto results = poll_all();
  if (results.empty()) return std::nullopt;
  return results.back().second;
}

std::optional<int64_t> Executor::completed_result(uint64_t id) const {
  std::lock_guard guard(completed_lock_);
  auto it = completed_.find(id);
  if (it == completed_.end()) return std::nullopt;
  return it->second;
}

std::optional<int64_t> Executor::run_future(uint64_t id) {
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    poll_all();
    if (auto value = completed_result(id)) return value;
  }
  return std::nullopt;
}

Executor& get_executor() {
  static auto* executor = new Executor;  // outlives every caller
  return *executor;
}

void init_async_runtime() { get_executor(); }

extern "C" {

int64_t host_async_spawn(int64_t value) noexcept {
  return no_throw([&] {
    return static_cast<int64_t>(get_executor().spawn(std::make_unique<KivoFuture>(value)));
  });
}

// The id itself when no pass completes the future: a wait never spins on.
int64_t host_async_await(int64_t id) noexcept {
  return no_throw([&] {
    Executor& executor = get_executor();
    for (int pass = 0; pass < kMaxPasses; ++pass) {
      executor.poll_all();
      if (auto value = executor.completed_result(static_cast<uint64_t>(id))) return *value;
      sched_yield();
    }
    return id;
  });
}

}  // extern "C"

}  // namespace kivo::runtime::async

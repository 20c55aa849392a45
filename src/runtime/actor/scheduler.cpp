// Runtime start-up and the actor scheduler. Needs the task executor and the
// actor channels; guarantees one task runtime per process, the first scheduler
// kept for good, and worker tasks that are suspended, not polling, while the
// queue is empty.
#include "runtime/actor/scheduler.hpp"

#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/host.hpp"
#include "runtime/program_main.hpp"

namespace kivo::runtime::actor::scheduler {

namespace {

std::once_flag g_runtime_once;
task::Runtime* g_runtime = nullptr;  // never shut down

std::mutex g_scheduler_lock;
std::shared_ptr<Scheduler>* g_scheduler = nullptr;

// Worker tasks never end, so every scheduler lives as long as the process.
// Each one is listed here rather than held only by its own parked workers, so
// that it stays reachable (a leak checker sees what it is: live).
std::mutex g_every_scheduler_lock;
std::vector<std::shared_ptr<Scheduler>>* g_every_scheduler = nullptr;  // never freed

void keep_for_process(std::shared_ptr<Scheduler> scheduler) {
  std::lock_guard guard(g_every_scheduler_lock);
  if (g_every_scheduler == nullptr) g_every_scheduler = new std::vector<std::shared_ptr<Scheduler>>;
  g_every_scheduler->push_back(std::move(scheduler));
}

struct FuncMap {
  task::AsyncMutex lock;
  std::unordered_map<int64_t, std::function<void(int64_t)>> behaviors;
};
std::atomic<FuncMap*> FUNC_MAP{nullptr};
std::once_flag g_func_map_once;

task::Task<void> run_behavior(Actor actor) {
  auto behavior = std::move(actor.behavior);
  behavior(actor.id);
  co_return;
}

}  // namespace

task::Runtime& SINGLETON_RT() {
  std::call_once(g_runtime_once, [] { g_runtime = new task::Runtime(task::cpu_count()); });
  return *g_runtime;
}

std::shared_ptr<Scheduler> SCHEDULER() {
  std::lock_guard guard(g_scheduler_lock);
  return g_scheduler == nullptr ? nullptr : *g_scheduler;
}

size_t schedulers_built() {
  std::lock_guard guard(g_every_scheduler_lock);
  return g_every_scheduler == nullptr ? 0 : g_every_scheduler->size();
}

int64_t Scheduler::init() {
  task::Runtime& rt = SINGLETON_RT();
  std::shared_ptr<Scheduler> built = rt.block_on(new_(task::cpu_count()));
  std::lock_guard guard(g_scheduler_lock);
  if (g_scheduler == nullptr) g_scheduler = new std::shared_ptr<Scheduler>(std::move(built));
  // A later scheduler lives on through its own worker tasks.
  return 0;
}

task::Task<std::shared_ptr<Scheduler>> Scheduler::new_(uint64_t n) {
  auto self = std::make_shared<Scheduler>();
  keep_for_process(self);
  task::Runtime* rt = task::current_runtime();
  for (uint64_t i = 0; i < n; ++i) {
    auto handle = rt->spawn(worker_loop(self));
    auto guard = co_await self->handles_lock_.lock();
    self->handles_.push_back(std::move(handle));
  }
  co_return self;
}

task::Task<void> Scheduler::worker_loop(std::shared_ptr<Scheduler> self) {
  for (;;) {
    co_await self->queued_.acquire();
    std::optional<Actor> next;
    {
      auto guard = co_await self->queue_lock_.lock();
      if (!self->queue_.empty()) {
        next.emplace(std::move(self->queue_.front()));
        self->queue_.pop_front();
      }
    }
    if (!next) continue;
    auto running = task::current_runtime()->spawn(run_behavior(std::move(*next)));
    try {
      co_await running;
    } catch (...) {
      // An error escaping a behaviour ends only that actor.
    }
  }
}

void Scheduler::enqueue(Actor actor) {
  {
    auto guard = queue_lock_.lock_blocking();
    queue_.push_back(std::move(actor));
  }
  queued_.release();
}

size_t Scheduler::worker_count() {
  auto guard = handles_lock_.lock_blocking();
  return handles_.size();
}

void register_spawn_behavior(int64_t id, std::function<void(int64_t)> behavior) {
  std::call_once(g_func_map_once, [] { FUNC_MAP.store(new FuncMap); });
  FuncMap* map = FUNC_MAP.load();
  // A replaced behaviour goes after the lock is released: what it holds may
  // register or spawn behaviours when it is destroyed.
  {
    auto guard = map->lock.lock_blocking();
    std::swap(map->behaviors[id], behavior);
  }
}

extern "C" {

int64_t kivo_rt_init_runtime() noexcept {
  return no_throw([] { return Scheduler::init(); });
}

int64_t kivo_rt_host_spawn(int64_t id) noexcept {
  FuncMap* map = FUNC_MAP.load();
  if (map == nullptr) return -1;
  return no_throw([&]() -> int64_t {
    auto guard = map->lock.lock_blocking();
    auto it = map->behaviors.find(id);
    if (it == map->behaviors.end()) return -1;
    auto behavior = std::move(it->second);
    map->behaviors.erase(it);
    try {
      std::thread([behavior = std::move(behavior), alive = ProgramThread()] {
        try {
          behavior(channel::kivo_rt_channel_new());
        } catch (...) {
          // As in the scheduler: an error escaping a behaviour ends only it.
        }
      }).detach();
    } catch (const std::system_error&) {
      fatal("failed to spawn thread");
    }
    return 0;
  });
}

}  // extern "C"

}  // namespace kivo::runtime::actor::scheduler

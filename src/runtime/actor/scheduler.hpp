// The process-wide task runtime and the actor scheduler that runs on it.
//
// The scheduler keeps a queue of actors and n worker tasks; each worker takes
// the front actor, runs its behaviour as a task of its own and waits for it,
// so at most n behaviours run at once and they start in queue order. Idle
// workers are suspended until an actor is queued: an idle runtime uses no CPU.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/task/task.hpp"

namespace kivo::runtime::actor::scheduler {

struct Actor {
  std::function<void(int64_t)> behavior;  // called once with `id`
  int64_t id = 0;
};

class Scheduler {
 public:
  // Creates the task runtime once, builds a scheduler with one worker task per
  // CPU and keeps the first scheduler ever built. Always 0.
  static int64_t init();
  // Builds a scheduler and starts its n worker tasks (inside the runtime).
  static task::Task<std::shared_ptr<Scheduler>> new_(uint64_t n);

  // Queues an actor; called from plain threads.
  void enqueue(Actor actor);
  size_t worker_count();

 private:
  static task::Task<void> worker_loop(std::shared_ptr<Scheduler> self);

  task::AsyncMutex handles_lock_;
  std::vector<task::JoinHandle<void>> handles_;
  task::AsyncMutex queue_lock_;
  std::deque<Actor> queue_;
  task::AsyncSemaphore queued_{0};  // one permit per queued actor
};

// The process-wide task runtime; created by the first init.
task::Runtime& SINGLETON_RT();
// The first scheduler ever built, or null before init.
std::shared_ptr<Scheduler> SCHEDULER();
// How many schedulers this process has built; each lives until it exits.
size_t schedulers_built();

// Registers the behaviour that host_spawn(id) starts once on its own thread
// with a fresh actor channel id.
void register_spawn_behavior(int64_t id, std::function<void(int64_t channel)> behavior);

extern "C" {
// JIT name "scheduler::init_runtime".
int64_t kivo_rt_init_runtime() noexcept;
// JIT name "spawn": 0 started, -1 when no behaviour is registered under id.
int64_t kivo_rt_host_spawn(int64_t id) noexcept;
}

}  // namespace kivo::runtime::actor::scheduler

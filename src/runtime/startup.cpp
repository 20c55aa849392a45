#include "runtime/startup.hpp"

#include "runtime/actor/scheduler.hpp"

namespace kivo::runtime {

// Starts the process-wide task runtime and the actor scheduler; their worker
// threads sleep until work arrives. Scheduler::init builds a new scheduler on
// every call, so only the first call may reach it; a function-local static
// also makes concurrent first calls wait for that one start.
int init_runtime() {
  static const int status = actor::scheduler::Scheduler::init() == 0 ? 0 : 1;
  return status;
}

}  // namespace kivo::runtime

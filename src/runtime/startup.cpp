#include "runtime/startup.hpp"

#include "runtime/actor/scheduler.hpp"

namespace kivo::runtime {

// Starts the process-wide task runtime and the actor scheduler; their worker
// threads sleep until work arrives.
int init_runtime() { return actor::scheduler::Scheduler::init() == 0 ? 0 : 1; }

}  // namespace kivo::runtime

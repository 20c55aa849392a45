#include "runtime/startup.hpp"

namespace kivo::runtime {

// Nothing to start yet: no compiled program runs, so no worker thread is needed.
int init_runtime() { return 0; }

}  // namespace kivo::runtime

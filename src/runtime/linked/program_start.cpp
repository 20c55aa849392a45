// Start-up of a linked program: what kivoc does before it calls a program's
// `main` in the JIT, done here before the C library calls the linked `main`.
// Only the runtime object for linked programs carries this file; kivoc and
// the test programs must not guard themselves or start the runtime at load.
#include <cstdint>

#include "runtime/host.hpp"
#include "runtime/program_main.hpp"

namespace kivo::runtime {
namespace {

// The relinked object lists this file last, so its entry in the start-up
// list runs after the runtime's own static initialisers. The task runtime
// and the actor scheduler are not started here, as kivoc does not start
// them before a JIT run: a program that wants them calls
// `scheduler::init_runtime`, and the many that never do spare a worker
// thread per CPU.
__attribute__((constructor)) void start_linked_program() { install_crash_guard(); }

}  // namespace
}  // namespace kivo::runtime

// kivoc links programs with `--wrap=main`: the C library's call of `main`
// arrives here, and the program's own `main` is `__real_main`. It runs on the
// stack it gets in the JIT, so a recursion that works there works here.
extern "C" int64_t __real_main();

extern "C" int __wrap_main(int, char**) {
  return static_cast<int>(kivo::runtime::run_program_main(&__real_main));
}

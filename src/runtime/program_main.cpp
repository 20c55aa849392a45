#include "runtime/program_main.hpp"

#include <malloc.h>

#include <atomic>

#include "runtime/host.hpp"
#include "support/sanitizers.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::runtime {

namespace {

constinit std::atomic<std::size_t> g_live_threads{0};

}  // namespace

int64_t run_program_main(ProgramMain main) noexcept {
  // The program's `main` runs on a thread of its own (for the stack it
  // gets), and the C library would give that thread a heap of its own, which
  // it grows one page and one system call at a time: a program building much
  // text paid more for that than for its work. Threads started from here on
  // share the heaps there are, the first thread's among them, which grows in
  // large steps. (kivoc's compile threads keep the heaps they made.)
  mallopt(M_ARENA_MAX, 1);
  int64_t result = 0;
  no_throw([&] {
    support::run_on_fresh_stack(
        [&] {
          guard_current_thread();
          support::LeakCheckPaused program_allocations;
          result = main();
        },
        kProgramStackBytes);
  });
  return result;
}

std::size_t live_program_threads() noexcept { return g_live_threads.load(std::memory_order_acquire); }

ProgramThread::ProgramThread() noexcept { g_live_threads.fetch_add(1, std::memory_order_acq_rel); }

ProgramThread::~ProgramThread() {
  if (counted_) g_live_threads.fetch_sub(1, std::memory_order_acq_rel);
}

}  // namespace kivo::runtime

#include "runtime/program_main.hpp"

#include <atomic>

#include "runtime/host.hpp"
#include "support/sanitizers.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::runtime {

namespace {

constinit std::atomic<std::size_t> g_live_threads{0};

}  // namespace

int64_t run_program_main(ProgramMain main) noexcept {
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

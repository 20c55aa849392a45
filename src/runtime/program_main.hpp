// How a compiled program's `main` is run, the same in every native mode: the
// JIT of kivoc, the library entry points and a linked executable's start-up
// all call `run_program_main`, so a program's stack, and with it how deep it
// may recurse, does not depend on how it was built.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo::runtime {

// The stack `main` runs on. Unlike the compiler's own passes it needs no
// smaller size under ThreadSanitizer: compiled code is not instrumented, so
// its recursion does not fill the tool's table of a thread's open calls.
inline constexpr std::size_t kProgramStackBytes = std::size_t(256) << 20;

using ProgramMain = int64_t (*)();

// Calls `main` on a fresh thread with kProgramStackBytes of stack (in place
// when no such thread can be started) and returns its value. The thread is
// crash-guarded, so a recursion without end reports "stack overflow" when
// the process installed the guard. What the program allocates and never
// frees is the program's own: the leak checker passes over it.
int64_t run_program_main(ProgramMain main) noexcept;

// Threads the program started (thread_spawn, spawned behaviours) that have
// not returned yet. Their code must stay in memory while this is above 0.
std::size_t live_program_threads() noexcept;

// Counts one program thread from construction to destruction. Made by the
// spawning thread before the new thread starts, so a `main` that returns
// right after spawning still sees it; moved into the thread's body.
class ProgramThread {
 public:
  ProgramThread() noexcept;
  ~ProgramThread();
  ProgramThread(ProgramThread&& other) noexcept : counted_(other.counted_) { other.counted_ = false; }
  ProgramThread(const ProgramThread&) = delete;
  ProgramThread& operator=(const ProgramThread&) = delete;
  ProgramThread& operator=(ProgramThread&&) = delete;

 private:
  bool counted_ = true;
};

}  // namespace kivo::runtime

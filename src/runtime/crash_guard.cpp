// The crash guard: a fault in compiled code (a recursion without end, a load
// through a bad address) ends the program with one line on stderr and the
// fatal status instead of the bare signal death of the whole compiler. The
// handler runs on an alternate stack because the faulting thread's own stack
// may be the thing that ran out.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/host.hpp"
#include "support/fatal.hpp"

namespace kivo::runtime {

namespace {

// Big enough for the handler's few frames even with sanitizers on.
constexpr std::size_t kAltStackBytes = std::size_t(64) << 10;
// A frame may overshoot the guard page by up to its own size, so a fault
// this close below the stack, or this close to the stack pointer, is taken
// for an overflow.
constexpr std::uintptr_t kOverflowReach = std::uintptr_t(1) << 20;

struct StackBounds {
  std::uintptr_t low = 0;
  std::uintptr_t high = 0;
};

thread_local constinit StackBounds t_bounds{};

StackBounds find_bounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return {};
  void* addr = nullptr;
  std::size_t size = 0;
  const int rc = pthread_attr_getstack(&attr, &addr, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || addr == nullptr) return {};
  const auto low = reinterpret_cast<std::uintptr_t>(addr);
  return {low, low + size};
}

bool is_stack_overflow(std::uintptr_t fault, const void* context) {
  const StackBounds bounds = t_bounds;
  if (bounds.low != 0 && fault < bounds.low + kOverflowReach && fault + kOverflowReach >= bounds.low) return true;
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  const auto sp = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
  return fault <= sp && sp - fault < kOverflowReach && (bounds.low == 0 || fault < bounds.low + kOverflowReach);
#else
  (void)context;
  return false;
#endif
}

const char* signal_text(int sig) {
  switch (sig) {
    case SIGSEGV: return "segmentation fault";
    case SIGBUS: return "bus error";
    case SIGILL: return "illegal instruction";
    case SIGFPE: return "arithmetic exception";
    default: return "signal";
  }
}

void write_text(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

void on_fault(int sig, siginfo_t* info, void* context) {
  // Output the program printed so far is kept, unless the fault hit while
  // stdio itself was busy: waiting for that lock would hang forever.
  if (ftrylockfile(stdout) == 0) {
    fflush_unlocked(stdout);
    funlockfile(stdout);
  }
  const auto fault = reinterpret_cast<std::uintptr_t>(info->si_addr);
  if (const char* probed = probe_fault_message(); probed != nullptr) {
    // Nothing is mapped below the address a release or a probe was handed.
    write_text(probed);
    write_text("\n");
  } else if ((sig == SIGSEGV || sig == SIGBUS) && is_stack_overflow(fault, context)) {
    write_text("Error: stack overflow\n");
  } else {
    write_text("Error: the program crashed (");
    write_text(signal_text(sig));
    write_text(")\n");
  }
  ::_exit(support::kFatalExitStatus);
}

// The thread's alternate stack, given back when the thread ends.
struct AltStack {
  void* block = nullptr;
  ~AltStack() {
    if (block == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    std::free(block);
  }
};

thread_local AltStack t_alt_stack;

}  // namespace

void guard_current_thread() noexcept {
  if (t_alt_stack.block != nullptr) return;
  t_bounds = find_bounds();
  stack_t alt{};
  alt.ss_sp = std::malloc(kAltStackBytes);
  if (alt.ss_sp == nullptr) return;
  alt.ss_size = kAltStackBytes;
  if (sigaltstack(&alt, nullptr) != 0) {
    std::free(alt.ss_sp);
    return;
  }
  t_alt_stack.block = alt.ss_sp;
}

void install_crash_guard() noexcept {
  guard_current_thread();
  struct sigaction action {};
  action.sa_sigaction = &on_fault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) sigaction(sig, &action, nullptr);
}

}  // namespace kivo::runtime

#include "support/stack_headroom.hpp"

#include <pthread.h>

#include <exception>
#include <mutex>
#include <vector>

namespace kivo::support {

namespace detail {

thread_local constinit std::uintptr_t t_stack_low_mark = UINTPTR_MAX;
namespace {
thread_local constinit bool t_mark_known = false;

// Lowest usable address of this thread's stack plus the headroom (stacks grow
// down on every target we build for); 0 when the bounds are unknown, which
// turns the check off.
std::uintptr_t find_low_mark() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* addr = nullptr;
  std::size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &addr, &size);
  std::size_t guard = 0;
  pthread_attr_getguardsize(&attr, &guard);
  pthread_attr_destroy(&attr);
  if (rc != 0 || addr == nullptr) return 0;
  return reinterpret_cast<std::uintptr_t>(addr) + guard + kStackHeadroomBytes;
}
}  // namespace

bool stack_is_low_slow(std::uintptr_t frame) {
  if (!t_mark_known) {
    t_stack_low_mark = find_low_mark();
    t_mark_known = true;
  }
  return frame < t_stack_low_mark;
}

}  // namespace detail

namespace {

struct Carriers {
  std::mutex lock;
  std::vector<ContinuationCarrier> list;
};

// Function-local, so registrations from other files' static initialisers
// never find it unconstructed; never destroyed, so a thread still walking
// while the process exits never finds it gone.
Carriers& carriers() {
  static Carriers* all = new Carriers;
  return *all;
}

struct Captured {
  ContinuationCarrier carrier;
  void* state;
};

struct Continuation {
  const std::function<void()>* fn;
  std::vector<Captured> carried;
  // What `fn` threw, rethrown on the waiting thread: an exception escaping a
  // thread's start function would end the process.
  std::exception_ptr thrown{};
};

void* run_trampoline(void* arg) {
  auto& continuation = *static_cast<Continuation*>(arg);
  for (const Captured& c : continuation.carried) c.carrier.adopt(c.state);
  try {
    (*continuation.fn)();
  } catch (...) {
    continuation.thrown = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void carry_into_continuations(ContinuationCarrier carrier) {
  Carriers& all = carriers();
  std::lock_guard guard(all.lock);
  all.list.push_back(carrier);
}

void run_on_fresh_stack(const std::function<void()>& fn, std::size_t stack_bytes) {
  std::vector<ContinuationCarrier> registered;
  {
    Carriers& all = carriers();
    std::lock_guard guard(all.lock);
    registered = all.list;
  }
  Continuation continuation{&fn, {}};
  continuation.carried.reserve(registered.size());
  for (const ContinuationCarrier& carrier : registered) continuation.carried.push_back({carrier, carrier.capture()});
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
              pthread_create(&thread, &attr, run_trampoline, &continuation) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    fn();
    return;
  }
  pthread_join(thread, nullptr);
  if (continuation.thrown) std::rethrow_exception(continuation.thrown);
}

}  // namespace kivo::support

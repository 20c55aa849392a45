#include "support/stack_headroom.hpp"

#include <pthread.h>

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
void* run_trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}
}  // namespace

void run_on_fresh_stack(const std::function<void()>& fn, std::size_t stack_bytes) {
  pthread_attr_t attr;
  pthread_t thread;
  bool started = pthread_attr_init(&attr) == 0;
  if (started) {
    started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
              pthread_create(&thread, &attr, run_trampoline,
                             const_cast<std::function<void()>*>(&fn)) == 0;
    pthread_attr_destroy(&attr);
  }
  if (!started) {
    fn();
    return;
  }
  pthread_join(thread, nullptr);
}

}  // namespace kivo::support

// Deep recursion without stack overflow: a recursive walk asks whether the
// calling thread's stack is running low and, if so, continues on a fresh
// thread with a large stack while the caller waits. The walk's state is only
// touched by one thread at a time, so no locking is needed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "support/sanitizers.hpp"

namespace kivo::support {

// Free stack below which a walk should continue elsewhere: more than one step
// of any walk takes, which in a sanitized build is several times a plain one.
inline constexpr std::size_t kStackHeadroomBytes = (std::size_t{512} << 10) * kSanitizerStackScale;

// ThreadSanitizer records each thread's open calls in a table of 65536
// entries and writes past its end unchecked, and it keeps the call stack of
// every allocation for good, which for a recursion that allocates grows with
// the square of its depth. So under it a continuation gets a small stack, and
// a walk that may run on a thread another deep recursion already holds (a
// tree dropped inside a parse) counts its own levels as well.
//
// Stack a continuation thread gets.
inline constexpr std::size_t kContinuationStackBytes =
    kThreadSanitizer ? std::size_t{4} << 20 : (std::size_t{64} << 20) * kSanitizerStackScale;
// Levels a walk that counts them takes on one thread before it continues
// elsewhere.
inline constexpr std::size_t kMaxWalkLevels = kThreadSanitizer ? 1024 : SIZE_MAX;

namespace detail {
// Frame addresses below this are within the headroom of this thread's stack.
// Starts at the top of the address space, so the first check takes the slow
// path, which computes the real bound.
extern thread_local constinit std::uintptr_t t_stack_low_mark;
bool stack_is_low_slow(std::uintptr_t frame);
}  // namespace detail

// True when less than kStackHeadroomBytes of the calling thread's stack are
// left; false when the stack bounds cannot be determined. One comparison on
// the common path, so hot recursive functions can ask on every call.
[[gnu::always_inline]] inline bool stack_is_low() {
  auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  return frame < detail::t_stack_low_mark && detail::stack_is_low_slow(frame);
}

// Thread-local state that a continuation must share with the thread it runs
// for. The continuation is that thread's work carried on elsewhere (the thread
// waits meanwhile), so what the work reads or files through such state must
// be the waiting thread's, or it is lost when the continuation ends.
struct ContinuationCarrier {
  // Runs on the thread that starts a continuation.
  void* (*capture)();
  // Runs on the continuation before `fn`, with what `capture` returned.
  void (*adopt)(void* captured);
};

// Makes every continuation started from now on carry this state. Meant for
// the owner of a thread_local to call during static initialisation.
void carry_into_continuations(ContinuationCarrier carrier);

// Runs `fn` on a new thread with a stack of `stack_bytes` and waits for it to
// finish, the registered carriers applied. Runs `fn` in place when no such
// thread can be started. What `fn` throws is rethrown here.
void run_on_fresh_stack(const std::function<void()>& fn,
                        std::size_t stack_bytes = kContinuationStackBytes);

// Calls `fn` here, or on a fresh stack when this one is running low.
template <class F>
auto with_stack_headroom(F&& fn) -> decltype(fn()) {
  if (!stack_is_low()) return fn();
  using R = decltype(fn());
  std::optional<R> result;
  run_on_fresh_stack([&] { result.emplace(fn()); });
  return std::move(*result);
}

}  // namespace kivo::support

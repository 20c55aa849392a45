// Which sanitizer this translation unit is built with, for the few places
// whose limits or checks must differ there: instrumented frames are several
// times larger, the sanitizers' shadow memory rules out address-space limits,
// and memory that is never freed by design must not count as a leak. gcc
// names the sanitizers with macros, clang with __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KIVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVO_ASAN 1
#endif
#endif

#if defined(__SANITIZE_THREAD__)
#define KIVO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KIVO_TSAN 1
#endif
#endif

#if defined(KIVO_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace kivo::support {

#if defined(KIVO_ASAN)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif

#if defined(KIVO_TSAN)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif

inline constexpr bool kSanitized = kAddressSanitizer || kThreadSanitizer;

// How many times larger than a plain build's the stack of a deep recursion
// is: both sanitizers pad and spill far more per frame.
inline constexpr unsigned kSanitizerStackScale = kSanitized ? 4 : 1;

// While one lives, what the calling thread allocates is never reported as
// leaked, nor is what is reachable from it. For memory that by design has no
// owner to free it: above all whatever a compiled program allocates, since
// kivo programs have no destructors. The leak checker cannot tell such memory
// by its allocation stack, because JIT-compiled frames keep no frame pointer
// and so hide every caller above them.
class LeakCheckPaused {
 public:
#if defined(KIVO_ASAN)
  LeakCheckPaused() { __lsan_disable(); }
  ~LeakCheckPaused() { __lsan_enable(); }
#else
  // Not defaulted, so that a guard held only for its scope is not "unused".
  LeakCheckPaused() {}
  ~LeakCheckPaused() {}
#endif
  LeakCheckPaused(const LeakCheckPaused&) = delete;
  LeakCheckPaused& operator=(const LeakCheckPaused&) = delete;
};

}  // namespace kivo::support

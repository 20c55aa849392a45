// Some runtime objects are never released by design (atomic cells, format
// texts, streams, text-keyed maps, boxed strings). Tests that make them hold a
// NeverReleased so a leak-checking build does not report them.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace kivo::test {

class NeverReleased {
 public:
#if defined(__SANITIZE_ADDRESS__)
  NeverReleased() { __lsan_disable(); }
  ~NeverReleased() { __lsan_enable(); }
#else
  NeverReleased() = default;
#endif
  NeverReleased(const NeverReleased&) = delete;
  NeverReleased& operator=(const NeverReleased&) = delete;
};

}  // namespace kivo::test

// Host functions that generated code calls for itself: the raw system call,
// the stop of a failed contract check and of an index out of bounds.
#include <unistd.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <string>

#include "runtime/compiled_support.hpp"
#include "runtime/host.hpp"

extern "C" int64_t ombrel_syscall(int64_t number, int64_t a1, int64_t a2, int64_t a3, int64_t a4, int64_t a5,
                                  int64_t a6) noexcept {
  const long result = ::syscall(number, a1, a2, a3, a4, a5, a6);
  return result == -1 ? -static_cast<int64_t>(errno) : static_cast<int64_t>(result);
}

// The runtime's fatal path: no abort, so no core dump.
extern "C" void kivo_contract_check_failed(const char* kind, const char* message) noexcept {
  std::string text = std::string(kivo::runtime::host_bytes(kind)) + " check failed: ";
  text += kivo::runtime::host_bytes(message);
  kivo::runtime::fatal(text);
}

extern "C" void kivo_index_out_of_bounds(int64_t length, int64_t index) noexcept {
  char text[120];
  std::snprintf(text, sizeof text, "index out of bounds: the length is %lld but the index is %lld",
                static_cast<long long>(length), static_cast<long long>(index));
  kivo::runtime::fatal(text);
}

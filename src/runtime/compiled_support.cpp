// The raw system call that generated code makes for itself (the stops of
// failed checks are in fault_report.cpp, which WebAssembly programs share).
#include <unistd.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdint>

#include "runtime/compiled_support.hpp"
#include "runtime/host.hpp"

extern "C" int64_t ombrel_syscall(int64_t number, int64_t a1, int64_t a2, int64_t a3, int64_t a4, int64_t a5,
                                  int64_t a6) noexcept {
  const long result = ::syscall(number, a1, a2, a3, a4, a5, a6);
  return result == -1 ? -static_cast<int64_t>(errno) : static_cast<int64_t>(result);
}

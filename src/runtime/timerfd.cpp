// The exported "timerfd_create" takes no arguments, unlike the C library's
// function of the same name, and interposes on it in kivoc's symbol table.
// This file therefore includes no header that declares the C library's one,
// and reaches the system call directly rather than through that name.
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace kivo::runtime::reactor {

extern "C" int64_t timerfd_create() noexcept {
  // TFD_NONBLOCK and TFD_CLOEXEC equal O_NONBLOCK and O_CLOEXEC.
  long fd = syscall(SYS_timerfd_create, CLOCK_MONOTONIC, O_NONBLOCK | O_CLOEXEC);
  return static_cast<int64_t>(fd);
}

void* timerfd_create_address() noexcept { return reinterpret_cast<void*>(&timerfd_create); }

}  // namespace kivo::runtime::reactor

// File descriptors for code that talks to the system directly: ownership that
// closes on every path out, and the retries that interrupts and short writes
// call for. Shared by the whole-file helpers and the runtime's file functions.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace kivo::support {

// Calls a system function again while a signal interrupts it.
template <class F>
auto retry_on_eintr(F f) {
  decltype(f()) r;
  do {
    r = f();
  } while (r == -1 && errno == EINTR);
  return r;
}

// Owns one descriptor (or none, when negative) and closes it when destroyed.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and returns errno, or 0: a deferred write error may surface
  // only here, so writers must look at it.
  int close() {
    int err = ::close(fd_) == 0 ? 0 : errno;
    fd_ = -1;
    return err;
  }

 private:
  int fd_;
};

// Writes all of `bytes`, going on after short writes and interrupts. Returns
// errno of the failing write, or 0.
int write_all(int fd, std::string_view bytes) noexcept;

}  // namespace kivo::support

// The JIT's "Result:" line, which starts on a line of its own whatever the
// program printed last.
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "runtime/host.hpp"

namespace kivo::runtime {

namespace {

// Whether the bytes written to stdout so far end inside a line.
std::atomic<bool> g_inside_line{false};

ssize_t write_noting_line_end(void*, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(STDOUT_FILENO, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  if (done > 0) g_inside_line.store(data[done - 1] != '\n', std::memory_order_relaxed);
  return done > 0 || size == 0 ? static_cast<ssize_t>(done) : -1;
}

}  // namespace

void watch_line_ends() noexcept {
  static const bool watching = [] {
    cookie_io_functions_t functions{};
    functions.write = write_noting_line_end;
    std::FILE* watched = fopencookie(nullptr, "w", functions);
    if (watched == nullptr) return false;
    std::setvbuf(watched, nullptr, _IOLBF, BUFSIZ);
    std::fflush(stdout);
    // glibc's stdout is an ordinary variable: printf in compiled code and
    // out() read it at each call.
    stdout = watched;
    return true;
  }();
  (void)watching;
}

void print_result_line(int64_t value) noexcept {
  std::FILE* f = out();
  std::fflush(f);
  const char* start = g_inside_line.load(std::memory_order_relaxed) ? "\n" : "";
  std::fprintf(f, "%sResult: %lld\n", start, static_cast<long long>(value));
  std::fflush(f);
}

}  // namespace kivo::runtime

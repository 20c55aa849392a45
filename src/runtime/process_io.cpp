// The runtime's stdout stream and the message of a failed allocation, the
// runtime's own use of the fatal path.
#include "runtime/host.hpp"

namespace kivo::runtime {

namespace {

// setvbuf must come before any other use of the stream, so the switch happens
// both during static initialisation and, as a fallback for code that runs
// earlier, on the first call of out().
std::FILE* line_buffered_stdout() noexcept {
  static const bool switched = std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ) == 0;
  (void)switched;
  return stdout;
}

[[maybe_unused]] const bool stdout_ready = (line_buffered_stdout(), true);

}  // namespace

std::FILE* out() noexcept { return line_buffered_stdout(); }

void fatal_allocation(uint64_t bytes) noexcept {
  if (bytes == 0) fatal("allocation failure: out of memory");
  char text[80];
  std::snprintf(text, sizeof text, "allocation failure: cannot allocate %llu bytes",
                static_cast<unsigned long long>(bytes));
  fatal(text);
}

}  // namespace kivo::runtime

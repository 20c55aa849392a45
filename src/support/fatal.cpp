#include "support/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace kivo::support {

void fatal(std::string_view message) noexcept {
  std::fflush(stdout);
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  // _Exit, not exit: other threads may hold locks that exit-time destructors
  // would need.
  std::_Exit(kFatalExitStatus);
}

}  // namespace kivo::support

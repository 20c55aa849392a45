/*
 * Writes a whole buffer to a descriptor, shrinking the view by what each call accepted.
 */
#include "support/fd.hpp"

#include <climits>

namespace kivo::support {

int write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    std::size_t chunk = bytes.size() < SSIZE_MAX ? bytes.size() : SSIZE_MAX;
    ssize_t n = retry_on_eintr([&] { return ::write(fd, bytes.data(), chunk); });
    if (n < 0) return errno;
    // Without this, a write that accepts nothing would loop forever.
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace kivo::support

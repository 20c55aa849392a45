#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "driver/driver.hpp"
#include "support/utf8.hpp"

namespace kivo::driver {

support::Result<std::string, Error> read_source_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(Error::os(errno, path));
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int code = errno;  // a directory opens fine and fails here with EISDIR
      ::close(fd);
      return failure(Error::os(code, path));
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (!support::is_valid_utf8(text)) return failure(Error::invalid_utf8(path));
  return text;
}

std::string_view strip_leading_boms(std::string_view text) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());
  return text;
}

}  // namespace kivo::driver

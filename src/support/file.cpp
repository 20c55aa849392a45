#include "support/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace kivo::support {

namespace {

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

// Closes on every path out of a function.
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

 private:
  int fd_;
};

int open_retrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace

std::string FileError::message() const {
  if (kind == Kind::NotRegularFile && code == 0) return "not a regular file";
  return os_error(code);
}

Result<std::string, FileError> read_file(const std::filesystem::path& path) {
  auto failure = [](FileError::Kind kind, int code) { return Failure<FileError>{{kind, code}}; };
  if (path.native().find('\0') != std::string::npos) return failure(FileError::Kind::Unreadable, EINVAL);
  // O_NONBLOCK so that opening a pipe without a writer does not wait; it
  // changes nothing for a regular file.
  Fd fd(open_retrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.ok()) {
    int err = errno;
    return failure(err == ENOENT || err == ENOTDIR ? FileError::Kind::NotFound : FileError::Kind::Unreadable, err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failure(FileError::Kind::Unreadable, errno);
  if (S_ISDIR(st.st_mode)) return failure(FileError::Kind::NotRegularFile, EISDIR);
  if (!S_ISREG(st.st_mode)) return failure(FileError::Kind::NotRegularFile, 0);
  std::string out;
  // Files under /proc report size 0 and still have content: the size is a
  // hint, the loop reads to the end whatever it says.
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(FileError::Kind::Unreadable, errno);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace kivo::support

/*
 * Replaces a file's content by writing a temporary sibling, flushing it and renaming it over the
 * target. The first error after the temporary file is opened is kept, prevents the rename and
 * leads to that file's removal. A process-wide limit, read by the write loop, lets tests force a
 * failure partway through.
 */
#include "package/fs_atomic.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace kivo::package {
namespace {

std::atomic<long long> g_fail_after{-1};
std::atomic<unsigned> g_counter{0};

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

// Writes everything, retrying short writes and interrupts; returns errno or 0.
int write_all(int fd, std::string_view bytes) {
  long long limit = g_fail_after.load();
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = bytes.size() - done;
    // With a limit of 10 and 25 bytes to write, the first chunk is cut to 10; once those are
    // written, the next pass returns EIO.
    if (limit >= 0) {
      if (static_cast<long long>(done) >= limit) return EIO;
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(limit) - done);
    }
    ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::path dir = path.parent_path();
  // The process id and counter keep the names of concurrent writers apart; sharing the directory
  // keeps the rename within one file system.
  std::string temp = (dir / fmt::format(".{}.tmp.{}.{}", path.filename().string(), ::getpid(), g_counter++)).string();
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_error(errno));

  // A replaced file keeps its permission bits.
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);

  int err = write_all(fd, bytes);
  // Flushed before the rename, or a crash could leave the new name on incomplete data.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return fail(os_error(err));
  }
  // Make the rename itself durable.
  int dir_fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  return ok_status();
}

namespace testing {
void fail_atomic_writes_after(std::optional<std::size_t> bytes) {
  g_fail_after = bytes ? static_cast<long long>(*bytes) : -1;
}
}  // namespace testing

}  // namespace kivo::package

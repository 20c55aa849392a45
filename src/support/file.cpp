#include "support/file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "support/fd.hpp"

namespace kivo::support {

namespace {

std::atomic<long long> g_fail_after{-1};
std::atomic<unsigned> g_counter{0};

// The file a chain of symbolic links ends at: renaming over a link would
// replace the link itself and leave the file it names untouched. Each
// relative link is read against the directory holding it.
Result<std::filesystem::path> final_target(std::filesystem::path path) {
  // The system's own limit on links followed in one lookup (Linux: 40).
  constexpr int kMaxLinks = 40;
  for (int followed = 0;; ++followed) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;  // a new file, or the end of a dangling link
      return fail(os_error(errno));
    }
    if (!S_ISLNK(st.st_mode)) return path;
    if (followed == kMaxLinks) return fail(os_error(ELOOP));
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return fail(os_error(errno));
    link.resize(static_cast<std::size_t>(n));
    std::filesystem::path next(link);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

// A name for the temporary in `dir` that no other writer uses. It carries
// the target's name when that fits the directory's name limit; a long target
// name would push it past the limit, so then it is short and unrelated.
std::filesystem::path temporary_beside(const std::filesystem::path& dir, const std::filesystem::path& target) {
  unsigned n = g_counter++;
  std::string name = fmt::format(".{}.tmp.{}.{}", target.filename().string(), ::getpid(), n);
  long name_max = ::pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  if (name.size() > static_cast<std::size_t>(name_max)) name = fmt::format(".tmp.{}.{}", ::getpid(), n);
  return dir / name;
}

}  // namespace

std::string os_error(int err) { return fmt::format("{} (os error {})", std::strerror(err), err); }

std::string FileError::message() const {
  if (kind == Kind::NotRegularFile && code == 0) return "not a regular file";
  if (kind == Kind::TooLarge) return fmt::format("file is larger than {} bytes", limit);
  return os_error(code);
}

namespace {

Result<std::string, FileError> read_whole(const std::filesystem::path& path, std::optional<std::size_t> max_bytes,
                                          bool streams_too) {
  auto failure = [](FileError::Kind kind, int code) { return Failure<FileError>{{kind, code}}; };
  if (path.native().find('\0') != std::string::npos) return failure(FileError::Kind::Unreadable, EINVAL);
  // O_NONBLOCK so that opening a pipe without a writer does not wait; it
  // changes nothing for a regular file.
  Fd fd(retry_on_eintr([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
  if (!fd.ok()) {
    int err = errno;
    return failure(err == ENOENT || err == ENOTDIR ? FileError::Kind::NotFound : FileError::Kind::Unreadable, err);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failure(FileError::Kind::Unreadable, errno);
  if (S_ISDIR(st.st_mode)) return failure(FileError::Kind::NotRegularFile, EISDIR);
  const bool stream = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode);
  if (!S_ISREG(st.st_mode) && !(streams_too && stream)) return failure(FileError::Kind::NotRegularFile, 0);
  // A stream is read to its end: waiting for a writer is what a pipe is for.
  if (stream) {
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags == -1 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) == -1) {
      return failure(FileError::Kind::Unreadable, errno);
    }
  }
  const std::size_t limit = max_bytes.value_or(SIZE_MAX);
  auto too_large = [&] { return Failure<FileError>{{FileError::Kind::TooLarge, 0, limit}}; };
  if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > limit) return too_large();
  std::string out;
  // Files under /proc report size 0 and still have content: the size is a
  // hint, the loop reads to the end whatever it says.
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = retry_on_eintr([&] { return ::read(fd.get(), buffer, sizeof buffer); });
    if (n < 0) return failure(FileError::Kind::Unreadable, errno);
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > limit - out.size()) return too_large();
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

Result<std::string, FileError> read_file(const std::filesystem::path& path, std::optional<std::size_t> max_bytes) {
  return read_whole(path, max_bytes, false);
}

Result<std::string, FileError> read_file_or_stream(const std::filesystem::path& path,
                                                   std::optional<std::size_t> max_bytes) {
  return read_whole(path, max_bytes, true);
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  if (path.native().find('\0') != std::string::npos) return fail(os_error(EINVAL));
  auto resolved = final_target(path);
  if (!resolved) return fail(resolved.error());
  const std::filesystem::path& target = *resolved;
  std::filesystem::path dir = target.parent_path();
  std::filesystem::path temp = temporary_beside(dir, target);
  Fd fd(retry_on_eintr([&] { return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
  if (!fd.ok()) return fail(os_error(errno));

  struct stat old {};
  if (::stat(target.c_str(), &old) == 0) ::fchmod(fd.get(), old.st_mode & 07777);

  // A test may cut the write short to see a failure mid-file.
  long long limit = g_fail_after.load();
  std::string_view written = bytes;
  if (limit >= 0 && static_cast<std::size_t>(limit) < bytes.size()) written = bytes.substr(0, limit);
  int err = write_all(fd.get(), written);
  if (err == 0 && written.size() < bytes.size()) err = EIO;
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  int close_err = fd.close();
  if (err == 0) err = close_err;
  if (err == 0 && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return fail(os_error(err));
  }
  // Without this the rename itself may be lost in a crash.
  const char* dir_name = dir.empty() ? "." : dir.c_str();
  Fd dir_fd(retry_on_eintr([&] { return ::open(dir_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (dir_fd.ok()) ::fsync(dir_fd.get());
  return ok_status();
}

namespace testing {
void fail_atomic_writes_after(std::optional<std::size_t> bytes) {
  g_fail_after = bytes ? static_cast<long long>(*bytes) : -1;
}
}  // namespace testing

}  // namespace kivo::support

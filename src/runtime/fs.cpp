// File-system host functions: whole-file reads and writes, directories,
// renames and copies, metadata and canonical paths. Needs the tracked
// allocator for text results; guarantees that every operating-system failure
// becomes -1 (0 for the truth-valued queries) and that a path is the lenient
// UTF-8 reading of its argument, so a path with invalid bytes names the file
// with U+FFFD in their place. Nothing here keeps state between calls.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "runtime/host.hpp"
#include "support/fd.hpp"
#include "support/file.hpp"

namespace kivo::runtime::fs {

namespace {

std::string path_of(const char* p) { return utf8_lossy(host_bytes(p)); }

using support::Fd;

bool stat_of(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// mkdir of every missing ancestor, then of `path`; success when it ends up a
// directory (also when another thread or process created it meanwhile).
bool create_all(const std::string& path) {
  if (path.empty()) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  struct stat st;
  if (errno == EEXIST) return stat_of(path, st) && S_ISDIR(st.st_mode);
  if (errno != ENOENT) return false;
  size_t end = path.find_last_not_of('/');
  size_t slash = end == std::string::npos ? std::string::npos : path.rfind('/', end);
  if (slash == std::string::npos) return false;
  size_t parent_end = path.find_last_not_of('/', slash);
  if (parent_end != std::string::npos && !create_all(path.substr(0, parent_end + 1))) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  return errno == EEXIST && stat_of(path, st) && S_ISDIR(st.st_mode);
}

}  // namespace

// Replaces the file's content with `len` bytes, creating it when missing.
bool write_whole_file(const std::string& path, const void* data, size_t len) {
  if (path.find('\0') != std::string::npos) return false;
  Fd fd(retry_on_eintr([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); }));
  if (!fd.ok()) return false;
  int err = support::write_all(fd.get(), std::string_view(static_cast<const char*>(data), len));
  int close_err = fd.close();
  return err == 0 && close_err == 0;
}

// realpath, decoded leniently; nullopt when the path does not resolve.
std::optional<std::string> canonical_path(const char* p) {
  std::string path = path_of(p);
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string text = utf8_lossy(resolved);
  std::free(resolved);
  return text;
}

extern "C" {

char* fs_read_to_string(const char* path) noexcept {
  return no_throw([&]() -> char* {
    auto content = support::read_file(path_of(path));
    // A NUL would cut the host string short, so such a file is not text here.
    if (!content || !is_valid_utf8(*content) || content->find('\0') != std::string::npos) {
      return kFailedText;
    }
    return new_host_string(*content);
  });
}

int64_t fs_write(const char* path, const void* data, int64_t len) noexcept {
  return no_throw([&] {
    size_t size = data == nullptr || len <= 0 ? 0 : static_cast<size_t>(len);
    return write_whole_file(path_of(path), data, size) ? int64_t{0} : int64_t{-1};
  });
}

int64_t fs_create_dir(const char* path) noexcept {
  return no_throw([&] { return ::mkdir(path_of(path).c_str(), 0777) == 0 ? 0 : -1; });
}

int64_t fs_create_dir_all(const char* path) noexcept {
  return no_throw([&] { return create_all(path_of(path)) ? 0 : -1; });
}

int64_t fs_remove_file(const char* path) noexcept {
  return no_throw([&] { return ::unlink(path_of(path).c_str()) == 0 ? 0 : -1; });
}

int64_t fs_remove_dir(const char* path) noexcept {
  return no_throw([&] { return ::rmdir(path_of(path).c_str()) == 0 ? 0 : -1; });
}

int64_t fs_rename(const char* from, const char* to) noexcept {
  return no_throw(
      [&] { return ::rename(path_of(from).c_str(), path_of(to).c_str()) == 0 ? 0 : -1; });
}

int64_t fs_copy(const char* from, const char* to) noexcept {
  return no_throw([&]() -> int64_t {
    std::string source = path_of(from), target = path_of(to);
    Fd in(retry_on_eintr([&] { return ::open(source.c_str(), O_RDONLY | O_CLOEXEC); }));
    struct stat st;
    if (!in.ok() || ::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    // Opening the target truncates it, so a copy onto the source itself would
    // destroy the data it is about to read.
    struct stat existing;
    if (stat_of(target, existing) && existing.st_dev == st.st_dev && existing.st_ino == st.st_ino) {
      return -1;
    }
    Fd out(retry_on_eintr([&] {
      return ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
    }));
    if (!out.ok()) return -1;
    char buf[65536];
    for (;;) {
      ssize_t n = retry_on_eintr([&] { return ::read(in.get(), buf, sizeof buf); });
      if (n < 0) return -1;
      if (n == 0) break;
      if (support::write_all(out.get(), std::string_view(buf, static_cast<size_t>(n))) != 0) return -1;
    }
    // The target may have existed with other permission bits.
    if (::fchmod(out.get(), st.st_mode & 07777) != 0) return -1;
    return out.close() == 0 ? 0 : -1;
  });
}

int64_t fs_exists(const char* path) noexcept {
  return no_throw([&] {
    struct stat st;
    return stat_of(path_of(path), st) ? 1 : 0;
  });
}

int64_t fs_is_file(const char* path) noexcept {
  return no_throw([&] {
    struct stat st;
    return stat_of(path_of(path), st) && S_ISREG(st.st_mode) ? 1 : 0;
  });
}

int64_t fs_is_dir(const char* path) noexcept {
  return no_throw([&] {
    struct stat st;
    return stat_of(path_of(path), st) && S_ISDIR(st.st_mode) ? 1 : 0;
  });
}

int64_t fs_metadata_len(const char* path) noexcept {
  return no_throw([&] {
    struct stat st;
    return stat_of(path_of(path), st) ? static_cast<int64_t>(st.st_size) : int64_t{-1};
  });
}

char* fs_read_dir(const char* path) noexcept {
  return no_throw([&]() -> char* {
    DIR* dir = ::opendir(path_of(path).c_str());
    if (dir == nullptr) return kFailedText;
    std::string names;
    bool first = true;
    for (;;) {
      errno = 0;
      dirent* entry = ::readdir(dir);
      if (entry == nullptr) break;  // the end, or an unreadable rest: skipped
      std::string_view name(entry->d_name);
      if (name == "." || name == ".." || !is_valid_utf8(name)) continue;
      if (!first) names += ',';
      names += name;
      first = false;
    }
    ::closedir(dir);
    return new_host_string(names);
  });
}

char* fs_canonicalize(const char* path) noexcept {
  return no_throw([&]() -> char* {
    auto text = canonical_path(path);
    return text ? new_host_string(*text) : kFailedText;
  });
}

}  // extern "C"

}  // namespace kivo::runtime::fs

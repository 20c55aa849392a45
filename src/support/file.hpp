// Whole files: reading one into memory, and replacing one atomically so that
// readers see the old content or the new, never a torn file. Every subsystem
// that reads or replaces a whole file goes through these two.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace kivo::support {

// The system's text for errno `err` in the one form every file error uses:
// "No such file or directory (os error 2)".
std::string os_error(int err);

struct FileError {
  enum class Kind {
    NotFound,        // no file at the path (ENOENT, or a missing directory on the way)
    Unreadable,      // the system refused to open or read it
    NotRegularFile,  // a directory, device, pipe or socket
    TooLarge,        // more bytes than the caller's limit
  };
  Kind kind;
  // errno of the failing call: EISDIR for a directory, 0 for another file
  // that is not a regular one or one too large.
  int code;
  std::size_t limit = 0;  // the limit a TooLarge file exceeded

  // "No such file or directory (os error 2)", or "not a regular file".
  std::string message() const;
};

// The system's text for an errno value: "No such file or directory (os error 2)".
std::string os_error(int err);

// The whole content of the regular file at `path`. A path holding a NUL byte
// is refused (the system would read a different file). Other kinds of file
// are refused before they are read, so a pipe or a device never blocks here.
// A file of more than `max_bytes` is refused as TooLarge without being held
// whole: by its size when it has one, else as soon as more arrives.
Result<std::string, FileError> read_file(const std::filesystem::path& path,
                                         std::optional<std::size_t> max_bytes = std::nullopt);
// read_file that also reads a pipe, socket or character device (standard
// input, a process substitution) to its end; `max_bytes` bounds an endless
// one such as /dev/zero.
Result<std::string, FileError> read_file_or_stream(const std::filesystem::path& path,
                                                   std::optional<std::size_t> max_bytes = std::nullopt);

// Writes `bytes` to a temporary file beside the target, flushes it to disk,
// renames it over the target and flushes the directory. A symbolic link is
// followed to the file it finally names, which is replaced while every link
// stays (a dangling link gets its target created). A replaced file keeps its
// permission bits. On failure the temporary is gone, the old file untouched,
// and the error is the system's message.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

namespace testing {
// Makes the next atomic writes fail after this many bytes (nullopt: never).
void fail_atomic_writes_after(std::optional<std::size_t> bytes);
}  // namespace testing

}  // namespace kivo::support

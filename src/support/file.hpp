// Whole files: reading one into memory. Every subsystem that reads a whole
// file goes through it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace kivo::support {

struct FileError {
  enum class Kind {
    NotFound,        // no file at the path (ENOENT, or a missing directory on the way)
    Unreadable,      // the system refused to open or read it
    NotRegularFile,  // a directory, device, pipe or socket
  };
  Kind kind;
  // errno of the failing call: EISDIR for a directory, 0 for another file
  // that is not a regular one.
  int code;

  // "No such file or directory (os error 2)", or "not a regular file".
  std::string message() const;
};

// The whole content of the regular file at `path`. A path holding a NUL byte
// is refused (the system would read a different file). Other kinds of file
// are refused before they are read, so a pipe or a device never blocks here.
Result<std::string, FileError> read_file(const std::filesystem::path& path);

}  // namespace kivo::support

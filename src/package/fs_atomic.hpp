// File helpers of the package manager. Files that hold user data are replaced
// atomically: readers see the old content or the new, never a torn file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "package/result.hpp"

namespace kivo::package {

// Writes `bytes` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. On failure the temporary file is removed, the old
// file is untouched, and the error is the system's message.
Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

namespace testing {
// Makes the next atomic writes fail after this many bytes (nullopt: never).
void fail_atomic_writes_after(std::optional<std::size_t> bytes);
}  // namespace testing

}  // namespace kivo::package

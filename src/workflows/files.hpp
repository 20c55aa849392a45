// File-system, console and text steps that every workflow generator shares;
// file steps fail with WorkflowError::FileSystem and the system's error text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "workflows/error.hpp"

namespace kivo::workflows {

// Makes `dir` and its missing parents (0777 before the umask); a directory
// that exists already is no error.
WorkflowStatus make_directories(const std::filesystem::path& dir);

// Creates or replaces the file at `path` with `bytes`, atomically.
WorkflowStatus replace_file(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` to a file that must not exist yet. Gives false when a file
// (or a link, even a dangling one) is in the way, which is then untouched.
WorkflowResult<bool> create_new_file(const std::filesystem::path& path, std::string_view bytes);

// A path as text for messages: bytes that are not UTF-8 read as U+FFFD.
std::string path_text(const std::filesystem::path& path);

// The lines of `text`: each ends at LF, a CR just before the LF goes with
// it, a last line without LF counts, and the empty rest after a final LF is
// no line.
std::vector<std::string_view> split_lines(std::string_view text);

// Writes a progress line to standard output and flushes it, so lines keep
// their order with anything the caller prints.
void print_out(std::string_view text);

}  // namespace kivo::workflows

// The file record of compiled programs: a path and nothing else. Each read or
// write opens the file, moves its whole content and closes it again, so a
// record never holds a descriptor and two records of one path always agree.
#include <cstdlib>
#include <cstring>

#include "runtime/host.hpp"
#include "support/file.hpp"

namespace kivo::stdlib::io {

namespace {

std::string path_of(const File& file) { return std::string(file.data, file.length); }

}  // namespace

extern "C" {

File* file_open(const char* path, uint64_t len) noexcept {
  return runtime::no_throw([&] {
    std::string text =
        path == nullptr ? std::string() : runtime::utf8_lossy(std::string_view(path, len));
    auto* file = static_cast<File*>(std::malloc(sizeof(File)));
    if (file == nullptr) runtime::fatal_allocation(sizeof(File));
    file->capacity = text.size();
    file->length = text.size();
    file->data = static_cast<char*>(std::malloc(text.size() + 1));
    if (file->data == nullptr) runtime::fatal_allocation(text.size() + 1);
    std::memcpy(file->data, text.data(), text.size());
    return file;
  });
}

int64_t file_read(File* file, void* buf, uint64_t cap) noexcept {
  if (file == nullptr) return -1;
  return runtime::no_throw([&]() -> int64_t {
    auto content = support::read_file(path_of(*file));
    if (!content) return -1;
    size_t count = std::min<uint64_t>(cap, content->size());
    if (count == 0) return 0;
    if (buf == nullptr) return -1;
    std::memcpy(buf, content->data(), count);
    return static_cast<int64_t>(count);
  });
}

int64_t file_write(File* file, const void* data, uint64_t len) noexcept {
  if (file == nullptr || len > INT64_MAX || (data == nullptr && len > 0)) return -1;
  return runtime::no_throw([&]() -> int64_t {
    if (!runtime::fs::write_whole_file(path_of(*file), data, len)) return -1;
    return static_cast<int64_t>(len);
  });
}

bool file_close(File* file) noexcept {
  if (file == nullptr) return false;
  std::free(file->data);
  std::free(file);
  return true;
}

}  // extern "C"

}  // namespace kivo::stdlib::io

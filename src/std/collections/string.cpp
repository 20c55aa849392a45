// Boxed growable strings: a general-heap record {capacity, data, length}
// owning UTF-8 bytes (no NUL). Records live until the process ends.
#include <cstdlib>
#include <cstring>

#include "runtime/host.hpp"

namespace kivo::stdlib::collections {

namespace {

// Strings are built by box, which copies the bytes into a fresh record, and read through text_of,
// which turns a null handle into empty text. Joining therefore leaves both operands unchanged and
// returns a new record.
struct KivoString {
  uint64_t capacity;
  char* data;
  uint64_t length;
};

void* box(std::string_view text) noexcept {
  auto* s = static_cast<KivoString*>(std::malloc(sizeof(KivoString)));
  if (s == nullptr) runtime::fatal_allocation(sizeof(KivoString));
  s->capacity = text.size();
  s->length = text.size();
  // Empty text keeps a null pointer with length 0, which avoids a zero-size malloc whose null
  // result would pass for a failure.
  s->data = nullptr;
  if (!text.empty()) {
    s->data = static_cast<char*>(std::malloc(text.size()));
    if (s->data == nullptr) runtime::fatal_allocation(text.size());
    std::memcpy(s->data, text.data(), text.size());
  }
  return s;
}

std::string_view text_of(const void* str) noexcept {
  if (str == nullptr) return {};
  auto* s = static_cast<const KivoString*>(str);
  return {s->data, static_cast<std::size_t>(s->length)};
}

}  // namespace

extern "C" {

void* string_new() noexcept { return box({}); }

// The stored length is that of the utf8_lossy result, so it can differ from len.
void* string_from(const char* data, uint64_t len) noexcept {
  if (data == nullptr) return box({});  // nothing to read
  return runtime::no_throw([&] { return box(runtime::utf8_lossy(std::string_view(data, len))); });
}

// Counts bytes, not characters: "é" gives 2.
uint64_t string_len(const void* str) noexcept { return text_of(str).size(); }

bool string_is_empty(const void* str) noexcept { return text_of(str).empty(); }

void* string_concat(const void* a, const void* b) noexcept {
  return runtime::no_throw([&] {
    std::string joined(text_of(a));
    joined += text_of(b);
    return box(joined);
  });
}

}  // extern "C"

}  // namespace kivo::stdlib::collections

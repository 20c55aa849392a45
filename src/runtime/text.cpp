// The host-string conventions shared by every text-handling host function: a
// null argument is absent, invalid UTF-8 reads as the empty text, and a text
// result is a new tracked block ending in a NUL.
#include <cstdlib>
#include <cstring>

#include "runtime/host.hpp"

namespace kivo::runtime {

size_t utf8_count(std::string_view text) noexcept {
  size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

std::string_view host_bytes(const char* s) noexcept {
  return s == nullptr ? std::string_view{} : std::string_view{s};
}

std::optional<std::string_view> host_text(const char* s) noexcept {
  if (s == nullptr) return std::nullopt;
  std::string_view bytes{s};
  if (!is_valid_utf8(bytes)) return std::string_view{};
  return bytes;
}

char* new_host_string(std::string_view text) noexcept {
  auto* block = static_cast<char*>(stdlib::std_malloc(text.size() + 1));
  if (!text.empty()) std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';  // already zero; kept for the reader
  return block;
}

// Tracked like a host string, so a program that releases one is sound.
char* new_heap_text(std::string_view text) noexcept { return new_host_string(text); }

}  // namespace kivo::runtime

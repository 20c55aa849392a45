// The host-string conventions shared by every text-handling host function: a
// null argument is absent, invalid UTF-8 reads as the empty text, and a text
// result is a new tracked block ending in a NUL. Also the texts a `String`
// variable grows in place.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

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

// ---- texts that grow in place -------------------------------------------------
// A `String` variable that is appended to holds a text with room to spare:
// a tracked block, its length and capacity recorded here. Lowering hands
// such a text to nothing but its variable: before any other place may take
// it, the variable's read shares it (`kivo_str_share`), which takes it out of
// the record. So a recorded text has one holder, which may append into its
// spare room and release the block it outgrows; any other text is copied
// into a new recorded one by the first append, and left as it was.
namespace kivo::runtime::host {

namespace {

struct Growth {
  uint64_t length;
  uint64_t capacity;  // bytes of text the block holds, its NUL aside
};

struct GrowingTexts {
  std::mutex lock;
  std::unordered_map<const char*, Growth> texts;
};

GrowingTexts& growing_texts() noexcept {
  static auto* texts = new GrowingTexts;  // never destroyed: texts outlive statics
  return *texts;
}

constexpr uint64_t kLeastCapacity = 8;
// Far below what a block's size (capacity and NUL) may reach.
constexpr uint64_t kMostCapacity = uint64_t{1} << 60;

// Room for `needed` bytes after `held`: twice what was held, so n appends
// copy O(n) bytes in all, and never less than needed.
uint64_t capacity_for(uint64_t held, uint64_t needed) noexcept {
  const uint64_t capacity = std::max({held < kMostCapacity ? 2 * held : held, needed, kLeastCapacity});
  if (capacity > kMostCapacity) fatal_allocation(capacity);
  return capacity;
}

uint64_t joined_length(uint64_t a, uint64_t b) noexcept {
  uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) fatal_allocation(UINT64_MAX);
  return sum;
}

// `s` followed by `piece`: in place when `s` is a recorded text, else in
// a new recorded block. `piece` may lie inside `s`.
char* append_text(char* s, std::string_view piece) noexcept {
  GrowingTexts& record = growing_texts();
  std::lock_guard guard(record.lock);
  auto found = s == nullptr ? record.texts.end() : record.texts.find(s);
  if (found == record.texts.end()) {
    const std::string_view head = host_text(s).value_or(std::string_view{});
    const uint64_t length = joined_length(head.size(), piece.size());
    const uint64_t capacity = capacity_for(head.size(), length);
    auto* block = static_cast<char*>(stdlib::std_malloc(capacity + 1));
    // An empty view may hold no address at all, which memcpy must not be given.
    if (!head.empty()) std::memcpy(block, head.data(), head.size());
    if (!piece.empty()) std::memcpy(block + head.size(), piece.data(), piece.size());
    no_throw([&] { record.texts.emplace(block, Growth{length, capacity}); });
    return block;
  }
  Growth growth = found->second;
  const uint64_t length = joined_length(growth.length, piece.size());
  if (length > growth.capacity) {
    // The piece is read before the block moves.
    const auto at = reinterpret_cast<uintptr_t>(piece.data());
    const auto start = reinterpret_cast<uintptr_t>(s);
    const bool inside = at >= start && at - start <= growth.capacity;
    const std::string kept = inside ? no_throw([&] { return std::string(piece); }) : std::string();
    if (inside) piece = kept;
    growth.capacity = capacity_for(growth.capacity, length);
    record.texts.erase(found);
    s = static_cast<char*>(stdlib::std_realloc(s, static_cast<int64_t>(growth.capacity + 1)));
    if (!piece.empty()) std::memcpy(s + growth.length, piece.data(), piece.size());
    s[length] = '\0';
    no_throw([&] { record.texts.emplace(s, Growth{length, growth.capacity}); });
    return s;
  }
  if (!piece.empty()) std::memmove(s + growth.length, piece.data(), piece.size());
  s[length] = '\0';
  found->second.length = length;
  return s;
}

}  // namespace

extern "C" {

char* kivo_str_append(char* s, const char* piece) noexcept {
  return append_text(s, host_text(piece).value_or(std::string_view{}));
}

char* kivo_str_append_char(char* s, int64_t c) noexcept {
  // As `to_string_char`: a text ends at its first zero byte.
  if (c == 0) fatal("the character '\\0' cannot be put into a String");
  const std::string text = no_throw([&] { return char_text(c); });
  return append_text(s, text);
}

void kivo_str_share(const char* s) noexcept {
  if (s == nullptr) return;
  GrowingTexts& record = growing_texts();
  std::lock_guard guard(record.lock);
  record.texts.erase(s);
}

}  // extern "C"

}  // namespace kivo::runtime::host

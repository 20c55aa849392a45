// UTF-8 reading and the host-string conventions shared by every text-handling
// host function: a null argument is absent, invalid UTF-8 reads as the empty
// text, and a text result is a new tracked block ending in a NUL.
#include <cstdlib>
#include <cstring>

#include "runtime/host.hpp"

namespace kivo::runtime {

namespace {

constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes one scalar at `i`. An ill-formed sequence yields kInvalid and moves
// `i` past its maximal subpart (the longest prefix that could still have
// started a well-formed sequence), so one U+FFFD replaces it in lossy reads.
char32_t decode_step(std::string_view s, size_t& i) noexcept {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = at(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int extra = 0;
  char32_t cp = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    ++i;
    return kInvalid;
  }
  ++i;
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return kInvalid;
    unsigned char c = at(i);
    unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
    if (c < min || c > max) return kInvalid;
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return cp;
}

}  // namespace

bool utf8_valid(std::string_view bytes) noexcept {
  size_t i = 0;
  while (i < bytes.size()) {
    if (decode_step(bytes, i) == kInvalid) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t from = i;
    char32_t cp = decode_step(bytes, i);
    if (cp == kInvalid) {
      append_utf8(out, 0xFFFD);
    } else {
      out.append(bytes.substr(from, i - from));
    }
  }
  return out;
}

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
  if (!utf8_valid(bytes)) return std::string_view{};
  return bytes;
}

char* new_host_string(std::string_view text) noexcept {
  auto* block = static_cast<char*>(stdlib::std_malloc(text.size() + 1));
  if (!text.empty()) std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';  // already zero; kept for the reader
  return block;
}

char* new_heap_text(std::string_view text) noexcept {
  auto* block = static_cast<char*>(std::malloc(text.size() + 1));
  if (block == nullptr) fatal_allocation(text.size() + 1);
  if (!text.empty()) std::memcpy(block, text.data(), text.size());
  block[text.size()] = '\0';
  return block;
}

}  // namespace kivo::runtime

/*
 * Reading and writing of UTF-8 on plain byte strings. All multi-byte decoding goes through
 * next_scalar, which checks each byte as it advances the caller's index, so the forward decoder,
 * the validator and the lossy copy agree on where a sequence ends. The backward decoder only
 * guesses a start and lets next_scalar confirm it. No state is kept between calls beyond the index
 * the caller passes in.
 */
#include "support/utf8.hpp"

namespace kivo::support {

// The index must be below s.size(), since the lead byte is read before any bounds check.
std::optional<char32_t> next_scalar(std::string_view s, std::size_t& i) noexcept {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = at(i);
  ++i;
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  // The second byte's range is narrower after some leads: that is what rules
  // out overlongs, surrogates and values past U+10FFFF without decoding them.
  unsigned char lo = 0x80, hi = 0xBF;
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
    return std::nullopt;
  }
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size()) return std::nullopt;
    unsigned char c = at(i);
    // A byte out of range is not consumed, so the next call reads it as a possible lead: E2 82 41
    // fails after two bytes, and 41 then decodes as "A".
    if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) return std::nullopt;
    // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (c & 0x3F);
    ++i;
  }
  return cp;
}

char32_t decode_utf8(std::string_view text, std::size_t& pos) noexcept {
  return next_scalar(text, pos).value_or(kReplacementCharacter);
}

char32_t decode_utf8_before(std::string_view text, std::size_t& end) noexcept {
  // Needs end >= 1, or the subtraction wraps around. The loop then steps back over continuation
  // bytes, to end - 4 at the furthest.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  std::size_t pos = start;
  auto cp = next_scalar(text, pos);
  // The sequence must also stop exactly at the old end. For "A" followed by a stray 0x80, decoding
  // from "A" succeeds but stops one byte short, so the 0x80 becomes U+FFFD by itself.
  if (cp && pos == end) {
    end = start;
    return *cp;
  }
  --end;
  return kReplacementCharacter;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_valid_utf8(std::string_view bytes) noexcept {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
    } else if (!next_scalar(bytes, i)) {
      return false;
    }
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // A starting size, not a bound: one bad byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t from = i;
    if (next_scalar(bytes, i)) {
      out.append(bytes.substr(from, i - from));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
  }
  return out;
}

}  // namespace kivo::support

#include "support/text.hpp"

#include <cctype>

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "support/fatal.hpp"
#include "support/utf8.hpp"

namespace kivo::support {

bool is_white_space(char32_t cp) noexcept {
  // ASCII answered here: ICU is opened only for text that needs it.
  if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
  return u_isUWhiteSpace(static_cast<UChar32>(cp));
}

std::string_view trim_white_space_front(std::string_view text) noexcept {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_white_space(decode_utf8(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_white_space_back(std::string_view text) noexcept {
  std::size_t end = text.size();
  while (end > 0) {
    std::size_t start = end;
    if (!is_white_space(decode_utf8_before(text, start))) break;
    end = start;
  }
  return text.substr(0, end);
}

std::string_view trim_white_space(std::string_view text) noexcept {
  return trim_white_space_back(trim_white_space_front(text));
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < text.size()) {
    std::size_t next = pos;
    bool space = is_white_space(decode_utf8(text, next));
    if (space && word_start != std::string_view::npos) {
      words.push_back(text.substr(word_start, pos - word_start));
      word_start = std::string_view::npos;
    } else if (!space && word_start == std::string_view::npos) {
      word_start = pos;
    }
    pos = next;
  }
  if (word_start != std::string_view::npos) words.push_back(text.substr(word_start));
  return words;
}

namespace {

using CaseFn = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Runs one ICU case mapping over UTF-8. ICU lengths are 32-bit, so a long
// text goes in pieces cut before a lead byte (a sequence is never split; only
// a final sigma at a cut could see the wrong context). Bytes that are not
// UTF-8 pass through unchanged.
std::string map_case(std::string_view text, CaseFn fn) {
  if (text.empty()) return {};
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    // ASCII maps letter for letter, as ICU maps it, without opening ICU.
    std::string out(text);
    const bool upper = fn == ucasemap_utf8ToUpper;
    for (char& c : out) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  constexpr std::size_t kPiece = std::size_t{1} << 28;  // three times this fits in 32 bits
  UErrorCode err = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", 0, &err);  // root locale: no language rules
  if (U_FAILURE(err)) fatal("case mapping is unavailable");
  std::string out;
  while (!text.empty()) {
    std::size_t n = text.size();
    if (n > kPiece) {
      n = kPiece;
      while (n > kPiece - 4 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    }
    std::size_t at = out.size();
    // Mappings lengthen text at most three times; the first guess is grown
    // once if a piece needs more.
    out.resize(at + n * 3 + 4);
    auto run = [&] {
      err = U_ZERO_ERROR;
      return fn(map, out.data() + at, static_cast<int32_t>(out.size() - at), text.data(), static_cast<int32_t>(n),
                &err);
    };
    int32_t written = run();
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(at + static_cast<std::size_t>(written) + 1);
      written = run();
    }
    if (U_FAILURE(err)) fatal("case mapping failed");
    out.resize(at + static_cast<std::size_t>(written));
    text.remove_prefix(n);
  }
  ucasemap_close(map);
  return out;
}

}  // namespace

std::string to_upper(std::string_view text) { return map_case(text, ucasemap_utf8ToUpper); }
std::string to_lower(std::string_view text) { return map_case(text, ucasemap_utf8ToLower); }
std::string to_lower_case(std::string_view text) { return to_lower(utf8_lossy(text)); }

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

std::string replace_words(std::string_view text, const std::map<std::string, std::string, std::less<>>& words) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (!is_word_char(text[at])) {
      out += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && is_word_char(text[end])) ++end;
    const std::string_view word = text.substr(at, end - at);
    auto found = words.find(word);
    out += found == words.end() ? word : std::string_view(found->second);
    at = end;
  }
  return out;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  return join(parts, separator, [](const std::string& part) -> const std::string& { return part; });
}

}  // namespace kivo::support

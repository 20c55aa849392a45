// Host strings: the text functions compiled programs call on NUL-terminated
// UTF-8. Needs the tracked allocator for results; guarantees that null and
// invalid UTF-8 never fail (null gives null/0/-1, invalid text reads as ""),
// that every text result is a new tracked block, and that pattern searches run
// in time linear in the text and pattern.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include "runtime/host.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::runtime {

std::string char_text(int64_t c) {
  const bool scalar = c >= 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
  std::string text;
  append_utf8(text, scalar ? static_cast<char32_t>(c) : U'\uFFFD');
  return text;
}

}  // namespace kivo::runtime

namespace kivo::runtime::host {

namespace {

// Knuth-Morris-Pratt search: linear in text plus pattern whatever the input,
// unlike the quadratic worst case of a plain find.
class Finder {
 public:
  explicit Finder(std::string_view pattern) : pattern_(pattern), fail_(pattern.size(), 0) {
    for (size_t i = 1, k = 0; i < pattern.size(); ++i) {
      while (k > 0 && pattern[i] != pattern[k]) k = fail_[k - 1];
      if (pattern[i] == pattern[k]) ++k;
      fail_[i] = k;
    }
  }

  // Offset of the first match starting at or after `from`, or npos.
  size_t next(std::string_view text, size_t from) const noexcept {
    size_t k = 0;
    for (size_t i = from; i < text.size(); ++i) {
      while (k > 0 && text[i] != pattern_[k]) k = fail_[k - 1];
      if (text[i] == pattern_[k]) ++k;
      if (k == pattern_.size()) return i + 1 - k;
    }
    return std::string_view::npos;
  }

 private:
  std::string_view pattern_;
  std::vector<size_t> fail_;
};

// Every non-overlapping match from the left; an empty pattern matches at each
// character boundary, the end included.
template <class OnMatch>
void each_match(std::string_view text, std::string_view pattern, OnMatch on_match) {
  if (pattern.empty()) {
    size_t i = 0;
    while (i < text.size()) {
      on_match(i);
      support::decode_utf8(text, i);
    }
    on_match(text.size());
    return;
  }
  Finder finder(pattern);
  for (size_t at = finder.next(text, 0); at != std::string_view::npos;
       at = finder.next(text, at + pattern.size())) {
    on_match(at);
  }
}

size_t find_first(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  return Finder(pattern).next(text, 0);
}

template <class Pred>
int64_t every_char(const char* s, Pred pred) noexcept {
  auto text = host_text(s);
  if (!text || text->empty()) return 0;
  size_t i = 0;
  while (i < text->size()) {
    if (!pred(support::decode_utf8(*text, i))) return 0;
  }
  return 1;
}

}  // namespace

extern "C" {

int64_t host_str_len(const char* s) noexcept { return static_cast<int64_t>(host_bytes(s).size()); }

// Byte order, as `<` on two `str` values asks; a missing text sorts first.
int64_t host_str_compare(const char* a, const char* b) noexcept {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  const int c = host_bytes(a).compare(host_bytes(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

char* host_str_concat(const char* a, const char* b) noexcept {
  if (a == nullptr || b == nullptr) return nullptr;
  return no_throw([&] { return new_host_string(std::string(*host_text(a)) += *host_text(b)); });
}

char* host_str_to_lowercase(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return nullptr;
  return no_throw([&] { return new_host_string(to_lower(*text)); });
}

char* host_str_to_uppercase(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return nullptr;
  return no_throw([&] { return new_host_string(to_upper(*text)); });
}

// Only the ASCII letters change: every other byte, of a longer character
// too, stays as it is.
char* host_str_to_ascii_lowercase(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return nullptr;
  return no_throw([&] {
    std::string out(*text);
    for (char& c : out) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return new_host_string(out);
  });
}

char* host_str_to_ascii_uppercase(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return nullptr;
  return no_throw([&] {
    std::string out(*text);
    for (char& c : out) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return new_host_string(out);
  });
}

char* host_str_repeat(const char* s, int64_t times) noexcept {
  auto text = host_text(s);
  if (!text) return nullptr;
  return no_throw([&] {
    std::string out;
    out.reserve(text->size() * static_cast<size_t>(std::max<int64_t>(times, 0)));
    for (int64_t k = 0; k < times; ++k) out += *text;
    return new_host_string(out);
  });
}

// `trim_matches` and its one-sided forms: every repeat of `pattern` taken
// off the start (sides & 1) and the end (sides & 2).
char* host_str_trim_matches(const char* s, const char* pattern, int64_t sides) noexcept {
  auto text = host_text(s);
  auto by = host_text(pattern);
  if (!text || !by) return nullptr;
  std::string_view rest = *text;
  if (!by->empty()) {
    while ((sides & 1) && rest.starts_with(*by)) rest.remove_prefix(by->size());
    while ((sides & 2) && rest.ends_with(*by)) rest.remove_suffix(by->size());
  }
  return new_host_string(rest);
}

char* host_str_strip(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return nullptr;
  return new_host_string(support::trim_white_space(*text));
}

char* host_str_trim(const char* s) noexcept { return host_str_strip(s); }

char* host_str_lstrip(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return nullptr;
  return new_host_string(support::trim_white_space_front(*text));
}

char* host_str_rstrip(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return nullptr;
  return new_host_string(support::trim_white_space_back(*text));
}

int64_t host_str_starts_with(const char* s, const char* prefix) noexcept {
  if (s == nullptr || prefix == nullptr) return 0;
  return host_text(s)->starts_with(*host_text(prefix));
}

int64_t host_str_ends_with(const char* s, const char* suffix) noexcept {
  if (s == nullptr || suffix == nullptr) return 0;
  return host_text(s)->ends_with(*host_text(suffix));
}

int64_t host_str_contains(const char* s, const char* pattern) noexcept {
  return host_str_find(s, pattern) >= 0;
}

int64_t host_str_find(const char* s, const char* pattern) noexcept {
  if (s == nullptr || pattern == nullptr) return -1;
  size_t at = no_throw([&] { return find_first(*host_text(s), *host_text(pattern)); });
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

int64_t host_str_count(const char* s, const char* pattern) noexcept {
  if (s == nullptr || pattern == nullptr) return 0;
  int64_t n = 0;
  no_throw([&] { each_match(*host_text(s), *host_text(pattern), [&](size_t) { ++n; }); });
  return n;
}

char* host_str_replace(const char* s, const char* from, const char* to) noexcept {
  if (s == nullptr || from == nullptr || to == nullptr) return nullptr;
  std::string_view text = *host_text(s), pattern = *host_text(from), with = *host_text(to);
  return no_throw([&] {
    std::string out;
    size_t copied = 0;
    each_match(text, pattern, [&](size_t at) {
      out.append(text.substr(copied, at - copied));
      out.append(with);
      copied = at + pattern.size();
    });
    out.append(text.substr(copied));
    return new_host_string(out);
  });
}

// `replacen`: the first `limit` matches replaced, the rest kept.
char* kivo_str_replacen(const char* s, const char* from, const char* to, int64_t limit) noexcept {
  if (s == nullptr || from == nullptr || to == nullptr) return nullptr;
  std::string_view text = *host_text(s), pattern = *host_text(from), with = *host_text(to);
  return no_throw([&] {
    std::string out;
    size_t copied = 0;
    int64_t replaced = 0;
    each_match(text, pattern, [&](size_t at) {
      if (replaced >= limit || at < copied) return;
      out.append(text.substr(copied, at - copied));
      out.append(with);
      copied = at + pattern.size();
      ++replaced;
    });
    out.append(text.substr(copied));
    return new_host_string(out);
  });
}

// The byte index of the last match, -1 for none. A match of valid UTF-8
// starts on a character boundary, so bytes compare as characters would.
int64_t kivo_str_rfind(const char* s, const char* pattern) noexcept {
  if (s == nullptr || pattern == nullptr) return -1;
  const size_t at = host_text(s)->rfind(*host_text(pattern));
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

int64_t kivo_str_eq_ignore_ascii_case(const char* a, const char* b) noexcept {
  if (a == nullptr || b == nullptr) return 0;
  std::string_view x = *host_text(a), y = *host_text(b);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (x.size() != y.size()) return 0;
  for (size_t i = 0; i < x.size(); ++i) {
    if (lower(x[i]) != lower(y[i])) return 0;
  }
  return 1;
}

char* host_str_split(const char* s, const char* separator) noexcept {
  if (s == nullptr || separator == nullptr) return nullptr;
  std::string_view text = *host_text(s);
  size_t at = no_throw([&] { return find_first(text, *host_text(separator)); });
  return new_host_string(text.substr(0, at));
}

char* host_str_join(const char* first, const char* second) noexcept {
  if (first == nullptr || second == nullptr) return nullptr;
  return new_host_string(*host_text(second));
}

int64_t host_str_isalpha(const char* s) noexcept { return every_char(s, is_alphabetic); }

int64_t host_str_isnumeric(const char* s) noexcept { return every_char(s, is_numeric); }

char* to_string_i64(int64_t n) noexcept {
  const ::fmt::format_int text(n);
  return new_host_string(std::string_view(text.data(), text.size()));
}

char* to_string_u64(int64_t n) noexcept {
  const ::fmt::format_int text(static_cast<uint64_t>(n));
  return new_host_string(std::string_view(text.data(), text.size()));
}

char* to_string_char(int64_t c) noexcept {
  // Texts end at their first zero byte: one holding '\0' would lose it and
  // all that follows, so the program stops rather than go on shortened.
  if (c == 0) fatal("the character '\\0' cannot be put into a String");
  return no_throw([&] { return new_host_string(char_text(c)); });
}

char* to_string_bool(int64_t b) noexcept { return new_host_string(b != 0 ? "true" : "false"); }

char* to_string_str(const char* s) noexcept {
  auto text = host_text(s);
  return text ? new_host_string(*text) : nullptr;
}

void host_free(void* p) noexcept { stdlib::std_free(p); }

int64_t div_i64(int64_t a, int64_t b) noexcept {
  if (b == 0) fatal("attempt to divide by zero");
  if (a == INT64_MIN && b == -1) fatal("attempt to divide with overflow");
  return a / b;
}

int64_t mod_i64(int64_t a, int64_t b) noexcept {
  if (b == 0) fatal("attempt to calculate the remainder with a divisor of zero");
  if (a == INT64_MIN && b == -1) fatal("attempt to calculate the remainder with overflow");
  if (b == -1) return 0;
  return a % b;
}

// Text taken apart the ways Rust programs do: into characters, pieces and
// lines (vectors of code points or of new texts), and read as numbers.
int64_t* kivo_str_chars(const char* s) noexcept {
  int64_t* out = kivo::stdlib::collections::kivo_vec_new(0);
  auto text = host_text(s);
  if (!text) return out;
  size_t i = 0;
  while (i < text->size()) out = kivo::stdlib::collections::kivo_vec_push(out, support::decode_utf8(*text, i));
  return out;
}

namespace {

// A vector of `u8` cells as the bytes they hold; a NUL among them stops the
// program, since text here ends at its first NUL.
std::string bytes_of(const int64_t* cells) {
  const int64_t n = cells == nullptr ? 0 : kivo::stdlib::collections::kivo_vec_len(const_cast<int64_t*>(cells));
  std::string out;
  out.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    if (cells[i] < 0 || cells[i] > 255) fatal(fmt::format("{} is out of range for a byte", cells[i]));
    const auto b = static_cast<unsigned char>(cells[i]);
    if (b == 0) fatal("the byte 0 cannot be put into a String");
    out.push_back(static_cast<char>(b));
  }
  return out;
}

}  // namespace

char* kivo_bytes_utf8_error(const int64_t* cells) noexcept {
  const std::string bytes = bytes_of(cells);
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t start = at;
    if (support::next_scalar(bytes, at)) continue;
    // A sequence cut off by the end of the bytes is incomplete rather than
    // invalid: its lead byte could have begun a well-formed one.
    const auto lead = static_cast<unsigned char>(bytes[start]);
    if (at == bytes.size() && lead >= 0xC2 && lead <= 0xF4)
      return new_host_string(fmt::format("incomplete utf-8 byte sequence from index {}", start));
    return new_host_string(fmt::format("invalid utf-8 sequence of {} bytes from index {}", at - start, start));
  }
  return nullptr;
}

char* kivo_bytes_to_str(const int64_t* cells) noexcept {
  return new_host_string(support::utf8_lossy(bytes_of(cells)));
}

// `&text[start..end]`: a new text of those bytes. A range outside the
// text, reversed, or cutting a character stops the program as Rust panics.
char* kivo_str_slice(const char* s, int64_t start, int64_t end) noexcept {
  const std::string_view text = s == nullptr ? std::string_view{} : std::string_view{s};
  const auto size = static_cast<int64_t>(text.size());
  auto boundary = [&](int64_t at) {
    return at == size || (static_cast<unsigned char>(text[static_cast<size_t>(at)]) & 0xC0) != 0x80;
  };
  if (start < 0 || end > size || start > end) {
    fatal(fmt::format("byte range {}..{} is out of bounds of a text of {} bytes", start, end, size));
  }
  if (!boundary(start) || !boundary(end)) {
    fatal(fmt::format("byte range {}..{} does not lie on character boundaries of the text", start, end));
  }
  return new_host_string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

namespace {

int64_t* text_vector(const std::vector<std::string_view>& parts) noexcept {
  int64_t* out = kivo::stdlib::collections::kivo_vec_new(static_cast<int64_t>(parts.size()));
  for (std::string_view p : parts) {
    out = kivo::stdlib::collections::kivo_vec_push(out, reinterpret_cast<int64_t>(new_host_string(p)));
  }
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

namespace {

// The pieces of `text` between the matches of `by`, each a view into `text`.
std::vector<std::string_view> split_parts(std::string_view text, std::string_view by) {
  std::vector<std::string_view> parts;
  if (by.empty()) {
    // Rust splits around every character, with empty ends.
    parts.push_back(text.substr(0, 0));
    size_t i = 0;
    while (i < text.size()) {
      const size_t start = i;
      support::decode_utf8(text, i);
      parts.push_back(text.substr(start, i - start));
    }
    parts.push_back(text.substr(text.size()));
    return parts;
  }
  size_t start = 0;
  for (size_t at = text.find(by); at != std::string_view::npos; at = text.find(by, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + by.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace

int64_t* kivo_str_split(const char* s, const char* sep) noexcept {
  auto text = host_text(s);
  auto by = host_text(sep);
  if (!text || !by) return kivo::stdlib::collections::kivo_vec_new(0);
  return no_throw([&] { return text_vector(split_parts(*text, *by)); });
}

namespace {

// The pieces `rsplitn` gives: searched from the end, each match lying wholly
// before the one found last, so overlapping matches split as Rust's do.
std::vector<std::string_view> split_from_end(std::string_view text, std::string_view by, int64_t limit) {
  std::vector<std::string_view> parts;
  size_t end = text.size();
  while ((limit < 0 || static_cast<int64_t>(parts.size()) + 1 < limit) && end >= by.size()) {
    const size_t at = text.rfind(by, end - by.size());
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(at + by.size(), end - at - by.size()));
    end = at;
  }
  parts.push_back(text.substr(0, end));
  return parts;
}

}  // namespace

// `splitn`, `rsplit` and `rsplitn`: at most `limit` pieces (every piece when
// it is negative), the last holding the rest of the text unsplit.
int64_t* kivo_str_splitn(const char* s, const char* sep, int64_t limit, int64_t from_end) noexcept {
  auto text = host_text(s);
  auto by = host_text(sep);
  if (!text || !by || limit == 0) return kivo::stdlib::collections::kivo_vec_new(0);
  return no_throw([&] {
    std::vector<std::string_view> parts;
    if (from_end && !by->empty()) {
      parts = split_from_end(*text, *by, limit);
      return text_vector(parts);
    }
    parts = split_parts(*text, *by);
    if (from_end) std::reverse(parts.begin(), parts.end());
    if (limit > 0 && static_cast<int64_t>(parts.size()) > limit) {
      // The pieces lie in the text in order: the rest runs from the first
      // piece kept whole to the text's end (or, from the end, its start).
      std::string_view kept = parts[static_cast<size_t>(limit - 1)];
      const size_t at = static_cast<size_t>(kept.data() - text->data());
      parts.resize(static_cast<size_t>(limit));
      parts.back() = from_end ? text->substr(0, at + kept.size()) : text->substr(at);
    }
    return text_vector(parts);
  });
}

int64_t* kivo_str_split_whitespace(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return kivo::stdlib::collections::kivo_vec_new(0);
  // Any Unicode white space parts words, as `char::is_whitespace` tells it.
  return no_throw([&] { return text_vector(kivo::support::split_white_space(*text)); });
}

int64_t* kivo_str_lines(const char* s) noexcept {
  auto text = host_text(s);
  if (!text) return kivo::stdlib::collections::kivo_vec_new(0);
  return no_throw([&] {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start < text->size()) {
      size_t end = text->find('\n', start);
      if (end == std::string_view::npos) end = text->size();
      std::string_view line = text->substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      parts.push_back(line);
      start = end + 1;
    }
    return text_vector(parts);
  });
}

// Rust's `parse::<i64>()`: an optional sign, then decimal digits only.
int64_t kivo_str_is_i64(const char* s) noexcept {
  auto text = host_text(s);
  if (!text || text->empty()) return 0;
  size_t i = (*text)[0] == '+' || (*text)[0] == '-' ? 1 : 0;
  if (i == text->size()) return 0;
  __int128 value = 0;
  for (; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    if (value > static_cast<__int128>(INT64_MAX) + 1) return 0;
  }
  return (*text)[0] == '-' || value <= INT64_MAX ? 1 : 0;
}

// Rust's `parse::<u64>()`: an optional '+', then decimal digits up to
// u64::MAX.
int64_t kivo_str_is_u64(const char* s) noexcept {
  auto text = host_text(s);
  if (!text || text->empty()) return 0;
  size_t i = (*text)[0] == '+' ? 1 : 0;
  if (i == text->size()) return 0;
  unsigned __int128 value = 0;
  for (; i < text->size(); ++i) {
    const char c = (*text)[i];
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > UINT64_MAX) return 0;
  }
  return 1;
}

// The value of a text `kivo_str_is_i64` or `kivo_str_is_u64` accepts, as
// its 64 bits.
int64_t kivo_str_to_i64(const char* s) noexcept {
  auto text = host_text(s);
  if (!text || (kivo_str_is_i64(s) == 0 && kivo_str_is_u64(s) == 0)) return 0;
  const bool negative = (*text)[0] == '-';
  uint64_t value = 0;
  for (size_t i = (*text)[0] == '+' || negative ? 1 : 0; i < text->size(); ++i) value = value * 10 + ((*text)[i] - '0');
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// Rust's `parse::<f64>()`: the whole text a decimal or exponent number (or
// inf / NaN), no blanks.
int64_t kivo_str_is_f64(const char* s) noexcept {
  auto text = host_text(s);
  if (!text || text->empty() || is_blank((*text)[0])) return 0;
  const std::string owned(*text);
  // strtod also reads hexadecimal and `nan(...)`, which Rust refuses.
  if (owned.find_first_of("xXpP(") != std::string::npos) return 0;
  char* end = nullptr;
  std::strtod(owned.c_str(), &end);
  return end == owned.c_str() + owned.size() ? 1 : 0;
}

double kivo_str_to_f64(const char* s) noexcept {
  if (kivo_str_is_f64(s) == 0) return 0.0;
  const std::string owned(*host_text(s));
  return std::strtod(owned.c_str(), nullptr);
}

// The message of a failed `parse`, as Rust's error shows it: `kind` is 1
// for a float, 2 for an unsigned integer (where a '-' is a bad digit), else 0.
char* kivo_str_parse_error(const char* s, int64_t kind) noexcept {
  auto text = host_text(s);
  if (!text || text->empty()) {
    return new_host_string(kind == 1 ? "cannot parse float from empty string" : "cannot parse integer from empty string");
  }
  if (kind == 1) return new_host_string("invalid float literal");
  // Digits alone that were refused lie outside the type.
  const bool negative = (*text)[0] == '-';
  const size_t start = negative || (*text)[0] == '+' ? 1 : 0;
  const bool digits = start < text->size() && std::all_of(text->begin() + static_cast<std::ptrdiff_t>(start),
                                                          text->end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || (negative && kind == 2)) return new_host_string("invalid digit found in string");
  return new_host_string(negative ? "number too small to fit in target type" : "number too large to fit in target type");
}

// `collect::<String>()` of characters (`chars` non-zero) or of texts.
char* kivo_str_from_parts(int64_t* parts, int64_t chars) noexcept {
  return no_throw([&] {
    std::string out;
    const int64_t n = kivo::stdlib::collections::kivo_vec_len(parts);
    for (int64_t i = 0; i < n; ++i) {
      const int64_t part = kivo::stdlib::collections::kivo_vec_get(parts, i);
      if (chars != 0) {
        support::append_utf8(out, static_cast<char32_t>(part));
      } else if (auto text = host_text(reinterpret_cast<const char*>(part))) {
        out += *text;
      }
    }
    return new_host_string(out);
  });
}

// `sort()`, `reverse()` and `contains()` of arrays and vectors: `n` cells
// of 8 bytes at `cells`, compared as `kind` says (0 signed, 1 unsigned,
// 2 floats, 3 texts by their bytes).
namespace {

bool cell_less(int64_t a, int64_t b, int64_t kind) {
  switch (kind) {
    case 1: return static_cast<uint64_t>(a) < static_cast<uint64_t>(b);
    case 2: return std::bit_cast<double>(a) < std::bit_cast<double>(b);
    case 3: return host_str_compare(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b)) < 0;
    default: return a < b;
  }
}

// (C++ linkage: the template sits inside the file's C block.)
extern "C++" template <class Same>
int64_t any_cell(const int64_t* cells, int64_t n, Same same) {
  for (int64_t i = 0; i < n; ++i)
    if (same(cells[i])) return 1;
  return 0;
}

// Integers are equal by their bits, whatever their width or sign. The
// cells are compared a block at a time without a branch between them, a
// loop compilers turn into vector compares.
int64_t any_integer_cell(const int64_t* cells, int64_t n, int64_t value) {
  constexpr int64_t kBlock = 8;
  int64_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    bool hit = false;
    for (int64_t j = 0; j < kBlock; ++j) hit |= cells[i + j] == value;
    if (hit) return 1;
  }
  return any_cell(cells + i, n - i, [value](int64_t c) { return c == value; });
}

}  // namespace

void kivo_sort_cells(int64_t* cells, int64_t n, int64_t kind) noexcept {
  if (cells == nullptr || n <= 1) return;
  // A stable sort, as Rust's `sort` is.
  no_throw([&] { std::stable_sort(cells, cells + n, [&](int64_t a, int64_t b) { return cell_less(a, b, kind); }); });
}

void kivo_reverse_cells(int64_t* cells, int64_t n) noexcept {
  if (cells != nullptr && n > 1) std::reverse(cells, cells + n);
}

int64_t kivo_cells_contain(int64_t* cells, int64_t n, int64_t value, int64_t kind) noexcept {
  if (cells == nullptr) return 0;
  switch (kind) {
    case 2: {
      // By `==`: NaN equals nothing, and -0.0 equals 0.0.
      const double sought = std::bit_cast<double>(value);
      return any_cell(cells, n, [sought](int64_t c) { return std::bit_cast<double>(c) == sought; });
    }
    case 3: {
      const auto* sought = reinterpret_cast<const char*>(value);
      return any_cell(cells, n, [sought](int64_t c) {
        return host_str_compare(reinterpret_cast<const char*>(c), sought) == 0;
      });
    }
    default: return any_integer_cell(cells, n, value);
  }
}

}  // extern "C"

}  // namespace kivo::runtime::host

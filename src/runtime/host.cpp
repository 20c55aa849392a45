// Host strings: the text functions compiled programs call on NUL-terminated
// UTF-8. Needs the tracked allocator for results; guarantees that null and
// invalid UTF-8 never fail (null gives null/0/-1, invalid text reads as ""),
// that every text result is a new tracked block, and that pattern searches run
// in time linear in the text and pattern.
#include <climits>
#include <vector>

#include <fmt/format.h>

#include "runtime/host.hpp"
#include "support/text.hpp"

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
  return no_throw([&] { return new_host_string(char_text(c)); });
}

char* to_string_bool(int64_t b) noexcept { return new_host_string(b != 0 ? "true" : "false"); }

char* to_string_str(const char* s) noexcept {
  auto text = host_text(s);
  return text ? new_host_string(*text) : nullptr;
}

void host_free(void* p) noexcept { stdlib::std_free(p); }

int64_t div_i64(int64_t a, int64_t b) noexcept {
  if (b == 0) fatal("division by zero");
  if (a == INT64_MIN && b == -1) return INT64_MIN;
  return a / b;
}

int64_t mod_i64(int64_t a, int64_t b) noexcept {
  if (b == 0) fatal("division by zero");
  if (b == -1) return 0;
  return a % b;
}

}  // extern "C"

}  // namespace kivo::runtime::host

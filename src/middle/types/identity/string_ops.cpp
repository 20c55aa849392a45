/*
 * Pairs text with an identity and tests the identity's levels at run time before an operation
 * reads, copies or changes the text. A missing level ends the process through guard and stop,
 * while check_string_op_capabilities reports it as a status, so a caller can ask first. Strings
 * derived from one source take over its identity, but concat builds a new one from the levels both
 * sides share. Lengths and offsets count bytes; the escapes and empty patterns go by decoded
 * characters.
 */
#include "middle/types/identity/string_ops.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "support/debug_text.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::middle::types::identity::string_ops {

using L = CapabilityLevel;

namespace {

// A guarded operation has no failure value to return, so it ends the process.
[[noreturn]] void stop(const std::string& message) {
  // abort need not flush open streams, so earlier output is pushed out first and appears ahead of
  // the message.
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::abort();
}

// The level itself must be held: a string with Owned alone fails a guard for Read. `who` lets
// concat say which of its two strings was refused.
void guard(const StringWithIdentity& s, L level, std::string_view operation, std::string_view who = "String") {
  if (!s.has_capability(level)) {
    stop(fmt::format("{} requires {} capability for {}()", who, debug_name(level), operation));
  }
}

void guard_read_write(const StringWithIdentity& s, std::string_view operation) {
  // Read is tested first, so a string with neither level is reported as lacking Read.
  guard(s, L::Read, operation);
  guard(s, L::Write, operation);
}

StringWithIdentity with_text(const StringWithIdentity& source, std::string text) {
  // The identity is copied whole, including its own value field, so a piece cut from a string
  // carries the identity value of its source and not the text of the piece.
  return StringWithIdentity{std::move(text), source.identity};
}

// Byte ranges [start, end) of the non-overlapping occurrences of `pattern`,
// from the left. An empty pattern occurs at every character boundary.
std::vector<std::pair<size_t, size_t>> occurrences(std::string_view text, std::string_view pattern) {
  std::vector<std::pair<size_t, size_t>> out;
  if (pattern.empty()) {
    // decode_utf8 moves `pos` past one character, so "ab" gives (0,0), (1,1) and (2,2), and an
    // empty text gives (0,0) alone.
    size_t pos = 0;
    out.emplace_back(0, 0);
    while (pos < text.size()) {
      support::decode_utf8(text, pos);
      out.emplace_back(pos, pos);
    }
    return out;
  }
  // The search resumes after the end of a match, so overlapping ones are skipped: "aa" in "aaa"
  // gives (0,2) alone.
  for (size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern, at + pattern.size())) {
    out.emplace_back(at, at + pattern.size());
  }
  return out;
}

// The same from the right: the last occurrence first, each next one ending
// at or before the start of the previous.
std::vector<std::pair<size_t, size_t>> occurrences_from_right(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) {
    // Empty matches cannot overlap, so the left-to-right list reversed is already the right
    // answer.
    auto out = occurrences(text, pattern);
    return {out.rbegin(), out.rend()};
  }
  std::vector<std::pair<size_t, size_t>> out;
  size_t limit = text.size();
  // Cutting the text at `limit` forces the next match to end there or earlier. For "aa" in "aaa"
  // the first match is (1,3); the limit becomes 1, shorter than the pattern, and the loop ends.
  while (limit >= pattern.size()) {
    size_t at = text.substr(0, limit).rfind(pattern);
    if (at == std::string_view::npos) break;
    out.emplace_back(at, at + pattern.size());
    limit = at;
  }
  return out;
}

// `offset` moved back to the start of the character it falls inside; an
// offset on a boundary (or inside ill-formed bytes, each of which is a
// character of its own) stays.
size_t floor_to_char_boundary(std::string_view text, size_t offset) {
  // A UTF-8 character has at most four bytes, so the lead byte of one that contains `offset` is at
  // most three back. The second test keeps the subtraction from wrapping near the start.
  for (size_t back = 1; back <= 3 && back <= offset; ++back) {
    size_t start = offset - back;
    auto lead = static_cast<unsigned char>(text[start]);
    if ((lead & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    size_t end = start;
    // For the two bytes of "é", offset 1 finds the lead at 0 and a character end of 2, past the
    // offset, so 0 is returned. Offset 2 finds the same end, which is not past it, and stays.
    if (support::next_scalar(text, end) && end > offset) return start;
    return offset;
  }
  return offset;
}

void append_hex_escape(std::string& out, char32_t cp) {
  out += fmt::format("\\u{{{:x}}}", static_cast<uint32_t>(cp));
}

// The forms both escapes share; false for characters they treat apart.
bool append_common_escape(std::string& out, char32_t cp) {
  switch (cp) {
    case U'\t': out += "\\t"; return true;
    case U'\r': out += "\\r"; return true;
    case U'\n': out += "\\n"; return true;
    case U'\\': out += "\\\\"; return true;
    case U'\'': out += "\\'"; return true;
    case U'"': out += "\\\""; return true;
    default: return false;
  }
}

}  // namespace

// ---- constructors and the identity ---------------------------------------------

StringWithIdentity StringWithIdentity::new_(std::string value, std::vector<CapabilityLevel> capabilities) {
  IdentityType identity;
  // This must be a copy, since `value` is moved into the result below.
  identity.value = value;
  identity.capabilities = std::move(capabilities);
  return StringWithIdentity{std::move(value), std::move(identity)};
}

StringWithIdentity owned_string(std::string value) {
  // Owned does not stand in for the other levels in the guards, so Read and Write are listed as
  // well.
  return StringWithIdentity::new_(std::move(value), {L::Read, L::Write, L::Owned});
}

StringWithIdentity read_only_string(std::string value) { return StringWithIdentity::new_(std::move(value), {L::Read}); }

StringWithIdentity read_write_string(std::string value) {
  return StringWithIdentity::new_(std::move(value), {L::Read, L::Write});
}

bool StringWithIdentity::has_capability(CapabilityLevel level) const { return identity.has_capability(level); }

StringWithIdentity StringWithIdentity::upgrade(const std::vector<CapabilityLevel>& levels) const {
  // This string keeps its levels; the new ones are on the returned copy.
  return StringWithIdentity{value, identity.upgrade(levels)};
}

StringWithIdentity StringWithIdentity::downgrade(const std::vector<CapabilityLevel>& levels) const {
  return StringWithIdentity{value, identity.downgrade(levels)};
}

// ---- reading ---------------------------------------------------------------------

const std::string& StringWithIdentity::get() const {
  // The reference points into this object, so it must not outlive it.
  guard(*this, L::Read, "get");
  return value;
}

size_t StringWithIdentity::len() const {
  guard(*this, L::Read, "len");
  return value.size();
}

bool StringWithIdentity::is_empty() const {
  guard(*this, L::Read, "is_empty");
  return value.empty();
}

std::span<const uint8_t> StringWithIdentity::as_bytes() const {
  guard(*this, L::Read, "as_bytes");
  // The span views the string's own buffer, so a change to the text can leave it dangling.
  return {reinterpret_cast<const uint8_t*>(value.data()), value.size()};
}

std::vector<char32_t> StringWithIdentity::chars() const {
  guard(*this, L::Read, "chars");
  std::vector<char32_t> out;
  // The header has no step because decode_utf8 advances `pos`. The result has one entry per
  // decoded character, so it can be shorter than len().
  for (size_t pos = 0; pos < value.size();) out.push_back(support::decode_utf8(value, pos));
  return out;
}

bool StringWithIdentity::contains(std::string_view text) const {
  guard(*this, L::Read, "contains");
  return value.find(text) != std::string::npos;
}

bool StringWithIdentity::starts_with(std::string_view text) const {
  guard(*this, L::Read, "starts_with");
  return std::string_view(value).starts_with(text);
}

bool StringWithIdentity::ends_with(std::string_view text) const {
  guard(*this, L::Read, "ends_with");
  return std::string_view(value).ends_with(text);
}

std::optional<size_t> StringWithIdentity::find(std::string_view text) const {
  guard(*this, L::Read, "find");
  // The result is a byte offset; an empty `text` is found at 0.
  size_t at = value.find(text);
  if (at == std::string::npos) return std::nullopt;
  return at;
}

std::vector<std::string> StringWithIdentity::matches(std::string_view text) const {
  guard(*this, L::Read, "matches");
  std::vector<std::string> out;
  // Each entry equals `text`, so the count is what tells: "ab" in "abab" gives two entries, and an
  // empty `text` in "ab" gives three empty ones.
  for (auto [start, end] : occurrences(value, text)) out.push_back(value.substr(start, end - start));
  return out;
}

std::vector<std::string> StringWithIdentity::rmatches(std::string_view text) const {
  guard(*this, L::Read, "rmatches");
  std::vector<std::string> out;
  for (auto [start, end] : occurrences_from_right(value, text)) out.push_back(value.substr(start, end - start));
  return out;
}

std::vector<StringWithIdentity> StringWithIdentity::split(std::string_view separator) const {
  guard(*this, L::Read, "split");
  // Without this return an empty text split by an empty separator would give two empty pieces: one
  // before the match at 0 and one after it.
  if (value.empty()) return {with_text(*this, "")};
  std::vector<StringWithIdentity> out;
  size_t piece_start = 0;
  // Each match closes the piece before it, and what follows the last match is added after the
  // loop. So "a,b," split at "," gives "a", "b" and "", and "ab" split at "" gives "", "a", "b"
  // and "".
  for (auto [start, end] : occurrences(value, separator)) {
    out.push_back(with_text(*this, value.substr(piece_start, start - piece_start)));
    piece_start = end;
  }
  out.push_back(with_text(*this, value.substr(piece_start)));
  return out;
}

std::vector<StringWithIdentity> StringWithIdentity::lines() const {
  guard(*this, L::Read, "lines");
  std::vector<StringWithIdentity> out;
  std::string_view rest = value;
  // Testing for remaining text means a final newline adds no empty line: "a\n" gives one line and
  // "\n\n" two empty ones.
  while (!rest.empty()) {
    size_t feed = rest.find('\n');
    std::string_view line = rest.substr(0, feed);
    if (feed == std::string_view::npos) {
      rest = {};
    } else {
      rest.remove_prefix(feed + 1);
      // A carriage return is dropped only when a newline follows it, so "a\r\nb\r" gives "a" and
      // "b\r".
      if (line.ends_with('\r')) line.remove_suffix(1);
    }
    out.push_back(with_text(*this, std::string(line)));
  }
  return out;
}

StringWithIdentity StringWithIdentity::substring(size_t start, size_t end) const {
  guard(*this, L::Read, "substring");
  // Checked before anything is indexed; a bad range ends the process just as a missing level does.
  if (start > end || end > value.size()) stop("Invalid substring range");
  // Both ends move back to a character start, so a cut cannot split a character: for "é", the
  // range 1 to 2 gives all of it and 0 to 1 gives nothing.
  start = floor_to_char_boundary(value, start);
  end = floor_to_char_boundary(value, end);
  return with_text(*this, value.substr(start, end - start));
}

StringWithIdentity StringWithIdentity::repeat(size_t count) const {
  guard(*this, L::Read, "repeat");
  // Dividing the limit avoids computing a product that could itself wrap, and the zero test avoids
  // a division by zero. What passes is at most half of the size_t range.
  if (count != 0 && value.size() > std::numeric_limits<size_t>::max() / 2 / count) {
    stop("String too long for repeat()");
  }
  std::string out;
  out.reserve(value.size() * count);
  for (size_t i = 0; i < count; ++i) out += value;
  return with_text(*this, std::move(out));
}

StringWithIdentity StringWithIdentity::escape_debug() const {
  guard(*this, L::Read, "escape_debug");
  std::string out;
  for (size_t pos = 0; pos < value.size();) {
    // Must be taken before decode_utf8 moves `pos` past the character.
    bool first = pos == 0;
    char32_t cp = support::decode_utf8(value, pos);
    if (cp == U'\0') {
      out += "\\0";
      continue;
    }
    if (append_common_escape(out, cp)) continue;
    // A combining character shows on the one before it; at the start there
    // is none, so it would be invisible.
    if (support::is_unprintable(cp) || (first && support::is_grapheme_extend(cp))) {
      append_hex_escape(out, cp);
    } else {
      support::append_utf8(out, cp);
    }
  }
  return with_text(*this, std::move(out));
}

StringWithIdentity StringWithIdentity::escape_default() const {
  guard(*this, L::Read, "escape_default");
  std::string out;
  for (size_t pos = 0; pos < value.size();) {
    char32_t cp = support::decode_utf8(value, pos);
    if (append_common_escape(out, cp)) continue;
    if (cp >= U' ' && cp <= U'~') {
      out += static_cast<char>(cp);
    } else {
      append_hex_escape(out, cp);
    }
  }
  return with_text(*this, std::move(out));
}

StringWithIdentity StringWithIdentity::concat(const StringWithIdentity& other) const {
  guard(*this, L::Read, "concat", "First string");
  guard(other, L::Read, "concat", "Second string");
  std::vector<CapabilityLevel> common;
  // Keeps the levels both strings hold, in this string's order and without repeats: {Read, Write,
  // Owned} with {Read, Write} gives {Read, Write}.
  for (L level : identity.capabilities) {
    if (other.has_capability(level) && !holds_exactly(common, level)) common.push_back(level);
  }
  // Going through new_ makes the joined text the identity's value and leaves behind constraints
  // and other fields of both sources.
  return StringWithIdentity::new_(value + other.value, std::move(common));
}

// ---- copying ---------------------------------------------------------------------

StringWithIdentity StringWithIdentity::clone_string() const {
  // Owned is the one level asked for here, so a string without Read can still be copied.
  guard(*this, L::Owned, "clone_string");
  return *this;
}

// ---- changing in place -------------------------------------------------------------

std::string& StringWithIdentity::get_mut() {
  // The level is tested when the reference is handed out, not at later uses of it.
  guard(*this, L::Write, "get_mut");
  return value;
}

void StringWithIdentity::append(std::string_view text) {
  // Write is enough, since nothing of the old text is given back to the caller.
  guard(*this, L::Write, "append");
  value += text;
}

void StringWithIdentity::trim() {
  guard_read_write(*this, "trim");
  // The trimmed text is built as a separate string before the assignment, so `value` is not
  // overwritten while it is being read.
  value = std::string(support::trim_white_space(value));
}

void StringWithIdentity::trim_start() {
  guard_read_write(*this, "trim_start");
  value = std::string(support::trim_white_space_front(value));
}

void StringWithIdentity::trim_end() {
  guard_read_write(*this, "trim_end");
  value = std::string(support::trim_white_space_back(value));
}

void StringWithIdentity::trim_matches(char32_t c) {
  // The guards run before the range test below, so a missing level ends the process even for a
  // character that cannot match.
  guard_read_write(*this, "trim_matches");
  // No text holds a surrogate or a number past U+10FFFF, so nothing to trim.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  // Comparing whole encoded characters lets the loops strip one character at a time: trimming 'x'
  // from "xxaxx" leaves "a". A text made of nothing but 'x' is emptied by the first loop, and the
  // second then has nothing to match.
  std::string encoded;
  support::append_utf8(encoded, c);
  std::string_view rest = value;
  while (rest.starts_with(encoded)) rest.remove_prefix(encoded.size());
  while (rest.ends_with(encoded)) rest.remove_suffix(encoded.size());
  value = std::string(rest);
}

void StringWithIdentity::to_uppercase() {
  guard_read_write(*this, "to_uppercase");
  value = support::to_upper(value);
}

void StringWithIdentity::to_lowercase() {
  guard_read_write(*this, "to_lowercase");
  value = support::to_lower(value);
}

void StringWithIdentity::replace(std::string_view from, std::string_view to) {
  guard_read_write(*this, "replace");
  // Matches are taken from the old text and the result grows apart from it, so inserted text is
  // not searched again: "a" to "aa" turns "aba" into "aabaa". An empty `from` inserts at each
  // character boundary: "ab" with "-" becomes "-a-b-".
  std::string out;
  size_t kept = 0;
  for (auto [start, end] : occurrences(value, from)) {
    out.append(value, kept, start - kept);
    out += to;
    kept = end;
  }
  // Adds the text after the last match, or all of it when nothing matched.
  out.append(value, kept);
  value = std::move(out);
}

// ---- the table of needs ------------------------------------------------------------

std::vector<CapabilityLevel> infer_string_op_capabilities(std::string_view operation) {
  // Nothing ties these lists to the guards in the methods, so a change to a guard must be repeated
  // here. A name in no list yields no levels, and check_string_op_capabilities lets it pass.
  static constexpr std::string_view kRead[] = {
      "len",      "find",     "split",    "lines",     "chars",     "concat",      "repeat",       "matches",
      "is_empty", "contains", "as_bytes", "rmatches",  "ends_with", "substring",   "starts_with",  "escape_debug",
      "escape_default"};
  static constexpr std::string_view kReadWrite[] = {"trim",         "replace",      "trim_end",    "trim_start",
                                                    "to_uppercase", "to_lowercase", "trim_matches"};
  auto in = [&](const auto& names) {
    for (std::string_view name : names) {
      if (name == operation) return true;
    }
    return false;
  };
  if (in(kRead)) return {L::Read};
  // The order matches guard_read_write, so the status and the guard name the same level when both
  // are missing.
  if (in(kReadWrite)) return {L::Read, L::Write};
  if (operation == "append") return {L::Write};
  if (operation == "clone_string") return {L::Owned};
  return {};
}

support::Status check_string_op_capabilities(const StringWithIdentity& s, std::string_view operation) {
  for (L level : infer_string_op_capabilities(operation)) {
    // Returns at the first missing level, so the message names one even if several are lacking.
    if (!s.has_capability(level)) {
      return support::fail(fmt::format("String operation '{}' requires {} capability", operation, debug_name(level)));
    }
  }
  return support::ok_status();
}

}  // namespace kivo::middle::types::identity::string_ops

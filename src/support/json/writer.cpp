// The JSON writers. One walker serves the three value types so that every
// text this code base writes has the same bytes for the same content.
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "support/utf8.hpp"
#include "support/json/json.hpp"

namespace kivo::support::json {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes the shortest text that reads back to the same double, so 0.1 stays 0.1. JSON has no form
// for infinity or NaN; both become null.
void append_float(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  // The longest such text, for example -2.2250738585072014e-308, takes 24 characters, so `ec`
  // needs no check.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string_view text(buf, static_cast<std::size_t>(end - buf));
  out += text;
  // Without this a float would read back as an integer.
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

template <class T>
void append_integer(std::string& out, T n) {
  // Both 64-bit extremes take 20 characters, sign included.
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  out.append(buf, end);
}

// Writes values of one type; `Access` adapts the type's shape.
template <class Access>
class Writer {
 public:
  using V = typename Access::Value;

  Writer(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

  // Recursive; `depth` is the nesting of `v` itself and matters only for indenting. [1,2] at depth
  // 0 stays on one line when compact; when pretty, 1 and 2 each get a new line with two spaces,
  // and the closing bracket a new line with none.
  void write(const V& v, int depth) {
    switch (Access::shape(v)) {
      case Kind::Null: out_ += "null"; return;
      case Kind::Bool: out_ += Access::boolean(v) ? "true" : "false"; return;
      case Kind::Signed: append_integer(out_, Access::signed_integer(v)); return;
      case Kind::Unsigned: append_integer(out_, Access::unsigned_integer(v)); return;
      case Kind::Float: append_float(out_, Access::floating(v)); return;
      case Kind::String: append_quoted(out_, Access::string(v)); return;
      case Kind::Array: {
        bool first = true;
        out_ += '[';
        // `first` is shared with the lambda: separate() clears it at the first item, so if it is
        // still true at close() the array was empty.
        Access::each_item(v, [&](const V& item) {
          separate(first, depth + 1);
          write(item, depth + 1);
        });
        close(first, depth, ']');
        return;
      }
      case Kind::Object: {
        bool first = true;
        out_ += '{';
        Access::each_member(v, [&](std::string_view key, const V& value) {
          separate(first, depth + 1);
          append_quoted(out_, key);
          out_ += pretty_ ? ": " : ":";
          write(value, depth + 1);
        });
        close(first, depth, '}');
        return;
      }
    }
  }

 private:
  // The comma goes before an item, not after it, so no lookahead is needed to avoid a trailing
  // one.
  void separate(bool& first, int depth) {
    if (!first) out_ += ',';
    first = false;
    if (pretty_) newline(depth);
  }
  // An empty container stays [] or {} even when pretty.
  void close(bool empty, int depth, char bracket) {
    if (pretty_ && !empty) newline(depth);
    out_ += bracket;
  }
  void newline(int depth) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  }

  // Text is appended to the caller's string, which must outlive the writer.
  std::string& out_;
  bool pretty_;
};

// Members come in stored order, and repeated keys are written as often as they occur.
struct ValueAccess {
  using Value = json::Value;
  static Kind shape(const Value& v) { return v.kind(); }
  static bool boolean(const Value& v) { return v.as_bool(); }
  static int64_t signed_integer(const Value& v) { return v.as_signed(); }
  static uint64_t unsigned_integer(const Value& v) { return v.as_unsigned(); }
  static double floating(const Value& v) { return v.as_float(); }
  static const std::string& string(const Value& v) { return v.as_string(); }
  template <class F>
  static void each_item(const Value& v, F&& f) {
    for (const Value& item : v.items()) f(item);
  }
  template <class F>
  static void each_member(const Value& v, F&& f) {
    for (const Member& m : v.members()) f(m.key, m.value);
  }
};

// The output follows the order of `J`: nlohmann::json walks its keys sorted, ordered_json in
// insertion order.
template <class J>
struct NlohmannAccess {
  using Value = J;
  static Kind shape(const J& v) {
    using T = nlohmann::detail::value_t;
    switch (v.type()) {
      case T::boolean: return Kind::Bool;
      case T::number_integer: return Kind::Signed;
      case T::number_unsigned: return Kind::Unsigned;
      case T::number_float: return Kind::Float;
      case T::string: return Kind::String;
      case T::array: return Kind::Array;
      case T::object: return Kind::Object;
      // Binary has no JSON form, so it is written as an array of byte numbers; each_item() has to
      // agree with this choice.
      case T::binary: return Kind::Array;
      case T::null:
      case T::discarded: return Kind::Null;
    }
    return Kind::Null;
  }
  static bool boolean(const J& v) { return v.template get<bool>(); }
  static int64_t signed_integer(const J& v) { return v.template get<int64_t>(); }
  static uint64_t unsigned_integer(const J& v) { return v.template get<uint64_t>(); }
  static double floating(const J& v) { return v.template get<double>(); }
  static const std::string& string(const J& v) { return v.template get_ref<const std::string&>(); }
  template <class F>
  static void each_item(const J& v, F&& f) {
    // Needed because nlohmann iterates over a non-container as a single element, the value itself,
    // so the general loop would recurse without end.
    if (v.is_binary()) {
      for (uint8_t byte : v.get_binary()) f(J(byte));
      return;
    }
    for (const J& item : v) f(item);
  }
  template <class F>
  static void each_member(const J& v, F&& f) {
    for (auto it = v.begin(); it != v.end(); ++it) f(it.key(), it.value());
  }
};

// Starts at depth 0 and adds no final line break.
template <class Access>
std::string write_with(const typename Access::Value& v, bool pretty) {
  std::string out;
  Writer<Access>(out, pretty).write(v, 0);
  return out;
}

}  // namespace

// Copies valid UTF-8 unchanged, puts the replacement character where decoding fails, and escapes
// the quote, the backslash and control characters.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Unsigned, since a plain char may be negative and would then miss the 0x80 test.
    auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      // Decoding moves a copy, so `i` still marks the start of the bytes to append. The loop
      // counts on `next` moving forward on failure too, or it would never end.
      std::size_t next = i;
      if (next_scalar(text, next)) out.append(text.data() + i, next - i);
      else append_utf8(out, kReplacementCharacter);
      i = next;
      continue;
    }
    ++i;
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\t': out += "\\t"; continue;
      case '\n': out += "\\n"; continue;
      case '\f': out += "\\f"; continue;
      case '\r': out += "\\r"; continue;
      default: break;
    }
    if (c < 0x20) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

std::string write_compact(const nlohmann::json& v) { return write_with<NlohmannAccess<nlohmann::json>>(v, false); }
std::string write_pretty(const nlohmann::json& v) { return write_with<NlohmannAccess<nlohmann::json>>(v, true); }
std::string write_compact(const nlohmann::ordered_json& v) {
  return write_with<NlohmannAccess<nlohmann::ordered_json>>(v, false);
}
std::string write_pretty(const nlohmann::ordered_json& v) {
  return write_with<NlohmannAccess<nlohmann::ordered_json>>(v, true);
}
std::string write_compact(const Value& v) { return write_with<ValueAccess>(v, false); }
std::string write_pretty(const Value& v) { return write_with<ValueAccess>(v, true); }

}  // namespace kivo::support::json

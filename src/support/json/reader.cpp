// The JSON reader: text in, one Value tree out.
// Needs: nothing of the text (any bytes). Guarantees: the tree keeps member
// order and repeated keys, tells integers from floats, and gives every node the
// line and column where it starts; strings in the tree are valid UTF-8.
#include <charconv>
#include <cstring>

#include <fmt/format.h>

#include "support/utf8.hpp"
#include "support/json/json.hpp"

namespace kivo::support::json {

namespace {

// Recursive descent over the text with one cursor, pos_. A parse function that succeeds leaves the
// cursor just past what it read. One that fails sets error_ and returns false, which its callers
// hand straight up without restoring the cursor or the depth, so an instance serves a single run.
class Parser {
 public:
  Parser(std::string_view text, const ReadLimits& limits) : text_(text), limits_(limits) {}

  // text = ws value ws
  Result<Value> run() {
    Value out;
    if (!parse_value(out)) return fail(std::move(error_));
    skip_ws();
    if (pos_ < text_.size()) return fail(error_at("trailing characters", here()));
    return out;
  }

 private:
  bool at_end() const { return pos_ >= text_.size(); }
  // Does no bounds check: callers make sure first that the cursor is not at the end.
  char peek() const { return text_[pos_]; }
  // Counts bytes, not characters: with line_start_ at 5 and pos_ at 7 the column is 3.
  Location here() const {
    return {line_, static_cast<uint32_t>(pos_ - line_start_ + 1)};
  }

  // Returns false so that a parse function can record the message and fail in one return
  // statement.
  bool error(std::string_view message) { return error(message, here()); }
  bool error(std::string_view message, Location at) {
    error_ = error_at(message, at);
    return false;
  }

  // ws = ( " " | "\t" | "\n" | "\r" )*
  void skip_ws() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '\n') {
        ++pos_;
        // The only place that counts lines. That is enough because a raw line feed is refused
        // inside strings, so one can be passed only as whitespace between tokens.
        ++line_;
        line_start_ = pos_;
      } else {
        break;
      }
    }
  }

  // value = object | array | string | number | "true" | "false" | "null"
  bool parse_value(Value& out) {
    skip_ws();
    if (at_end()) return error("EOF while parsing a value");
    Location at = here();
    // Counts before parsing, so a container is counted ahead of its elements and reading stops at
    // the first value too many. With a limit of 2, [1,2] fails at the 2, since the root and the 1
    // have used it up.
    if (++values_ > limits_.max_values) return error(fmt::format("more than {} values", limits_.max_values), at);
    switch (peek()) {
      case '{': return parse_object(out, at);
      case '[': return parse_array(out, at);
      case '"': {
        ++pos_;
        std::string s;
        if (!parse_string_body(s, at)) return false;
        out = Value::string(std::move(s), at);
        return true;
      }
      case 't':
        if (!expect_word("true")) return false;
        out = Value::boolean(true, at);
        return true;
      case 'f':
        if (!expect_word("false")) return false;
        out = Value::boolean(false, at);
        return true;
      case 'n':
        if (!expect_word("null")) return false;
        out = Value::null(at);
        return true;
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return parse_number(out, at);
        return error("expected value");
    }
  }

  bool expect_word(std::string_view word) {
    // Advances byte by byte so that a mismatch is reported where it occurs: trux fails at the x,
    // and a text ending after tru fails as EOF.
    for (char c : word) {
      if (at_end()) return error("EOF while parsing a value");
      if (peek() != c) return error("expected value");
      ++pos_;
    }
    return true;
  }

  // Bounds the recursion between parse_value and the two container functions, and with it the call
  // stack. Each open container counts one: 128 nested arrays are read, the 129th is refused at its
  // opening bracket. Siblings do not add up, because a finished container gives its level back.
  bool enter(Location at) {
    if (++depth_ > kMaxDepth) return error("recursion limit exceeded", at);
    return true;
  }

  // object = "{" ws ( member ( "," member )* )? ws "}"
  // member = ws string ws ":" value ws
  bool parse_object(Value& out, Location at) {
    if (!enter(at)) return false;
    ++pos_;
    Value::Object members;
    skip_ws();
    // The empty object is settled before the loop, so a closing brace met where a key should start
    // can only follow a comma.
    if (!at_end() && peek() == '}') {
      ++pos_;
    } else {
      while (true) {
        skip_ws();
        if (at_end()) return error("EOF while parsing an object");
        if (peek() != '"') {
          return error(peek() == '}' ? "trailing comma" : "key must be a string");
        }
        Location key_at = here();
        ++pos_;
        Member m;
        m.key_at = key_at;
        if (!parse_string_body(m.key, key_at)) return false;
        skip_ws();
        if (at_end()) return error("EOF while parsing an object");
        if (peek() != ':') return error("expected `:`");
        ++pos_;
        if (!parse_value(m.value)) return false;
        members.push_back(std::move(m));
        skip_ws();
        if (at_end()) return error("EOF while parsing an object");
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        if (peek() == '}') {
          ++pos_;
          break;
        }
        return error("expected `,` or `}`");
      }
    }
    --depth_;
    out = Value::object(std::move(members), at);
    return true;
  }

  // array = "[" ws ( value ( "," value )* )? ws "]"
  bool parse_array(Value& out, Location at) {
    if (!enter(at)) return false;
    ++pos_;
    Value::Array items;
    skip_ws();
    if (!at_end() && peek() == ']') {
      ++pos_;
    } else {
      while (true) {
        skip_ws();
        // The end of input is left to parse_value here, so a text ending in "[1," reports a
        // missing value rather than an unfinished list.
        if (!at_end() && peek() == ']') return error("trailing comma");
        // The element is parsed in place. The reference stays valid during the nested call because
        // inner arrays fill vectors of their own, and this one grows only on the next round.
        items.emplace_back();
        if (!parse_value(items.back())) return false;
        skip_ws();
        if (at_end()) return error("EOF while parsing a list");
        if (peek() == ',') {
          ++pos_;
          continue;
        }
        if (peek() == ']') {
          ++pos_;
          break;
        }
        return error("expected `,` or `]`");
      }
    }
    --depth_;
    out = Value::array(std::move(items), at);
    return true;
  }

  // string = '"' ( plain | "\" escape )* '"'  where plain is UTF-8 other than
  // '"', '\' and the control characters U+0000..U+001F
  bool parse_string_body(std::string& out, Location start) {
    while (true) {
      // Plain text is gathered as a run and appended in one piece; only escapes are added one at a
      // time.
      std::size_t run = pos_;
      while (pos_ < text_.size()) {
        // Unsigned, because where char is signed the bytes from 0x80 up would be negative and pass
        // for control characters below.
        auto c = static_cast<unsigned char>(text_[pos_]);
        if (c == '"' || c == '\\' || c < 0x20) break;
        if (c < 0x80) {
          ++pos_;
          continue;
        }
        // Decoding advances a copy, so on ill-formed UTF-8 pos_ still marks the start of the bad
        // sequence for the error's column.
        std::size_t next = pos_;
        if (!next_scalar(text_, next)) return error("invalid UTF-8 in string");
        pos_ = next;
      }
      out.append(text_.data() + run, pos_ - run);
      if (at_end()) return error("EOF while parsing a string");
      char c = peek();
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (c != '\\') return error("control character (\\u0000-\\u001F) found while parsing a string");
      ++pos_;
      if (!parse_escape(out)) return false;
    }
  }

  // escape = ["\/bfnrt] | "u" hex4 ( "\u" hex4 )?   (the second for a surrogate pair)
  bool parse_escape(std::string& out) {
    if (at_end()) return error("EOF while parsing a string");
    char c = peek();
    ++pos_;
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      // Steps back so that the error points at the offending character, not past it.
      default: --pos_; return error("invalid escape");
    }
    uint32_t unit = 0;
    if (!parse_hex4(unit)) return false;
    if (unit >= 0xDC00 && unit <= 0xDFFF) return error("lone trailing surrogate in hex escape");
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      // No end check is needed: substr gives a shorter view near the end of the text, which then
      // compares unequal.
      if (text_.substr(pos_, 2) != "\\u") return error("lone leading surrogate in hex escape");
      pos_ += 2;
      uint32_t low = 0;
      if (!parse_hex4(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape");
      // Joins ten bits from each half. For d83d and de00: 0x3D shifted left by ten is 0xF400, the
      // low half adds 0x200, and with 0x10000 the result is 0x1F600.
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, unit);
    return true;
  }

  // Accumulates into the caller's variable, which must start at zero; 00e9 gives 233.
  bool parse_hex4(uint32_t& out) {
    for (int i = 0; i < 4; ++i) {
      if (at_end()) return error("EOF while parsing a string");
      char c = peek();
      uint32_t d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return error("invalid escape");
      out = out * 16 + d;
      ++pos_;
    }
    return true;
  }

  bool is_digit_here() const { return !at_end() && peek() >= '0' && peek() <= '9'; }

  // number = "-"? ( "0" | [1-9] [0-9]* ) ( "." [0-9]+ )? ( [eE] [+-]? [0-9]+ )?
  bool parse_number(Value& out, Location at) {
    const std::size_t start = pos_;
    const bool negative = peek() == '-';
    if (negative) ++pos_;
    if (!is_digit_here()) return error("invalid number");
    uint64_t magnitude = 0;
    bool overflow = false;
    if (peek() == '0') {
      ++pos_;
      // Refuses leading zeros: 012 fails, while 0 and 0.5 pass.
      if (is_digit_here()) return error("invalid number");
    } else {
      while (is_digit_here()) {
        auto d = static_cast<uint64_t>(peek() - '0');
        // Tests before multiplying, so the product cannot wrap. At 1844674407370955161 a further 5
        // still fits, giving UINT64_MAX, and a 6 sets overflow. From then on magnitude is no
        // longer used, but the remaining digits must still be passed over.
        if (magnitude > (UINT64_MAX - d) / 10) overflow = true;
        else magnitude = magnitude * 10 + d;
        ++pos_;
      }
    }
    bool is_float = false;
    bool negative_exponent = false;
    if (!at_end() && peek() == '.') {
      is_float = true;
      ++pos_;
      if (!is_digit_here()) return error("invalid number");
      while (is_digit_here()) ++pos_;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      is_float = true;
      ++pos_;
      if (!at_end() && (peek() == '+' || peek() == '-')) {
        negative_exponent = peek() == '-';
        ++pos_;
      }
      if (!is_digit_here()) return error("invalid number");
      while (is_digit_here()) ++pos_;
    }
    if (!is_float && !overflow) {
      if (!negative) {
        out = Value::unsigned_integer(magnitude, at);
        return true;
      }
      // Allows one more than INT64_MAX, the magnitude of the lowest int64_t. Subtracting in
      // unsigned arithmetic avoids negating a signed value that has no positive counterpart. The
      // text -0 becomes a Signed zero.
      if (magnitude <= static_cast<uint64_t>(INT64_MAX) + 1) {
        out = Value::signed_integer(static_cast<int64_t>(0 - magnitude), at);
        return true;
      }
    }
    double d = 0;
    // Reached by numbers with a fraction or exponent and by integers outside 64 bits, such as
    // 18446744073709551616. The whole scanned text is read again, minus sign included, so the
    // conversion must end exactly at pos_.
    auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + pos_, d);
    if (ec == std::errc::result_out_of_range) {
      // Underflow reads as zero; only a value too large to hold is refused.
      if (!negative_exponent) return error("number out of range", at);
      d = negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != text_.data() + pos_) {
      return error("invalid number", at);
    }
    out = Value::floating(d, at);
    return true;
  }

  // A view only: the text must stay alive for the whole run.
  std::string_view text_;
  std::size_t pos_ = 0;
  // Offset of the current line's first byte, from which columns are measured.
  std::size_t line_start_ = 0;
  uint32_t line_ = 1;
  std::size_t depth_ = 0;
  ReadLimits limits_;
  std::size_t values_ = 0;
  std::string error_;
};

}  // namespace

Result<Value> parse(std::string_view text) { return Parser(text, ReadLimits{}).run(); }

Result<Value> parse(std::string_view text, const ReadLimits& limits) { return Parser(text, limits).run(); }

}  // namespace kivo::support::json

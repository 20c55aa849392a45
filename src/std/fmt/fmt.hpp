// Formatting for library callers: a text-accumulating Formatter and the Debug
// and Display forms of 64-bit integers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kivo::stdlib::fmt {

class Formatter {
 public:
  // Appends one code point as UTF-8 (1 to 4 bytes by its size).
  void write_char(char32_t c);
  void write_str(std::string_view s) { text_.append(s); }
  std::string_view text() const { return text_; }
  size_t length() const { return text_.size(); }
  size_t capacity() const { return text_.capacity(); }

 private:
  std::string text_;
};

// A value with a debug form (for diagnostics) and a display form (for users).
class Debug {
 public:
  virtual ~Debug() = default;
  virtual void fmt_debug(Formatter& f) const = 0;
};

class Display {
 public:
  virtual ~Display() = default;
  virtual void fmt_display(Formatter& f) const = 0;
};

// Both forms of a 64-bit integer are its decimal text.
class I64 final : public Debug, public Display {
 public:
  explicit I64(int64_t v) : value_(v) {}
  void fmt_debug(Formatter& f) const override;
  void fmt_display(Formatter& f) const override;

 private:
  int64_t value_;
};

}  // namespace kivo::stdlib::fmt

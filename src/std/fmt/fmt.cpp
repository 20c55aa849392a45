// Integer formatting for compiled code and the library's Formatter. The format
// texts are NUL-terminated general-heap blocks that the runtime never releases.
#include "std/fmt/fmt.hpp"

#include <cstring>

#include "runtime/host.hpp"

namespace kivo::stdlib::fmt {

void Formatter::write_char(char32_t c) { runtime::append_utf8(text_, c); }

void I64::fmt_debug(Formatter& f) const { f.write_str(std::to_string(value_)); }
void I64::fmt_display(Formatter& f) const { f.write_str(std::to_string(value_)); }

namespace {

// The radix forms write the 64-bit two's-complement pattern, so -1 in hex is
// sixteen f digits.
std::string radix_text(uint64_t bits, unsigned shift, std::string_view prefix) {
  const unsigned mask = (1u << shift) - 1;
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789abcdef"[bits & mask]);
    bits >>= shift;
  } while (bits != 0);
  return std::string(prefix) + digits;
}

std::string format_by_spec(std::string_view spec, int64_t value) {
  auto bits = static_cast<uint64_t>(value);
  if (spec == "{:#x}") return radix_text(bits, 4, "0x");
  if (spec == "{:#o}") return radix_text(bits, 3, "0o");
  if (spec == "{:#b}") return radix_text(bits, 1, "0b");
  return std::to_string(value);  // "{:?}", "{}" and anything else
}

std::string spec_text(const char* spec, uint64_t len) {
  if (spec == nullptr) return {};
  return runtime::utf8_lossy(std::string_view(spec, len));
}

}  // namespace

extern "C" {

char* fmt_format(const char* spec, uint64_t spec_len, int64_t value) noexcept {
  return runtime::no_throw(
      [&] { return runtime::new_heap_text(format_by_spec(spec_text(spec, spec_len), value)); });
}

char* fmt_debug(int64_t value) noexcept {
  return runtime::no_throw([&] { return runtime::new_heap_text(std::to_string(value)); });
}

char* fmt_display(int64_t value) noexcept { return fmt_debug(value); }

uint64_t fmt_write(char* buf, uint64_t cap, const char*, uint64_t, int64_t value) noexcept {
  if (buf == nullptr) return 0;
  std::string text = runtime::no_throw([&] { return std::to_string(value); });
  size_t count = std::min<uint64_t>(cap, text.size());
  std::memcpy(buf, text.data(), count);
  return count;
}

}  // extern "C"

}  // namespace kivo::stdlib::fmt

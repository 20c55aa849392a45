// Option and result cells, the memory forms compiled code shares with the
// runtime: Some is 16 bytes (tag 1, seven unused bytes, the value), None a
// single zero byte, a result always 16 bytes (tag 1 Ok, 0 Err, the value).
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "runtime/host.hpp"
#include "support/int_op.hpp"

namespace kivo::runtime::host {

namespace {

void* make_cell(uint8_t tag, int64_t value) noexcept {
  auto* cell = static_cast<unsigned char*>(std::aligned_alloc(8, 16));
  if (cell == nullptr) fatal_allocation(16);
  std::memset(cell, 0, 16);
  cell[0] = tag;
  std::memcpy(cell + 8, &value, sizeof value);
  return cell;
}

uint8_t tag_of(const void* cell) noexcept { return *static_cast<const uint8_t*>(cell); }

int64_t value_of(const void* cell) noexcept {
  int64_t value;
  std::memcpy(&value, static_cast<const unsigned char*>(cell) + 8, sizeof value);
  return value;
}

// Integer arithmetic at a width, for the checked and saturating methods.
using kivo::support::IntBits;
using kivo::support::IntOp;

// `a op b` for the operations other than a power, or none when the exact
// result does not fit a `T` (or is a division by zero).
template <class T>
std::optional<T> exact(IntOp op, T a, T b) noexcept {
  T r{};
  switch (op) {
    case IntOp::Add: return __builtin_add_overflow(a, b, &r) ? std::nullopt : std::optional<T>(r);
    case IntOp::Sub: return __builtin_sub_overflow(a, b, &r) ? std::nullopt : std::optional<T>(r);
    case IntOp::Mul: return __builtin_mul_overflow(a, b, &r) ? std::nullopt : std::optional<T>(r);
    case IntOp::Div:
    case IntOp::Rem:
      if (b == 0 || (std::is_signed_v<T> && a == std::numeric_limits<T>::min() && b == T(-1))) return std::nullopt;
      return op == IntOp::Div ? T(a / b) : T(a % b);
    case IntOp::Pow: break;
  }
  return std::nullopt;
}

// What a saturating operation gives when the exact result does not fit:
// the limit on the side the result lies.
template <class T>
T saturated(IntOp op, T a, T b) noexcept {
  constexpr T kMax = std::numeric_limits<T>::max();
  constexpr T kMin = std::numeric_limits<T>::min();
  switch (op) {
    case IntOp::Add: return b > 0 ? kMax : kMin;
    case IntOp::Sub: return b > 0 ? kMin : kMax;
    case IntOp::Mul: return (a < 0) != (b < 0) ? kMin : kMax;
    default: return kMax;  // a division only overflows as i*::MIN / -1
  }
}

// A `T` back in the 64 bits compiled code holds: sign- or zero-extended.
template <class T>
int64_t widened(T value) noexcept {
  if constexpr (std::is_signed_v<T>) return static_cast<int64_t>(value);
  return static_cast<int64_t>(static_cast<uint64_t>(value));
}

struct Outcome {
  bool fits;
  int64_t value;    // the saturated value when it does not fit
  int64_t wrapped;  // the result at the width, wrapped around
};

// `a op b` wrapped at the width of `T`, for the operations that wrap.
template <class T>
T wrapping(IntOp op, T a, T b) noexcept {
  T r{};
  if (op == IntOp::Add) __builtin_add_overflow(a, b, &r);
  if (op == IntOp::Sub) __builtin_sub_overflow(a, b, &r);
  if (op == IntOp::Mul) __builtin_mul_overflow(a, b, &r);
  return r;
}

template <class T>
Outcome outcome(int64_t code, int64_t a, int64_t b) noexcept {
  const auto op = static_cast<IntOp>(code);
  const T x = static_cast<T>(a);
  if (op == IntOp::Pow) {
    // The exponent is a u32 whatever `T` is.
    T result = 1;
    bool fits = true;
    for (auto exponent = static_cast<uint32_t>(b); exponent != 0 && fits; --exponent) {
      fits = !__builtin_mul_overflow(result, x, &result);
    }
    if (fits) return {true, widened(result), widened(result)};
    const bool negative = x < 0 && (b & 1) != 0;
    return {false, widened(negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max()), 0};
  }
  const T y = static_cast<T>(b);
  const int64_t wrapped = widened(wrapping<T>(op, x, y));
  if (const std::optional<T> r = exact<T>(op, x, y)) return {true, widened(*r), wrapped};
  return {false, widened(saturated<T>(op, x, y)), wrapped};
}

Outcome outcome_at(int64_t op, int64_t a, int64_t b, int64_t width) noexcept {
  switch (width) {
    case 8 * 2 + 1: return outcome<int8_t>(op, a, b);
    case 16 * 2 + 1: return outcome<int16_t>(op, a, b);
    case 32 * 2 + 1: return outcome<int32_t>(op, a, b);
    case 64 * 2 + 1: return outcome<int64_t>(op, a, b);
    case 8 * 2: return outcome<uint8_t>(op, a, b);
    case 16 * 2: return outcome<uint16_t>(op, a, b);
    case 32 * 2: return outcome<uint32_t>(op, a, b);
    default: return outcome<uint64_t>(op, a, b);
  }
}

template <class T>
int64_t abs_diff(int64_t a, int64_t b) noexcept {
  using U = std::make_unsigned_t<T>;
  const T x = static_cast<T>(a);
  const T y = static_cast<T>(b);
  const U difference = x > y ? static_cast<U>(static_cast<U>(x) - static_cast<U>(y))
                             : static_cast<U>(static_cast<U>(y) - static_cast<U>(x));
  return widened(difference);
}

template <class T>
int64_t bits_of(IntBits op, T x, int64_t n) noexcept {
  using U = std::make_unsigned_t<T>;
  constexpr int kBits = std::numeric_limits<U>::digits;
  const U u = static_cast<U>(x);
  switch (op) {
    case IntBits::CountOnes: return std::popcount(u);
    case IntBits::CountZeros: return kBits - std::popcount(u);
    case IntBits::LeadingZeros: return std::countl_zero(u);
    case IntBits::TrailingZeros: return std::countr_zero(u);
    case IntBits::LeadingOnes: return std::countl_one(u);
    case IntBits::TrailingOnes: return std::countr_one(u);
    case IntBits::RotateLeft: return widened(static_cast<T>(std::rotl(u, static_cast<int>(n % kBits))));
    case IntBits::RotateRight: return widened(static_cast<T>(std::rotr(u, static_cast<int>(n % kBits))));
    case IntBits::SwapBytes: {
      U out = 0;
      for (int k = 0; k < kBits; k += 8) out = static_cast<U>(out | (((u >> k) & U(0xFF)) << (kBits - 8 - k)));
      return widened(static_cast<T>(out));
    }
    case IntBits::ReverseBits: {
      U out = 0;
      for (int k = 0; k < kBits; ++k) out = static_cast<U>(out | (((u >> k) & U(1)) << (kBits - 1 - k)));
      return widened(static_cast<T>(out));
    }
  }
  return 0;
}

}  // namespace

extern "C" {

int64_t kivo_int_bits(int64_t op, int64_t x, int64_t n, int64_t width) noexcept {
  const auto bits = static_cast<IntBits>(op);
  switch (width) {
    case 8 * 2 + 1: return bits_of<int8_t>(bits, static_cast<int8_t>(x), n);
    case 16 * 2 + 1: return bits_of<int16_t>(bits, static_cast<int16_t>(x), n);
    case 32 * 2 + 1: return bits_of<int32_t>(bits, static_cast<int32_t>(x), n);
    case 64 * 2 + 1: return bits_of<int64_t>(bits, x, n);
    case 8 * 2: return bits_of<uint8_t>(bits, static_cast<uint8_t>(x), n);
    case 16 * 2: return bits_of<uint16_t>(bits, static_cast<uint16_t>(x), n);
    case 32 * 2: return bits_of<uint32_t>(bits, static_cast<uint32_t>(x), n);
    default: return bits_of<uint64_t>(bits, static_cast<uint64_t>(x), n);
  }
}

void* kivo_int_checked(int64_t op, int64_t a, int64_t b, int64_t width) noexcept {
  const Outcome result = outcome_at(op, a, b, width);
  return result.fits ? option_make_some(result.value) : option_make_none();
}

int64_t kivo_int_saturating(int64_t op, int64_t a, int64_t b, int64_t width) noexcept {
  // Only the checked forms answer a division by zero; the others stop.
  if (static_cast<IntOp>(op) == IntOp::Div && b == 0) fatal("attempt to divide by zero");
  return outcome_at(op, a, b, width).value;
}

int64_t kivo_int_wrapping(int64_t op, int64_t a, int64_t b, int64_t width) noexcept {
  return outcome_at(op, a, b, width).wrapped;
}

int64_t kivo_int_overflows(int64_t op, int64_t a, int64_t b, int64_t width) noexcept {
  return outcome_at(op, a, b, width).fits ? 0 : 1;
}

int64_t kivo_int_abs_diff(int64_t a, int64_t b, int64_t width) noexcept {
  switch (width) {
    case 8 * 2 + 1: return abs_diff<int8_t>(a, b);
    case 16 * 2 + 1: return abs_diff<int16_t>(a, b);
    case 32 * 2 + 1: return abs_diff<int32_t>(a, b);
    case 64 * 2 + 1: return abs_diff<int64_t>(a, b);
    case 8 * 2: return abs_diff<uint8_t>(a, b);
    case 16 * 2: return abs_diff<uint16_t>(a, b);
    case 32 * 2: return abs_diff<uint32_t>(a, b);
    default: return abs_diff<uint64_t>(a, b);
  }
}

void* option_make_some(int64_t value) noexcept { return make_cell(1, value); }

void* option_make_none() noexcept {
  auto* cell = static_cast<uint8_t*>(std::malloc(1));
  if (cell == nullptr) fatal_allocation(1);
  *cell = 0;
  return cell;
}

int64_t option_is_some(const void* cell) noexcept { return cell != nullptr && tag_of(cell) == 1; }

// A None cell is one byte long, so its value word is never read.
int64_t option_get_data(const void* cell) noexcept {
  return option_is_some(cell) ? value_of(cell) : 0;
}

void option_free(void* cell) noexcept { std::free(cell); }

void* host_result_make_ok(int64_t value) noexcept { return make_cell(1, value); }
void* host_result_make_err(int64_t value) noexcept { return make_cell(0, value); }

int64_t host_result_is_ok(const void* cell) noexcept { return cell == nullptr ? 0 : tag_of(cell); }

int64_t host_result_get_data(const void* cell) noexcept {
  return cell == nullptr ? 0 : value_of(cell);
}

void host_result_free(void* cell) noexcept { std::free(cell); }

}  // extern "C"

}  // namespace kivo::runtime::host

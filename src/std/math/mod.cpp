// The math module: constants, the elementary functions of the C maths
// library, and integer functions on divisors and primes. Integer arithmetic
// wraps where a result does not fit 64 bits; nothing here fails.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "runtime/host.hpp"
#include "std/mod.hpp"

namespace kivo::stdlib::math {

namespace {

// The largest prime below 2^63: no prime above it fits the result.
constexpr int64_t kLargestPrime = 9223372036854775783;

// |v| with -2^63 left as it is, as two's complement negation does.
int64_t wrapping_abs(int64_t v) noexcept {
  return v < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : v;
}

// The remainder with the dividend's sign; x rem -1 is 0 even for x = -2^63.
int64_t wrapping_rem(int64_t x, int64_t y) noexcept { return y == -1 ? 0 : x % y; }

int64_t wrapping_div(int64_t x, int64_t y) noexcept {
  return y == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(x)) : x / y;
}

}  // namespace

extern "C" {

double math_pi() noexcept { return std::numbers::pi; }
double math_e() noexcept { return std::numbers::e; }
double math_tau() noexcept { return 2 * std::numbers::pi; }
double math_ln2() noexcept { return std::numbers::ln2; }
double math_ln10() noexcept { return std::numbers::ln10; }
double math_log2_e() noexcept { return std::numbers::log2e; }
double math_log10_e() noexcept { return std::numbers::log10e; }
double math_sqrt2() noexcept { return std::numbers::sqrt2; }
double math_sqrt3() noexcept { return std::numbers::sqrt3; }

double math_sin(double x) noexcept { return std::sin(x); }
double math_cos(double x) noexcept { return std::cos(x); }
double math_tan(double x) noexcept { return std::tan(x); }
double math_asin(double x) noexcept { return std::asin(x); }
double math_acos(double x) noexcept { return std::acos(x); }
double math_atan(double x) noexcept { return std::atan(x); }
double math_atan2(double y, double x) noexcept { return std::atan2(y, x); }
double math_sinh(double x) noexcept { return std::sinh(x); }
double math_cosh(double x) noexcept { return std::cosh(x); }
double math_tanh(double x) noexcept { return std::tanh(x); }

// The inverse hyperbolic functions by their closed forms, which keep the
// results that callers of this module have always seen.
double math_asinh(double x) noexcept {
  double a = std::fabs(x);
  double inv = 1 / a;
  return std::copysign(std::log1p(a + a / (std::hypot(1.0, inv) + inv)), x);
}

double math_acosh(double x) noexcept {
  if (x < 1) return std::nan("");
  return std::log(x + std::sqrt(x - 1) * std::sqrt(x + 1));
}

double math_atanh(double x) noexcept { return 0.5 * std::log1p(2 * x / (1 - x)); }

double math_exp(double x) noexcept { return std::exp(x); }
double math_exp2(double x) noexcept { return std::exp2(x); }
double math_ln(double x) noexcept { return std::log(x); }
double math_log10(double x) noexcept { return std::log10(x); }
double math_log2(double x) noexcept { return std::log2(x); }
double math_log(double x, double base) noexcept { return std::log(x) / std::log(base); }
double math_pow(double x, double y) noexcept { return std::pow(x, y); }
double math_sqrt(double x) noexcept { return std::sqrt(x); }
namespace {

// How far c³ lies from x, with the rounding errors of the two products
// carried along (fma gives each exactly), so neighbouring roots compare.
double cube_miss(double c, double x) noexcept {
  const double square = c * c;
  const double square_low = std::fma(c, c, -square);
  const double cube = square * c;
  const double cube_low = std::fma(square, c, -cube);
  return std::fabs((cube - x) + cube_low + square_low * c);
}

}  // namespace

double math_cbrt(double x) noexcept {
  // glibc's cube root misses by a unit or two in the last place (27 gives
  // 3.0000000000000004) where WebAssembly's libc hits: stepping to the
  // neighbour whose cube lies nearer x while there is one gives both modes
  // the same root.
  double best = std::cbrt(x);
  if (!std::isfinite(best) || best == 0.0) return best;
  double miss = cube_miss(best, x);
  for (int step = 0; step < 4; ++step) {
    const double lower = std::nextafter(best, -INFINITY);
    const double upper = std::nextafter(best, INFINITY);
    const double lower_miss = cube_miss(lower, x);
    const double upper_miss = cube_miss(upper, x);
    if (lower_miss >= miss && upper_miss >= miss) break;
    best = lower_miss < upper_miss ? lower : upper;
    miss = std::min(lower_miss, upper_miss);
  }
  return best;
}
double math_hypot(double x, double y) noexcept { return std::hypot(x, y); }
double math_abs(double x) noexcept { return std::fabs(x); }
double math_floor(double x) noexcept { return std::floor(x); }
double math_ceil(double x) noexcept { return std::ceil(x); }
double math_round(double x) noexcept { return std::round(x); }  // halves away from zero
double math_trunc(double x) noexcept { return std::trunc(x); }
double math_fract(double x) noexcept { return x - std::trunc(x); }

double math_signum(double x) noexcept { return std::isnan(x) ? x : std::copysign(1.0, x); }

int64_t math_gcd(int64_t a, int64_t b) noexcept {
  int64_t x = wrapping_abs(a);
  int64_t y = wrapping_abs(b);
  while (y != 0) {
    int64_t r = wrapping_rem(x, y);
    x = y;
    y = r;
  }
  return x;
}

int64_t math_lcm(int64_t a, int64_t b) noexcept {
  if (a == 0 || b == 0) return 0;
  int64_t g = math_gcd(a, b);
  auto quotient = static_cast<uint64_t>(wrapping_abs(wrapping_div(a, g)));
  return static_cast<int64_t>(quotient * static_cast<uint64_t>(wrapping_abs(b)));
}

bool math_is_prime(int64_t n) noexcept {
  if (n < 2) return false;
  if (n < 4) return true;
  if (n % 2 == 0 || n % 3 == 0) return false;
  if (n < 25) return true;
  // i * i stays below 2^64 for every i this loop reaches.
  auto u = static_cast<uint64_t>(n);
  for (uint64_t i = 5; i * i <= u; i += 6) {
    if (u % i == 0 || u % (i + 2) == 0) return false;
  }
  return true;
}

int64_t math_next_prime(int64_t n) noexcept {
  if (n >= kLargestPrime) return 0;
  for (int64_t c = n < 1 ? 1 : n;;) {
    if (math_is_prime(++c)) return c;
  }
}

int64_t* math_prime_factors(int64_t n) noexcept {
  return runtime::no_throw([&] {
    std::vector<int64_t> words;
    int64_t c = wrapping_abs(n);
    if (c >= 2) {
      auto rest = static_cast<uint64_t>(c);
      for (uint64_t g = 2; g * g <= rest; g += g == 2 ? 1 : 2) {
        int64_t k = 0;
        for (; rest % g == 0; rest /= g) ++k;
        if (k > 0) words.insert(words.end(), {static_cast<int64_t>(g), k});
      }
      if (rest > 1) words.insert(words.end(), {static_cast<int64_t>(rest), 1});
    }
    words.insert(words.end(), {0, 0});
    auto* list = static_cast<int64_t*>(std::malloc(words.size() * sizeof(int64_t)));
    if (list == nullptr) runtime::fatal_allocation(words.size() * sizeof(int64_t));
    std::copy(words.begin(), words.end(), list);
    return list;
  });
}

}  // extern "C"

void register_functions(StdFunctions& functions) {
  static const NamedFunction table[] = {
      KIVO_STD_FUNCTION(math_pi),
      KIVO_STD_FUNCTION(math_e),
      KIVO_STD_FUNCTION(math_tau),
      KIVO_STD_FUNCTION(math_ln2),
      KIVO_STD_FUNCTION(math_ln10),
      KIVO_STD_FUNCTION(math_log2_e),
      KIVO_STD_FUNCTION(math_log10_e),
      KIVO_STD_FUNCTION(math_sqrt2),
      KIVO_STD_FUNCTION(math_sqrt3),
      KIVO_STD_FUNCTION(math_sin),
      KIVO_STD_FUNCTION(math_cos),
      KIVO_STD_FUNCTION(math_tan),
      KIVO_STD_FUNCTION(math_asin),
      KIVO_STD_FUNCTION(math_acos),
      KIVO_STD_FUNCTION(math_atan),
      KIVO_STD_FUNCTION(math_atan2),
      KIVO_STD_FUNCTION(math_exp),
      KIVO_STD_FUNCTION(math_exp2),
      KIVO_STD_FUNCTION(math_ln),
      KIVO_STD_FUNCTION(math_log10),
      KIVO_STD_FUNCTION(math_log2),
      KIVO_STD_FUNCTION(math_log),
      KIVO_STD_FUNCTION(math_pow),
      KIVO_STD_FUNCTION(math_sqrt),
      KIVO_STD_FUNCTION(math_cbrt),
      KIVO_STD_FUNCTION(math_hypot),
      KIVO_STD_FUNCTION(math_sinh),
      KIVO_STD_FUNCTION(math_cosh),
      KIVO_STD_FUNCTION(math_tanh),
      KIVO_STD_FUNCTION(math_asinh),
      KIVO_STD_FUNCTION(math_acosh),
      KIVO_STD_FUNCTION(math_atanh),
      KIVO_STD_FUNCTION(math_abs),
      KIVO_STD_FUNCTION(math_floor),
      KIVO_STD_FUNCTION(math_ceil),
      KIVO_STD_FUNCTION(math_round),
      KIVO_STD_FUNCTION(math_trunc),
      KIVO_STD_FUNCTION(math_fract),
      KIVO_STD_FUNCTION(math_signum),
      KIVO_STD_FUNCTION(math_gcd),
      KIVO_STD_FUNCTION(math_lcm),
      KIVO_STD_FUNCTION(math_is_prime),
      KIVO_STD_FUNCTION(math_next_prime),
      KIVO_STD_FUNCTION(math_prime_factors),
  };
  insert_all(functions, table);
}

void init() { announce("Math module initialized"); }

}  // namespace kivo::stdlib::math

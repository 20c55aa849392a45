/*
 * Checks the integer and floating-point math functions against tables of exact or nearly exact
 * results, with most rows at the edges: zero, negative numbers, INT64_MIN and signed zeros. Factor
 * lists come back as allocated arrays that the test walks and frees.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "runtime/host.hpp"

namespace {

using namespace kivo::stdlib::math;

TEST(RuntimeMath, gcd_and_lcm_table) {
  struct Case {
    int64_t a, b, gcd, lcm;
  };
  // Results are made non-negative where they can be, but INT64_MIN has no positive counterpart and
  // stays as it is. In the last row the wrapped quotient -2^63 times 5 wraps to -2^63 again.
  const Case cases[] = {
      {0, 0, 0, 0},          {-4, 6, 2, 12},  {7, 0, 7, 0},    {4, 6, 2, 12},
      {0, 5, 5, 0},          {12, 18, 6, 36}, {-3, -5, 1, 15}, {INT64_MIN, 0, INT64_MIN, 0},
      // gcd -1 here: the quotient -2^63 / -1 wraps instead of trapping.
      {INT64_MIN, 5, -1, INT64_MIN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(math_gcd(c.a, c.b), c.gcd) << "gcd(" << c.a << ", " << c.b << ")";
    EXPECT_EQ(math_lcm(c.a, c.b), c.lcm) << "lcm(" << c.a << ", " << c.b << ")";
  }
}

TEST(RuntimeMath, primes_table) {
  // 25, 49 and 9 are squares of primes, which a trial division stopping just short of the root
  // would take for primes.
  for (int64_t n : std::initializer_list<int64_t>{1, 0, -7, 25, 49, 4, 9, 1000000007LL * 3}) EXPECT_FALSE(math_is_prime(n)) << n;
  for (int64_t n : std::initializer_list<int64_t>{2, 3, 5, 23, 29, 1000000007LL}) EXPECT_TRUE(math_is_prime(n)) << n;
  struct Case {
    int64_t n, next;
  };
  // The answer is strictly greater than the argument, so 2 gives 3 and 13 gives 17.
  for (Case c : {Case{-5, 2}, Case{0, 2}, Case{1, 2}, Case{2, 3}, Case{13, 17}, Case{24, 29}}) {
    EXPECT_EQ(math_next_prime(c.n), c.next) << "next_prime(" << c.n << ")";
  }
}

TEST(RuntimeMath, next_prime_past_the_largest_answers_zero_at_once) {
  // 9223372036854775783 is the largest prime that fits in int64_t, so no answer exists above it.
  for (int64_t n : std::initializer_list<int64_t>{9223372036854775783LL, INT64_MAX}) EXPECT_EQ(math_next_prime(n), 0) << n;
}

TEST(RuntimeMath, prime_factors_table) {
  struct Case {
    int64_t n;
    std::vector<int64_t> words;
  };
  // A list holds pairs of prime and exponent closed by a pair of zeros: 360 = 2^3 * 3^2 * 5 gives
  // 2, 3, 3, 2, 5, 1, 0, 0. The sign is dropped for -12, while 0, 1 and INT64_MIN give an empty
  // list.
  const Case cases[] = {
      {360, {2, 3, 3, 2, 5, 1, 0, 0}}, {-12, {2, 2, 3, 1, 0, 0}},   {1, {0, 0}},
      {0, {0, 0}},                     {97, {97, 1, 0, 0}},         {2, {2, 1, 0, 0}},
      {INT64_MIN, {0, 0}},             {49, {7, 2, 0, 0}},
      {600851475143LL, {71, 1, 839, 1, 1471, 1, 6857, 1, 0, 0}},
      {1LL << 62, {2, 62, 0, 0}},
  };
  for (const Case& c : cases) {
    int64_t* list = math_prime_factors(c.n);
    std::vector<int64_t> got;
    for (size_t i = 0;; i += 2) {
      // The pair is stored before the test for zero, so the closing pair is compared too.
      got.insert(got.end(), {list[i], list[i + 1]});
      if (list[i] == 0) break;
    }
    EXPECT_EQ(got, c.words) << "prime_factors(" << c.n << ")";
    std::free(list);
  }
}

TEST(RuntimeMath, floating_edge_table) {
  struct Case {
    const char* name;
    double got, want;
  };
  // The abs row compares sign bits because -0.0 equals 0.0 and a plain comparison would miss a
  // kept sign.
  const Case cases[] = {
      {"signum(-0.0)", math_signum(-0.0), -1.0},
      {"signum(+0.0)", math_signum(0.0), 1.0},
      {"fract(-2.5)", math_fract(-2.5), -0.5},
      {"round(2.5)", math_round(2.5), 3.0},
      {"round(-2.5)", math_round(-2.5), -3.0},
      {"log(8, 2)", math_log(8, 2), 3.0},
      {"abs(-0.0)", std::signbit(math_abs(-0.0)) ? -1.0 : 1.0, 1.0},
      {"asinh(-1)", math_asinh(-1), -0.881373587019543},
      {"acosh(1)", math_acosh(1), 0.0},
      {"atanh(0.5)", math_atanh(0.5), 0.5493061443340549},
      {"tau", math_tau(), 6.283185307179586},
      {"log10_e", math_log10_e(), 0.4342944819032518},
      {"sqrt3", math_sqrt3(), 1.7320508075688772},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-15) << c.name;
  // NaN is unequal to everything, itself included, so these cases cannot be rows of the table.
  EXPECT_TRUE(std::isnan(math_acosh(0.5)));
  EXPECT_TRUE(std::isnan(math_signum(NAN)));
  EXPECT_TRUE(std::isnan(math_sqrt(-1)));
  EXPECT_TRUE(std::signbit(math_asinh(-0.0))) << "asinh keeps the sign of zero";
}

}  // namespace

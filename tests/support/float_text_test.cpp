/*
 * Checks that float_text writes the shortest decimal text that still names the same number, at f32
 * or f64 precision, and that from_chars turns f32 text back into the exact value.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "support/float_text.hpp"

namespace {

using kivo::support::float_text;

TEST(SupportFloatText, ShortestRoundTripText) {
  struct Case {
    double value;
    bool as_f32;
    const char* expected;
  };
  const Case cases[] = {
      {0.0, true, "0.0"},
      {-0.0, true, "-0.0"},
      {1.0, true, "1.0"},
      {0.1, true, "0.1"},
      {0.1, false, "0.1"},
      {1.6, true, "1.6"},
      {-2.5, false, "-2.5"},
      {123456.0, false, "123456.0"},
      {1e20, true, "1e20"},
      {1e-7, true, "1e-7"},
      {1.5e-300, false, "1.5e-300"},
      {std::numeric_limits<double>::quiet_NaN(), false, "NaN"},
      {std::numeric_limits<double>::infinity(), true, "inf"},
      {-std::numeric_limits<double>::infinity(), false, "-inf"},
  };
  for (const auto& c : cases) {
    // The cast picks the f32 overload. 0.1 narrowed to float is not the double 0.1, yet both must
    // give "0.1", since each is shortest among its own neighbours.
    std::string got = c.as_f32 ? float_text(static_cast<float>(c.value)) : float_text(c.value);
    EXPECT_EQ(got, c.expected) << c.value << (c.as_f32 ? " as f32" : " as f64");
  }
}

TEST(SupportFloatText, ReadsBackToTheSameValue) {
  // 16777217 is 2^24 + 1, which a float rounds to 16777216; the last two are the largest float and
  // the smallest subnormal.
  for (float f : {0.3f, 1.0f / 3.0f, 16777217.0f, 3.4028235e38f, 1e-45f}) {
    std::string text = float_text(f);
    float back = 0.0f;
    std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_EQ(back, f) << text;
  }
}

}  // namespace

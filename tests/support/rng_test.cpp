/*
 * Checks that the generator repeats its draws after reseeding, keeps them within half-open ranges
 * and holds separate state for each thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "support/rng.hpp"

namespace {

using namespace kivo::support;

TEST(SupportRng, SeedingRepeatsTheStream) {
  seed_thread_rng(42);
  // The replay below must draw in this same order, as the calls share one stream.
  const float a = uniform_unit_f32(), b = standard_normal_f32();
  const uint64_t c = uniform_below(1000);
  seed_thread_rng(42);
  EXPECT_EQ(uniform_unit_f32(), a);
  EXPECT_EQ(standard_normal_f32(), b);
  EXPECT_EQ(uniform_below(1000), c);
}

TEST(SupportRng, DrawsStayInTheirRanges) {
  for (int i = 0; i < 10000; ++i) {
    float u = uniform_unit_f32();
    ASSERT_GE(u, 0.0f);
    ASSERT_LT(u, 1.0f);
    // A range so narrow that low + (high - low)·u rounds to high for some u.
    float narrow = uniform_f32(1.0f, std::nextafter(1.0f, 2.0f));
    // The upper bound is the very next float, so 1.0 is the only value allowed.
    ASSERT_EQ(narrow, 1.0f);
    ASSERT_LT(uniform_below(3), 3u);
  }
}

TEST(SupportRng, ThreadsHaveTheirOwnStreams) {
  seed_thread_rng(5);
  float here = uniform_unit_f32();
  // A value no draw can give, so a thread that never wrote it cannot match.
  float there = -1.0f;
  std::thread([&] {
    seed_thread_rng(5);
    there = uniform_unit_f32();
  }).join();
  EXPECT_EQ(here, there);
  seed_thread_rng(5);
  std::thread([] { seed_thread_rng(6); }).join();
  EXPECT_EQ(uniform_unit_f32(), here) << "reseeding another thread leaves this one's stream alone";
}

}  // namespace

/*
 * Covers two vector types with different contracts. The kivo_vec_ functions store int64_t values
 * and hand out a pointer past a two-word header; a push may move the block, so callers must keep
 * the pointer it returns. The vec_ functions keep only counts: a push changes the record in place
 * and reads give 0 for any index in range.
 */
#include <gtest/gtest.h>

#include "runtime/host.hpp"
#include "runtime/never_released.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::stdlib::collections;

TEST(RuntimeVector, small_capacities_round_up_to_four) {
  struct Case {
    int64_t asked;
    int64_t capacity;
  };
  for (Case c : {Case{0, 4}, Case{-7, 4}, Case{4, 4}, Case{10, 10}}) {
    int64_t* v = kivo_vec_new(c.asked);
    EXPECT_EQ(kivo_vec_capacity(v), c.capacity) << "asked " << c.asked;
    EXPECT_EQ(kivo_vec_len(v), 0);
    // The block starts two words before the pointer that callers hold: capacity 10 takes 10 * 8 +
    // 16 = 96 bytes.
    EXPECT_EQ(tracked_size(v - 2), static_cast<uint64_t>(c.capacity * 8 + 16));
    kivo_vec_free(v);
  }
}

TEST(RuntimeVector, fifth_push_moves_the_vector_once) {
  int64_t* v = kivo_vec_new(0);
  int64_t* first = v;
  for (int64_t i = 1; i <= 4; ++i) {
    v = kivo_vec_push(v, i * 10);
    ASSERT_EQ(v, first) << "push " << i << " moved a vector with room";
  }
  v = kivo_vec_push(v, 50);
  EXPECT_EQ(kivo_vec_capacity(v), 8);
  EXPECT_EQ(kivo_vec_len(v), 5);
  for (int64_t i = 0; i < 5; ++i) EXPECT_EQ(kivo_vec_get(v, i), (i + 1) * 10) << "index " << i;
  // Growing may also happen in place. If the vector did move, its old block must no longer be
  // tracked.
  if (v != first) EXPECT_EQ(tracked_size(first - 2), std::nullopt);
  kivo_vec_free(v);
}

TEST(RuntimeVector, out_of_range_reads_give_zero_and_writes_drop) {
  // Pushing to null creates a vector with the smallest capacity, 4.
  int64_t* v = kivo_vec_push(nullptr, 7);
  EXPECT_EQ(kivo_vec_capacity(v), 4);
  EXPECT_EQ(kivo_vec_len(v), 1);
  kivo_vec_set(v, 1, 99);
  EXPECT_EQ(kivo_vec_get(v, 1), 0);
  EXPECT_EQ(kivo_vec_get(v, -1), 0);
  EXPECT_EQ(kivo_vec_pop(v), 7);
  EXPECT_EQ(kivo_vec_pop(v), 0);
  EXPECT_EQ(kivo_vec_len(v), 0);
  EXPECT_EQ(kivo_vec_get(nullptr, 0), 0);
  EXPECT_EQ(kivo_vec_len(nullptr), 0);
  kivo_vec_free(v);
  kivo_vec_free(nullptr);
}

TEST(RuntimeVectorDeathTest, capacity_beyond_the_address_space_ends_the_process) {
  // INT64_MAX / 4 is 2^61 - 1 elements. Times 8 plus the 16-byte header is 2^64 + 8, which would
  // wrap to 8 in 64-bit arithmetic and look like a tiny request.
  EXPECT_EXIT(kivo_vec_new(INT64_MAX / 4), testing::ExitedWithCode(kFatalExitStatus),
              "allocation failure");
}

TEST(RuntimeCountingVector, counts_without_storing) {
  kivo::test::NeverReleased by_design;
  uint64_t* r = vec_new();
  struct Step {
    uint64_t capacity;
    uint64_t length;
  };
  for (Step s : {Step{2, 1}, Step{2, 2}, Step{4, 3}}) {
    vec_push(r);
    EXPECT_EQ(r[2], s.capacity) << "after push to length " << s.length;
    EXPECT_EQ(vec_len(r), s.length);
  }
  EXPECT_EQ(vec_get(r, 0), 0);
  // Index 3 equals the length, so it is the first one out of range and gives -1, not 0.
  EXPECT_EQ(vec_get(r, 3), -1);
  EXPECT_EQ(vec_pop(r), 0);
  EXPECT_EQ(vec_len(r), 2u);
  EXPECT_EQ(vec_pop(nullptr), -1);
  EXPECT_EQ(vec_get(nullptr, 0), -1);
}

}  // namespace

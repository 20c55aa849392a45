/*
 * Checks the host functions for packed lanes, 64-bit bit operations and signed comparisons against
 * results worked out by hand. The lane functions return pointers to new values, so each test keeps
 * its inputs, reads lanes back through the extract or get functions, and frees the values at the
 * end with the function of the matching family and width. The set functions differ in that they
 * write into the vector they are given. Null pointers and lane numbers past the end are tested as
 * ordinary input with defined results.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::simd;

TEST(RuntimeSimd, i32x4_lanes_wrap_and_operands_stay) {
  int32_t* a = vector_make_i32x4(0x7FFFFFFF, -5, 3, 0);
  int32_t* b = vector_make_i32x4(1, 2, -4, 0);
  int32_t* loaded_a = simd_load_i32x4(a);
  int32_t* loaded_b = simd_load_i32x4(b);
  struct Case {
    const char* op;
    int32_t* got;
    int64_t lanes[4];
  };
  // Lanes wrap at 32 bits: 0x7FFFFFFF + 1 gives INT32_MIN. The sub row computes b - a, so its
  // lanes are 1 - 0x7FFFFFFF = -2147483646, 2 - (-5) = 7, -4 - 3 = -7 and 0.
  Case cases[] = {
      {"simd add", simd_add_i32x4(loaded_a, loaded_b), {INT32_MIN, -3, -1, 0}},
      {"simd sub", simd_sub_i32x4(loaded_b, loaded_a), {-2147483646, 7, -7, 0}},
      {"simd mul", simd_mul_i32x4(loaded_a, loaded_b), {0x7FFFFFFF, -10, -12, 0}},
      {"vector add", vector_add_i32x4(a, b), {INT32_MIN, -3, -1, 0}},
      {"vector mul", vector_mul_i32x4(b, b), {1, 4, 16, 0}},
  };
  // Results are compared as int64_t, so a negative lane that came back zero-extended would fail:
  // -3 would read as 4294967293.
  for (Case& c : cases) {
    for (uint64_t lane = 0; lane < 4; ++lane) {
      EXPECT_EQ(simd_extract_i32x4(c.got, lane), c.lanes[lane]) << c.op << ", lane " << lane;
    }
  }
  EXPECT_EQ(vector_get_i32x4(a, 0), 0x7FFFFFFF) << "an operand changed";
  EXPECT_EQ(vector_get_i32x4(a, 1), -5) << "a lane holding -5 reads back sign-extended";
  // Rows 0 to 2 came from simd_ functions and rows 3 and 4 from vector_ functions. The split at 3
  // must follow the order of the table, so that each value goes back to its own family's free
  // function.
  for (int i = 0; i < 3; ++i) simd_free_i32x4(cases[i].got);
  for (int i = 3; i < 5; ++i) vector_free_i32x4(cases[i].got);
  simd_free_i32x4(loaded_a);
  simd_free_i32x4(loaded_b);
  vector_free_i32x4(a);
  vector_free_i32x4(b);
}

TEST(RuntimeSimd, lane_indices_are_unsigned_and_out_of_range_reads_zero) {
  int32_t* v = simd_splat_i32x4(0);
  int32_t* last = simd_insert_i32x4(v, 9, 3);
  struct Case {
    uint64_t lane;
    int64_t want;
  };
  // The index -1 becomes the largest uint64_t, so it counts as past the end and reads 0, just as
  // lane 4 does. Lane 3 holds the inserted 9, which shows that the last valid index still works.
  for (Case c : {Case{3, 9}, Case{0, 0}, Case{4, 0}, Case{static_cast<uint64_t>(-1), 0}}) {
    EXPECT_EQ(simd_extract_i32x4(last, c.lane), c.want) << "lane " << static_cast<int64_t>(c.lane);
  }
  EXPECT_EQ(simd_extract_i32x4(v, 3), 0) << "insert wrote into its input";
  // A bad lane gives null for insert but 0 for extract, so a null result here is not an allocation
  // that needs freeing.
  EXPECT_EQ(simd_insert_i32x4(v, 1, 4), nullptr);
  EXPECT_EQ(simd_insert_i32x4(v, 1, static_cast<uint64_t>(-1)), nullptr);
  EXPECT_EQ(simd_insert_i32x4(nullptr, 1, 0), nullptr);
  EXPECT_EQ(simd_extract_i32x4(nullptr, 0), 0);
  EXPECT_EQ(simd_add_i32x4(v, nullptr), nullptr);
  EXPECT_EQ(simd_load_i32x4(nullptr), nullptr);
  simd_store_i32x4(nullptr, v);  // ignored
  simd_free_i32x4(nullptr);
  simd_free_i32x4(v);
  simd_free_i32x4(last);
}

TEST(RuntimeSimd, store_copies_sixteen_bytes_in_lane_order) {
  alignas(16) int32_t lanes[4] = {1, -2, 3, -4};
  int32_t* v = simd_load_i32x4(lanes);
  int32_t* twice = simd_add_i32x4(v, v);
  // The fifth element is a guard: it must still be 77 afterwards, which shows that the store wrote
  // four lanes and no more.
  alignas(16) int32_t out[5] = {0, 0, 0, 0, 77};
  simd_store_i32x4(out, twice);
  EXPECT_EQ((std::vector<int32_t>(out, out + 5)), (std::vector<int32_t>{2, -4, 6, -8, 77}));
  simd_free_i32x4(v);
  simd_free_i32x4(twice);
}

TEST(RuntimeSimd, splats_fill_every_lane) {
  int64_t* wide = simd_splat_i64x2(-7);
  EXPECT_EQ(wide[0], -7);
  EXPECT_EQ(wide[1], -7);
  float* f = simd_splat_f32x4(0x3FC00000);  // the bits of 1.5f
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i], 1.5f) << "lane " << i;
  int32_t* low = vector_splat_i32x4(0x1FFFFFFFFLL);  // the low 32 bits are -1
  EXPECT_EQ(vector_get_i32x4(low, 2), -1);
  simd_free_i64x2(wide);
  simd_free_f32x4(f);
  vector_free_i32x4(low);
}

TEST(RuntimeSimd, u64x8_lanes_wrap_and_set_writes_in_place) {
  // Lanes 0 and 1 are chosen to overflow. In lane 0, UINT64_MAX + 2 wraps to 1, 2 - UINT64_MAX
  // wraps to 3, and UINT64_MAX * 2 wraps to UINT64_MAX - 1.
  uint64_t* a = vector_make_u64x8(UINT64_MAX, 1ULL << 63, 3, 4, 5, 6, 7, 8);
  uint64_t* b = vector_splat_u64x8(2);
  uint64_t* sum = vector_add_u64x8(a, b);
  uint64_t* diff = vector_sub_u64x8(b, a);
  uint64_t* product = vector_mul_u64x8(a, b);
  EXPECT_EQ(vector_get_u64x8(sum, 0), 1u);
  EXPECT_EQ(vector_get_u64x8(diff, 0), 3u);
  EXPECT_EQ(vector_get_u64x8(product, 0), UINT64_MAX - 1);
  EXPECT_EQ(vector_get_u64x8(product, 1), 0u) << "2^63 * 2 wraps to 0";
  EXPECT_EQ(vector_get_u64x8(product, 7), 16u);
  EXPECT_EQ(vector_get_u64x8(product, 8), 0u);
  vector_set_u64x8(b, 7, 99);
  vector_set_u64x8(b, 8, 99);  // out of range: dropped
  EXPECT_EQ(vector_get_u64x8(b, 7), 99u);
  int32_t* v = vector_make_i32x4(1, 2, 3, 4);
  vector_set_i32x4(v, 0, -1);
  // The index converts to the largest uint64_t, so this write is dropped and lane 0 keeps the -1
  // set just before.
  vector_set_i32x4(v, static_cast<uint64_t>(-1), 5);
  EXPECT_EQ(vector_get_i32x4(v, 0), -1);
  EXPECT_EQ(vector_add_u64x8(nullptr, b), nullptr);
  for (uint64_t* x : {a, b, sum, diff, product}) vector_free_u64x8(x);
  vector_free_i32x4(v);
  vector_free_u64x8(nullptr);
}

TEST(RuntimeSimd, bit_intrinsics_table) {
  constexpr uint64_t kTop = 0x8000000000000000ULL;
  struct Case {
    const char* name;
    uint64_t got;
    uint64_t want;
  };
  // Zero input separates the families: tzcnt and lzcnt give the width 64, while bsf and bsr give
  // 0xFFFFFFFF. For 12, binary 1100, the lowest set bit is 2 and the highest is 3. Rotation counts
  // are taken modulo 64, so rotating left by 65 equals rotating by 1: the top bit comes round to
  // bit 0 and the old bit 0 moves to bit 1, giving 3.
  const Case cases[] = {
      {"popcnt 7", intrinsic_popcnt_u64(7), 3},
      {"popcnt all", intrinsic_popcnt_u64(UINT64_MAX), 64},
      {"tzcnt 0", intrinsic_tzcnt_u64(0), 64},
      {"tzcnt 1", intrinsic_tzcnt_u64(1), 0},
      {"tzcnt top", intrinsic_tzcnt_u64(kTop), 63},
      {"lzcnt 0", intrinsic_lzcnt_u64(0), 64},
      {"lzcnt 1", intrinsic_lzcnt_u64(1), 63},
      {"bsf 0", intrinsic_bsf_u64(0), 0xFFFFFFFF},
      {"bsf top", intrinsic_bsf_u64(kTop), 63},
      {"bsf 12", intrinsic_bsf_u64(12), 2},
      {"bsr 0", intrinsic_bsr_u64(0), 0xFFFFFFFF},
      {"bsr 1", intrinsic_bsr_u64(1), 0},
      {"bsr 12", intrinsic_bsr_u64(12), 3},
      {"rotl by 64", intrinsic_rotl_u64(0x1234, 64), 0x1234},
      {"rotl by 65", intrinsic_rotl_u64(kTop | 1, 65), 3},
      {"rotl by 1", intrinsic_rotl_u64(kTop | 1, 1), 3},
      {"rotr by 1", intrinsic_rotr_u64(3, 1), kTop | 1},
      {"rotr by 128", intrinsic_rotr_u64(5, 128), 5},
      {"bswap", intrinsic_bswap_u64(0x0102030405060708ULL), 0x0807060504030201ULL},
      {"test_intrinsics", static_cast<uint64_t>(test_intrinsics()), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
  intrinsic_clflush(nullptr);
  intrinsic_sfence();
  EXPECT_EQ(reinterpret_cast<void*>(&intrinsic_pause), reinterpret_cast<void*>(&intrinsic_sfence))
      << "the ordering hints share one empty function";
}

TEST(RuntimeSimd, comparisons_are_signed_and_share_a_body_per_pair) {
  using Compare = int64_t (*)(int64_t, int64_t) noexcept;
  struct Case {
    const char* name;
    Compare plain;
    Compare wide;
    int64_t want_lt;  // result for (-1, 0)
    int64_t want_eq;  // result for (4, 4)
  };
  const Case cases[] = {
      {"eq", eq, eq_i64, 0, 1}, {"ne", ne, ne_i64, 1, 0}, {"lt", lt, lt_i64, 1, 0},
      {"le", le, le_i64, 1, 1}, {"gt", gt, gt_i64, 0, 0}, {"ge", ge, ge_i64, 0, 1},
  };
  for (const Case& c : cases) {
    // This compares function addresses, not results: the short name and its _i64 form must be the
    // same function. Calling one of them below therefore covers both.
    EXPECT_EQ(c.plain, c.wide) << c.name << " and " << c.name << "_i64 differ";
    // An unsigned comparison would see -1 as the largest value, and lt, le, gt and ge would then
    // all give the opposite answer.
    EXPECT_EQ(c.wide(-1, 0), c.want_lt) << c.name << "(-1, 0)";
    EXPECT_EQ(c.wide(4, 4), c.want_eq) << c.name << "(4, 4)";
  }
}

}  // namespace

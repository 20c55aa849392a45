#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::memory_bulletproof;

uint64_t& word(void* p, int index) { return static_cast<uint64_t*>(p)[index]; }

uint64_t live_blocks() { return get_memory_stats().live_count; }

bool all_bytes(const void* p, size_t n, unsigned char value) {
  auto* b = static_cast<const unsigned char*>(p);
  return std::all_of(b, b + n, [&](unsigned char x) { return x == value; });
}

TEST(RuntimeGuarded, new_block_is_filled_and_carries_its_header) {
  uint64_t before = live_blocks();
  void* p = runtime_malloc_bulletproof(16);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(all_bytes(p, 16, 0xCD));
  EXPECT_EQ(word(p, -8), 0xB4D455054u);
  EXPECT_EQ(word(p, -7), 16u);
  EXPECT_EQ(word(p, -6), 80u);
  EXPECT_GE(word(p, -5), 1u);
  EXPECT_EQ(word(p, -4), 0xDEADBEEFCAFEBABEu);
  EXPECT_EQ(live_blocks(), before + 1);
  EXPECT_EQ(runtime_malloc_bulletproof(0), nullptr);
  runtime_free_bulletproof(p);
  EXPECT_EQ(live_blocks(), before);
}

TEST(RuntimeGuarded, a_block_is_released_once_and_a_damaged_one_never) {
  uint64_t before = live_blocks();
  void* p = runtime_malloc_bulletproof(8);
  runtime_free_bulletproof(p);
  EXPECT_EQ(live_blocks(), before);
  // p's memory went back to the heap; its header is not read again here.

  void* damaged = runtime_malloc_bulletproof(8);
  word(damaged, -4) = 0;  // the canary
  runtime_free_bulletproof(damaged);
  EXPECT_EQ(live_blocks(), before + 1) << "a block with an overwritten canary was released";
  EXPECT_EQ(detect_memory_leaks().size(), before + 1);
  EXPECT_EQ(runtime_array_bounds_check(damaged, 0, 1), nullptr);
  EXPECT_EQ(runtime_realloc_bulletproof(damaged, 4), nullptr);
  word(damaged, -4) = kGuardCanary;
  runtime_free_bulletproof(damaged);
  EXPECT_EQ(live_blocks(), before);

  int64_t not_guarded[10] = {};
  runtime_free_bulletproof(not_guarded + 8);
  runtime_free_bulletproof(nullptr);
}

// A released block's memory is the heap's again, so a later release is
// shown on a copy of the block: same header, same id, memory of the test's.
// The map has no entry for the id any more, so the copy is neither poisoned
// nor handed to the heap (which would fault on a stack address).
TEST(RuntimeGuarded, a_release_after_the_block_left_the_map_is_ignored) {
  struct Case {
    const char* how;
    void* (*leave)(void* p);  // takes p out of the map; its result is released by the test
  };
  const Case cases[] = {
      {"released", [](void* p) -> void* {
         runtime_free_bulletproof(p);
         return nullptr;
       }},
      {"resized", [](void* p) { return runtime_realloc_bulletproof(p, 8); }},
  };
  for (const Case& c : cases) {
    void* p = runtime_malloc_bulletproof(16);
    std::memset(p, 0x42, 16);
    alignas(8) unsigned char copy[64 + 16];
    std::memcpy(copy, static_cast<char*>(p) - 64, sizeof copy);
    void* replacement = c.leave(p);
    uint64_t before = live_blocks();
    runtime_free_bulletproof(copy + 64);
    EXPECT_EQ(live_blocks(), before) << c.how;
    EXPECT_TRUE(all_bytes(copy + 64, 16, 0x42)) << c.how << ": the second release poisoned the data";
    EXPECT_EQ(runtime_realloc_bulletproof(copy + 64, 0), nullptr) << c.how;
    runtime_free_bulletproof(replacement);
  }
}

// Addresses the allocator never handed out, or no longer holds: each is
// refused without a read below it (a read below 4096 faults), and nothing
// live changes. A copy of a live block's header at another address is
// refused too: the map, not the header, says what is a block.
TEST(RuntimeGuarded, addresses_it_did_not_hand_out_are_refused_unread) {
  auto* live = static_cast<char*>(runtime_malloc_bulletproof(16));
  auto* gone = static_cast<char*>(runtime_malloc_bulletproof(16));
  runtime_free_bulletproof(gone);
  alignas(8) unsigned char forged[64 + 16];
  std::memcpy(forged, live - 64, sizeof forged);
  struct Case {
    const char* what;
    void* p;
  };
  const Case cases[] = {
      {"4096", reinterpret_cast<void*>(4096)},
      {"1", reinterpret_cast<void*>(1)},
      {"the top of the address space", reinterpret_cast<void*>(~uintptr_t{7})},
      {"inside a live block", live + 8},
      {"a live block's start", live - 64},
      {"a released block", gone},
      {"a copy of a live block", forged + 64},
  };
  for (const Case& c : cases) {
    uint64_t before = live_blocks();
    EXPECT_EQ(runtime_array_bounds_check(c.p, 0, 1), nullptr) << c.what;
    EXPECT_EQ(runtime_realloc_bulletproof(c.p, 8), nullptr) << c.what;
    runtime_free_bulletproof(c.p);
    EXPECT_EQ(runtime_realloc_bulletproof(c.p, 0), nullptr) << c.what;
    EXPECT_EQ(live_blocks(), before) << c.what;
  }
  EXPECT_EQ(runtime_array_bounds_check(live, 15, 1), live + 15) << "the live block was disturbed";
  runtime_free_bulletproof(live);
}

TEST(RuntimeGuarded, realloc_copies_the_smaller_size_under_a_new_id) {
  struct Case {
    uint64_t to;
    uint64_t copied;
  };
  for (Case c : {Case{8, 8}, Case{32, 16}}) {
    auto* p = static_cast<unsigned char*>(runtime_malloc_bulletproof(16));
    std::memset(p, 0xAB, 16);
    uint64_t old_id = word(p, -5);
    uint64_t before = live_blocks();
    auto* q = static_cast<unsigned char*>(runtime_realloc_bulletproof(p, c.to));
    ASSERT_NE(q, nullptr) << "16 -> " << c.to;
    EXPECT_NE(word(q, -5), old_id);
    EXPECT_EQ(word(q, -7), c.to);
    EXPECT_TRUE(all_bytes(q, c.copied, 0xAB)) << "16 -> " << c.to;
    EXPECT_TRUE(all_bytes(q + c.copied, c.to - c.copied, 0xCD)) << "16 -> " << c.to;
    EXPECT_EQ(live_blocks(), before) << "the old block is still registered";
    runtime_free_bulletproof(q);
  }
  void* fresh = runtime_realloc_bulletproof(nullptr, 4);
  EXPECT_EQ(word(fresh, -7), 4u);
  uint64_t before = live_blocks();
  EXPECT_EQ(runtime_realloc_bulletproof(fresh, 0), nullptr);
  EXPECT_EQ(live_blocks(), before - 1) << "a resize to 0 releases";
}

TEST(RuntimeGuarded, bounds_check_table) {
  void* p = runtime_malloc_bulletproof(100);
  auto* bytes = static_cast<char*>(p);
  struct Case {
    int64_t index;
    uint64_t element_size;
    void* want;
  };
  const Case cases[] = {
      {99, 1, bytes + 99}, {100, 1, nullptr},   {-1, 1, nullptr},
      {0, 0, p},           {1000, 0, p},        {11, 8, bytes + 88},
      {12, 8, nullptr},    {INT64_MAX, 2, nullptr},  // (index + 1) * 2 is 2^64
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runtime_array_bounds_check(p, c.index, c.element_size), c.want)
        << "index " << c.index << ", element size " << c.element_size;
  }
  EXPECT_EQ(runtime_array_bounds_check(nullptr, 0, 1), nullptr);
  runtime_free_bulletproof(p);
}

TEST(RuntimeGuarded, calloc_zeroes_and_refuses_an_overflowing_product) {
  auto* p = static_cast<unsigned char*>(runtime_calloc_bulletproof(3, 8));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(all_bytes(p, 24, 0));
  EXPECT_EQ(word(p, -7), 24u);
  runtime_free_bulletproof(p);
  EXPECT_EQ(runtime_calloc_bulletproof(1ULL << 62, 8), nullptr);
  EXPECT_EQ(runtime_calloc_bulletproof(0, 8), nullptr);
}

TEST(RuntimeGuarded, self_tests_and_canary_answer) {
  uint64_t before = live_blocks();
  EXPECT_EQ(test_bulletproof_memory(), 0);
  EXPECT_EQ(live_blocks(), before) << "the self-test left its block";
  EXPECT_EQ(test_bulletproof_features(), 0);
  EXPECT_EQ(runtime_validate_canary(nullptr), 1);
  int64_t junk = 5;
  EXPECT_EQ(runtime_validate_canary(&junk), 1);
}

// runtime_malloc hands out tracked blocks: the short-header names take them
// by the tracker's record.
TEST(RuntimeGuarded, short_header_names_take_tracked_blocks) {
  void* p = stdlib::runtime_malloc(24);
  ASSERT_EQ(tracked_size(p), 24u);
  EXPECT_EQ(memory::runtime_check_bounds(p, 2, 8), static_cast<char*>(p) + 16);
  EXPECT_EQ(memory::runtime_check_bounds(p, 3, 8), nullptr) << "bounds are the requested 24 bytes";
  std::memset(p, 0x5A, 24);
  void* q = memory::runtime_realloc(p, 40);
  EXPECT_EQ(tracked_size(q), 40u);
  EXPECT_TRUE(all_bytes(q, 24, 0x5A));
  memory::runtime_free(q);
  EXPECT_EQ(tracked_size(q), std::nullopt) << "runtime_free left the tracked block";
  void* r = memory::runtime_realloc(nullptr, 8);
  EXPECT_EQ(tracked_size(r), 8u);
  EXPECT_EQ(memory::runtime_realloc(r, 0), nullptr);
  EXPECT_EQ(tracked_size(r), std::nullopt);
}

// A short-header block nobody registered: its header is honoured for bounds
// and copies, and a release of it stops the program untouched.
TEST(RuntimeGuardedDeathTest, unregistered_short_header_block_is_read_but_never_released) {
  uint64_t block[4 + 2] = {kGuardMagic, 16, 7, kGuardCanary, 0x1111111111111111, 0x2222222222222222};
  void* p = block + 4;
  EXPECT_EQ(memory::runtime_check_bounds(p, 1, 8), static_cast<void*>(block + 5));
  EXPECT_EQ(memory::runtime_check_bounds(p, 2, 8), nullptr);
  EXPECT_EQ(memory::runtime_check_bounds(p, -1, 8), nullptr);
  EXPECT_EXIT(memory::runtime_free(p), testing::ExitedWithCode(kivo::support::kFatalExitStatus),
              "is not a live block");
  auto* copy = static_cast<uint64_t*>(memory::runtime_realloc(p, 8));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], 0x1111111111111111u);
  EXPECT_EQ(tracked_size(copy), 8u);
  stdlib::std_free(copy);
  EXPECT_EQ(memory::get_memory_stats(), (std::pair<uint64_t, uint64_t>{0, 0}));
  EXPECT_EQ(memory::detect_memory_leaks(), 0u);

  block[3] = 0;  // canary gone
  EXPECT_EQ(memory::runtime_check_bounds(p, 0, 1), nullptr);
  EXPECT_EQ(memory::runtime_realloc(p, 8), nullptr);
}

}  // namespace

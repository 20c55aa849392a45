#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::stdlib;

bool all_zero(const void* p, size_t n) {
  auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

TEST(RuntimeAllocator, zero_size_gives_null_and_records_nothing) {
  EXPECT_EQ(std_malloc(0), nullptr);
  EXPECT_EQ(runtime_calloc(0, 8), nullptr);
  EXPECT_EQ(std_calloc(8, 0), nullptr);
}

TEST(RuntimeAllocator, blocks_are_zeroed_and_recorded_with_requested_size) {
  void* one = std_malloc(1);
  ASSERT_NE(one, nullptr);
  EXPECT_TRUE(all_zero(one, 1));
  EXPECT_EQ(tracked_size(one), 1u);
  void* c = std_calloc(3, 8);
  EXPECT_TRUE(all_zero(c, 24));
  EXPECT_EQ(tracked_size(c), 24u);
  void* r = runtime_calloc(3, 8);
  EXPECT_EQ(tracked_size(r), 24u);
  std_free(one);
  std_free(c);
  std_free(r);
  EXPECT_EQ(tracked_size(one), std::nullopt);
}

TEST(RuntimeAllocator, release_ignores_null_unknown_and_second_release) {
  int64_t on_stack[4] = {1, 2, 3, 4};
  std_free(nullptr);
  std_free(on_stack);
  EXPECT_EQ(on_stack[0], 1);
  void* p = std_malloc(8);
  host::host_free(p);
  host::host_free(p);  // already gone: ignored
  EXPECT_EQ(tracked_size(p), std::nullopt);
}

// Many live blocks released in a scattered order, so the record table grows
// several times and removals fall in the middle of probe runs: every block
// still live keeps its size, every released one is gone.
TEST(RuntimeAllocator, records_survive_growth_and_scattered_releases) {
  constexpr size_t kBlocks = 20000;
  std::vector<void*> blocks;
  for (size_t i = 0; i < kBlocks; ++i) blocks.push_back(std_malloc(1 + i % 7));
  for (size_t i = 0; i < kBlocks; i += 3) std_free(blocks[(i * 7919) % kBlocks]);
  std::vector<bool> released(kBlocks, false);
  for (size_t i = 0; i < kBlocks; i += 3) released[(i * 7919) % kBlocks] = true;
  size_t wrong = 0;
  for (size_t i = 0; i < kBlocks; ++i) {
    const auto want = released[i] ? std::nullopt : std::optional<uint64_t>(1 + i % 7);
    if (tracked_size(blocks[i]) != want) ++wrong;
  }
  EXPECT_EQ(wrong, 0u);
  for (size_t i = 0; i < kBlocks; ++i) {
    if (!released[i]) std_free(blocks[i]);
  }
  for (void* block : blocks) EXPECT_EQ(tracked_size(block), std::nullopt);
}

TEST(RuntimeAllocator, resize_copies_the_smaller_size_and_moves_the_record) {
  struct Case {
    int64_t to;
    size_t copied;
  };
  for (Case c : {Case{48, 16}, Case{8, 8}, Case{16, 16}}) {
    auto* p = static_cast<unsigned char*>(std_malloc(16));
    std::memset(p, 0xAB, 16);
    auto* q = static_cast<unsigned char*>(std_realloc(p, c.to));
    ASSERT_NE(q, nullptr) << "to " << c.to;
    for (size_t i = 0; i < static_cast<size_t>(c.to); ++i) {
      unsigned char want = i < c.copied ? 0xAB : 0;
      ASSERT_EQ(q[i], want) << "resize 16 -> " << c.to << ", byte " << i;
    }
    EXPECT_EQ(tracked_size(q), static_cast<uint64_t>(c.to));
    if (q != p) EXPECT_EQ(tracked_size(p), std::nullopt) << "old record left behind";
    std_free(q);
  }
}

TEST(RuntimeAllocator, resize_to_nothing_keeps_the_block_live) {
  void* p = std_malloc(16);
  for (int64_t n : {0, -1}) {
    EXPECT_EQ(std_realloc(p, n), nullptr) << "n = " << n;
    EXPECT_EQ(tracked_size(p), 16u) << "n = " << n;
  }
  void* fresh = std_realloc(nullptr, 5);
  EXPECT_EQ(tracked_size(fresh), 5u);
  std_free(p);
  std_free(fresh);
}

TEST(RuntimeAllocatorDeathTest, impossible_sizes_end_the_process) {
  EXPECT_EXIT(runtime_calloc(1ULL << 62, 8), testing::ExitedWithCode(kFatalExitStatus),
              "allocation failure");
  EXPECT_EXIT(std_calloc(1ULL << 62, 8), testing::ExitedWithCode(kFatalExitStatus),
              "allocation failure");
  EXPECT_EXIT(std_malloc(1ULL << 61), testing::ExitedWithCode(kFatalExitStatus),
              "allocation failure");
}

}  // namespace

// Guarded-block ids and statistics, in a fresh process so the first id is 1.
#include <gtest/gtest.h>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::memory_bulletproof;

TEST(RuntimeGuardedFresh, ids_start_at_one_and_empty_requests_take_none) {
  void* first = runtime_malloc_bulletproof(10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(static_cast<uint64_t*>(first)[-5], 1u) << "the first id of a process";
  EXPECT_EQ(runtime_malloc_bulletproof(0), nullptr);
  void* second = runtime_malloc_bulletproof(6);
  MemoryStats stats = get_memory_stats();
  EXPECT_EQ(stats.total_allocations, 2u) << "a size-0 request took an id";
  EXPECT_EQ(stats.live_count, 2u);
  EXPECT_EQ(stats.total_bytes, 16u);
  EXPECT_EQ(detect_memory_leaks().size(), 2u);

  // An impossible size still uses up its id.
  EXPECT_EQ(runtime_malloc_bulletproof(UINT64_MAX - 10), nullptr);
  EXPECT_EQ(get_memory_stats().total_allocations, 3u);

  runtime_free_bulletproof(first);
  runtime_free_bulletproof(second);
  stats = get_memory_stats();
  EXPECT_EQ(stats.live_count, 0u);
  EXPECT_EQ(stats.total_bytes, 0u);
  EXPECT_EQ(stats.total_allocations, 3u);
  EXPECT_TRUE(detect_memory_leaks().empty());
}

}  // namespace

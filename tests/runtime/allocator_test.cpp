/*
 * Exercises the runtime's tracked allocator: blocks come from the malloc, calloc and realloc entry
 * points, and tracked_size and tracked_totals show what was recorded for them. Tests of the totals
 * compare against a snapshot taken at their start, so blocks already live do not matter. Calls
 * that must end the program run under EXPECT_EXIT in a child process, so the blocks they leave
 * behind do not reach the parent's records.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::stdlib;

// Reads n bytes from p without a null check, so p must point at n readable bytes; n = 0 gives true
// without reading.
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
  // The record holds the requested size, not a rounded one: a 1-byte request reads back as 1.
  EXPECT_EQ(tracked_size(one), 1u);
  void* c = std_calloc(3, 8);
  EXPECT_TRUE(all_zero(c, 24));
  EXPECT_EQ(tracked_size(c), 24u);
  void* r = runtime_calloc(3, 8);
  EXPECT_EQ(tracked_size(r), 24u);
  std_free(one);
  std_free(c);
  std_free(r);
  // The address serves just as a lookup key here; nothing is read through it after the release.
  EXPECT_EQ(tracked_size(one), std::nullopt);
}

TEST(RuntimeAllocator, release_of_null_does_nothing) {
  std_free(nullptr);
  host::host_free(nullptr);
  memory::runtime_free(nullptr);
}

// Every address that is not a live block stops the release before anything
// is written: a second release, a stack address, one inside a block, one
// the heap never handed out, and a word-misaligned one.
TEST(RuntimeAllocatorDeathTest, release_of_anything_but_a_live_block_stops_the_program) {
  // The lambdas capture nothing, so they convert to plain function pointers; each case has to
  // create its own block or array inside the call.
  struct Case {
    const char* what;
    void (*release)();
  };
  const Case cases[] = {
      {"second release",
       [] {
         void* p = std_malloc(8);
         host::host_free(p);
         host::host_free(p);
       }},
      {"stack address",
       [] {
         int64_t on_stack[4] = {1, 2, 3, 4};
         // Leaves two readable words of the array below the pointer, so looking just below the
         // address would find ordinary data rather than fault.
         std_free(on_stack + 2);
       }},
      {"inside a block",
       [] {
         auto* p = static_cast<int64_t*>(std_malloc(64));
         // p + 4 counts words, so this is 32 bytes into the 64-byte block: aligned and readable,
         // yet not an address the allocator returned.
         std_free(p + 4);
       }},
      {"first page", [] { std_free(reinterpret_cast<void*>(4000)); }},
      {"misaligned", [] { std_free(static_cast<char*>(std_malloc(64)) + 3); }},
      {"runtime_free of a stack address",
       [] {
         int64_t on_stack[4] = {1, 2, 3, 4};
         memory::runtime_free(on_stack + 2);
       }},
  };
  for (const Case& c : cases) {
    // The status and the stderr text must both match, so a child that dies for another reason,
    // such as a signal, fails the case.
    EXPECT_EXIT(c.release(), testing::ExitedWithCode(kFatalExitStatus), "is not a live block") << c.what;
  }
}

TEST(RuntimeAllocator, live_totals_follow_allocations_resizes_and_releases) {
  const TrackedTotals before = tracked_totals();
  void* a = std_malloc(10);
  void* b = runtime_calloc(4, 8);
  EXPECT_EQ(tracked_totals().live_blocks, before.live_blocks + 2);
  // 10 bytes plus 4 * 8 = 32 bytes gives 42.
  EXPECT_EQ(tracked_totals().live_bytes, before.live_bytes + 42);
  b = std_realloc(b, 8);
  // A resize replaces the old size in the total instead of adding to it: b drops from 32 to 8, so
  // 10 + 8 = 18; growing a to 100 below then gives 108.
  EXPECT_EQ(tracked_totals().live_bytes, before.live_bytes + 18);
  a = std_realloc(a, 100);
  EXPECT_EQ(tracked_totals().live_bytes, before.live_bytes + 108);
  std_free(a);
  std_free(b);
  EXPECT_EQ(tracked_totals().live_blocks, before.live_blocks);
  EXPECT_EQ(tracked_totals().live_bytes, before.live_bytes);
}

// Threads allocating, resizing and releasing at once: every block keeps its
// size and contents, and the totals come back to where they were.
TEST(RuntimeAllocator, threads_share_the_allocator) {
  const TrackedTotals before = tracked_totals();
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &wrong] {
      std::vector<unsigned char*> held;
      for (int i = 0; i < kRounds; ++i) {
        // Sizes run from 1 to 61 and differ between threads in the same round: for i = 2, t = 1 it
        // is 1 + 15 % 61 = 16.
        const uint64_t n = 1 + (i * 7 + t) % 61;
        auto* p = static_cast<unsigned char*>(std_malloc(n));
        // Each thread fills its blocks with its own non-zero value, so a block handed to two
        // threads, or one left zeroed, can show up in the check below.
        std::memset(p, t + 1, n);
        if (i % 3 == 0) p = static_cast<unsigned char*>(std_realloc(p, static_cast<int64_t>(n + 5)));
        // p[n - 1] is the last byte written before the resize, so after growing to n + 5 it also
        // shows that the old contents were copied to their end.
        if (tracked_size(p) != (i % 3 == 0 ? n + 5 : n) || p[n - 1] != t + 1) ++wrong;
        held.push_back(p);
        // Holding up to 16 blocks and releasing the oldest first keeps many records from several
        // threads live at once.
        if (held.size() > 16) {
          std_free(held.front());
          held.erase(held.begin());
        }
      }
      // The remaining blocks must go before the thread ends, or the totals checked after the joins
      // would stay above the snapshot.
      for (unsigned char* p : held) std_free(p);
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(tracked_totals().live_blocks, before.live_blocks);
  EXPECT_EQ(tracked_totals().live_bytes, before.live_bytes);
}

// Many live blocks released in a scattered order, so the record table grows
// several times and removals fall in the middle of probe runs: every block
// still live keeps its size, every released one is gone.
TEST(RuntimeAllocator, records_survive_growth_and_scattered_releases) {
  constexpr size_t kBlocks = 20000;
  std::vector<void*> blocks;
  for (size_t i = 0; i < kBlocks; ++i) blocks.push_back(std_malloc(1 + i % 7));
  // 7919 shares no factor with 20000, so different i give different indices and no block is
  // released twice. For example, i = 3 releases block 23757 % 20000 = 3757. The loop below repeats
  // the same formula to mark what was released.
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
  // No runtime allocation has come between the releases and this check, so an address cannot have
  // a new record of its own.
  for (void* block : blocks) EXPECT_EQ(tracked_size(block), std::nullopt);
}

TEST(RuntimeAllocator, resize_copies_the_smaller_size_and_moves_the_record) {
  struct Case {
    int64_t to;
    size_t copied;
  };
  // Growing 16 to 48 keeps 16 bytes and must zero the other 32; shrinking to 8 keeps the first 8;
  // an equal size keeps all 16.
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
    // The resize may return the same address, whose record then holds the new size, so the old
    // record is expected to be gone just when the block moved.
    if (q != p) EXPECT_EQ(tracked_size(p), std::nullopt) << "old record left behind";
    std_free(q);
  }
}

TEST(RuntimeAllocator, resize_to_nothing_keeps_the_block_live) {
  void* p = std_malloc(16);
  // A null result here does not mean the block was released: p keeps its 16-byte record and the
  // caller still owns it, which is why std_free(p) follows below.
  for (int64_t n : {0, -1}) {
    EXPECT_EQ(std_realloc(p, n), nullptr) << "n = " << n;
    EXPECT_EQ(tracked_size(p), 16u) << "n = " << n;
  }
  // With no old block, a resize acts as a fresh allocation.
  void* fresh = std_realloc(nullptr, 5);
  EXPECT_EQ(tracked_size(fresh), 5u);
  std_free(p);
  std_free(fresh);
}

TEST(RuntimeAllocatorDeathTest, impossible_sizes_end_the_process) {
  // 2^62 * 8 is 2^65, which wraps to 0 in 64 bits. An unchecked product would look like a
  // zero-size request and give null instead of ending the process.
  EXPECT_EXIT(runtime_calloc(1ULL << 62, 8), testing::ExitedWithCode(kFatalExitStatus),
              "allocation failure");
  EXPECT_EXIT(std_calloc(1ULL << 62, 8), testing::ExitedWithCode(kFatalExitStatus),
              "allocation failure");
  // 2^61 fits in 64 bits, so this covers a request that does not overflow but that no heap can
  // satisfy.
  EXPECT_EXIT(std_malloc(1ULL << 61), testing::ExitedWithCode(kFatalExitStatus),
              "allocation failure");
}

}  // namespace

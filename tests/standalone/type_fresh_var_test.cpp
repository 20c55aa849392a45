// The fresh-variable counter is process-wide, so this runs in its own process.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "middle/types/type.hpp"

namespace {

using kivo::middle::types::TypeVar;

// Takes ids 0 and 1 before any thread starts, so the 8 * 10000 = 80000 ids drawn concurrently must
// be distinct and contain neither.
TEST(TypeFreshVar, StartsAtZeroAndNeverRepeats) {
  EXPECT_EQ(TypeVar::fresh().id, 0u);
  EXPECT_EQ(TypeVar::fresh().id, 1u);

  constexpr int kThreads = 8;
  constexpr int kEach = 10000;
  std::vector<std::vector<uint32_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread appends only to its own list, and the lists are read after the joins, so they
      // need no lock.
      for (int i = 0; i < kEach; ++i) taken[t].push_back(TypeVar::fresh().id);
    });
  }
  for (auto& th : threads) th.join();
  std::set<uint32_t> distinct;
  for (const auto& list : taken) distinct.insert(list.begin(), list.end());
  EXPECT_EQ(distinct.size(), size_t{kThreads * kEach});
  EXPECT_EQ(distinct.count(0), 0u);
  EXPECT_EQ(distinct.count(1), 0u);
}

}  // namespace

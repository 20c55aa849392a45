// Ids of the map store start at 1 in a fresh process.
#include <gtest/gtest.h>

#include <thread>
#include <set>
#include <vector>
#include <mutex>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::map;

// Checks that map ids count up from 1, that neither a lookup of an unknown map nor a free disturbs
// the sequence, and that four threads get distinct ids.
TEST(RuntimeMapStoreFresh, ids_start_at_one_and_are_never_reused) {
  EXPECT_EQ(map_new(), 1);
  EXPECT_EQ(map_get(2, 0), 0);
  EXPECT_EQ(map_new(), 2);
  map_free(1);
  EXPECT_EQ(map_new(), 3);

  std::set<int64_t> ids;
  std::mutex lock;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        int64_t id = map_new();
        // Locked after map_new, so the lock guards the set without serializing the calls under
        // test.
        std::lock_guard guard(lock);
        ids.insert(id);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ids.size(), 400u) << "concurrent map_new handed out a repeated id";
}

}  // namespace

// Counts schedulers from a fresh process: nothing may have started the
// runtime before the test.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "runtime/actor/scheduler.hpp"
#include "runtime/startup.hpp"

namespace {

using kivo::runtime::init_runtime;
using namespace kivo::runtime::actor::scheduler;

TEST(RuntimeStartup, RepeatedAndConcurrentCallsBuildOneScheduler) {
  ASSERT_EQ(schedulers_built(), 0u);
  ASSERT_EQ(init_runtime(), 0);
  const std::shared_ptr<Scheduler> first = SCHEDULER();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(init_runtime(), 0);
  EXPECT_EQ(schedulers_built(), 1u) << "after a second call";

  std::atomic<bool> go{false};
  std::vector<std::thread> callers;
  std::atomic<int> failed{0};
  for (int i = 0; i < 4; ++i) {
    callers.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      if (init_runtime() != 0) ++failed;
    });
  }
  go = true;
  for (auto& t : callers) t.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(schedulers_built(), 1u) << "after calls from several threads at once";
  EXPECT_EQ(SCHEDULER(), first);
}

}  // namespace

// Counts schedulers from a fresh process: nothing may have started the
// runtime before these tests, which run in the order written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/driver.hpp"

#include "runtime/actor/scheduler.hpp"
#include "runtime/startup.hpp"

namespace {

using kivo::runtime::init_runtime;
using namespace kivo::runtime::actor::scheduler;

// kivoc leaves the task runtime and the scheduler to the programs that ask
// for them: compiling and running a plain program starts neither.
TEST(RuntimeStartup, APlainProgramStartsNoScheduler) {
  namespace fs = std::filesystem;
  char tmpl[] = "/tmp/kivo_startup_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path previous = fs::current_path();
  fs::current_path(tmpl);
  std::ofstream("plain.k") << "fn main() -> i64 { 7 }\n";
  std::string name = "kivoc";
  std::string input = "plain.k";
  char* argv[] = {name.data(), input.data(), nullptr};
  const auto outcome = kivo::driver::main(2, argv);
  fs::current_path(previous);
  fs::remove_all(tmpl);
  EXPECT_TRUE(outcome.ok());
  EXPECT_EQ(schedulers_built(), 0u);
}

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

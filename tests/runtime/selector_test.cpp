/*
 * Exercises ChannelSelector, which picks one index among prioritised entries that are marked
 * ready. Each test builds its own selector, fills it through add_three, marks entries with
 * set_ready and then checks what select returns. The waiting tests cover a limit that runs out, no
 * limit at all and a limit too large for the clock. Where a second thread supplies the entry, it
 * is joined before the results are checked.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <thread>

#include "runtime/async.hpp"

namespace {

using kivo::runtime::channel_advanced::ChannelSelector;
using namespace std::chrono_literals;

// Sums user and system time over the whole process, setter threads included, and drops the
// fraction: 12,345 us becomes 12 ms.
std::chrono::milliseconds process_cpu() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000LL + usage.ru_utime.tv_usec +
            usage.ru_stime.tv_usec;
  return std::chrono::milliseconds(us / 1000);
}

// Priorities 1, 5, 5 at indices 0, 1, 2.
void add_three(ChannelSelector& selector) {
  EXPECT_EQ(selector.add_channel(1), 0u);
  EXPECT_EQ(selector.add_channel(5), 1u);
  EXPECT_EQ(selector.add_channel(5), 2u);
}

TEST(RuntimeSelector, highest_priority_then_earliest) {
  struct Case {
    std::vector<uint64_t> ready;
    uint64_t want;
  };
  // The larger priority wins and a tie goes to the lower index. With {2, 0} ready, priority 5 at
  // index 2 beats priority 1 at index 0; with {1, 2} both have 5, so index 1 wins whatever the
  // order of the set_ready calls.
  const Case cases[] = {{{0, 1, 2}, 1}, {{0}, 0}, {{2, 0}, 2}, {{1, 2}, 1}};
  for (const Case& c : cases) {
    ChannelSelector selector;
    add_three(selector);
    for (uint64_t i : c.ready) selector.set_ready(i, true);
    EXPECT_EQ(selector.select(0ms), c.want) << "ready " << ::testing::PrintToString(c.ready);
  }
}

TEST(RuntimeSelector, nothing_ready_waits_out_the_limit) {
  ChannelSelector selector;
  add_three(selector);
  selector.set_ready(3, true);  // past the end: ignored
  selector.set_ready(1, true);
  selector.set_ready(1, false);
  auto begun = std::chrono::steady_clock::now();
  EXPECT_EQ(selector.select(10ms), std::nullopt);
  EXPECT_GE(std::chrono::steady_clock::now() - begun, 10ms);
  EXPECT_EQ(selector.select(0ms), std::nullopt);
}

TEST(RuntimeSelector, unlimited_select_sleeps_until_an_entry_turns_ready) {
  ChannelSelector selector;
  add_three(selector);
  auto cpu_before = process_cpu();
  std::thread setter([&] {
    std::this_thread::sleep_for(300ms);
    selector.set_ready(2, true);
  });
  std::optional<uint64_t> got = selector.select(std::nullopt);
  setter.join();
  auto cpu_used = process_cpu() - cpu_before;
  EXPECT_EQ(got, 2u);
  // The setter sleeps for 300 ms, so a wait that spun would burn roughly that much CPU and miss
  // the 30 ms bound.
  EXPECT_LT(cpu_used.count(), 30) << "the wait used " << cpu_used.count() << " ms of CPU";
}

// A limit too long for the clock is no limit: the wait ends with the entry
// that turns ready, not at once with nothing.
TEST(RuntimeSelector, a_limit_past_the_clock_waits_for_an_entry) {
  ChannelSelector selector;
  add_three(selector);
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    selector.set_ready(0, true);
  });
  std::optional<uint64_t> got = selector.select(std::chrono::nanoseconds::max());
  setter.join();
  EXPECT_EQ(got, 0u);
}

}  // namespace

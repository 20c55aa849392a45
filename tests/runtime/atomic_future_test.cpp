/*
 * Tests the atomic cells and the hand-built future states. Raw cells are untyped pointers whose
 * read-modify-write calls return the value found before the change; the sync wrappers add an
 * explicit success flag and memory orderings. A future state is a tracked block of words: word 0
 * holds the poll function's address, or 0 once complete, word 1 the result, and the rest belongs
 * to the poll function. Tests that leave raw cells unreleased hold a NeverReleased object
 * throughout.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <vector>

#include "runtime/host.hpp"
#include "runtime/never_released.hpp"
#include "runtime/sync.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::host;

TEST(RuntimeAtomic, bool_cells) {
  kivo::test::NeverReleased by_design;
  // A non-zero value is stored as 1: 5 loads as 1, and so does the -3 swapped in below.
  void* b = atomic_bool_new(5);
  EXPECT_EQ(atomic_bool_load(b), 1);
  // cas on 1 with expected 1 -> 0: returns 1, leaves 0.
  EXPECT_EQ(atomic_bool_cas(b, 1, 0), 1);
  EXPECT_EQ(atomic_bool_load(b), 0);
  // now 0, expected 1: fails, returns 0, leaves 0.
  EXPECT_EQ(atomic_bool_cas(b, 1, 1), 0);
  EXPECT_EQ(atomic_bool_load(b), 0);
  // 0 with expected 0 -> 1: stores 1, returns the previous 0.
  EXPECT_EQ(atomic_bool_cas(b, 0, 1), 0);
  EXPECT_EQ(atomic_bool_load(b), 1);
  EXPECT_EQ(atomic_bool_swap(b, -3), 1);
  EXPECT_EQ(atomic_bool_load(b), 1);
}

TEST(RuntimeAtomic, integer_cells_wrap_and_report_what_they_found) {
  kivo::test::NeverReleased by_design;
  // Just the low 32 bits are kept: 0x1FFFFFFFF becomes 0xFFFFFFFF, which is -1 as a signed value.
  void* c32 = atomic_i32_new(0x1FFFFFFFF);
  EXPECT_EQ(atomic_i32_load(c32), -1);

  struct Case {
    int64_t start, expected, desired;
    int64_t result, after;
  };
  // The result is the old value 5 whether or not the exchange happened, so a caller has to compare
  // it with expected; the cell's later value shows which case it was.
  for (Case c : {Case{5, 3, 9, 5, 5}, Case{5, 5, 9, 5, 9}}) {
    void* cell = atomic_i64_new(c.start);
    EXPECT_EQ(atomic_i64_cas(cell, c.expected, c.desired), c.result)
        << "cas(" << c.expected << ", " << c.desired << ") on " << c.start;
    EXPECT_EQ(atomic_i64_load(cell), c.after);
  }
  void* max = atomic_i64_new(INT64_MAX);
  // Addition wraps instead of failing: the largest value plus 1 becomes the smallest, and
  // subtracting 1 leads back.
  EXPECT_EQ(atomic_i64_fetch_add(max, 1), INT64_MAX);
  EXPECT_EQ(atomic_i64_load(max), INT64_MIN);
  EXPECT_EQ(atomic_i64_fetch_sub(max, 1), INT64_MIN);
  EXPECT_EQ(atomic_i64_load(max), INT64_MAX);
  void* bits = atomic_i64_new(0b1100);
  // Each call returns the value before its change, so every result shows the previous step: 1100 &
  // 1010 = 1000, then | 0001 = 1001, then ^ 1111 = 0110.
  EXPECT_EQ(atomic_i64_fetch_and(bits, 0b1010), 0b1100);
  EXPECT_EQ(atomic_i64_fetch_or(bits, 0b0001), 0b1000);
  EXPECT_EQ(atomic_i64_fetch_xor(bits, 0b1111), 0b1001);
  EXPECT_EQ(atomic_i64_load(bits), 0b0110);
}

TEST(RuntimeAtomic, null_cells_are_no_ops) {
  EXPECT_EQ(atomic_bool_load(nullptr), 0);
  EXPECT_EQ(atomic_bool_cas(nullptr, 0, 1), 0);
  EXPECT_EQ(atomic_i32_load(nullptr), 0);
  EXPECT_EQ(atomic_i64_swap(nullptr, 3), 0);
  EXPECT_EQ(atomic_i64_cas(nullptr, 0, 3), 0);
  EXPECT_EQ(atomic_i64_fetch_add(nullptr, 3), 0);
  EXPECT_EQ(sync::host_atomic_usize_fetch_add(nullptr, 3), 0u);
  // The stores return nothing, so getting past them without a fault is the check.
  atomic_i64_store(nullptr, 1);
  atomic_bool_store(nullptr, 1);
}

TEST(RuntimeAtomic, concurrent_adds_are_not_lost) {
  kivo::test::NeverReleased by_design;
  void* counter = sync::host_atomic_usize_new(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // A separate load and store could lose updates when two threads read the same value; with 4
      // * 10,000 atomic adds the total must be exactly 40,000.
      for (int i = 0; i < 10'000; ++i) sync::host_atomic_usize_fetch_add(counter, 1);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(sync::host_atomic_usize_load(counter), 40'000u);
}

TEST(RuntimeAtomic, wrappers_report_success_and_the_value_held) {
  kivo::test::NeverReleased by_design;
  using sync::Ordering;
  sync::KivoAtomicUsize n(3);
  // Both outcomes report the value found, 3, so ok is what tells them apart; only the second call
  // stores 9.
  auto miss = n.compare_exchange(4, 9, Ordering::SeqCst, Ordering::Relaxed);
  EXPECT_FALSE(miss.ok);
  EXPECT_EQ(miss.value, 3u);
  auto hit = n.compare_exchange(3, 9, Ordering::AcqRel, Ordering::Acquire);
  EXPECT_TRUE(hit.ok);
  EXPECT_EQ(hit.value, 3u);
  EXPECT_EQ(n.load(Ordering::Acquire), 9u);
  sync::KivoAtomicBool flag;
  flag.store(true, Ordering::Release);
  EXPECT_TRUE(flag.load(Ordering::SeqCst));
}

TEST(RuntimeAtomicDeathTest, invalid_orderings_end_the_process) {
  using sync::Ordering;
  sync::KivoAtomicBool flag;
  // A load publishes nothing, so it cannot take a release ordering; likewise a store cannot take
  // one with an acquire part.
  EXPECT_EXIT(flag.load(Ordering::Release), testing::ExitedWithCode(kFatalExitStatus), "load");
  EXPECT_EXIT(flag.store(true, Ordering::AcqRel), testing::ExitedWithCode(kFatalExitStatus),
              "store");
  sync::KivoAtomicUsize n;
  // A failed exchange only loads, so its failure ordering may not be Release even when the success
  // ordering is valid.
  EXPECT_EXIT(n.compare_exchange(0, 1, Ordering::SeqCst, Ordering::Release),
              testing::ExitedWithCode(kFatalExitStatus), "failure ordering");
}

// A poll function in the form the runtime calls: it returns 0 while pending and 1 when done. It
// needs at least three words, with state[2] starting at 0; the third call clears word 0 and puts
// 42 in word 1.
int64_t count_to_three(int64_t* state) {
  if (++state[2] < 3) return 0;
  state[0] = 0;  // complete
  state[1] = 42;
  return 1;
}

TEST(RuntimeFuture, states_poll_until_complete) {
  struct Case {
    int64_t asked;
    uint64_t words;
  };
  // Requests below four words, negative ones included, are raised to four, so -2 gives 32 bytes; 6
  // is kept and gives 48.
  for (Case c : {Case{0, 4}, Case{3, 4}, Case{4, 4}, Case{6, 6}, Case{-2, 4}}) {
    int64_t* s = future_poll_alloc(c.asked);
    EXPECT_EQ(tracked_size(s), c.words * 8) << "asked " << c.asked;
    future_poll_free(s);
  }
  int64_t* ready = future_ready(7);
  EXPECT_EQ(future_poll(ready), 1);
  EXPECT_EQ(future_result(ready), 7);
  future_poll_free(ready);
  // Polling null counts as pending, whereas reading a result or a word through null stops the
  // program, as the death test below shows.
  EXPECT_EQ(future_poll(nullptr), 0);

  int64_t* s = future_poll_alloc(3);
  // Word 0 carries the function's address as an integer, so its signature must match what
  // future_poll calls.
  future_state_set(s, 0, reinterpret_cast<int64_t>(&count_to_three));
  EXPECT_EQ(future_poll(s), 0);
  EXPECT_EQ(future_poll(s), 0);
  EXPECT_EQ(future_poll(s), 1);
  EXPECT_EQ(future_poll(s), 1);  // complete: not called again
  // The counter still reads 3 after four polls, which proves that the completed state was not run
  // again.
  EXPECT_EQ(future_state_get(s, 2), 3);
  EXPECT_EQ(future_result(s), 42);
  future_poll_free(s);
  future_poll_free(nullptr);
}

// Where nothing is mapped: the last page of a mapping that is gone again.
int64_t* unmapped_address() {
  const long page = sysconf(_SC_PAGESIZE);
  void* block = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Unmapping first and using the address afterwards gives a pointer that was valid a moment ago;
  // it faults on access as long as nothing else is mapped there.
  munmap(block, page);
  // 64 words is 512 bytes, so the address stays aligned and inside the former page.
  return static_cast<int64_t*>(block) + 64;
}

// A state the program never made, or one given back, is looked up before any
// word of it is read: the program stops with the function's name.
TEST(RuntimeFutureDeathTest, states_that_are_no_live_block_stop_with_the_functions_name) {
  struct Case {
    const char* what;
    std::function<void()> use;
    const char* message;
  };
  // Null, released, stack and unmapped addresses fail the lookup itself. The last two cases pass a
  // live state and fail on the word index, where the message gives the state's size: 4 words from
  // future_poll_alloc(4), 2 from future_ready.
  const Case cases[] = {
      {"result of null", [] { future_result(nullptr); }, "future_result: the address is not a live future state"},
      {"get of null", [] { future_state_get(nullptr, 1); }, "future_state_get: the address is not a live"},
      {"set of null", [] { future_state_set(nullptr, 1, 5); }, "future_state_set: the address is not a live"},
      {"poll of a released state",
       [] {
         int64_t* s = future_ready(1);
         future_poll_free(s);
         future_poll(s);
       },
       "future_poll: the address is not a live future state"},
      {"result of a stack address",
       [] {
         int64_t words[4] = {0, 7, 0, 0};
         future_result(words);
       },
       "future_result: the address is not a live"},
      {"get of an unmapped address", [] { future_state_get(unmapped_address(), 1); },
       "future_state_get: the address is not a live"},
      {"word past the state", [] { future_state_get(future_poll_alloc(4), 4); },
       "future_state_get: word 4 is outside the future state of 4 words"},
      {"word below the state", [] { future_state_set(future_ready(3), -1, 0); },
       "future_state_set: word -1 is outside the future state of 2 words"},
  };
  for (const Case& c : cases) {
    // The guard is set up inside the statement, so it affects the child alone. Since the message
    // must match as well as the status, an exit caused by a stray memory access does not pass.
    EXPECT_EXIT(
        {
          install_crash_guard();
          guard_current_thread();
          c.use();
        },
        testing::ExitedWithCode(kFatalExitStatus), c.message)
        << c.what;
  }
}

}  // namespace

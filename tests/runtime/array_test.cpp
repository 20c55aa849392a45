/*
 * Covers the three kinds of pointer the array functions accept: checked arrays from array_new,
 * with a length word and a canary below element 0; plain memory without such a header; and tracked
 * blocks, whose length comes from their recorded size. Results are checked together with the trace
 * printed to stdout, which capture_stdout collects. The fixture's tests alter header words
 * directly to reach states the functions would refuse to create, and put them back before
 * TearDown.
 */
#include <gtest/gtest.h>

#include <functional>

#include "runtime/host.hpp"
#include "runtime/stdout_capture.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::host;
using kivo::test::capture_stdout;

// A checked array of capacity 4 holding 10, 20 with length 2.
class RuntimeCheckedArray : public testing::Test {
 protected:
  // The length is set before the elements are stored directly, so both values lie within the
  // array's length when a test starts.
  void SetUp() override {
    a = reinterpret_cast<int64_t*>(array_new(4, 0));
    array_set_len(a, 2);
    a[0] = 10;
    a[1] = 20;
  }
  void TearDown() override { array_free(a); }
  // The length sits two words below element 0 and the canary one word below. Both accessors return
  // references, so a test can overwrite the header in place.
  uint64_t& length_word() { return reinterpret_cast<uint64_t*>(a)[-2]; }
  uint64_t& canary_word() { return reinterpret_cast<uint64_t*>(a)[-1]; }

  int64_t* a = nullptr;
};

TEST_F(RuntimeCheckedArray, get_checks_bounds_and_traces) {
  struct Case {
    int64_t index;
    uint64_t length;
    int64_t expected;
    std::string trace;
  };
  const std::string header = "[ARRAY_GET] Array length = 2, capacity = 4\n";
  // Index 5 reaches the capacity check just because the length word is forced to 6: with the true
  // length 2 the bounds check would stop the program first. The result is then -4, after the
  // length line and the error line.
  const Case cases[] = {
      {1, 2, 20, header},
      {5, 6, -4,
       "[ARRAY_GET] Array length = 6, capacity = 4\n"
       "[ARRAY_GET] ERROR: Index exceeds capacity! Index=5, Capacity=4\n"},
  };
  for (const Case& c : cases) {
    length_word() = c.length;
    int64_t got = 0;
    std::string trace = capture_stdout([&] { got = array_get(a, c.index); });
    EXPECT_EQ(got, c.expected) << "index " << c.index;
    EXPECT_EQ(trace, c.trace) << "index " << c.index;
  }
  // Restores the real length, since the last case left it above the capacity.
  length_word() = 2;
}

TEST_F(RuntimeCheckedArray, damaged_canary_blocks_every_access) {
  // Overwrites the canary but leaves magic, length and elements alone, so the canary is what the
  // calls below object to.
  canary_word() = 0;
  const char* found = "Expected canary: 0xDEADBEEFCAFEBABE, Found: 0x0\n";
  int64_t got = 0;
  EXPECT_EQ(capture_stdout([&] { got = array_get(a, 0); }), std::string("[ARRAY_GET] ") + found);
  EXPECT_EQ(got, -2);
  EXPECT_EQ(capture_stdout([&] { got = array_len(a); }), std::string("[ARRAY_LEN] ") + found);
  EXPECT_EQ(got, -2);
  // array_set prints its call lines before it looks at the canary, so the message is searched for
  // within the trace rather than compared with the whole of it.
  std::string set_trace = capture_stdout([&] { array_set(a, 0, 99); });
  EXPECT_NE(set_trace.find(std::string("[ARRAY_SET] ") + found), std::string::npos) << set_trace;
  EXPECT_EQ(capture_stdout([&] { array_push(a, 99); }), std::string("[ARRAY_PUSH] ") + found);
  // Neither the set nor the push got through: element 0 is still 10 and the length is still 2.
  EXPECT_EQ(a[0], 10);
  EXPECT_EQ(length_word(), 2u);
  // Puts the canary back so that TearDown passes array_free an intact header.
  canary_word() = 0xDEADBEEFCAFEBABEULL;
}

TEST_F(RuntimeCheckedArray, set_traces_its_call_twice_and_stores_within_length) {
  std::string trace = capture_stdout([&] { array_set(a, 1, 7); });
  // The pointer is traced as a signed decimal number, not in hexadecimal.
  std::string called = "[ARRAY_SET] Called with ptr = " +
                       std::to_string(reinterpret_cast<int64_t>(a)) + ", index = 1, value = 7\n";
  EXPECT_EQ(trace, called + called + "[ARRAY_SET] Array length = 2, capacity = 4\n");
  EXPECT_EQ(a[1], 7);
  // A null array ends the call after the first line: no second call line, no length line and no
  // store.
  EXPECT_EQ(capture_stdout([] { array_set(nullptr, 1, 2); }),
            "[ARRAY_SET] Called with ptr = 0, index = 1, value = 2\n");
}

// Past the length, within the capacity or not, and below 0: a stop with the
// message compiled bounds checks give, never a made-up value or a write.
TEST_F(RuntimeCheckedArray, index_outside_the_length_stops_the_program) {
  // Index 2 equals the length, 3 is the last slot within capacity 4, and -1 must be reported as a
  // signed number rather than a huge unsigned one.
  for (int64_t index : {int64_t{2}, int64_t{3}, int64_t{-1}}) {
    const std::string message = "index out of bounds: the length is 2 but the index is " + std::to_string(index);
    EXPECT_EXIT(array_get(a, index), testing::ExitedWithCode(kivo::support::kFatalExitStatus), message);
    EXPECT_EXIT(array_set(a, index, 5), testing::ExitedWithCode(kivo::support::kFatalExitStatus), message);
  }
  EXPECT_EQ(a[2], 0);
}

TEST_F(RuntimeCheckedArray, push_and_set_len_respect_capacity) {
  // Two pushes take the length from 2 to 4, which fills the array; the next push is refused and
  // reported.
  array_push(a, 30);
  array_push(a, 40);
  EXPECT_EQ(array_len(a), 4);
  EXPECT_EQ(capture_stdout([&] { array_push(a, 50); }),
            "[ARRAY_PUSH] ERROR: Array capacity exceeded! Length=4, Capacity=4\n");
  struct Case {
    int64_t len;
    bool accepted;
  };
  // The capacity itself is an accepted length: 4 passes, while 5 and -1 are refused.
  for (Case c : {Case{0, true}, Case{4, true}, Case{5, false}, Case{-1, false}}) {
    // Starting each case from 2 lets a refused length be told from a stored one: after 5 or -1 the
    // array must still report 2.
    length_word() = 2;
    std::string trace = capture_stdout([&] { array_set_len(a, c.len); });
    if (c.accepted) {
      EXPECT_EQ(trace, "") << "len " << c.len;
      EXPECT_EQ(array_len(a), c.len);
    } else {
      EXPECT_EQ(trace, "[ARRAY_SET_LEN] Invalid len " + std::to_string(c.len) + " for capacity 4\n");
      EXPECT_EQ(array_len(a), 2) << "len " << c.len;
    }
  }
}

TEST(RuntimeArray, new_makes_a_real_checked_array) {
  auto* a = reinterpret_cast<int64_t*>(array_new(5, 0));
  EXPECT_EQ(array_len(a), 0);
  // array_new fixes the capacity at 5 but leaves the length at 0; raising the length then exposes
  // elements that must already be zero.
  array_set_len(a, 5);
  EXPECT_EQ(array_len(a), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], 0);
  array_free(a);
}

TEST(RuntimeArray, plain_arrays_are_used_unchecked) {
  // The words below element 0 are zero, so no magic is found there and the array is treated as
  // plain.
  int64_t words[6] = {0, 0, 0, 0, 11, 12};  // four readable words before element 0
  int64_t* plain = words + 4;
  int64_t got = 0;
  EXPECT_EQ(capture_stdout([&] { got = array_len(plain); }),
            "[ARRAY_LEN] Expected magic: 0x41525241, Found: 0x0\n");
  EXPECT_EQ(got, -1);
  // With no length known, the element is read straight from memory and the index is not checked,
  // so the caller must keep it in range.
  EXPECT_EQ(capture_stdout([&] { got = array_get(plain, 1); }),
            "[ARRAY_GET] Stack array value at index 1: 12\n");
  EXPECT_EQ(got, 12);
  capture_stdout([&] { array_push(plain, 5); });
  // The push landed on element 0, replacing 11, and left 12 beside it alone.
  EXPECT_EQ(plain[0], 5);
  array_free(plain);  // not ours: must leave the memory alone
  EXPECT_EQ(words[0], 0);
  EXPECT_EQ(plain[1], 12);
  EXPECT_EQ(array_get(nullptr, 3), 0);
  EXPECT_EQ(array_len(nullptr), 0);
}

TEST(RuntimeArray, tracked_literals_are_never_probed_below_their_start) {
  auto* lit = static_cast<int64_t*>(stdlib::runtime_malloc(24));
  lit[2] = 33;
  int64_t got = 0;
  // An empty trace shows that the size record answered: a look for the magic word would have
  // printed a mismatch as it does for plain arrays. 24 bytes / 8 gives length 3.
  EXPECT_EQ(capture_stdout([&] { got = array_len(lit); }), "");
  EXPECT_EQ(got, 3);
  capture_stdout([&] { got = array_get(lit, 2); });
  EXPECT_EQ(got, 33);
  array_free(lit);
  EXPECT_EQ(tracked_size(lit), std::nullopt) << "array_free must release a tracked literal";
}

// A literal's length is its block's recorded size: -1 and the length stop
// the program before anything outside the block is touched.
TEST(RuntimeArray, tracked_literals_are_checked_against_their_length) {
  auto* lit = static_cast<int64_t*>(stdlib::runtime_malloc(24));
  // -1 is the word just below the block and 3 the first one past its 24 bytes.
  for (int64_t index : {int64_t{-1}, int64_t{3}}) {
    const std::string message = "index out of bounds: the length is 3 but the index is " + std::to_string(index);
    EXPECT_EXIT(array_get(lit, index), testing::ExitedWithCode(kivo::support::kFatalExitStatus), message);
    EXPECT_EXIT(array_set(lit, index, 0), testing::ExitedWithCode(kivo::support::kFatalExitStatus), message);
  }
  capture_stdout([&] { array_set(lit, 2, 9); });
  EXPECT_EQ(lit[2], 9);
  array_free(lit);
}

// Pins the returned numbers alone; 0x4000 and 0xBADF00D are not addresses to read through.
TEST(RuntimeArray, placeholders_keep_their_fixed_values) {
  EXPECT_EQ(dynamic_array_new(1), 0x4000);
  EXPECT_EQ(dynamic_array_get(1, 2), 0);
  EXPECT_EQ(dynamic_array_len(1), 0);
  EXPECT_EQ(kivo_runtime::kivo_rt_sieve_new(10), 0xBADF00D);
}

}  // namespace

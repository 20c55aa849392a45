/*
 * Tests the time functions: building Durations, doing arithmetic on them, converting and comparing
 * them, reading the clocks, and the errors that end the process. Most checks run through tables
 * whose rows call the function while the table is being built, and a loop then compares the
 * results. A null Duration stands for a missing value: arithmetic passes it on as null, while
 * conversions and comparisons turn it into 0. The fatal cases run in a child process, so that its
 * exit status and message can be checked.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <string>

#include "runtime/host.hpp"
#include "runtime/never_released.hpp"

namespace {

using namespace kivo::stdlib::time;
using kivo::runtime::kFatalExitStatus;

std::string show(const Duration* d) {
  if (d == nullptr) return "null";
  return "{" + std::to_string(d->secs) + ", " + std::to_string(d->nanos) + "}";
}

// Goes through duration_add, so every test that uses it also relies on that function. The records
// are not freed.
Duration* dur(uint64_t secs, uint32_t nanos) { return duration_add(duration_from_secs(secs), duration_from_nanos(nanos)); }

struct Expect {
  uint64_t secs;
  uint32_t nanos;
};

// An empty `want` means the result must be null. The ASSERT leaves just this helper, so the
// caller's loop goes on with its next row.
void expect_duration(const char* what, const Duration* got, std::optional<Expect> want) {
  if (!want) {
    EXPECT_EQ(got, nullptr) << what << ": expected null, got " << show(got);
    return;
  }
  ASSERT_NE(got, nullptr) << what;
  EXPECT_TRUE(got->secs == want->secs && got->nanos == want->nanos)
      << what << ": expected {" << want->secs << ", " << want->nanos << "}, got " << show(got);
}

TEST(RuntimeTime, duration_arithmetic) {
  kivo::test::NeverReleased records;
  struct Case {
    const char* what;
    Duration* got;
    std::optional<Expect> want;
  };
  // Results stay normalised, with nanos below one billion. Adding 0.6 s twice carries into secs
  // and gives {1, 200000000}; 2.1 s - 1.5 s borrows a second and gives {0, 600000000}; 1 s - 2 s
  // stops at zero. Division drops the remainder, and a zero or negative divisor gives null. A
  // double cannot hold UINT64_MAX, so the row "max s / 1" fails if the division goes through
  // floating point.
  const Case cases[] = {
      {"from_millis(1500)", duration_from_millis(1500), Expect{1, 500'000'000}},
      {"from_micros(2500001)", duration_from_micros(2'500'001), Expect{2, 500'001'000}},
      {"from_nanos(1e9+7)", duration_from_nanos(1'000'000'007), Expect{1, 7}},
      {"0.6 s + 0.6 s", duration_add(dur(0, 600'000'000), dur(0, 600'000'000)), Expect{1, 200'000'000}},
      {"1 s - 2 s", duration_sub(dur(1, 0), dur(2, 0)), Expect{0, 0}},
      {"2.1 s - 1.5 s", duration_sub(dur(2, 100'000'000), dur(1, 500'000'000)), Expect{0, 600'000'000}},
      {"1.5 s * 3", duration_mul(dur(1, 500'000'000), 3), Expect{4, 500'000'000}},
      {"1.5 s * 0", duration_mul(dur(1, 500'000'000), 0), Expect{0, 0}},
      {"0 s * -1", duration_mul(dur(0, 0), -1), Expect{0, 0}},
      {"0.999999999 s * 1", duration_mul(dur(0, 999'999'999), 1), Expect{0, 999'999'999}},
      {"1 s / 3", duration_div(dur(1, 0), 3), Expect{0, 333'333'333}},
      {"1 s / 0", duration_div(dur(1, 0), 0), std::nullopt},
      {"1 s / -2", duration_div(dur(1, 0), -2), std::nullopt},
      {"max s / 1", duration_div(dur(UINT64_MAX, 999'999'999), 1), Expect{UINT64_MAX, 999'999'999}},
      {"null + 1 s", duration_add(nullptr, dur(1, 0)), std::nullopt},
      {"1 s - null", duration_sub(dur(1, 0), nullptr), std::nullopt},
      {"null * 2", duration_mul(nullptr, 2), std::nullopt},
  };
  for (const Case& c : cases) expect_duration(c.what, c.got, c.want);
}

TEST(RuntimeTime, conversions_and_comparisons) {
  kivo::test::NeverReleased records;
  Duration* d = duration_from_millis(1500);
  EXPECT_EQ(duration_as_secs(d), 1u);
  EXPECT_EQ(static_cast<uint64_t>(duration_as_millis(d)), 1500u);
  EXPECT_EQ(static_cast<uint64_t>(duration_as_micros(d)), 1'500'000u);
  EXPECT_EQ(static_cast<uint64_t>(duration_as_nanos(d)), 1'500'000'000u);
  // Wider than 64 bits: the full value comes back in the 128-bit result.
  u128 big = duration_as_nanos(duration_from_secs(UINT64_MAX));
  // The widening comes before the multiplication, since the product needs about 94 bits and would
  // wrap in 64.
  EXPECT_TRUE(big == u128{UINT64_MAX} * 1'000'000'000u);
  EXPECT_EQ(static_cast<uint64_t>(duration_as_millis(nullptr)), 0u);

  EXPECT_EQ(duration_lt(dur(1, 5), dur(1, 6)), 1);
  EXPECT_EQ(duration_lt(dur(1, 6), dur(1, 5)), 0);
  // Seconds decide before nanos do: 0.999999999 s is less than 1 s although its nanos field is far
  // larger.
  EXPECT_EQ(duration_lt(dur(0, 999'999'999), dur(1, 0)), 1);
  EXPECT_EQ(duration_lt(dur(1, 5), dur(1, 5)), 0);
  EXPECT_EQ(duration_eq(dur(1, 5), dur(1, 5)), 1);
  // Null is neither equal to nor less than a real duration, so a 0 from duration_lt does not show
  // that the first is greater or equal.
  EXPECT_EQ(duration_eq(nullptr, dur(1, 5)), 0);
  EXPECT_EQ(duration_lt(nullptr, dur(1, 5)), 0);
}

TEST(RuntimeTime, clocks) {
  kivo::test::NeverReleased records;
  EXPECT_EQ(static_cast<uint64_t>(system_time_since_epoch(unix_epoch())), 0u);
  EXPECT_EQ(static_cast<uint64_t>(system_time_since_epoch(nullptr)), 0u);
  // A time before the epoch is reported as 0, because the result cannot be negative.
  SystemTime before_epoch{-5, 0};
  EXPECT_EQ(static_cast<uint64_t>(system_time_since_epoch(&before_epoch)), 0u);

  timespec real{};
  // This reading is taken first so that it is a lower bound for the two that follow. They are
  // compared with its whole seconds, which leaves out the part that a coarser reading could round
  // away.
  clock_gettime(CLOCK_REALTIME, &real);
  int64_t ms = kivo::runtime::host::host_datetime_now();
  SystemTime* now = system_time_now();
  EXPECT_GE(ms, int64_t{real.tv_sec} * 1000);
  EXPECT_GE(now->secs, real.tv_sec);
  EXPECT_LT(now->nanos, 1'000'000'000u);

  Instant* start = instant_now();
  thread_sleep(2);
  // The sleep is given in milliseconds and the elapsed time comes back in nanoseconds, so 2
  // becomes at least 2,000,000.
  EXPECT_GE(static_cast<uint64_t>(instant_elapsed(start)), 2'000'000u) << "slept 2 ms";
  Instant future{start->secs + 3600, 0};
  EXPECT_EQ(static_cast<uint64_t>(instant_elapsed(&future)), 0u) << "never negative";
  EXPECT_EQ(static_cast<uint64_t>(instant_elapsed(nullptr)), 0u);
}

TEST(RuntimeTime, overflow_and_bad_factors_are_fatal) {
  struct Case {
    const char* what;
    uint64_t secs;
    int64_t factor;  // duration_mul when nonzero, else duration_add with max
    const char* message;
  };
  const Case cases[] = {
      {"1.5 s * -1", 1, -1, "cannot convert float seconds to Duration: value is negative"},
      {"max s * 2", UINT64_MAX, 2,
       "cannot convert float seconds to Duration: value is either too big or NaN"},
      {"max s + 1 s", UINT64_MAX, 0, "overflow when adding durations"},
  };
  for (const Case& c : cases) {
    auto run = [&] {
      // The extra half second matters in the last row: {UINT64_MAX, 500000000} plus 0.6 s makes
      // 1.1 s of nanos, and the carry pushes secs past its maximum.
      Duration* d = dur(c.secs, 500'000'000);
      if (c.factor != 0) {
        duration_mul(d, c.factor);
      } else {
        duration_add(d, dur(0, 600'000'000));
      }
    };
    // The body is executed in the child, so a fatal exit there does not stop the loop over the
    // remaining cases.
    EXPECT_EXIT(run(), testing::ExitedWithCode(kFatalExitStatus), c.message) << c.what;
  }
}

}  // namespace

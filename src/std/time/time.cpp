// Durations, clock readings and sleeping for compiled programs. Records are
// general-heap blocks that nothing releases; a null record reads as absent
// (null or 0 results). Overflowing arithmetic is a fatal error of the running
// program, never a wrapped value.
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "runtime/host.hpp"

namespace kivo::stdlib::time {

namespace {

constexpr uint64_t kNanosPerSec = 1'000'000'000;

// Copies the value into a malloc block that the caller receives as a raw pointer.
template <class Record>
Record* new_record(Record value) noexcept {
  auto* record = static_cast<Record*>(std::malloc(sizeof(Record)));
  // The write below has no further check, so it relies on this call not returning.
  if (record == nullptr) runtime::fatal_allocation(sizeof(Record));
  *record = value;
  return record;
}

// Callers must pass nanos already below kNanosPerSec: nothing is carried into secs here, and the
// cast to 32 bits would drop high bits.
Duration* new_duration(uint64_t secs, uint64_t nanos) noexcept {
  return new_record(Duration{secs, static_cast<uint32_t>(nanos)});
}

// Widening secs before the multiplication matters: the largest 64-bit count times 10^9 still fits
// in 128 bits but not in 64.
u128 total_nanos(const Duration& d) noexcept { return u128{d.secs} * kNanosPerSec + d.nanos; }

timespec clock_now(clockid_t clock) noexcept {
  // Zeroed first, so the returned reading is defined even if the call fails.
  timespec now{};
  ::clock_gettime(clock, &now);
  return now;
}

// Sleeps the whole span even when signals interrupt the wait.
void sleep_for(timespec span) noexcept {
  // nanosleep stores the unslept time back into span, so a retry waits only for the remainder. An
  // error other than EINTR ends the loop.
  while (::nanosleep(&span, &span) == -1 && errno == EINTR) {
  }
}

}  // namespace

// Blocks for `ms` milliseconds; shared with thread_sleep_ms.
void sleep_millis(uint64_t ms) noexcept {
  // Splitting keeps tv_nsec below one second, as nanosleep requires: 2500 ms becomes 2 s and
  // 500,000,000 ns.
  sleep_for(timespec{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000});
}

extern "C" {

Duration* duration_from_secs(uint64_t s) noexcept { return new_duration(s, 0); }

Duration* duration_from_millis(uint64_t ms) noexcept {
  // The remainder is taken before scaling, so 1500 ms gives 1 s and 500,000,000 ns and the product
  // cannot overflow.
  return new_duration(ms / 1000, ms % 1000 * 1'000'000);
}

Duration* duration_from_micros(uint64_t us) noexcept {
  return new_duration(us / 1'000'000, us % 1'000'000 * 1000);
}

Duration* duration_from_nanos(uint64_t ns) noexcept {
  return new_duration(ns / kNanosPerSec, ns % kNanosPerSec);
}

uint64_t duration_as_secs(const Duration* d) noexcept { return d == nullptr ? 0 : d->secs; }

// Returns 128 bits because a large secs times 1000 can exceed 64. Nanoseconds short of a full
// millisecond are dropped.
u128 duration_as_millis(const Duration* d) noexcept {
  return d == nullptr ? 0 : u128{d->secs} * 1000 + d->nanos / 1'000'000;
}

u128 duration_as_micros(const Duration* d) noexcept {
  return d == nullptr ? 0 : u128{d->secs} * 1'000'000 + d->nanos / 1000;
}

u128 duration_as_nanos(const Duration* d) noexcept {
  return d == nullptr ? 0 : total_nanos(*d);
}

Duration* duration_add(const Duration* a, const Duration* b) noexcept {
  if (a == nullptr || b == nullptr) return nullptr;
  uint64_t secs;
  uint64_t nanos = uint64_t{a->nanos} + b->nanos;
  bool overflow = __builtin_add_overflow(a->secs, b->secs, &secs);
  // Both parts are below one second, so a single carry is enough: 0.7 s plus 0.6 s gives
  // 1,300,000,000 ns, stored as 1 s and 300,000,000 ns.
  if (nanos >= kNanosPerSec) {
    nanos -= kNanosPerSec;
    // The carry can overflow even when the first addition did not, so both outcomes are gathered
    // before the check.
    overflow |= __builtin_add_overflow(secs, 1, &secs);
  }
  if (overflow) runtime::fatal("overflow when adding durations");
  return new_duration(secs, nanos);
}

Duration* duration_sub(const Duration* a, const Duration* b) noexcept {
  if (a == nullptr || b == nullptr) return nullptr;
  u128 left = total_nanos(*a), right = total_nanos(*b);
  // Stops at zero instead of going negative: 2 s minus 3 s yields an empty duration, not null.
  if (right >= left) return new_duration(0, 0);
  u128 rest = left - right;
  return new_duration(static_cast<uint64_t>(rest / kNanosPerSec),
                      static_cast<uint64_t>(rest % kNanosPerSec));
}

// Works in floating-point seconds, so the result is rounded and large durations lose their
// nanoseconds. A negative factor is fatal unless the product is zero.
Duration* duration_mul(const Duration* d, int64_t factor) noexcept {
  if (d == nullptr) return nullptr;
  double secs = static_cast<double>(d->secs) + static_cast<double>(d->nanos) / 1e9;
  double product = secs * static_cast<double>(factor);
  if (product < 0) runtime::fatal("cannot convert float seconds to Duration: value is negative");
  // 2^64: the first value whose whole seconds do not fit; NaN fails the test.
  if (!(product < 18446744073709551616.0)) {
    runtime::fatal("cannot convert float seconds to Duration: value is either too big or NaN");
  }
  double whole = std::floor(product);
  uint64_t out_secs = static_cast<uint64_t>(whole);
  uint64_t nanos = static_cast<uint64_t>(std::llround((product - whole) * 1e9));
  // Rounding can lift the fraction to a full second: 0.9999999996 s becomes 1,000,000,000 ns,
  // which must carry into the seconds.
  if (nanos >= kNanosPerSec) {
    nanos -= kNanosPerSec;
    if (__builtin_add_overflow(out_secs, 1, &out_secs)) {
      runtime::fatal("cannot convert float seconds to Duration: value is either too big or NaN");
    }
  }
  return new_duration(out_secs, nanos);
}

// Null also answers a zero or negative divisor. The division truncates, so 1 s over 3 gives
// 333,333,333 ns.
Duration* duration_div(const Duration* d, int64_t n) noexcept {
  if (d == nullptr || n <= 0) return nullptr;
  u128 quotient = total_nanos(*d) / static_cast<uint64_t>(n);
  return new_duration(static_cast<uint64_t>(quotient / kNanosPerSec),
                      static_cast<uint64_t>(quotient % kNanosPerSec));
}

// Comparing field by field works because nanos is kept below one second, giving each span one
// representation. Null equals nothing, not even null.
int64_t duration_eq(const Duration* a, const Duration* b) noexcept {
  if (a == nullptr || b == nullptr) return 0;
  return a->secs == b->secs && a->nanos == b->nanos ? 1 : 0;
}

int64_t duration_lt(const Duration* a, const Duration* b) noexcept {
  if (a == nullptr || b == nullptr) return 0;
  return a->secs < b->secs || (a->secs == b->secs && a->nanos < b->nanos) ? 1 : 0;
}

Instant* instant_now() noexcept {
  // The monotonic clock is unaffected by changes to the wall clock, so two readings can be
  // subtracted.
  timespec now = clock_now(CLOCK_MONOTONIC);
  return new_record(Instant{now.tv_sec, static_cast<uint32_t>(now.tv_nsec)});
}

u128 instant_elapsed(const Instant* i) noexcept {
  if (i == nullptr) return 0;
  timespec now = clock_now(CLOCK_MONOTONIC);
  // Signed, because the nanosecond part may be negative: from 5.9 s to 7.1 s is 2,000,000,000
  // minus 800,000,000 ns.
  __int128 diff = (__int128{now.tv_sec} - i->secs) * __int128{kNanosPerSec} +
                  (int64_t{now.tv_nsec} - int64_t{i->nanos});
  return diff > 0 ? static_cast<u128>(diff) : 0;
}

SystemTime* system_time_now() noexcept {
  timespec now = clock_now(CLOCK_REALTIME);
  return new_record(SystemTime{now.tv_sec, static_cast<uint32_t>(now.tv_nsec)});
}

u128 system_time_since_epoch(const SystemTime* t) noexcept {
  // Times before the epoch read as 0, the same as null.
  if (t == nullptr || t->secs < 0) return 0;
  return u128{static_cast<uint64_t>(t->secs)} * kNanosPerSec + t->nanos;
}

SystemTime* unix_epoch() noexcept { return new_record(SystemTime{0, 0}); }

void thread_sleep(uint64_t ms) noexcept { sleep_millis(ms); }

}  // extern "C"

}  // namespace kivo::stdlib::time

namespace kivo::runtime::host {

extern "C" int64_t host_datetime_now() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (now.tv_sec < 0) fatal("system clock is set before the Unix epoch");
  // Truncates to whole milliseconds: 3 s and 7,999,999 ns gives 3007.
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace kivo::runtime::host

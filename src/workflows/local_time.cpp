/*
 * Takes a moment from the system clock together with its zone offset, and prints it later from
 * those two values alone. Both printers go through wall_clock, so neither asks for the zone again.
 */
#include "workflows/local_time.hpp"

#include <time.h>

#include <cstdlib>

#include <fmt/format.h>

namespace kivo::workflows {

namespace {

// The broken-down wall-clock time: the UTC fields of the moment shifted by
// the offset, which is what localtime_r gave when the moment was taken.
std::tm wall_clock(const LocalTime& t) {
  // Floor rounds down even before 1970, where a plain cast would round up. With an offset of 3600,
  // 22:59:59 UTC is shifted to 23:59:59.
  auto seconds = std::chrono::floor<std::chrono::seconds>(t.utc) + t.offset;
  std::time_t shifted = static_cast<std::time_t>(seconds.time_since_epoch().count());
  std::tm tm{};
  ::gmtime_r(&shifted, &tm);
  return tm;
}

}  // namespace

LocalTime LocalTime::now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  ::localtime_r(&ts.tv_sec, &tm);
  LocalTime t;
  t.utc = std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::seconds(ts.tv_sec) +
                                                          std::chrono::nanoseconds(ts.tv_nsec));
  // tm_gmtoff is in seconds east of UTC and includes daylight saving time.
  t.offset = std::chrono::seconds(tm.tm_gmtoff);
  return t;
}

std::string LocalTime::format(const char* pattern) const {
  std::tm tm = wall_clock(*this);
  char buffer[256];
  // strftime gives 0 when the text and its terminator do not fit the buffer, so an overlong result
  // becomes an empty string.
  std::size_t n = std::strftime(buffer, sizeof buffer, pattern, &tm);
  return std::string(buffer, n);
}

std::string LocalTime::rfc3339() const {
  std::string out = format("%Y-%m-%dT%H:%M:%S");
  auto whole = std::chrono::floor<std::chrono::seconds>(utc);
  // Floor keeps this within 0 to 999,999,999. For example, 250,000,000 prints as .250 and
  // 1,500,000 as .001500.
  long nanos = static_cast<long>((utc - whole).count());
  if (nanos != 0) {
    if (nanos % 1'000'000 == 0) out += fmt::format(".{:03}", nanos / 1'000'000);
    else if (nanos % 1'000 == 0) out += fmt::format(".{:06}", nanos / 1'000);
    else out += fmt::format(".{:09}", nanos);
  }
  // An offset of -12600 seconds is -210 minutes and prints as -03:30; labs keeps the minus sign
  // out of both numbers.
  long minutes = static_cast<long>(offset.count() / 60);
  out += fmt::format("{}{:02}:{:02}", minutes < 0 ? '-' : '+', std::labs(minutes) / 60, std::labs(minutes) % 60);
  return out;
}

}  // namespace kivo::workflows

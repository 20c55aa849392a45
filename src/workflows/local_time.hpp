// Local wall-clock time as the workflow reports show it: a moment together
// with the offset from UTC in force at that moment, so a stored timestamp
// prints the same however the zone changes later.
#pragma once

#include <chrono>
#include <string>

namespace kivo::workflows {

struct LocalTime {
  std::chrono::sys_time<std::chrono::nanoseconds> utc;
  std::chrono::seconds offset{0};  // local time minus UTC

  // Now, in the zone of the process (TZ as of the last tzset()).
  static LocalTime now();

  // The local date and time through a strftime pattern ("%Y%m%d_%H%M%S").
  std::string format(const char* pattern) const;

  // "2024-01-31T23:59:59.250+01:00": the fraction in 3, 6 or 9 digits as
  // needed, none when it is zero; the offset to the minute.
  std::string rfc3339() const;
};

}  // namespace kivo::workflows

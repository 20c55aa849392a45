// The time module's registry rows and announcement.
#include "runtime/host.hpp"
#include "std/mod.hpp"

namespace kivo::stdlib::time {

// Hands the rows to insert_all, which adds them to the caller's registry. The duration arithmetic
// and comparison functions, such as duration_add and duration_lt, have no row in this table.
void register_functions(StdFunctions& functions) {
  // Static storage builds the array once and keeps it alive after the call returns.
  static const NamedFunction table[] = {
      KIVO_STD_FUNCTION(system_time_now),
      KIVO_STD_FUNCTION(system_time_since_epoch),
      KIVO_STD_FUNCTION(instant_now),
      KIVO_STD_FUNCTION(instant_elapsed),
      KIVO_STD_FUNCTION(duration_from_secs),
      KIVO_STD_FUNCTION(duration_from_millis),
      KIVO_STD_FUNCTION(duration_from_micros),
      KIVO_STD_FUNCTION(duration_from_nanos),
      KIVO_STD_FUNCTION(duration_as_secs),
      KIVO_STD_FUNCTION(duration_as_millis),
      KIVO_STD_FUNCTION(duration_as_micros),
      KIVO_STD_FUNCTION(duration_as_nanos),
      KIVO_STD_FUNCTION(thread_sleep),
      KIVO_STD_FUNCTION(unix_epoch),
  };
  insert_all(functions, table);
}

void init() { announce("Time module initialized"); }

}  // namespace kivo::stdlib::time

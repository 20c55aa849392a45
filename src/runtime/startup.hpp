// Runtime start-up: the process-wide services compiled programs rely on,
// created once before the driver does anything else.
#pragma once

namespace kivo::runtime {

// Creates the process-wide services once; later calls do nothing. Returns 0
// when they are up.
int init_runtime();

}  // namespace kivo::runtime

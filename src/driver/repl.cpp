#include "driver/driver.hpp"

namespace kivo::driver {

Outcome run_repl() {
  return failure(Error::message("REPL mode is not yet built"));
}

}  // namespace kivo::driver

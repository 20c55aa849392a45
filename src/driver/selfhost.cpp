#include "driver/driver.hpp"

namespace kivo::driver {

Outcome run_selfhost(const std::string& target) {
  return failure(Error::message("self-host mode is not yet built"));
}

}  // namespace kivo::driver

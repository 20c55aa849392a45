#include "driver/driver.hpp"

namespace kivo::driver {

Outcome run_bootstrap(const std::optional<std::string>& output_name) {
  return failure(Error::message("bootstrap mode is not yet built"));
}

}  // namespace kivo::driver

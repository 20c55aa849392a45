#include "driver/driver.hpp"

#include <cstdio>

namespace kivo::driver {

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::fputs("Error: \"input-file mode is not yet built\"\n", stderr);
  return 1;
}

}  // namespace kivo::driver

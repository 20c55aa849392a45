#include <cstdio>

#include "driver/driver.hpp"

namespace kivo::driver {

void print_diagnostic(const diagnostics::Diagnostic& diagnostic) {
  const std::string text = diagnostic.format() + "\n";
  std::fflush(stdout);  // keep the order of what a terminal shows
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace kivo::driver

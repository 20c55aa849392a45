// Process entry: run the driver and turn its outcome into the exit status.
#include <cstdio>
#include <string>

#include "driver/driver.hpp"
#include "frontend/modules/module_tree.hpp"

int main(int argc, char** argv) {
  const kivo::driver::Outcome outcome = kivo::driver::main(argc, argv);
  if (outcome) return 0;
  std::fflush(stdout);
  const std::string line = "Error: " + kivo::frontend::modules::written_names(outcome.error().debug_text()) + "\n";
  // Best effort: nothing sensible remains to be done if stderr is gone.
  (void)std::fwrite(line.data(), 1, line.size(), stderr);
  return 1;
}

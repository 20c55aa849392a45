// The bootstrap mode's source walk: every ".k" file below a directory.
#pragma once

#include <filesystem>
#include <vector>

#include "driver/driver.hpp"

namespace kivo::driver::bootstrap_kivo {

// Appends, depth first, every file below `dir` whose extension is exactly
// "k" (not "K", not "kk", and not a name that is only ".k"). Links to
// directories are followed, but a directory already entered is not entered
// again, so link cycles end. A `dir` that is not a directory adds nothing.
// Fails with the OS error of a directory that cannot be read.
Outcome collect(const std::filesystem::path& dir, std::vector<std::filesystem::path>& paths);

// Ascending, component by component, each component by its bytes: "a/c.k"
// comes before "a-b.k". Stable.
void sort_by_components(std::vector<std::filesystem::path>& paths);

}  // namespace kivo::driver::bootstrap_kivo

// Input-file mode: one source file becomes one program, run at once or
// written out and linked.
// Needs: a path to a readable UTF-8 file.
// Guarantees: a file that cannot be read ends the run with its OS error.
#include "driver/driver.hpp"

namespace kivo::driver {

Outcome run_input_file(const std::string& input_path, const std::optional<std::string>& output_name,
                       const std::string& target) {
  auto file = read_source_file(input_path);  // Os / Io error on failure
  if (!file) return failure(file.error());
  const std::string_view source = strip_leading_boms(*file);
  (void)source;
  return failure(Error::message("input-file mode is not yet built"));
}

}  // namespace kivo::driver

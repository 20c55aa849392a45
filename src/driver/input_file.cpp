// Input-file mode: one source file becomes one program, run at once or
// written out and linked.
// Needs: a path to a readable UTF-8 file.
// Guarantees: a file that cannot be read ends the run with its OS error; a
// file the parser cannot read whole ends with E1001 and "Parse failed".
#include "driver/driver.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::driver {

namespace {

// Syntax trees may be as deep as the parser allows (1000 nested levels, or
// a chain of 100,000 operators), and every stage walks them recursively,
// destruction included: the stages run on a stack sized for that.
constexpr std::size_t kCompilerStackBytes = std::size_t(256) << 20;

Outcome compile_input_file(const std::string& input_path, const std::optional<std::string>& output_name,
                           const std::string& target) {
  auto file = read_source_file(input_path);  // Os / Io error on failure
  if (!file) return failure(file.error());
  const std::string_view source = strip_leading_boms(*file);
  auto items = parse_source(input_path, source);  // E1001 on failure
  if (!items) return failure(items.error());
  return failure(Error::message("input-file mode is not yet built"));
}

}  // namespace

Outcome run_input_file(const std::string& input_path, const std::optional<std::string>& output_name,
                       const std::string& target) {
  std::optional<Outcome> outcome;
  support::run_on_fresh_stack([&] { outcome.emplace(compile_input_file(input_path, output_name, target)); },
                              kCompilerStackBytes);
  return std::move(*outcome);
}

}  // namespace kivo::driver

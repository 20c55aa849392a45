// kivoc's entry: read the arguments, run exactly one mode.
// Needs: nothing but the process arguments.
// Guarantees: the outcome of the one mode that ran is returned to the process
// entry. The runtime's task threads and actor scheduler are not started here:
// a program that wants them starts them with its first call of
// `scheduler::init_runtime`, so the many programs that never do pay nothing.
#include "driver/driver.hpp"

#include <fmt/format.h>

namespace kivo::driver {

namespace {

// The first argument equal to `word`, counting from the program name.
std::optional<std::size_t> find_first(const std::vector<std::string>& args, std::string_view word) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == word) return i;
  }
  return std::nullopt;
}

}  // namespace

// The tests run in a fixed order, and later tests never see what earlier ones
// skipped: --explain anywhere wins, then --repl right after the program name,
// then --bootstrap anywhere, then the option loop.
ModeChoice select_mode(const std::vector<std::string>& args) {
  ModeChoice choice;
  if (auto at = find_first(args, "--explain")) {
    if (*at + 1 < args.size()) {
      choice.mode = Mode::ExplainOne;
      choice.explain_code = args[*at + 1];
    } else {
      choice.mode = Mode::ExplainAll;
    }
    return choice;
  }
  if (args.size() >= 2 && args[1] == "--repl") {
    choice.mode = Mode::Repl;
    return choice;
  }

  // Only the first "-o" counts here; the option loop below may replace it.
  Options& options = choice.options;
  if (auto at = find_first(args, "-o"); at && *at + 1 < args.size()) options.output_name = args[*at + 1];
  options.target = "native";

  if (find_first(args, "--bootstrap")) {
    choice.mode = Mode::Bootstrap;
    return choice;
  }
  if (args.size() <= 1) {
    choice.mode = Mode::SelfHost;
    return choice;
  }

  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--dump-mir") continue;
    if (arg == "--target" || arg == "-o") {
      // The next argument is the value even when it looks like an option.
      if (i + 1 >= args.size()) break;
      const std::string& value = args[++i];
      if (arg == "-o") {
        options.output_name = value;
      } else {
        options.target = value;
      }
      continue;
    }
    options.input_path = arg;
  }
  choice.mode = options.input_path ? Mode::InputFile : Mode::SelfHost;
  return choice;
}

Outcome main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);

  const ModeChoice choice = select_mode(args);
  const Options& options = choice.options;
  switch (choice.mode) {
    case Mode::ExplainOne: return run_explain(choice.explain_code);
    case Mode::ExplainAll: return run_explain(std::nullopt);
    case Mode::Repl: return run_repl();
    case Mode::Bootstrap: return run_bootstrap(options.output_name);
    case Mode::SelfHost: return run_selfhost(options.target);
    case Mode::InputFile: return run_input_file(*options.input_path, options.output_name, options.target);
  }
  return success();
}

}  // namespace kivo::driver

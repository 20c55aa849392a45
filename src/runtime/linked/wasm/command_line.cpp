// The program's arguments under WASI, which has no /proc: the host hands
// them over through args_get.
#include <wasi/api.h>

#include "runtime/host.hpp"

namespace kivo::runtime {

std::vector<std::string> process_command_line() {
  __wasi_size_t count = 0;
  __wasi_size_t bytes = 0;
  if (__wasi_args_sizes_get(&count, &bytes) != 0) return {};
  std::vector<uint8_t*> argv(count);
  std::vector<uint8_t> text(bytes);
  if (__wasi_args_get(argv.data(), text.data()) != 0) return {};
  std::vector<std::string> args;
  for (uint8_t* arg : argv) args.push_back(utf8_lossy(reinterpret_cast<const char*>(arg)));
  return args;
}

}  // namespace kivo::runtime

// The process environment as compiled programs see it: command-line
// arguments, variables, working, home and temporary directories, processor
// count and target names. Texts are new general-heap blocks that nothing
// releases. Every read and write of a variable holds the environment lock,
// so a variable set on one thread is seen whole on the others.
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/handle_table.hpp"
#include "runtime/host.hpp"
#include "support/file.hpp"

namespace kivo::runtime {

std::shared_mutex& environment_lock() noexcept {
  static auto* lock = new std::shared_mutex();
  return *lock;
}

}  // namespace kivo::runtime

namespace kivo::stdlib::env {

namespace {

using runtime::new_heap_text;


std::string decode(const char* data, uint64_t len) {
  if (data == nullptr) return {};
  return runtime::utf8_lossy(std::string_view(data, len));
}

// Names the system can hold: not empty, no "=" (it ends the name in the
// environment block) and no NUL (it ends the entry).
bool usable_name(std::string_view name) {
  return !name.empty() && name.find('=') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The variable's value when it is set and valid UTF-8. Holds the lock shared.
std::optional<std::string> read_var(std::string_view name) {
  if (!usable_name(name)) return std::nullopt;
  std::shared_lock guard(runtime::environment_lock());
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || !runtime::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

extern "C" {

char** env_args() noexcept {
  return runtime::no_throw([] {
    std::vector<std::string> args = runtime::process_command_line();
    auto* array = static_cast<char**>(std::calloc(args.size() + 1, sizeof(char*)));
    if (array == nullptr) runtime::fatal_allocation((args.size() + 1) * sizeof(char*));
    for (size_t i = 0; i < args.size(); ++i) array[i] = new_heap_text(args[i]);
    return array;
  });
}

uint64_t env_arg_count() noexcept {
  return runtime::no_throw([] { return static_cast<uint64_t>(runtime::process_command_line().size()); });
}

char* env_arg(uint64_t index) noexcept {
  return runtime::no_throw([&]() -> char* {
    std::vector<std::string> args = runtime::process_command_line();
    return index < args.size() ? new_heap_text(args[index]) : nullptr;
  });
}

char* env_var(const char* name, uint64_t len) noexcept {
  return runtime::no_throw([&]() -> char* {
    auto value = read_var(decode(name, len));
    return value ? new_heap_text(*value) : nullptr;
  });
}

bool env_var_exists(const char* name, uint64_t len) noexcept {
  return runtime::no_throw([&] { return read_var(decode(name, len)).has_value(); });
}

void env_set_var(const char* name, uint64_t name_len, const char* value,
                 uint64_t value_len) noexcept {
  runtime::no_throw([&] {
    std::string key = decode(name, name_len), text = decode(value, value_len);
    // The system cannot hold such a variable; setting it changes nothing.
    if (!usable_name(key) || text.find('\0') != std::string::npos) return;
    std::unique_lock guard(runtime::environment_lock());
    ::setenv(key.c_str(), text.c_str(), 1);
  });
}

char* env_current_dir() noexcept {
  return runtime::no_throw([]() -> char* {
    char* dir = ::getcwd(nullptr, 0);
    if (dir == nullptr) return nullptr;
    char* text = new_heap_text(runtime::utf8_lossy(dir));
    std::free(dir);
    return text;
  });
}

bool env_set_current_dir(const char* path, uint64_t len) noexcept {
  return runtime::no_throw([&] {
    std::string dir = decode(path, len);
    return dir.find('\0') == std::string::npos && ::chdir(dir.c_str()) == 0;
  });
}

char* env_home_dir() noexcept {
  return runtime::no_throw([]() -> char* {
    auto home = read_var("HOME");
    if (!home) home = read_var("USERPROFILE");
    return home ? new_heap_text(*home) : nullptr;
  });
}

char* env_temp_dir() noexcept {
  return runtime::no_throw([]() -> char* {
    std::shared_lock guard(runtime::environment_lock());
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr) return new_heap_text("/tmp");
    return runtime::is_valid_utf8(dir) ? new_heap_text(dir) : nullptr;
  });
}

uint64_t env_cpu_count() noexcept {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<uint64_t>(n);
  }
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<uint64_t>(online) : 1;
}

char* env_os() noexcept { return new_heap_text("linux"); }

char* env_arch() noexcept { return new_heap_text("x86_64"); }

}  // extern "C"

}  // namespace kivo::stdlib::env

namespace kivo::runtime {

std::vector<std::string> process_command_line() {
  auto read = support::read_file("/proc/self/cmdline");
  std::string raw = read ? std::move(read).value() : std::string();
  std::vector<std::string> args;
  size_t start = 0;
  while (start < raw.size()) {
    size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.push_back(utf8_lossy(std::string_view(raw).substr(start, end - start)));
    start = end + 1;
  }
  return args;
}

}  // namespace kivo::runtime

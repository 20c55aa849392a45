// Child processes for compiled programs: a command is built by id (program,
// then arguments), then run once, either with the inherited standard streams
// (status) or with empty input and captured output (output). Needs the handle
// tables and the environment lock; guarantees that arguments reach the child
// exactly as given (no shell), that no table lock is held while a child runs,
// and that a child starts with default signal handling and an empty signal
// mask whatever the runtime's threads use.
#include <string>
#include <vector>

#include "runtime/handle_table.hpp"
#include "runtime/host.hpp"
#include "support/process.hpp"

namespace kivo::runtime::process {

namespace {

using Command = support::ChildCommand;
using Output = support::ChildOutput;

// One counter for both tables; a command leaves COMMANDS when it runs, an
// output stays in OUTPUTS for the rest of the process.
constinit IdCounter NEXT_ID;
HandleTable<Command>& COMMANDS = *new HandleTable<Command>();
HandleTable<const Output>& OUTPUTS = *new HandleTable<const Output>();

// Captured bytes as a host string: up to the first NUL (a host string cannot
// hold one), invalid UTF-8 replaced by U+FFFD.
char* captured_text(int64_t output_id, std::string Output::*stream) noexcept {
  return no_throw([&]() -> char* {
    auto output = OUTPUTS.find(output_id);
    if (!output) return nullptr;
    std::string_view bytes = (*output).*stream;
    return new_host_string(utf8_lossy(bytes.substr(0, bytes.find('\0'))));
  });
}

}  // namespace

extern "C" {

int64_t process_command_new(const char* program) noexcept {
  return no_throw([&] {
    auto command = std::make_shared<Command>(Command{utf8_lossy(host_bytes(program)), {}});
    int64_t id = NEXT_ID.next();
    COMMANDS.insert(id, std::move(command));
    return id;
  });
}

void process_command_arg(int64_t command_id, const char* arg) noexcept {
  no_throw([&] {
    std::string text = utf8_lossy(host_bytes(arg));
    COMMANDS.with(command_id, [&](Command& c) { c.args.push_back(std::move(text)); });
  });
}

int64_t process_command_status(int64_t command_id) noexcept {
  return no_throw([&]() -> int64_t {
    auto command = COMMANDS.take(command_id);
    if (!command) return -1;
    // The environment may be rewritten by env_set_var while the child copies it.
    auto status = support::run_child(*command, &environment_lock());
    return status.ok() ? *status : -1;
  });
}

int64_t process_command_output(int64_t command_id) noexcept {
  return no_throw([&]() -> int64_t {
    auto command = COMMANDS.take(command_id);
    if (!command) return -1;
    auto output = support::run_child_captured(*command, &environment_lock());
    if (!output.ok()) return -1;
    int64_t id = NEXT_ID.next();
    OUTPUTS.insert(id, std::make_shared<const Output>(std::move(output).value()));
    return id;
  });
}

int64_t process_output_status(int64_t output_id) noexcept {
  return no_throw([&]() -> int64_t {
    auto output = OUTPUTS.find(output_id);
    return output ? output->status : -1;
  });
}

char* process_output_stdout(int64_t output_id) noexcept {
  return captured_text(output_id, &Output::out);
}

char* process_output_stderr(int64_t output_id) noexcept {
  return captured_text(output_id, &Output::err);
}

}  // extern "C"

}  // namespace kivo::runtime::process

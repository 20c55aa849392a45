// Child processes for compiled programs: a command is built by id (program,
// then arguments), then run once, either with the inherited standard streams
// (status) or with empty input and captured output (output). Needs the handle
// tables and the environment lock; guarantees that arguments reach the child
// exactly as given (no shell), that no table lock is held while a child runs,
// and that a child starts with default signal handling and an empty signal
// mask whatever the runtime's threads use.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "runtime/handle_table.hpp"
#include "runtime/host.hpp"

extern char** environ;

namespace kivo::runtime::process {

namespace {

struct Command {
  std::string program;
  std::vector<std::string> args;
};

struct Output {
  int64_t status;
  std::string out, err;
};

// One counter for both tables; a command leaves COMMANDS when it runs, an
// output stays in OUTPUTS for the rest of the process.
constinit IdCounter NEXT_ID;
HandleTable<Command>& COMMANDS = *new HandleTable<Command>();
HandleTable<const Output>& OUTPUTS = *new HandleTable<const Output>();


// Starts the command with `actions` applied in the child; the pid or -1.
pid_t start(Command& command, const posix_spawn_file_actions_t* actions) {
  std::vector<char*> argv;
  argv.push_back(command.program.data());
  for (std::string& arg : command.args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  sigset_t empty, all;
  sigemptyset(&empty);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc;
  {
    // The child copies the environment (and the search reads PATH) while
    // env_set_var may be rewriting it.
    std::shared_lock guard(environment_lock());
    rc = posix_spawnp(&pid, command.program.c_str(), actions, &attr, argv.data(), environ);
  }
  posix_spawnattr_destroy(&attr);
  return rc == 0 ? pid : -1;
}

// 0-255 for a normal exit, -1 for an end by signal or a failed wait.
int64_t wait_for(pid_t pid) {
  int status = 0;
  if (retry_on_eintr([&] { return ::waitpid(pid, &status, 0); }) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads both pipes to their end together, so a child that fills one while we
// wait on the other cannot stall.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  char buf[65536];
  while (open > 0) {
    if (retry_on_eintr([&] { return ::poll(fds, 2, -1); }) < 0) return;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = retry_on_eintr([&] { return ::read(fds[i].fd, buf, sizeof buf); });
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

std::optional<Output> run_captured(Command& command) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return std::nullopt;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(out_pipe[0]);
    ::close(out_pipe[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  pid_t pid = start(command, &actions);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  Output output{-1, {}, {}};
  if (pid > 0) drain(out_pipe[0], err_pipe[0], output.out, output.err);
  ::close(out_pipe[0]);
  ::close(err_pipe[0]);
  if (pid <= 0) return std::nullopt;
  output.status = wait_for(pid);
  return output;
}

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
    pid_t pid = start(*command, nullptr);
    return pid > 0 ? wait_for(pid) : -1;
  });
}

int64_t process_command_output(int64_t command_id) noexcept {
  return no_throw([&]() -> int64_t {
    auto command = COMMANDS.take(command_id);
    if (!command) return -1;
    auto output = run_captured(*command);
    if (!output) return -1;
    int64_t id = NEXT_ID.next();
    OUTPUTS.insert(id, std::make_shared<const Output>(std::move(*output)));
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

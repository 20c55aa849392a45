/*
 * Starts a child, waits for it, and on request collects what it writes. Both public functions
 * share one spawn step and one wait step. The capturing one adds pipes and depends on an order:
 * spawn, close the parent's write ends, read to the end, then wait. Waiting before reading could
 * hang, since a child blocked on a full pipe does not exit. Spawn errors arrive as return codes,
 * pipe and wait errors through errno.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "support/fd.hpp"

extern char** environ;

namespace kivo::support {

namespace {

// Starts the command with `actions` applied in the child.
Result<pid_t, int> start(const ChildCommand& command, const posix_spawn_file_actions_t* actions,
                         std::shared_mutex* environment_lock) {
  std::vector<std::string> words;
  words.reserve(command.args.size() + 1);
  words.push_back(command.program);
  words.insert(words.end(), command.args.begin(), command.args.end());
  // The pointers lead into `words`, so they are taken only once it is complete, and it must live
  // until the spawn returns.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (int rc = posix_spawnattr_init(&attr); rc != 0) return Failure<int>{rc};
  sigset_t empty, all;
  sigemptyset(&empty);
  sigfillset(&all);
  // Blocked and ignored signals survive exec; without these two settings the child would inherit
  // them.
  posix_spawnattr_setsigmask(&attr, &empty);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc;
  {
    // A default-made guard holds nothing, which covers the null case. Shared mode lets several
    // spawns overlap while an exclusive holder is kept out.
    std::shared_lock<std::shared_mutex> guard;
    if (environment_lock != nullptr) guard = std::shared_lock(*environment_lock);
    rc = posix_spawnp(&pid, command.program.c_str(), actions, &attr, argv.data(), environ);
  }
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return Failure<int>{rc};
  return pid;
}

Result<int64_t, int> wait_for(pid_t pid) {
  int status = 0;
  if (retry_on_eintr([&] { return ::waitpid(pid, &status, 0); }) != pid) return Failure<int>{errno};
  // Exit code 3 gives 3; death by signal gives -1, which no exit code can equal.
  return WIFEXITED(status) ? int64_t{WEXITSTATUS(status)} : int64_t{-1};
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
      // Not only POLLIN counts: a hang-up alone also leads to a read, which then returns 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = retry_on_eintr([&] { return ::read(fds[i].fd, buf, sizeof buf); });
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else {
        // poll() skips negative descriptors, so a finished pipe stops waking the loop. A read
        // error counts as the end too.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

Result<int64_t, int> run_child(const ChildCommand& command, std::shared_mutex* environment_lock) {
  auto pid = start(command, nullptr, environment_lock);
  if (!pid.ok()) return Failure<int>{pid.error()};
  return wait_for(*pid);
}

Result<ChildOutput, int> run_child_captured(const ChildCommand& command, std::shared_mutex* environment_lock) {
  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps these ends out of children that other threads start; the copies made by
  // dup2 at 1 and 2 do not carry the flag.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return Failure<int>{errno};
  Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return Failure<int>{errno};
  Fd err_read(err_pipe[0]), err_write(err_pipe[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
  auto pid = start(command, &actions, environment_lock);
  posix_spawn_file_actions_destroy(&actions);
  // Our write ends must go, or the reads below never see the end.
  out_write.close();
  err_write.close();
  if (!pid.ok()) return Failure<int>{pid.error()};

  ChildOutput output;
  drain(out_read.get(), err_read.get(), output.out, output.err);
  auto status = wait_for(*pid);
  if (status.ok()) output.status = *status;
  else output.wait_error = status.error();
  return output;
}

}  // namespace kivo::support

/*
 * Redirects file descriptor 1 into something readable while a test body runs, in three ways.
 * run_in_child forks and joins the child to the parent by two pipes, capture_stdout leans on
 * GoogleTest's own capture, and capture_stdout_until reads a pipe in this process until a
 * condition holds or time runs out. The runtime's stream is buffered, so the in-process captures
 * flush it before switching and again before switching back.
 */
#include "runtime/stdout_capture.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/host.hpp"

namespace kivo::test {

ChildRun run_in_child(const std::function<void()>& body, const std::string& input) {
  // The child inherits a copy of unflushed stdio buffers and its exit would write them into the
  // pipe, so they are emptied before the fork.
  std::fflush(nullptr);
  int out_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(in_pipe[0], 0);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(in_pipe[0]);
    // While the child itself held this write end, reading stdin to the end would never see end of
    // file.
    close(in_pipe[1]);
    body();
    std::exit(0);
  }
  // The parent's copy must go too, or the read loop would not see end of file once the child
  // exits.
  close(out_pipe[1]);
  close(in_pipe[0]);
  if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) {
    ADD_FAILURE() << "cannot feed the child's stdin";
  }
  close(in_pipe[1]);
  ChildRun run;
  char buf[4096];
  for (;;) {
    pollfd p{out_pipe[0], POLLIN, 0};
    // Only a guard against a hung child: a sanitizer build on a busy
    // machine can take many seconds to fork and tear a child down.
    if (poll(&p, 1, 120'000) <= 0) {
      ADD_FAILURE() << "child wrote nothing for 120 s";
      kill(pid, SIGKILL);
      break;
    }
    ssize_t n = read(out_pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    run.out.append(buf, static_cast<size_t>(n));
  }
  close(out_pipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  return run;
}

std::string capture_stdout(const std::function<void()>& body) {
  std::fflush(runtime::out());
  testing::internal::CaptureStdout();
  body();
  std::fflush(runtime::out());
  return testing::internal::GetCapturedStdout();
}

std::string capture_stdout_until(const std::function<void()>& body,
                                 const std::function<bool(const std::string&)>& done,
                                 std::chrono::milliseconds limit) {
  std::fflush(runtime::out());
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    ADD_FAILURE() << "no pipe for the capture";
    return {};
  }
  int saved = dup(1);
  dup2(pipe_fds[1], 1);
  close(pipe_fds[1]);
  body();
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char buf[4096];
  while (!done(text)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = read(pipe_fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  // Text still buffered has to reach the pipe before descriptor 1 points back at the real stdout.
  std::fflush(runtime::out());
  dup2(saved, 1);
  close(saved);
  // Whatever arrived meanwhile; the write end is closed now, so this ends.
  for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(pipe_fds[0]);
  return text;
}

}  // namespace kivo::test

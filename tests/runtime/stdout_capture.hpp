// Runs runtime functions in a child process whose stdout (and optionally
// stdin) is a pipe, so tests see exactly the bytes the runtime writes.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace kivo::test {

struct ChildRun {
  std::string out;
  int exit_status = -1;  // -1 when the child did not exit normally
};

// Forks; the child feeds `input` on stdin, runs `body`, and exits with 0
// through exit() so buffered output is flushed as at a normal process end.
ChildRun run_in_child(const std::function<void()>& body, const std::string& input = "");

// Captures what `body` prints through the runtime's stdout stream in this
// process (flushing it first), for trace lines.
std::string capture_stdout(const std::function<void()>& body);

// Like capture_stdout, for output that other threads print after `body`
// returns: keeps reading until `done` holds for the text so far or `limit`
// has passed, and returns what it read.
std::string capture_stdout_until(const std::function<void()>& body,
                                 const std::function<bool(const std::string&)>& done,
                                 std::chrono::milliseconds limit);

}  // namespace kivo::test

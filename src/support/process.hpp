// Child processes started without a shell: the arguments reach the child
// exactly as given, and the child begins with default signal handling and an
// empty signal mask whatever the caller's threads use. Shared by the runtime's
// process functions and the package manager's tool client.
#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace kivo::support {

struct ChildCommand {
  // A name without "/" is looked up on PATH; one with "/" is run as it stands.
  std::string program;
  std::vector<std::string> args;  // after argv[0], which is `program`
};

struct ChildOutput {
  // The code of a normal exit (0-255), or -1 for an end by signal or a
  // failed wait.
  int64_t status = -1;
  std::string out, err;
  // errno of a failed wait, else 0: what the child wrote is kept all the same.
  int wait_error = 0;
};

// A failure is the errno of the step that failed. `environment_lock`, when given, is held shared while the child copies the
// environment, for callers whose environment may be rewritten meanwhile.

// Runs with the caller's standard streams; the exit status as in ChildOutput.
Result<int64_t, int> run_child(const ChildCommand& command, std::shared_mutex* environment_lock = nullptr);

// Runs with standard input from the null device and both outputs captured in
// full. Fails only when the child cannot be started.
Result<ChildOutput, int> run_child_captured(const ChildCommand& command,
                                            std::shared_mutex* environment_lock = nullptr);

}  // namespace kivo::support

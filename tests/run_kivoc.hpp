// Runs the real kivoc, or a program it linked, as a child process, the way
// the end-to-end tests do.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace kivo::test {

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal
  bool hung = false;
  long peak_rss_kib = 0;  // the child's peak resident memory
};

// Runs kivoc with `args` in the working directory `dir`, standard input
// from `stdin_path` and NO_COLOR=1 added to the environment; captures both
// output streams in files inside `dir`, named ".kivo_test_stdout" and
// ".kivo_test_stderr". A child still running after two minutes is killed
// and reported as hung. A non-zero `address_space_bytes` caps the child's
// address space, the way `ulimit -v` would.
RunResult run_kivoc(const std::filesystem::path& dir, const std::vector<std::string>& args,
                    const std::filesystem::path& stdin_path, std::size_t address_space_bytes = 0);
// The same for any program: `program` is a path ("./prog" runs one in `dir`).
RunResult run_program(const std::filesystem::path& dir, const std::string& program,
                      const std::vector<std::string>& args, const std::filesystem::path& stdin_path,
                      std::size_t address_space_bytes = 0);

}  // namespace kivo::test

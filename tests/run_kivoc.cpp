/*
 * Launches a program as a child process and gathers its exit status, output and peak memory.
 * run_kivoc only supplies the program path; run_program prepares the arguments and environment,
 * forks, redirects the child's standard streams and execs, while the parent polls for the exit.
 * Output goes to files instead of pipes, so a child that prints a lot can't block on a full pipe
 * while the parent is only polling.
 */
#include "run_kivoc.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace kivo::test {

namespace {

namespace fs = std::filesystem;

// A hang guard, not a speed check: a run that takes this long is stuck.
constexpr auto kHangLimit = std::chrono::seconds(120);

std::string read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

RunResult run_kivoc(const fs::path& dir, const std::vector<std::string>& args, const fs::path& stdin_path,
                    std::size_t address_space_bytes) {
  return run_program(dir, KIVOC_PATH, args, stdin_path, address_space_bytes);
}

RunResult run_program(const fs::path& dir, const std::string& program, const std::vector<std::string>& args,
                      const fs::path& stdin_path, std::size_t address_space_bytes) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) {
    // An inherited NO_COLOR is dropped so that the child sees exactly one value for it.
    if (std::string_view(*e).substr(0, 9) != "NO_COLOR=") env_text.emplace_back(*e);
  }
  env_text.emplace_back("NO_COLOR=1");
  // Pointers are taken only once env_text is complete, because a growing vector moves its strings
  // and would leave them dangling.
  std::vector<char*> envp;
  for (auto& s : env_text) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_text) argv.push_back(s.data());
  argv.push_back(nullptr);

  const std::string out_path = (dir / ".kivo_test_stdout").string();
  const std::string err_path = (dir / ".kivo_test_stderr").string();
  const std::string dir_text = dir.string();
  const std::string in_text = stdin_path.string();

  const pid_t pid = fork();
  if (pid == 0) {
    // The child leads its own process group, so the kill on a hang also reaches processes it has
    // started.
    setpgid(0, 0);
    const int in = open(in_text.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir, so relative paths still resolve against the parent's
    // directory, whereas a relative program path resolves inside `dir`. Status 127 reports a
    // failed setup or exec.
    if (in < 0 || out < 0 || err < 0 || chdir(dir_text.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (address_space_bytes != 0) {
      const struct rlimit cap {address_space_bytes, address_space_bytes};
      if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  RunResult result;
  // A failed fork leaves the default status of -1.
  if (pid < 0) return result;
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  int wstatus = 0;
  struct rusage usage {};
  for (;;) {
    const pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      // This blocking wait reaps the killed child and fills in its status, which becomes 128 + 9 =
      // 137.
      wait4(pid, &wstatus, 0, &usage);
      result.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.peak_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  result.out = read_whole(out_path);
  result.err = read_whole(err_path);
  return result;
}

}  // namespace kivo::test

// kivo-lsp under a real editor client: Neovim's built-in one, driven headless
// by tests/lsp/neovim_client.lua. Skipped where nvim is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Far above what the script needs (its own waits add up to under 20 s); only
// a client or server that hangs reaches it.
constexpr auto kHangLimit = std::chrono::seconds(60);

std::optional<fs::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct ChildRun {
  int status = -1;
  bool hung = false;
};

// Runs `argv` with `env` added to this process's environment, standard input
// empty and both outputs into `log`. The child leads its own process group,
// so a hang kills the server that nvim started along with nvim.
ChildRun run_with_time_limit(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                             const fs::path& log) {
  std::vector<std::string> argv_text = argv;
  std::vector<char*> args;
  for (std::string& a : argv_text) args.push_back(a.data());
  args.push_back(nullptr);
  std::vector<std::string> env_text = env;
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    for (std::string& e : env_text) putenv(e.data());
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execv(args[0], args.data());
    _exit(127);
  }
  ChildRun run;
  if (pid < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
  int wstatus = 0;
  while (waitpid(pid, &wstatus, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      run.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  return run;
}

TEST(KivoLspNeovim, BuiltInClientUsesHoverCompletionAndDefinition) {
  const std::optional<fs::path> nvim = find_on_path("nvim");
  if (!nvim) GTEST_SKIP() << "nvim is not installed";

  const fs::path dir = fs::path(testing::TempDir()) / ("kivo_lsp_nvim_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "home");
  std::ofstream(dir / "main.k") << "fn main() {\n    let x = 1\n}\n";
  const fs::path results = dir / "results";
  const fs::path log = dir / "nvim.log";

  // A private home, so nothing of the user's Neovim set-up is read or written.
  const std::string home = (dir / "home").string();
  const std::vector<std::string> env = {
      "HOME=" + home,
      "XDG_CONFIG_HOME=" + home + "/config",
      "XDG_DATA_HOME=" + home + "/data",
      "XDG_STATE_HOME=" + home + "/state",
      "XDG_CACHE_HOME=" + home + "/cache",
      "KIVO_LSP=" KIVO_BUILD_DIR "/kivo-lsp",
      "KIVO_LSP_SOURCE=" + (dir / "main.k").string(),
      "KIVO_LSP_RESULTS=" + results.string(),
  };
  const std::string script = KIVO_SOURCE_DIR "/tests/lsp/neovim_client.lua";
  ChildRun run = run_with_time_limit(
      {nvim->string(), "--headless", "--clean", "-n", "-i", "NONE", "-c", "luafile " + script}, env, log);

  const std::string report = slurp(results);
  const std::string context = "checks:\n" + report + "nvim output:\n" + slurp(log);
  EXPECT_FALSE(run.hung) << context;
  EXPECT_EQ(run.status, 0) << context;
  EXPECT_TRUE(report.ends_with("done\n")) << context;
  EXPECT_EQ(report.find("FAIL"), std::string::npos) << context;
  EXPECT_NE(report.find("ok hover after the client opened the document"), std::string::npos) << context;
  fs::remove_all(dir);
}

}  // namespace

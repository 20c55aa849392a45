// kivo-chat run as a child process, in stub mode or with a key it refuses
// before connecting: never with a key it would send, which would contact the
// service.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ChildRun {
  std::string out;
  std::string err;
  int status = -1;
};

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs `command` (a shell command line) with its output in files.
ChildRun run(const std::string& command) {
  fs::path dir = fs::path(testing::TempDir()) / ("kivo_exe_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string line = command + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  int raw = std::system(line.c_str());
  ChildRun r{slurp(dir / "out"), slurp(dir / "err"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
  fs::remove_all(dir);
  return r;
}

const std::string kStub = R"({"passes": ["default<O3>"], "params": {}})";

TEST(KivoChatExecutable, AnswersFromTheStubOrFailsWithoutTheNetwork) {
  struct Case {
    const char* command;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"env -u XAI_API_KEY " KIVO_BUILD_DIR "/kivo-chat hello",
       "Warning: XAI_API_KEY not set. Using stub mode.\n" + kStub + "\n", "", 0},
      {"env XAI_API_KEY=mock_cfg " KIVO_BUILD_DIR "/kivo-chat --mlgo x", kStub + "\n", "", 0},
      {"env XAI_API_KEY=mock_cfg " KIVO_BUILD_DIR "/kivo-chat two words", kStub + "\n", "", 0},
      {"env XAI_API_KEY=mock_cfg " KIVO_BUILD_DIR "/kivo-chat --mlgo", "", "usage: kivo-chat [--mlgo] TEXT...\n", 2},
      // A key that could smuggle a header line is refused before any connection.
      {"env XAI_API_KEY=\"$(printf 'k\\r\\nX-Evil: 1')\" " KIVO_BUILD_DIR "/kivo-chat hello", "",
       "Error: API key is not a valid header value\n", 1},
  };
  for (const Case& c : cases) {
    ChildRun r = run(c.command);
    EXPECT_EQ(r.out, c.out) << c.command;
    EXPECT_EQ(r.err, c.err) << c.command;
    EXPECT_EQ(r.status, c.status) << c.command;
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/sanitizers.hpp"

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

// Runs kivo-lsp on `input`, under a shell prefix such as a ulimit.
ChildRun run_kivo_lsp(const std::string& input, const std::string& prefix) {
  fs::path dir = fs::path(testing::TempDir()) / ("kivo_lsp_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in", std::ios::binary) << input;
  std::string command = "sh -c '" + prefix + " exec " KIVO_BUILD_DIR "/kivo-lsp <" + (dir / "in").string() + " >" +
                        (dir / "out").string() + " 2>" + (dir / "err").string() + "'";
  int raw = std::system(command.c_str());
  ChildRun r{slurp(dir / "out"), slurp(dir / "err"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
  fs::remove_all(dir);
  return r;
}

// Both sanitizers reserve far more address space for their shadow memory than
// the limit allows, so a sanitized build runs that case without it.
constexpr const char* kMemoryLimit = kivo::support::kSanitized ? "" : "ulimit -v 500000;";

TEST(KivoLspExecutable, ServesFramesAndReportsBrokenFraming) {
  const std::string init = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
  const std::string init_reply =
      R"({"jsonrpc":"2.0","id":1,"result":{"capabilities":{"completionProvider":{"resolveProvider":false,"triggerCharacters":[".",":"]},"definitionProvider":true,"hoverProvider":true,"referencesProvider":true,"textDocumentSync":{"change":1,"openClose":true}},"serverInfo":{"name":"kivo-lsp","version":"0.3.44"}}})";
  const std::string parse_reply =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Protocol error: Failed to parse JSON: expected value at line 1 column 1","data":null}})";
  const std::string shutdown = R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})";
  const std::string shutdown_reply = R"({"jsonrpc":"2.0","id":2,"result":null})";
  const std::string exit = R"({"jsonrpc":"2.0","method":"exit"})";
  auto frame = [](const std::string& content) {
    return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
  };
  const std::string cap_reply =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Protocol error: Content-Length 99999999999 exceeds the limit of 67108864 bytes","data":null}})";
  struct Case {
    const char* name;
    std::string input;
    std::string prefix;
    std::string out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      {"initialize", "Content-Length: 58\r\n\r\n" + init, "", "Content-Length: 303\r\n\r\n" + init_reply, "", 0},
      // What follows "exit" is never read.
      {"exit after shutdown", frame(init) + frame(shutdown) + frame(exit) + frame(shutdown), "",
       frame(init_reply) + frame(shutdown_reply), "", 0},
      {"exit without shutdown", frame(init) + frame(exit) + frame(shutdown), "", frame(init_reply), "", 1},
      {"empty input", "", "", "", "", 0},
      {"content that is not JSON", "Content-Length: 3\r\n\r\nabc", "",
       "Content-Length: " + std::to_string(parse_reply.size()) + "\r\n\r\n" + parse_reply, "", 0},
      // Under a 500 MB address-space limit: the announced length is never allocated.
      {"length over the cap", "Content-Length: 99999999999\r\n\r\n", kMemoryLimit,
       "Content-Length: " + std::to_string(cap_reply.size()) + "\r\n\r\n" + cap_reply,
       "Error: Protocol error: Unexpected end of input\n", 1},
      {"no Content-Length", "Content-Type: x\r\n\r\n{}", "", "", "Error: Protocol error: Missing Content-Length header\n", 1},
      {"short content", "Content-Length: 58\r\n\r\n{}", "", "", "Error: Protocol error: Unexpected end of input\n", 1},
  };
  for (const Case& c : cases) {
    ChildRun r = run_kivo_lsp(c.input, c.prefix);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

}  // namespace

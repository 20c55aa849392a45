#include <gtest/gtest.h>

#include <sys/wait.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lsp/server.hpp"
#include "run_kivoc.hpp"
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

std::string frame(const std::string& content) {
  return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + content;
}

const std::string kInit = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})";
const std::string kShutdown = R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})";
const std::string kShutdownReply = R"({"jsonrpc":"2.0","id":3,"result":null})";

// The reply frames in `out`, content only.
std::vector<std::string> reply_contents(std::string_view out) {
  std::vector<std::string> replies;
  while (!out.empty()) {
    const std::size_t colon = out.find(": ");
    const std::size_t body = out.find("\r\n\r\n");
    if (colon == std::string_view::npos || body == std::string_view::npos) break;
    const std::size_t length = std::stoul(std::string(out.substr(colon + 2, body - colon - 2)));
    replies.emplace_back(out.substr(body + 4, length));
    out.remove_prefix(std::min(out.size(), body + 4 + length));
  }
  return replies;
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
      // Under a 500 MB address-space limit: the announced length is never
      // allocated. The content is read through to find a request's id, so a
      // frame cut short ends serving without a reply.
      {"length over the cap", "Content-Length: 99999999999\r\n\r\n", kMemoryLimit, "",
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

// A message under the length cap holding 30 million values once drove the
// server to 2 GB: a read tree costs tens of bytes per value. Now it is
// refused at the value cap and the peak stays near the size of the content
// (60 MB) held once, with room for the binary and the transient copy of a
// growing buffer.
TEST(KivoLspExecutable, AMessageOfThirtyMillionValuesKeepsMemoryBounded) {
  constexpr long kBoundKib = 300 * 1024;
  const std::string head = R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":[)";
  std::string huge = head;
  huge.reserve(head.size() + 60'000'010);
  for (int i = 0; i < 30'000'000; ++i) huge += "0,";
  huge.back() = ']';
  huge += '}';
  ASSERT_LT(huge.size(), kivo::lsp::server::kMaxContentLength);

  fs::path dir = fs::path(testing::TempDir()) / ("kivo_lsp_values_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "in", std::ios::binary) << frame(kInit) << frame(huge) << frame(kShutdown);
  huge.clear();
  huge.shrink_to_fit();
  auto run = kivo::test::run_program(dir, KIVO_BUILD_DIR "/kivo-lsp", {}, dir / "in");
  fs::remove_all(dir);

  // The root, three members and the array come before the first element.
  const std::size_t column = head.size() + 2 * (kivo::lsp::server::kMaxMessageValues - 5) + 1;
  const std::string refusal =
      R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Protocol error: Failed to parse JSON: more than )" +
      std::to_string(kivo::lsp::server::kMaxMessageValues) + " values at line 1 column " + std::to_string(column) +
      R"(","data":null}})";
  auto replies = reply_contents(run.out);
  ASSERT_EQ(replies.size(), 3u) << run.out.substr(0, 2000) << run.err;
  EXPECT_EQ(replies[1], refusal);
  EXPECT_EQ(replies[2], kShutdownReply);
  EXPECT_EQ(run.status, 0) << run.err;
  if (!kivo::support::kSanitized) {
    EXPECT_LT(run.peak_rss_kib, kBoundKib) << "peak resident size in KiB";
  }
}

// With too little memory to read, serve or answer one request, that request
// gets an error reply (with its id when the id could be kept, null when not)
// and the next one is answered. The data limit counts the heap, not mapped
// code; each message is 60 MB, so reading, holding or echoing it runs out.
TEST(KivoLspExecutable, ARequestThatFindsNoMemoryIsAnsweredWithAnError) {
  if (kivo::support::kSanitized) GTEST_SKIP() << "the sanitizers' shadow memory does not fit the data limit";
  const std::string huge(60'000'000, 'x');
  const std::string big_params = R"({"jsonrpc":"2.0","id":2,"method":"initialize","params":")" + huge + "\"}";
  const std::string big_id = R"({"jsonrpc":"2.0","id":")" + huge + R"(","method":"initialize"})";
  struct Case {
    const char* label;
    const std::string& message;
    const char* limit;
  };
  const Case cases[] = {
      {"content that finds no memory", big_params, "ulimit -d 100000;"},
      {"a value that finds no memory", big_params, "ulimit -d 130000;"},
      {"an id too large to echo", big_id, "ulimit -d 220000;"},
  };
  for (const Case& c : cases) {
    ChildRun r = run_kivo_lsp(frame(kInit) + frame(c.message) + frame(kShutdown), c.limit);
    auto replies = reply_contents(r.out);
    ASSERT_EQ(replies.size(), 3u) << c.label << "\n" << r.out.substr(0, 2000) << r.err;
    const std::string& reply = replies[1];
    EXPECT_NE(reply.find(R"(,"error":{"code":-32603,"message":"Internal error: Out of memory while )"),
              std::string::npos)
        << c.label << "\n" << reply.substr(0, 300);
    EXPECT_TRUE(reply.starts_with(R"({"jsonrpc":"2.0","id":2,)") || reply.starts_with(R"({"jsonrpc":"2.0","id":null,)"))
        << c.label << "\n" << reply.substr(0, 300);
    EXPECT_EQ(replies[2], kShutdownReply) << c.label;
    EXPECT_EQ(r.status, 0) << c.label << "\n" << r.err;
  }
}

}  // namespace

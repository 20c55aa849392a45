// host_http_get against servers on loopback that this test runs itself; every
// wait is bounded.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "runtime/canned_server.hpp"
#include "runtime/host.hpp"

namespace {

using kivo::runtime::host::host_http_get;

using kivo::test::CannedServer;
using kivo::test::loopback_listener;

// Fixture for the tests here. The variable overwrites an inherited value and stays set for the
// rest of the process.
class RuntimeNetHttp : public testing::Test {
 protected:
  // Loopback requests must not go through a proxy of the environment.
  void SetUp() override { setenv("no_proxy", "*", 1); }
};

TEST_F(RuntimeNetHttp, answers_from_a_loopback_server) {
  struct Case {
    const char* what;
    std::string answer;
    int64_t expected;
  };
  // A 2xx answer gives its announced length, or -2 if it announces none. Another final status
  // gives -3, and an answer that cannot be read as HTTP gives -4. An interim 100 is skipped, so
  // the length 7 comes from the answer after it.
  const Case cases[] = {
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", 0},
      // The body is never sent; the announced length comes back at once.
      {"announced length", "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\n\r\n", 1234},
      {"other 2xx", "HTTP/1.1 204 No Content\r\ncontent-length: 0\r\n\r\n", 0},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", -2},
      {"no length", "HTTP/1.0 200 OK\r\n\r\nbody until close", -2},
      {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n", 7},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", -3},
      {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 3\r\n\r\nbad", -3},
      // Redirects are answers, not followed.
      {"redirect", "HTTP/1.1 301 Moved\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n", -3},
      {"not http", "garbage that is no status line\r\n\r\n", -4},
  };
  for (const Case& c : cases) {
    // Each case gets its own server, which lives until the end of the loop body and so outlasts
    // the request.
    CannedServer server(c.answer);
    int64_t got = host_http_get(server.url().c_str());
    EXPECT_EQ(got, c.expected) << c.what << ": answer " << c.answer;
  }
  CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  // The recorded request is examined only if the exchange succeeded.
  ASSERT_EQ(host_http_get(server.url().c_str()), 0);
  EXPECT_TRUE(server.request().starts_with("GET /path?q=1 HTTP/1.1\r\n")) << server.request();
}

TEST_F(RuntimeNetHttp, urls_that_are_not_requests) {
  std::string file = testing::TempDir() + "kivo_http_file.txt";
  // The file really exists, so -4 for its URL shows that the scheme is refused and not that a file
  // is missing.
  std::ofstream(file) << "local data";
  int closed_port = 0;
  // Binding a listener yields a port number that was free, and closing it at once leaves nobody
  // listening there, so a connection is refused.
  close(loopback_listener(closed_port));
  struct Case {
    const char* what;
    std::string url;
    int64_t expected;
  };
  const Case cases[] = {
      {"not a url", "not a url", -4},
      {"no scheme", "127.0.0.1/x", -4},
      {"file url", "file://" + file, -4},
      {"other scheme", "ftp://127.0.0.1/", -4},
      {"closed port", "http://127.0.0.1:" + std::to_string(closed_port) + "/", -4},
      {"invalid UTF-8", "http://127.0.0.1/\xff", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_http_get(c.url.c_str()), c.expected) << c.what << ": " << c.url;
  }
  // Null shares -1 with invalid UTF-8: both mean the argument is no readable text, while -4 covers
  // URLs that yield no HTTP answer.
  EXPECT_EQ(host_http_get(nullptr), -1);
  unlink(file.c_str());
}

// A TLS server with a self-signed certificate must be refused: certificates
// are always checked.
TEST_F(RuntimeNetHttp, unverifiable_certificates_are_refused) {
  if (system("command -v openssl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no openssl tool";
  std::string dir = testing::TempDir() + "kivo_tls_" + std::to_string(getpid());
  std::string make = "mkdir -p " + dir + " && openssl req -x509 -newkey rsa:2048 -nodes -days 1 "
                     "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + dir +
                     "/key.pem -out " + dir + "/cert.pem >/dev/null 2>&1";
  ASSERT_EQ(system(make.c_str()), 0);
  int port = 0;
  close(loopback_listener(port));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string accept = "127.0.0.1:" + std::to_string(port);
    std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
           "-cert", cert.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit ends the child without running the exit handlers and
    // buffer flushes it inherited from the test process.
    _exit(127);
  }
  // Wait (bounded) until the server listens.
  bool up = false;
  // At most 100 tries with pauses of 100 ms, so about 10 seconds of waiting. A new socket is used
  // for each try, and the probe connection is closed at once.
  for (int i = 0; i < 100 && !up; ++i) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    if (!up) usleep(100'000);
  }
  if (up) {
    EXPECT_EQ(host_http_get(("https://127.0.0.1:" + std::to_string(port) + "/").c_str()), -4);
  }
  // The child is stopped and reaped, and the directory removed, before the assertion on `up`,
  // because a failing ASSERT returns from the test and would skip this cleanup.
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  system(("rm -rf " + dir).c_str());
  ASSERT_TRUE(up) << "openssl s_server did not start";
}

}  // namespace

// TCP sockets on loopback, in a fresh process so the first id is 1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::net;

// A loopback port that nothing listens on right now.
int64_t free_port(int family = AF_INET) {
  int fd = socket(family, SOCK_STREAM, 0);
  // The zeroed storage leaves the port at 0, which asks the kernel to pick a free one during bind.
  sockaddr_storage a{};
  socklen_t len;
  if (family == AF_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(a);
    v4.sin_family = AF_INET;
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof v4;
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(a);
    v6.sin6_family = AF_INET6;
    v6.sin6_addr = in6addr_loopback;
    len = sizeof v6;
  }
  // Binding fails on a host without the requested loopback, such as one with no IPv6. Callers see
  // -1 and can skip.
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) {
    close(fd);
    return -1;
  }
  // Overwrites the address with the one really bound, so the port read below is the kernel's
  // choice, still in network byte order.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in&>(a).sin_port
                                 : reinterpret_cast<sockaddr_in6&>(a).sin6_port);
}

// Turns a C string from the runtime into an owned value. Null becomes nullopt, so a test can
// compare "no address" directly with std::nullopt.
std::optional<std::string> take(char* s) {
  if (s == nullptr) return std::nullopt;
  // The text must be copied before host_free releases the original.
  std::string text(s);
  kivo::runtime::host::host_free(s);
  return text;
}

// Does a single read of at most 64 bytes. A failed read gives "<error>" and end of stream gives
// "", so the tests can tell the two apart.
std::string read_some(int64_t stream) {
  char buf[64];
  int64_t n = tcp_read(stream, buf, sizeof buf);
  return n < 0 ? "<error>" : std::string(buf, static_cast<size_t>(n));
}

TEST(RuntimeNetFresh, ids_round_trip_and_close) {
  int64_t port = free_port();
  ASSERT_GT(port, 0);
  int64_t listener = tcp_bind("127.0.0.1", port);
  // Exact ids hold only while no earlier test in this process has opened a socket, so this test
  // has to come first.
  EXPECT_EQ(listener, 1) << "the first socket id of a process";
  int64_t client = tcp_connect("127.0.0.1", port);
  EXPECT_EQ(client, 2) << "a listener and a stream get consecutive ids";
  // One thread can connect and then accept, because the kernel completes the handshake and queues
  // the connection on the listening socket.
  int64_t server = tcp_accept(listener);
  ASSERT_EQ(server, 3);

  EXPECT_EQ(tcp_write(client, "ping", 4), 4);
  EXPECT_EQ(read_some(server), "ping");
  EXPECT_EQ(tcp_write(server, "pong", 4), 4);
  EXPECT_EQ(read_some(client), "pong");

  // The client's peer and the server's local end are the same endpoint, the address the listener
  // was bound to.
  std::string expected = "127.0.0.1:" + std::to_string(port);
  EXPECT_EQ(take(tcp_peer_addr(client)), expected);
  EXPECT_EQ(take(tcp_local_addr(server)), expected);
  EXPECT_EQ(take(tcp_peer_addr(listener)), std::nullopt) << "listeners are not streams";

  tcp_close(server);
  EXPECT_EQ(read_some(client), "") << "the peer closed: end of stream";
  // No bytes are asked for, so -1 here can only come from the id being refused.
  EXPECT_EQ(tcp_read(server, nullptr, 0), -1) << "a closed id is unknown";
  EXPECT_EQ(tcp_write(server, "x", 1), -1);
  EXPECT_EQ(take(tcp_local_addr(server)), std::nullopt);
  // Writing to a peer that has gone is an error result, not SIGPIPE.
  std::string big(1 << 20, 'z');
  int64_t wrote = 0;
  // The first writes may still succeed into the send buffer before the reset arrives, so up to 8
  // MiB is pushed, stopping at the first failure.
  for (int i = 0; i < 8 && wrote >= 0; ++i) wrote = tcp_write(client, big.data(), big.size());
  EXPECT_EQ(wrote, -1);
  tcp_close(client);
  tcp_close(client);  // unknown now: ignored

  // Closing a listener id through tcp_close leaves the listener working.
  tcp_close(listener);
  int64_t again = tcp_connect("127.0.0.1", port);
  ASSERT_GT(again, 0);
  int64_t accepted = tcp_accept(listener);
  // Ids keep growing after sockets are closed: the accepted stream gets a later id than the client
  // made just before it.
  EXPECT_GT(accepted, again);
  tcp_close(again);
  tcp_close(accepted);
}

TEST(RuntimeNetFresh, addresses) {
  struct Case {
    const char* host;
    int64_t port;
    bool ok;
  };
  int64_t port = free_port();
  int64_t listener = tcp_bind(kivo::runtime::host::host_str_all_interfaces(), port);
  ASSERT_GT(listener, 0) << "every interface, port " << port;
  const Case cases[] = {
      {nullptr, port, true},      // null is 0.0.0.0: the local host
      {"localhost", port, true},  // through the resolver
      {"127.0.0.1", -1, false},
      {"127.0.0.1", 65536, false},
      {"", port, false},
  };
  for (const Case& c : cases) {
    // Ports must fit in 16 bits. Cut down to 16 bits, -1 would become 65535 and 65536 would become
    // 0, so both have to be refused instead.
    int64_t id = tcp_connect(c.host, c.port);
    EXPECT_EQ(id > 0, c.ok) << (c.host ? c.host : "null") << ":" << c.port << " gave " << id;
    if (id > 0) {
      // Accepting every successful connection empties the listener's queue, so the next case
      // accepts its own client and not an old one.
      int64_t peer = tcp_accept(listener);
      tcp_close(peer);
      tcp_close(id);
    }
  }
  EXPECT_EQ(tcp_bind("127.0.0.1", -1), -1);
  EXPECT_EQ(tcp_bind("127.0.0.1", 65536), -1);
  EXPECT_EQ(tcp_accept(9999), -1) << "unknown listener";

  int64_t v6_port = free_port(AF_INET6);
  if (v6_port < 0) GTEST_SKIP() << "no IPv6 loopback here";
  int64_t v6 = tcp_bind("::1", v6_port);
  ASSERT_GT(v6, 0);
  // The bind above takes the bare IPv6 address, while connecting takes it in brackets, the form
  // the peer address is also printed in.
  int64_t v6_client = tcp_connect("[::1]", v6_port);
  ASSERT_GT(v6_client, 0);
  EXPECT_EQ(take(tcp_peer_addr(v6_client)), "[::1]:" + std::to_string(v6_port));
  tcp_close(v6_client);
}

TEST(RuntimeNetFresh, a_blocked_accept_holds_up_no_other_socket) {
  int64_t idle_port = free_port(), busy_port = free_port();
  int64_t idle = tcp_bind("127.0.0.1", idle_port);
  int64_t busy = tcp_bind("127.0.0.1", busy_port);
  ASSERT_GT(idle, 0);
  ASSERT_GT(busy, 0);
  std::atomic<int64_t> blocked_result{0};
  std::thread blocked([&] { blocked_result = tcp_accept(idle); });

  // Should the work below be stuck behind the blocked accept, the watchdog
  // frees it after a bounded wait and the test fails.
  std::atomic<bool> done{false}, rescued{false};
  std::mutex m;
  std::condition_variable cv;
  // Sleeps until the work is done or 20 s have passed. On a timeout it connects to the idle port
  // with plain system calls, since tcp_connect could be stuck behind the very accept it has to
  // free.
  std::thread watchdog([&] {
    std::unique_lock lock(m);
    if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return done.load(); })) {
      rescued = true;
      int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(idle_port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      close(fd);
    }
  });

  for (int i = 0; i < 3; ++i) {
    int64_t client = tcp_connect("127.0.0.1", busy_port);
    int64_t server = tcp_accept(busy);
    EXPECT_EQ(tcp_write(client, "x", 1), 1);
    EXPECT_EQ(read_some(server), "x");
    tcp_close(client);
    tcp_close(server);
  }
  {
    // Setting the flag under the mutex keeps the watchdog from testing it, finding it false and
    // then missing the notification.
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  watchdog.join();
  EXPECT_FALSE(rescued) << "sockets waited for another thread's accept";

  if (!rescued) {
    // The idle accept is still waiting, so it needs a connection before its thread can be joined.
    int64_t wake = tcp_connect("127.0.0.1", idle_port);
    blocked.join();
    EXPECT_GT(blocked_result.load(), 0);
    tcp_close(wake);
  } else {
    blocked.join();
  }
  tcp_close(blocked_result);
}

}  // namespace

// Blocking TCP sockets named by ids. Needs the handle tables; guarantees that
// no table lock is held while a call waits on the network (accept, read,
// write, connect and name resolution all run with the tables unlocked), so a
// thread blocked on one socket never holds up another thread's sockets, and
// that every socket error becomes -1 (null for the address texts).
//
// Descriptors are opened close-on-exec, so child processes never inherit a
// connection, and sends never raise SIGPIPE: a peer that went away is an
// error result, not the end of the program.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "runtime/handle_table.hpp"
#include "runtime/host.hpp"
#include "support/socket_addr.hpp"

namespace kivo::runtime::net {

namespace {

// An open socket; dropping the last reference closes it.
struct Socket {
  explicit Socket(int descriptor) : fd(descriptor) {}
  ~Socket() { ::close(fd); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd;
};

// One counter for both tables, so an id names at most one socket. Streams
// leave their table at tcp_close; listeners stay until the process ends.
constinit IdCounter NEXT_ID;
HandleTable<Socket>& STREAMS = *new HandleTable<Socket>();
HandleTable<Socket>& LISTENERS = *new HandleTable<Socket>();

struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};


// A numeric literal only; names go to the system resolver.
std::optional<Address> parse_literal(std::string_view text) {
  auto literal = support::SocketAddr::parse(text);
  if (!literal) return std::nullopt;
  Address out;
  out.length = literal->to_sockaddr(out.storage);
  return out;
}

// Every address that "{host}:{port}" names: the literal itself, else what
// the system resolver gives for the part before the last ":".
std::vector<Address> resolve(const char* host, int64_t port) {
  std::string name = host == nullptr ? std::string("0.0.0.0") : utf8_lossy(host);
  std::string text = fmt::format("{}:{}", name, port);
  if (auto literal = parse_literal(text)) return {*literal};
  if (port < 0 || port > UINT16_MAX) return {};
  auto port_number = static_cast<uint16_t>(port);
  size_t colon = text.rfind(':');
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(text.substr(0, colon).c_str(), nullptr, &hints, &found) != 0) return {};
  std::vector<Address> out;
  for (addrinfo* ai = found; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET && ai->ai_family != AF_INET6) continue;
    Address a;
    std::memcpy(&a.storage, ai->ai_addr, ai->ai_addrlen);
    a.length = ai->ai_addrlen;
    if (ai->ai_family == AF_INET) {
      reinterpret_cast<sockaddr_in*>(&a.storage)->sin_port = htons(port_number);
    } else {
      reinterpret_cast<sockaddr_in6*>(&a.storage)->sin6_port = htons(port_number);
    }
    out.push_back(a);
  }
  freeaddrinfo(found);
  return out;
}

// A connected descriptor, or -1. A signal during connect leaves the attempt
// running, so wait for its outcome instead of starting over.
int connect_to(const Address& a) {
  int fd = ::socket(a.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, a.get(), a.length) == 0) return fd;
  if (errno == EINTR) {
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t len = sizeof error;
    if (retry_on_eintr([&] { return ::poll(&p, 1, -1); }) == 1 &&
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) {
      return fd;
    }
  }
  ::close(fd);
  return -1;
}

int listen_on(const Address& a) {
  int fd = ::socket(a.storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
      ::bind(fd, a.get(), a.length) == 0 && ::listen(fd, 128) == 0) {
    return fd;
  }
  ::close(fd);
  return -1;
}

std::optional<std::string> format_address(const sockaddr_storage& a) {
  auto address = support::SocketAddr::from_sockaddr(a);
  if (!address) return std::nullopt;
  return address->to_string();
}

using NameQuery = int (*)(int, sockaddr*, socklen_t*);

char* address_text(int64_t id, NameQuery query) noexcept {
  return no_throw([&]() -> char* {
    auto stream = STREAMS.find(id);
    if (!stream) return nullptr;
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (query(stream->fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return nullptr;
    auto text = format_address(a);
    return text ? new_host_string(*text) : nullptr;
  });
}

}  // namespace

extern "C" {

int64_t tcp_connect(const char* host, int64_t port) noexcept {
  return no_throw([&]() -> int64_t {
    for (const Address& a : resolve(host, port)) {
      int fd = connect_to(a);
      if (fd < 0) continue;
      auto stream = std::make_shared<Socket>(fd);
      int64_t id = NEXT_ID.next();
      STREAMS.insert(id, std::move(stream));
      return id;
    }
    return -1;
  });
}

int64_t tcp_bind(const char* host, int64_t port) noexcept {
  return no_throw([&]() -> int64_t {
    for (const Address& a : resolve(host, port)) {
      int fd = listen_on(a);
      if (fd < 0) continue;
      auto listener = std::make_shared<Socket>(fd);
      int64_t id = NEXT_ID.next();
      LISTENERS.insert(id, std::move(listener));
      return id;
    }
    return -1;
  });
}

int64_t tcp_accept(int64_t listener_id) noexcept {
  return no_throw([&]() -> int64_t {
    auto listener = LISTENERS.find(listener_id);
    if (!listener) return -1;
    int fd = retry_on_eintr([&] { return ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC); });
    if (fd < 0) return -1;
    auto stream = std::make_shared<Socket>(fd);
    int64_t id = NEXT_ID.next();
    STREAMS.insert(id, std::move(stream));
    return id;
  });
}

int64_t tcp_read(int64_t stream_id, void* buf, uint64_t cap) noexcept {
  return no_throw([&]() -> int64_t {
    auto stream = STREAMS.find(stream_id);
    if (!stream || (buf == nullptr && cap > 0)) return -1;
    size_t count = std::min<uint64_t>(cap, SSIZE_MAX);
    ssize_t n = retry_on_eintr([&] { return ::recv(stream->fd, buf, count, 0); });
    return n < 0 ? -1 : static_cast<int64_t>(n);
  });
}

int64_t tcp_write(int64_t stream_id, const void* data, uint64_t len) noexcept {
  return no_throw([&]() -> int64_t {
    auto stream = STREAMS.find(stream_id);
    if (!stream || len > INT64_MAX || (data == nullptr && len > 0)) return -1;
    const char* at = static_cast<const char*>(data);
    uint64_t left = len;
    while (left > 0) {
      size_t chunk = std::min<uint64_t>(left, SSIZE_MAX);
      ssize_t n = retry_on_eintr([&] { return ::send(stream->fd, at, chunk, MSG_NOSIGNAL); });
      if (n <= 0) return -1;
      at += n;
      left -= static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(len);
  });
}

void tcp_close(int64_t stream_id) noexcept {
  no_throw([&] {
    // Another thread may still be reading or writing through its reference;
    // shutting the connection down ends those calls and tells the peer now,
    // and the descriptor closes with the last reference.
    if (auto stream = STREAMS.take(stream_id)) ::shutdown(stream->fd, SHUT_RDWR);
  });
}

char* tcp_local_addr(int64_t stream_id) noexcept { return address_text(stream_id, ::getsockname); }

char* tcp_peer_addr(int64_t stream_id) noexcept { return address_text(stream_id, ::getpeername); }

}  // extern "C"

}  // namespace kivo::runtime::net

namespace kivo::runtime::host {

// The text every-interfaces listeners bind to; static, never released.
constinit const char ALL_IFACES[] = "0.0.0.0";

extern "C" const char* host_str_all_interfaces() noexcept { return ALL_IFACES; }

}  // namespace kivo::runtime::host

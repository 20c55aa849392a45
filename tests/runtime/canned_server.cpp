/*
 * Runs the scripted server on one background thread. The constructor opens the listener and a wake
 * pipe before starting serve, which hands each accepted connection to serve_one. Every accept and
 * recv first passes through readable, which waits on the socket and the pipe together; the
 * destructor uses that pipe to end the thread. requests_ is filled without a lock, so readers
 * depend on the client having finished.
 */
#include "runtime/canned_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <cctype>

namespace kivo::test {

namespace {

// Bounds a single wait in milliseconds, not a whole connection.
constexpr int kWaitMs = 10'000;

// The Content-Length of a request head, 0 without one.
size_t announced_length(const std::string& head) {
  std::string lower;
  for (char c : head) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Lowercasing keeps the length, so offsets found in lower also fit head. The leading line break
  // stops a match inside a longer header name.
  size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // 17 is the length of the searched text: 2 for the line break, 14 for the name and 1 for the
  // colon.
  size_t start = at + 17;
  while (start < head.size() && head[start] == ' ') ++start;
  size_t n = 0;
  // If no number can be read, n stays 0 and no body is awaited.
  std::from_chars(head.data() + start, head.data() + head.size(), n);
  return n;
}

}  // namespace

int loopback_listener(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(fd, reinterpret_cast<sockaddr*>(&a), len);
  listen(fd, 4);
  // Binding to port 0 lets the system choose, so the port is known only after asking the socket.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

CannedServer::CannedServer(std::vector<std::string> answers) : answers_(std::move(answers)) {
  // No reallocation while a finished client reads an earlier request.
  requests_.reserve(answers_.size());
  fd_ = loopback_listener(port_);
  // poll ignores negative descriptors, so without a pipe the server still works but ends only by
  // time-outs.
  if (pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] { serve(); });
}

CannedServer::~CannedServer() {
  // The byte is never read, so the pipe stays readable and each later wait fails too.
  if (wake_[1] >= 0) (void)!write(wake_[1], "x", 1);
  // Joining before closing keeps the thread from using closed descriptors.
  thread_.join();
  close(fd_);
  close(wake_[0]);
  close(wake_[1]);
}

bool CannedServer::readable(int fd) const {
  pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  return poll(p, 2, kWaitMs) >= 1 && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && p[1].revents == 0;
}

void CannedServer::serve() {
  for (const std::string& answer : answers_) {
    if (!readable(fd_)) return;
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    ++accepted_;
    serve_one(c, answer);
    close(c);
  }
}

void CannedServer::serve_one(int c, const std::string& answer) {
  std::string& request = requests_.emplace_back();
  char buf[4096];
  size_t head_end = std::string::npos;
  while ((head_end = request.find("\r\n\r\n")) == std::string::npos && readable(c)) {
    ssize_t n = recv(c, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  if (head_end != std::string::npos) {
    // Adds 4 for the blank line: a head ending at 100 with a body of 5 needs 109 bytes.
    size_t wanted = head_end + 4 + announced_length(request.substr(0, head_end + 2));
    while (request.size() < wanted && readable(c)) {
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
  }
  send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
  // Reads on until the client hangs up, since closing with unread data could reset the connection.
  while (readable(c) && recv(c, buf, sizeof buf, 0) > 0) {
  }
}

}  // namespace kivo::test

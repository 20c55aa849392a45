// An HTTP server on loopback for client tests: for each of its fixed answers
// in turn it takes one connection, reads the request head and the body its
// Content-Length announces, answers and keeps the connection open until the
// client hangs up. Every wait is bounded, and the destructor wakes a
// server still waiting, so a client that never came costs no time.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace kivo::test {

// A listening socket on 127.0.0.1 with a port of the system's choice.
int loopback_listener(int& port);

class CannedServer {
 public:
  explicit CannedServer(std::string answer) : CannedServer(std::vector<std::string>{std::move(answer)}) {}
  explicit CannedServer(std::vector<std::string> answers);
  ~CannedServer();
  CannedServer(const CannedServer&) = delete;
  CannedServer& operator=(const CannedServer&) = delete;

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/path?q=1"; }
  // What the client sent, the latest request first; only valid after the
  // client has finished.
  const std::string& request() const { return requests_.empty() ? kNone : requests_.back(); }
  const std::vector<std::string>& requests() const { return requests_; }
  int accepted() const { return accepted_; }

 private:
  void serve();
  void serve_one(int connection, const std::string& answer);
  // Waits until `fd` can be read or the server is woken; false on a wake or time-out.
  bool readable(int fd) const;

  static inline const std::string kNone;

  std::vector<std::string> answers_;
  int fd_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::vector<std::string> requests_;
  std::atomic<int> accepted_{0};
  std::thread thread_;
};

}  // namespace kivo::test

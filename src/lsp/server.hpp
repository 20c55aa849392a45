// The language server's front: framed JSON-RPC messages in, one reply frame
// per request out, strictly one message at a time.
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "lsp/error.hpp"

namespace kivo::lsp::server {

struct ServerState {
  std::map<std::string, std::string> documents;  // uri -> full text
};

// Content longer than this is never read: it is answered with an error reply
// and skipped.
inline constexpr uint64_t kMaxContentLength = 64ull * 1024 * 1024;

class LspServer {
 public:
  static LspServer new_();

  // Serves standard input and output until the input ends (success) or the
  // framing breaks (the error). A later call keeps the state.
  LspResult<std::monostate> run();
  LspResult<std::monostate> run(std::istream& in, std::ostream& out);

  // A copy of the open documents.
  std::map<std::string, std::string> documents() const;

 private:
  struct Shared {
    std::mutex mutex;
    ServerState state;
  };
  explicit LspServer(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<Shared> shared_;
};

}  // namespace kivo::lsp::server

// The language server's front: framed JSON-RPC messages in, one reply frame
// per request out, strictly one message at a time.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lsp/error.hpp"

namespace kivo::lsp::server {

// Where the session stands. Only "initialize" is answered before the session
// is initialized, and no request after "shutdown".
enum class Lifecycle { Uninitialized, Initialized, ShutDown };

struct ServerState {
  std::map<std::string, std::string> documents;  // uri -> full text
  Lifecycle lifecycle = Lifecycle::Uninitialized;
  // Set by "exit": serving ends with this status.
  std::optional<int> exit_status;
};

// Content longer than this is never read: it is skipped, and answered with
// an error reply only when it is a request whose id can be read as it passes.
inline constexpr uint64_t kMaxContentLength = 64ull * 1024 * 1024;

// A message holding more JSON values than this is answered with an error
// reply and dropped. A read tree costs tens of bytes per value while the
// content may spend two on one, so without a cap a message under the length
// limit could take gigabytes; with it, reading one costs at most a few times
// the length limit.
inline constexpr std::size_t kMaxMessageValues = std::size_t{1} << 20;

// A header line longer than this ends serving with a framing error.
inline constexpr std::size_t kMaxHeaderLine = 8 * 1024;

class LspServer {
 public:
  static LspServer new_();

  // Serves standard input and output until the input ends (status 0),
  // "exit" arrives (0 when "shutdown" was answered before it, 1 otherwise) or
  // the framing breaks (the error). A later call keeps the state; after
  // "exit" that is a new session with no documents.
  LspResult<int> run();
  LspResult<int> run(std::istream& in, std::ostream& out);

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

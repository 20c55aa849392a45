// kivo-lsp: the language server on standard input and output.
#include <csignal>
#include <iostream>

#include "lsp/server.hpp"

int main() {
  // A client that hangs up must surface as a failed write, not a silent kill.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  auto result = kivo::lsp::server::LspServer::new_().run();
  if (!result.ok()) {
    std::cerr << "Error: " << result.error().display() << '\n';
    return 1;
  }
  return *result;
}

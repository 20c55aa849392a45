// kivo-chat [--mlgo] TEXT...: asks the chat-completions service and prints
// the reply; --mlgo asks for an optimisation pipeline for the given MIR
// statistics instead. Without XAI_API_KEY it answers from the stub.
#include <cstdio>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "runtime/xai.hpp"

int main(int argc, char** argv) {
  int first = 1;
  bool mlgo = argc > 1 && std::string_view(argv[1]) == "--mlgo";
  if (mlgo) ++first;
  if (first >= argc) {
    std::fputs("usage: kivo-chat [--mlgo] TEXT...\n", stderr);
    return 2;
  }
  std::string text;
  for (int i = first; i < argc; ++i) {
    if (i > first) text += ' ';
    text += argv[i];
  }
  auto client = kivo::runtime::xai::XAIClient::new_();
  auto reply = mlgo ? client.mlgo_optimize(text) : client.query(text);
  if (!reply.ok()) {
    fmt::print(stderr, "Error: {}\n", reply.error().display());
    return 1;
  }
  fmt::print("{}\n", *reply);
  return 0;
}

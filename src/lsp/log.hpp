// The language server's two loggers. They start without sinks: the protocol
// owns standard output, so only an embedding program decides where records go
// (spdlog::get by name, then add a sink).
#pragma once

#include <spdlog/logger.h>

namespace kivo::lsp {

spdlog::logger& server_log();    // "kivoc::lsp::server"
spdlog::logger& handlers_log();  // "kivoc::lsp::handlers"

}  // namespace kivo::lsp

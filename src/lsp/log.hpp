// The language server's two loggers. Created on first use without sinks: the
// protocol owns standard output, so only an embedding program decides where
// records go, by registering loggers of these names before the server runs or
// by adding sinks to them afterwards (spdlog::get).
#pragma once

#include <spdlog/logger.h>

namespace kivo::lsp {

spdlog::logger& server_log();    // "kivoc::lsp::server"
spdlog::logger& handlers_log();  // "kivoc::lsp::handlers"

}  // namespace kivo::lsp

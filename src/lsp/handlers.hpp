// The answers to the methods the server dispatches. Handlers run one at a
// time under the state lock that the server holds; they lock nothing.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "lsp/error.hpp"
#include "lsp/protocol.hpp"
#include "lsp/server.hpp"

namespace kivo::lsp::handlers {

using protocol::Notification;
using protocol::Request;
using protocol::Response;
using server::ServerState;

LspResult<Response> handle_initialize(Request req, ServerState& state);
LspResult<Response> handle_shutdown(Request req, ServerState& state);
LspResult<Response> handle_hover(Request req, ServerState& state);
LspResult<Response> handle_completion(Request req, ServerState& state);
LspResult<Response> handle_definition(Request req, ServerState& state);
LspResult<Response> handle_references(Request req, ServerState& state);

// Parameters of the wrong shape leave the state as it was; these never fail.
LspResult<std::monostate> handle_did_open(Notification note, ServerState& state);
LspResult<std::monostate> handle_did_change(Notification note, ServerState& state);
LspResult<std::monostate> handle_did_close(Notification note, ServerState& state);

std::string generate_hover_info();
std::vector<protocol::CompletionItem> generate_completions();

}  // namespace kivo::lsp::handlers

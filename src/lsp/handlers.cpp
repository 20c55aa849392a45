// Request and notification handlers. Documents are stored, not analysed:
// hover and completion give fixed answers for any open document, definition
// and references give empty answers for anything.
#include "lsp/handlers.hpp"

#include <fmt/format.h>

#include "lsp/capabilities.hpp"
#include "lsp/log.hpp"

namespace kivo::lsp::handlers {

namespace {

// Completion offers the words in this order, one item for each.
constexpr std::string_view kKeywords[] = {
    "fn",    "let",    "const", "type",   "struct", "enum",     "impl", "trait", "if",
    "else",  "match",  "for",   "while",  "loop",   "return",   "break", "continue", "pub",
    "use",   "mod",    "as",    "in",     "where",  "self",     "Self",
};

// The pointer borrows from `object`, so it must not outlive it. Null means "not an object" or "no
// such member"; a member whose value is JSON null still gives a pointer.
const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// A member of the wrong kind looks the same as an absent one, so callers test only for null:
// "textDocument": "x" is treated like no textDocument at all.
const nlohmann::json* object_member(const nlohmann::json& object, const char* name) {
  const nlohmann::json* m = member(object, name);
  return m != nullptr && m->is_object() ? m : nullptr;
}

const std::string* string_member(const nlohmann::json& object, const char* name) {
  const nlohmann::json* m = member(object, name);
  return m != nullptr && m->is_string() ? &m->get_ref<const std::string&>() : nullptr;
}

// The open document a hover or completion request points at. Parameters of
// the wrong shape are answered at once (`reply`) with the code that tells the
// client its request was malformed; a document that is not open is an error.
struct DocumentRequest {
  // Empty when the request passed the checks and the handler should build its own answer.
  std::optional<Response> reply;
};

// Has three outcomes, which callers test in this order: a failed result, a ready reply, or an
// empty DocumentRequest to go on with. The first problem found is the one reported, so params of
// {} give "Missing textDocument" and say nothing of the position. The position need only be an
// object; its line and character are not looked at.
LspResult<DocumentRequest> check_document_request(const Request& req, const ServerState& state) {
  auto invalid_params = [&](const char* problem) {
    // The id is copied, not moved, because the request is only borrowed and the caller still needs
    // its id when the checks pass.
    return DocumentRequest{
        Response::error(req.id, LspError::InvalidRequest(problem), protocol::error_codes::kInvalidParams)};
  };
  if (!req.params.is_object()) return invalid_params("Missing parameters");
  const nlohmann::json* doc = object_member(req.params, "textDocument");
  if (doc == nullptr) return invalid_params("Missing textDocument");
  const std::string* uri = string_member(*doc, "uri");
  if (uri == nullptr) return invalid_params("Missing uri");
  if (object_member(req.params, "position") == nullptr) return invalid_params("Missing position");
  if (!state.documents.contains(*uri)) return fail(LspError::InvalidRequest("Document not found"));
  return DocumentRequest{};
}

// The text is copied before the map is touched, so a copy that finds no
// memory leaves the document as it was.
void store_document(ServerState& state, const std::string& uri, const std::string& text) {
  std::string copy = text;
  // Adds the document or replaces the text it already has, so opening the same uri twice keeps the
  // later text.
  state.documents.insert_or_assign(uri, std::move(copy));
}

}  // namespace

std::string generate_hover_info() { return "# Kivo Language\n\nThis is a Kivo source file."; }

std::vector<protocol::CompletionItem> generate_completions() {
  std::vector<protocol::CompletionItem> items;
  items.reserve(std::size(kKeywords));
  for (std::string_view k : kKeywords) {
    // The values follow the field order of CompletionItem: label, kind, documentation, detail.
    // "fn" gives the label "fn", kind 14 on the wire, the documentation "Kivo keyword: fn" and the
    // detail "keyword".
    items.push_back({std::string(k), protocol::CompletionItemKind::Keyword, fmt::format("Kivo keyword: {}", k),
                     "keyword"});
  }
  return items;
}

// The request's parameters are not read: every client gets the same capabilities.
LspResult<Response> handle_initialize(Request req, ServerState& state) {
  handlers_log().info("Handling initialize request");
  capabilities::ServerCapabilities caps;
  // Full sync is what handle_did_change relies on: it stores the text of the last change as the
  // whole document and applies no ranges. Announcing Incremental would need that handler changed
  // too.
  caps.text_document_sync = capabilities::TextDocumentSyncOptions{true, capabilities::TextDocumentSyncKind::Full};
  // Resolve is off because the items are sent complete, with documentation and detail, and need no
  // second request.
  caps.completion_provider = capabilities::CompletionOptions{std::vector<std::string>{".", ":"}, false};
  caps.hover_provider = true;
  caps.definition_provider = true;
  caps.references_provider = true;
  caps.extra = nlohmann::json::object();
  // Braced lists of pairs that begin with a string become JSON objects, so serverInfo is an object
  // and not an array of arrays.
  nlohmann::json result = {
      {"capabilities", capabilities::to_json(caps)},
      {"serverInfo", {{"name", "kivo-lsp"}, {"version", "0.3.44"}}},
  };
  // Set after the result is built, so an exception while building it leaves the lifecycle as it
  // was.
  state.lifecycle = server::Lifecycle::Initialized;
  return Response::success(std::move(req.id), std::move(result));
}

// Changes only the lifecycle; the stored documents stay in the state.
LspResult<Response> handle_shutdown(Request req, ServerState& state) {
  handlers_log().info("Handling shutdown request");
  state.lifecycle = server::Lifecycle::ShutDown;
  return Response::success(std::move(req.id), nullptr);
}

// The answer does not depend on the position. It has no range, so to_json leaves that member out.
LspResult<Response> handle_hover(Request req, ServerState& state) {
  handlers_log().info("Handling hover request");
  auto checked = check_document_request(req, state);
  if (!checked.ok()) return fail(checked.error());
  // The reply already carries its own copy of the id, so it is returned as it stands.
  if (checked->reply) return std::move(*checked->reply);
  protocol::Hover hover{{protocol::MarkupKind::Markdown, generate_hover_info()}, std::nullopt};
  return Response::success(std::move(req.id), protocol::to_json(hover));
}

LspResult<Response> handle_completion(Request req, ServerState& state) {
  handlers_log().info("Handling completion request");
  auto checked = check_document_request(req, state);
  if (!checked.ok()) return fail(checked.error());
  if (checked->reply) return std::move(*checked->reply);
  // False tells the client that the list is complete, so it can filter the items itself as the
  // user types instead of asking again.
  nlohmann::json result = {{"isIncomplete", false}, {"items", protocol::to_json(generate_completions())}};
  return Response::success(std::move(req.id), std::move(result));
}

// A null result means that no definition was found. The parameters are not checked, so a document
// that is not open gets the same answer.
LspResult<Response> handle_definition(Request req, ServerState&) {
  handlers_log().info("Handling definition request");
  return Response::success(std::move(req.id), nullptr);
}

// An empty array means no references; as with definition, the parameters are not checked.
LspResult<Response> handle_references(Request req, ServerState&) {
  handlers_log().info("Handling references request");
  return Response::success(std::move(req.id), nlohmann::json::array());
}

// Both uri and text must be strings before anything is stored. Otherwise the notification is
// dropped and still counts as handled, since a notification has no reply to carry an error.
LspResult<std::monostate> handle_did_open(Notification note, ServerState& state) {
  const nlohmann::json* doc = object_member(note.params, "textDocument");
  const std::string* uri = doc ? string_member(*doc, "uri") : nullptr;
  const std::string* text = doc ? string_member(*doc, "text") : nullptr;
  if (uri != nullptr && text != nullptr) {
    handlers_log().info("Document opened: {}", *uri);
    store_document(state, *uri, *text);
  }
  return std::monostate{};
}

LspResult<std::monostate> handle_did_change(Notification note, ServerState& state) {
  const nlohmann::json* doc = object_member(note.params, "textDocument");
  const std::string* uri = doc ? string_member(*doc, "uri") : nullptr;
  const nlohmann::json* changes = member(note.params, "contentChanges");
  // The test for an empty array must come before back(), which is undefined on one. If the last
  // change has no string text, nothing is stored, even when earlier changes have one.
  if (uri == nullptr || changes == nullptr || !changes->is_array() || changes->empty()) return std::monostate{};
  // Every change carries the full text, so only the last one matters.
  const std::string* text = string_member(changes->back(), "text");
  if (text != nullptr) {
    handlers_log().debug("Document changed: {}", *uri);
    store_document(state, *uri, *text);
  }
  return std::monostate{};
}

LspResult<std::monostate> handle_did_close(Notification note, ServerState& state) {
  const nlohmann::json* doc = object_member(note.params, "textDocument");
  const std::string* uri = doc ? string_member(*doc, "uri") : nullptr;
  if (uri != nullptr) {
    handlers_log().info("Document closed: {}", *uri);
    // Erasing a uri that is not stored does nothing. Once a document is closed, hover and
    // completion for it fail with "Document not found" until its text is stored again.
    state.documents.erase(*uri);
  }
  return std::monostate{};
}

}  // namespace kivo::lsp::handlers

// The capability records that the initialize reply carries. On the wire they
// use the protocol's camelCase member names and its enumeration numbers:
// clients ignore any capability they cannot recognise by those names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/json/json.hpp"

namespace kivo::lsp::capabilities {

// Written as its number.
enum class TextDocumentSyncKind { None = 0, Full = 1, Incremental = 2 };

struct TextDocumentSyncOptions {
  std::optional<bool> open_close;
  std::optional<TextDocumentSyncKind> change;
};

struct CompletionOptions {
  std::optional<std::vector<std::string>> trigger_characters;
  std::optional<bool> resolve_provider;
};

struct ServerCapabilities {
  std::optional<TextDocumentSyncOptions> text_document_sync;
  std::optional<CompletionOptions> completion_provider;
  std::optional<bool> hover_provider;
  std::optional<bool> definition_provider;
  std::optional<bool> references_provider;
  // An object whose members join the capability object, or null for none.
  nlohmann::json extra;
};

// Absent optional fields give no member; enumerations are written as numbers.
nlohmann::json to_json(const TextDocumentSyncOptions& o);
nlohmann::json to_json(const CompletionOptions& o);
nlohmann::json to_json(const ServerCapabilities& c);

support::Result<TextDocumentSyncOptions> read_text_document_sync_options(const support::json::Value& v);
support::Result<CompletionOptions> read_completion_options(const support::json::Value& v);
// Members that name no field are gathered into `extra`.
support::Result<ServerCapabilities> read_server_capabilities(const support::json::Value& v);

}  // namespace kivo::lsp::capabilities

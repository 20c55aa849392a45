#include "lsp/capabilities.hpp"

namespace kivo::lsp::capabilities {

namespace json = support::json;
using json::Field;
using json::RecordReader;
using json::Value;
using support::fail;
using support::Result;

namespace {

constexpr std::string_view kSyncKindNames[] = {"None", "Full", "Incremental"};

Result<TextDocumentSyncKind> read_sync_kind(const Value& v) {
  auto i = json::get_variant(v, "enum TextDocumentSyncKind", kSyncKindNames);
  if (!i.ok()) return fail(i.error());
  return static_cast<TextDocumentSyncKind>(*i);
}

Result<std::vector<std::string>> read_strings(const Value& v) { return json::get_list(v, json::get_string); }

}  // namespace

std::string_view name_of(TextDocumentSyncKind kind) { return kSyncKindNames[static_cast<int>(kind)]; }

nlohmann::json to_json(const TextDocumentSyncOptions& o) {
  nlohmann::json out = nlohmann::json::object();
  if (o.open_close) out["open_close"] = *o.open_close;
  if (o.change) out["change"] = name_of(*o.change);
  return out;
}

nlohmann::json to_json(const CompletionOptions& o) {
  nlohmann::json out = nlohmann::json::object();
  if (o.trigger_characters) out["trigger_characters"] = *o.trigger_characters;
  if (o.resolve_provider) out["resolve_provider"] = *o.resolve_provider;
  return out;
}

nlohmann::json to_json(const ServerCapabilities& c) {
  nlohmann::json out = nlohmann::json::object();
  if (c.text_document_sync) out["text_document_sync"] = to_json(*c.text_document_sync);
  if (c.completion_provider) out["completion_provider"] = to_json(*c.completion_provider);
  if (c.hover_provider) out["hover_provider"] = *c.hover_provider;
  if (c.definition_provider) out["definition_provider"] = *c.definition_provider;
  if (c.references_provider) out["references_provider"] = *c.references_provider;
  if (c.extra.is_object()) {
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) out[it.key()] = it.value();
  }
  return out;
}

Result<TextDocumentSyncOptions> read_text_document_sync_options(const Value& v) {
  static constexpr Field fields[] = {{"open_close", true}, {"change", true}};
  RecordReader r(v, "struct TextDocumentSyncOptions", fields);
  TextDocumentSyncOptions o;
  r.read("open_close", o.open_close).read_with("change", o.change, read_sync_kind);
  if (!r.ok()) return fail(r.error());
  return o;
}

Result<CompletionOptions> read_completion_options(const Value& v) {
  static constexpr Field fields[] = {{"trigger_characters", true}, {"resolve_provider", true}};
  RecordReader r(v, "struct CompletionOptions", fields);
  CompletionOptions o;
  r.read_with("trigger_characters", o.trigger_characters, read_strings).read("resolve_provider", o.resolve_provider);
  if (!r.ok()) return fail(r.error());
  return o;
}

Result<ServerCapabilities> read_server_capabilities(const Value& v) {
  static constexpr Field fields[] = {{"text_document_sync", true},  {"completion_provider", true},
                                     {"hover_provider", true},      {"definition_provider", true},
                                     {"references_provider", true}};
  RecordReader r(v, "struct ServerCapabilities", fields);
  ServerCapabilities c;
  r.read_with("text_document_sync", c.text_document_sync, read_text_document_sync_options)
      .read_with("completion_provider", c.completion_provider, read_completion_options)
      .read("hover_provider", c.hover_provider)
      .read("definition_provider", c.definition_provider)
      .read("references_provider", c.references_provider);
  if (!r.ok()) return fail(r.error());
  for (const json::Member* m : r.unknown_members()) {
    if (c.extra.is_null()) c.extra = nlohmann::json::object();
    c.extra[m->key] = json::to_nlohmann(m->value);
  }
  return c;
}

}  // namespace kivo::lsp::capabilities

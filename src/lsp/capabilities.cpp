/*
 * Turns capability records into JSON for the initialize reply and reads them back from parsed
 * JSON. Each writer starts from an empty object and adds a member per field that holds a value;
 * the sync and completion records are written by their own overloads and nested in the outer
 * object. The readers go the other way through a RecordReader: a field table names the known
 * members, the chained reads fill the record, and the reader's state is checked once before the
 * record is returned. Members outside the table of the outer record travel through `extra` in both
 * directions.
 */
#include "lsp/capabilities.hpp"

#include "lsp/protocol.hpp"

namespace kivo::lsp::capabilities {

namespace json = support::json;
using json::Field;
using json::RecordReader;
using json::Value;
using support::fail;
using support::Result;

namespace {

// The range check comes first, so the cast yields one of the three named kinds: 1 becomes Full,
// while 3 is an error.
Result<TextDocumentSyncKind> read_sync_kind(const Value& v) {
  auto n = protocol::read_enum_number(v, "enum TextDocumentSyncKind", 0, 2);
  if (!n.ok()) return fail(n.error());
  return static_cast<TextDocumentSyncKind>(*n);
}

Result<std::vector<std::string>> read_strings(const Value& v) { return json::get_list(v, json::get_string); }

}  // namespace

// Starting from an object matters: a record with no fields set is written as {} and not as null.
nlohmann::json to_json(const TextDocumentSyncOptions& o) {
  nlohmann::json out = nlohmann::json::object();
  if (o.open_close) out["openClose"] = *o.open_close;
  if (o.change) out["change"] = static_cast<int>(*o.change);
  return out;
}

nlohmann::json to_json(const CompletionOptions& o) {
  nlohmann::json out = nlohmann::json::object();
  if (o.trigger_characters) out["triggerCharacters"] = *o.trigger_characters;
  if (o.resolve_provider) out["resolveProvider"] = *o.resolve_provider;
  return out;
}

nlohmann::json to_json(const ServerCapabilities& c) {
  nlohmann::json out = nlohmann::json::object();
  if (c.text_document_sync) out["textDocumentSync"] = to_json(*c.text_document_sync);
  if (c.completion_provider) out["completionProvider"] = to_json(*c.completion_provider);
  if (c.hover_provider) out["hoverProvider"] = *c.hover_provider;
  if (c.definition_provider) out["definitionProvider"] = *c.definition_provider;
  if (c.references_provider) out["referencesProvider"] = *c.references_provider;
  // A null `extra` adds nothing. Its members are copied last, so one that shares a name with a
  // field above replaces what that field wrote.
  if (c.extra.is_object()) {
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) out[it.key()] = it.value();
  }
  return out;
}

Result<TextDocumentSyncOptions> read_text_document_sync_options(const Value& v) {
  static constexpr Field fields[] = {{"openClose", true}, {"change", true}};
  RecordReader r(v, "struct TextDocumentSyncOptions", fields);
  TextDocumentSyncOptions o;
  r.read("openClose", o.open_close).read_with("change", o.change, read_sync_kind);
  // A failed read does not stop the chain; the reader keeps the error, and the partly filled
  // record is dropped here.
  if (!r.ok()) return fail(r.error());
  return o;
}

Result<CompletionOptions> read_completion_options(const Value& v) {
  static constexpr Field fields[] = {{"triggerCharacters", true}, {"resolveProvider", true}};
  RecordReader r(v, "struct CompletionOptions", fields);
  CompletionOptions o;
  r.read_with("triggerCharacters", o.trigger_characters, read_strings)
      .read("resolveProvider", o.resolve_provider);
  if (!r.ok()) return fail(r.error());
  return o;
}

Result<ServerCapabilities> read_server_capabilities(const Value& v) {
  static constexpr Field fields[] = {{"textDocumentSync", true},
                                     {"completionProvider", true},
                                     {"hoverProvider", true},
                                     {"definitionProvider", true},
                                     {"referencesProvider", true}};
  RecordReader r(v, "struct ServerCapabilities", fields);
  ServerCapabilities c;
  r.read_with("textDocumentSync", c.text_document_sync, read_text_document_sync_options)
      .read_with("completionProvider", c.completion_provider, read_completion_options)
      .read("hoverProvider", c.hover_provider)
      .read("definitionProvider", c.definition_provider)
      .read("referencesProvider", c.references_provider);
  if (!r.ok()) return fail(r.error());
  // `extra` stays null until the first unknown member turns it into an object. For example,
  // {"hoverProvider":true,"renameProvider":true} sets hover_provider and leaves
  // {"renameProvider":true} in `extra`, which to_json writes back beside the fields.
  for (const json::Member* m : r.unknown_members()) {
    if (c.extra.is_null()) c.extra = nlohmann::json::object();
    c.extra[m->key] = json::to_nlohmann(m->value);
  }
  return c;
}

}  // namespace kivo::lsp::capabilities

// JSON-RPC 2.0 message records of the language server and the records that
// replies carry. Fields of JSON-value type are nlohmann::json, so objects in
// them are written with their keys in byte order; only the reply envelope is
// written in its own field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/error.hpp"
#include "support/json/json.hpp"

namespace kivo::lsp::protocol {

struct Request {
  std::string jsonrpc;
  nlohmann::json id;  // any kind; echoed unchanged in the reply
  std::string method;
  nlohmann::json params;  // null when absent
};

struct Notification {
  std::string jsonrpc;
  std::string method;
  nlohmann::json params;  // null when absent
};

struct ResponseError {
  int32_t code = 0;
  std::string message;
  std::optional<nlohmann::json> data;  // a null "data" reads as absent
};

struct ResponseResult {
  struct Success {
    nlohmann::json result;
  };
  struct Error {
    ResponseError error;
  };
  std::variant<Success, Error> value;
};

// The codes of error replies, so that a client can tell a message it got
// wrong from a method the server lacks or a request that failed.
namespace error_codes {
inline constexpr int32_t kParseError = -32700;      // content that is not JSON
inline constexpr int32_t kInvalidRequest = -32600;  // JSON, but no valid message
inline constexpr int32_t kMethodNotFound = -32601;
inline constexpr int32_t kInvalidParams = -32602;
inline constexpr int32_t kInternalError = -32603;  // the request failed
inline constexpr int32_t kServerNotInitialized = -32002;
}  // namespace error_codes

struct Response {
  std::string jsonrpc;
  nlohmann::json id;
  ResponseResult result;
  // An integer id too large for 64 bits, as the client wrote it; written in
  // place of `id`, which could only hold it rounded.
  std::optional<std::string> id_literal{};

  static Response success(nlohmann::json id, nlohmann::json result);
  // The error's display text as message, no data.
  static Response error(nlohmann::json id, const LspError& e, int32_t code = error_codes::kInternalError);
};

// Untagged on the wire: read by trying Request, Response, Notification.
using LspMessage = std::variant<Request, Response, Notification>;

// Reads one message from one JSON text. Fails with the JSON reader's text, or
// with "data did not match any variant of untagged enum LspMessage".
support::Result<LspMessage> read_message(std::string_view text);
// The second half of that: the message from a value already read.
support::Result<LspMessage> read_message(const support::json::Value& value);

// The reply as compact JSON: "jsonrpc", "id", then "result" or "error"
// ("code", "message", "data" with null for absent data).
std::string write_response(const Response& r);

// Readers of the single records, from an object or an array of field values.
support::Result<Request> read_request(const support::json::Value& v);
support::Result<Response> read_response(const support::json::Value& v);
support::Result<Notification> read_notification(const support::json::Value& v);
support::Result<ResponseError> read_response_error(const support::json::Value& v);

// An enumeration written as its number, one of first..last.
support::Result<uint32_t> read_enum_number(const support::json::Value& v, std::string_view desc,
                                           uint32_t first, uint32_t last);

// ---- completion -------------------------------------------------------------

// Written as its number.
enum class CompletionItemKind {
  Text = 1, Method, Function, Constructor, Field, Variable, Class, Interface, Module, Property,
  Unit, Value, Enum, Keyword, Snippet, Color, File, Reference, Folder, EnumMember, Constant,
  Struct, Event, Operator, TypeParameter,
};

struct CompletionItem {
  std::string label;
  std::optional<CompletionItemKind> kind;
  std::optional<std::string> documentation;
  std::optional<std::string> detail;
};

// Absent optional fields give no member.
nlohmann::json to_json(const CompletionItem& item);
nlohmann::json to_json(const std::vector<CompletionItem>& items);
support::Result<CompletionItem> read_completion_item(const support::json::Value& v);

// ---- positions and hover ----------------------------------------------------

struct Position {
  uint32_t line = 0;
  uint32_t character = 0;
};

struct Range {
  Position start;
  Position end;
};

struct Location {
  std::string uri;
  Range range;
};

// Written as a string: "plaintext" or "markdown".
enum class MarkupKind { PlainText, Markdown };

std::string_view name_of(MarkupKind kind);

struct MarkupContent {
  MarkupKind kind = MarkupKind::PlainText;
  std::string value;
};

struct Hover {
  MarkupContent contents;
  std::optional<Range> range;
};

nlohmann::json to_json(const Position& p);
nlohmann::json to_json(const Range& r);
nlohmann::json to_json(const Location& l);
nlohmann::json to_json(const MarkupContent& m);
nlohmann::json to_json(const Hover& h);
support::Result<Position> read_position(const support::json::Value& v);
support::Result<Range> read_range(const support::json::Value& v);
support::Result<Location> read_location(const support::json::Value& v);
support::Result<MarkupContent> read_markup_content(const support::json::Value& v);
support::Result<Hover> read_hover(const support::json::Value& v);

}  // namespace kivo::lsp::protocol

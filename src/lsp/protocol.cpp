// Reading and writing the language server's messages.
// Needs: one complete JSON text per message. Guarantees: a message reads as
// exactly one of Request, Response, Notification, tried in that order, and a
// reply is written as one compact JSON text.
#include "lsp/protocol.hpp"

#include <array>

#include <fmt/format.h>

namespace kivo::lsp::protocol {

namespace json = support::json;
using json::Field;
using json::Kind;
using json::RecordReader;
using json::Value;
using support::fail;
using support::Result;

namespace {

// Indexed by the number of the MarkupKind, both when writing through name_of and when reading, so
// the order must match the enumeration.
constexpr std::string_view kMarkupKindNames[] = {"plaintext", "markdown"};

// read_completion_item accepts 1 to 25 and casts the number straight to the enumeration. A kind
// inserted or removed in the list shifts the last number and stops the build here, a reminder to
// adjust that range.
static_assert(static_cast<int>(CompletionItemKind::TypeParameter) == 25, "the kinds are numbered 1 to 25");

// Gives the conversion the Result signature that read_with expects of a reader; it adds no failure
// of its own.
Result<nlohmann::json> any_value(const Value& v) { return json::to_nlohmann(v); }

// Shared end of the record readers: whatever the reads left in `value` is returned only if none of
// them failed.
template <class T>
Result<T> finish(const RecordReader& r, T value) {
  if (!r.ok()) return fail(r.error());
  return value;
}

// Tries "result" first, then "error", and takes the first that reads. An object that has both,
// such as {"result":1,"error":{"code":1,"message":"x"}}, is therefore a Success. The errors of the
// single attempts are dropped in favour of one message for the pair.
Result<ResponseResult> read_response_result(const Value& v) {
  {
    static constexpr Field fields[] = {{"result"}};
    RecordReader r(v, "struct variant ResponseResult::Success", fields);
    ResponseResult::Success s;
    r.read_with("result", s.result, any_value);
    if (r.ok()) return ResponseResult{s};
  }
  {
    static constexpr Field fields[] = {{"error"}};
    RecordReader r(v, "struct variant ResponseResult::Error", fields);
    ResponseResult::Error e;
    r.read_with("error", e.error, read_response_error);
    if (r.ok()) return ResponseResult{e};
  }
  return fail("data did not match any variant of untagged enum ResponseResult");
}

}  // namespace

Response Response::success(nlohmann::json id, nlohmann::json result) {
  return Response{"2.0", std::move(id), ResponseResult{ResponseResult::Success{std::move(result)}}};
}

// InvalidRequest("Missing uri") with code -32602 gives the message "Invalid request: Missing uri".
// The prefix is part of the text from here on; the kind itself is not sent.
Response Response::error(nlohmann::json id, const LspError& e, int32_t code) {
  ResponseError body{code, e.display(), std::nullopt};
  return Response{"2.0", std::move(id), ResponseResult{ResponseResult::Error{std::move(body)}}};
}

// The id is required here, and that is what separates a request from a notification. Without
// "params" the field keeps its default, JSON null.
Result<Request> read_request(const Value& v) {
  static constexpr Field fields[] = {{"jsonrpc"}, {"id"}, {"method"}, {"params", true}};
  RecordReader r(v, "struct Request", fields);
  Request req;
  r.read("jsonrpc", req.jsonrpc).read_with("id", req.id, any_value).read("method", req.method);
  r.read_with("params", req.params, any_value);
  return finish(r, std::move(req));
}

Result<Response> read_response(const Value& v) {
  // Other records may also come as an array of field values. This one must be an object, because
  // its result or error is looked up by name in the same value after the first two fields.
  if (v.kind() != Kind::Object) return fail(json::invalid_type(v, "struct Response"));
  static constexpr Field fields[] = {{"jsonrpc"}, {"id"}};
  RecordReader r(v, "struct Response", fields);
  Response resp;
  r.read("jsonrpc", resp.jsonrpc).read_with("id", resp.id, any_value);
  if (!r.ok()) return fail(r.error());
  // Reads `v` a second time. The first reader knows only "jsonrpc" and "id" and passes over other
  // members, so a missing or malformed result shows up only here.
  auto result = read_response_result(v);
  if (!result.ok()) return fail(result.error());
  resp.result = std::move(result).value();
  return resp;
}

// An "id" is not in the table and would be passed over like any unknown member, so this reader
// alone cannot tell a request from a notification; read_message depends on trying requests first.
Result<Notification> read_notification(const Value& v) {
  static constexpr Field fields[] = {{"jsonrpc"}, {"method"}, {"params", true}};
  RecordReader r(v, "struct Notification", fields);
  Notification n;
  r.read("jsonrpc", n.jsonrpc).read("method", n.method).read_with("params", n.params, any_value);
  return finish(r, std::move(n));
}

Result<ResponseError> read_response_error(const Value& v) {
  static constexpr Field fields[] = {{"code"}, {"message"}, {"data", true}};
  RecordReader r(v, "struct ResponseError", fields);
  ResponseError e;
  r.read("code", e.code).read("message", e.message).read_with("data", e.data, any_value);
  return finish(r, std::move(e));
}

// The order decides the outcome. {"jsonrpc":"2.0","id":1,"method":"shutdown"} would also read as a
// Notification, losing its id, so Request must come first. Without the method but with a "result"
// it is a Response, and with a method but no id it is a Notification.
Result<LspMessage> read_message(const Value& value) {
  // The attempts' own messages are dropped: only the message as a whole is reported.
  if (auto req = read_request(value); req.ok()) return LspMessage{std::move(req).value()};
  if (auto resp = read_response(value); resp.ok()) return LspMessage{std::move(resp).value()};
  if (auto note = read_notification(value); note.ok()) return LspMessage{std::move(note).value()};
  return fail("data did not match any variant of untagged enum LspMessage");
}

Result<LspMessage> read_message(std::string_view text) {
  // The lambda picks the overload that takes a Value; the bare name read_message would be
  // ambiguous as an argument.
  return json::parse_as(text, [](const Value& v) { return read_message(v); });
}

// Put together by hand because an nlohmann object would sort the members by key and put "error"
// before "id" and "jsonrpc".
std::string write_response(const Response& r) {
  std::string out = "{\"jsonrpc\":";
  json::append_quoted(out, r.jsonrpc);
  out += ",\"id\":";
  // The literal goes out raw, without quotes or escapes, so it must itself be a valid JSON number.
  // An id of 18446744073709551616, one more than 64 unsigned bits hold, is thus echoed digit for
  // digit.
  out += r.id_literal ? *r.id_literal : json::write_compact(r.id);
  if (const auto* s = std::get_if<ResponseResult::Success>(&r.result.value)) {
    out += ",\"result\":";
    out += json::write_compact(s->result);
  } else {
    // The variant has just two alternatives, so what is not a Success is an Error.
    const ResponseError& e = std::get<ResponseResult::Error>(r.result.value).error;
    out += ",\"error\":{\"code\":";
    out += std::to_string(e.code);
    out += ",\"message\":";
    json::append_quoted(out, e.message);
    out += ",\"data\":";
    out += e.data ? json::write_compact(*e.data) : std::string("null");
    out += '}';
  }
  out += '}';
  return out;
}

// A value that is not an integer fails as a wrong type; an integer outside the range fails as an
// invalid value, with its location in the text. With 1 to 25, the string "3" is the first case,
// and 0, 26 and -1 are the second.
Result<uint32_t> read_enum_number(const Value& v, std::string_view desc, uint32_t first, uint32_t last) {
  if (v.kind() != Kind::Unsigned && v.kind() != Kind::Signed) return fail(json::invalid_type(v, desc));
  // The kind is tested before as_unsigned is called, so a Signed value is turned down without
  // being read as unsigned.
  const bool in_range = v.kind() == Kind::Unsigned && v.as_unsigned() >= first && v.as_unsigned() <= last;
  if (!in_range) {
    return fail(
        json::error_at(fmt::format("invalid value: {}, expected {}", json::describe(v), desc), v.location()));
  }
  return static_cast<uint32_t>(v.as_unsigned());
}

// ---- completion -------------------------------------------------------------

nlohmann::json to_json(const CompletionItem& item) {
  // The label is written even when it is empty; the other three members appear only when set.
  nlohmann::json out = nlohmann::json::object();
  out["label"] = item.label;
  if (item.kind) out["kind"] = static_cast<int>(*item.kind);
  if (item.documentation) out["documentation"] = *item.documentation;
  if (item.detail) out["detail"] = *item.detail;
  return out;
}

nlohmann::json to_json(const std::vector<CompletionItem>& items) {
  // Starting from an array makes an empty list come out as [] and not as null.
  nlohmann::json out = nlohmann::json::array();
  for (const CompletionItem& item : items) out.push_back(to_json(item));
  return out;
}

Result<CompletionItem> read_completion_item(const Value& v) {
  static constexpr Field fields[] = {{"label"}, {"kind", true}, {"documentation", true}, {"detail", true}};
  RecordReader r(v, "struct CompletionItem", fields);
  CompletionItem item;
  r.read("label", item.label);
  r.read_with("kind", item.kind, [](const Value& k) -> Result<CompletionItemKind> {
    // The bounds are the first and last enumerator, so the cast below cannot give a number without
    // a name. The static_assert at the top guards the upper one.
    auto n = read_enum_number(k, "enum CompletionItemKind", 1, 25);
    if (!n.ok()) return fail(n.error());
    return static_cast<CompletionItemKind>(*n);
  });
  r.read("documentation", item.documentation).read("detail", item.detail);
  return finish(r, std::move(item));
}

// ---- positions and hover ----------------------------------------------------

std::string_view name_of(MarkupKind kind) { return kMarkupKindNames[static_cast<int>(kind)]; }

nlohmann::json to_json(const Position& p) { return {{"line", p.line}, {"character", p.character}}; }

nlohmann::json to_json(const Range& r) { return {{"start", to_json(r.start)}, {"end", to_json(r.end)}}; }

nlohmann::json to_json(const Location& l) { return {{"uri", l.uri}, {"range", to_json(l.range)}}; }

// The kind goes out as its name, unlike the completion kinds, which go out as numbers.
nlohmann::json to_json(const MarkupContent& m) { return {{"kind", name_of(m.kind)}, {"value", m.value}}; }

nlohmann::json to_json(const Hover& h) {
  nlohmann::json out = {{"contents", to_json(h.contents)}};
  // Without a range the member is left out, not written as null; read_hover accepts its absence.
  if (h.range) out["range"] = to_json(*h.range);
  return out;
}

Result<Position> read_position(const Value& v) {
  static constexpr Field fields[] = {{"line"}, {"character"}};
  RecordReader r(v, "struct Position", fields);
  Position p;
  r.read("line", p.line).read("character", p.character);
  return finish(r, p);
}

// Each end is read by read_position. A failure in either is kept by the reader, and finish then
// returns it in place of the range.
Result<Range> read_range(const Value& v) {
  static constexpr Field fields[] = {{"start"}, {"end"}};
  RecordReader r(v, "struct Range", fields);
  Range range;
  r.read_with("start", range.start, read_position).read_with("end", range.end, read_position);
  return finish(r, range);
}

Result<Location> read_location(const Value& v) {
  static constexpr Field fields[] = {{"uri"}, {"range"}};
  RecordReader r(v, "struct Location", fields);
  Location l;
  r.read("uri", l.uri).read_with("range", l.range, read_range);
  return finish(r, std::move(l));
}

Result<MarkupContent> read_markup_content(const Value& v) {
  static constexpr Field fields[] = {{"kind"}, {"value"}};
  RecordReader r(v, "struct MarkupContent", fields);
  MarkupContent m;
  r.read_with("kind", m.kind, [](const Value& k) -> Result<MarkupKind> {
    // Gives the index of the matching name in the table, which is also the enumerator's number:
    // "markdown" is at 1, which is MarkupKind::Markdown.
    auto i = json::get_variant(k, "enum MarkupKind", kMarkupKindNames);
    if (!i.ok()) return fail(i.error());
    return static_cast<MarkupKind>(*i);
  });
  r.read("value", m.value);
  return finish(r, std::move(m));
}

// The contents are required and must read as one MarkupContent record. A missing range leaves the
// optional empty.
Result<Hover> read_hover(const Value& v) {
  static constexpr Field fields[] = {{"contents"}, {"range", true}};
  RecordReader r(v, "struct Hover", fields);
  Hover h;
  r.read_with("contents", h.contents, read_markup_content).read_with("range", h.range, read_range);
  return finish(r, std::move(h));
}

}  // namespace kivo::lsp::protocol

/*
 * Checks the language server's message layer from both sides by comparing compact JSON text or
 * error text with exact strings. Incoming text goes through the message reader and is flattened to
 * one line by a helper, so requests, responses, notifications and failures share one table.
 * Outgoing replies and records are built in memory and written out. The last test joins the two
 * directions: it parses JSON, reads it into a typed record and writes that record again, which
 * shows which members are kept, dropped or refused. The tests share no state, and their cases can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "lsp/capabilities.hpp"
#include "lsp/protocol.hpp"
#include "support/json/json.hpp"

namespace {

namespace protocol = kivo::lsp::protocol;
namespace caps = kivo::lsp::capabilities;
namespace json = kivo::support::json;
using kivo::lsp::LspError;

// One line per message: its kind and fields, or the reader's message.
std::string summary(std::string_view text) {
  // A failed read ends here with the reader's own text, so the dereferences below see only a
  // message that was read.
  auto m = protocol::read_message(text);
  if (!m.ok()) return "error: " + m.error();
  // Absent params and an explicit null both come out as null in this line, so the table cannot
  // tell them apart.
  if (auto* r = std::get_if<protocol::Request>(&*m)) {
    return "request " + json::write_compact(r->id) + " " + r->method + " " + json::write_compact(r->params);
  }
  if (auto* n = std::get_if<protocol::Notification>(&*m)) {
    return "notification " + n->method + " " + json::write_compact(n->params);
  }
  // Request and Notification are ruled out by now; std::get would throw if the variant held
  // anything but a Response.
  const auto& resp = std::get<protocol::Response>(*m);
  std::string out = "response " + json::write_compact(resp.id);
  if (auto* s = std::get_if<protocol::ResponseResult::Success>(&resp.result.value)) {
    return out + " result " + json::write_compact(s->result);
  }
  const auto& e = std::get<protocol::ResponseResult::Error>(resp.result.value).error;
  // The dash marks an error without data. A data member of null in the input also ends up as the
  // dash, so null counts as absent here.
  return out + " error " + std::to_string(e.code) + " " + e.message + " " +
         (e.data ? json::write_compact(*e.data) : "-");
}

TEST(LspMessageReader, TriesRequestThenResponseThenNotification) {
  // This one text stands for every well-formed JSON value that fits none of the three kinds; text
  // that is not JSON gets a message with a position instead.
  const std::string no_variant = "error: data did not match any variant of untagged enum LspMessage";
  struct Case {
    std::string input;
    std::string expected;
  };
  // The order of attempts shows where kinds overlap: an object with id, method and result is a
  // request. An id of null still makes a request, while a missing id leaves a notification. The
  // jsonrpc member must be a string, but its value is not checked, so "1.0" passes and the number
  // 2 does not. Arrays are read by position, and a fifth element is refused. A repeated known
  // member fails, and the error code 3000000000 is refused because it exceeds the signed 32-bit
  // maximum, 2147483647.
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":"abc","method":"m"})", R"(request "abc" m null)"},
      {R"({"jsonrpc":"1.0","id":null,"method":"m","params":null})", "request null m null"},
      {R"({"params":{"b":1,"a":2},"method":"m","id":7,"jsonrpc":"2.0","other":[1]})", R"(request 7 m {"a":2,"b":1})"},
      {R"({"jsonrpc":"2.0","id":1,"method":"m","params":3,"result":1})", "request 1 m 3"},
      {R"(["2.0",1,"initialize",{}])", "request 1 initialize {}"},
      {R"(["2.0",1,"initialize",{},5])", no_variant},
      {R"({"jsonrpc":"2.0","id":1,"method":"m","method":"n"})", no_variant},
      {R"({"jsonrpc":"2.0","method":"m","method":"n"})", no_variant},
      {R"({"jsonrpc":"2.0","id":1,"result":null})", "response 1 result null"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":-1,"message":"m","data":null}})", "response 1 error -1 m -"},
      {R"({"jsonrpc":"2.0","id":1,"error":[-1,"m",{"x":1}]})", R"(response 1 error -1 m {"x":1})"},
      {R"({"jsonrpc":"2.0","id":1,"error":{"code":3000000000,"message":"m"}})", no_variant},
      {R"({"jsonrpc":"2.0","id":1,"result":1,"result":2})", no_variant},
      {R"({"jsonrpc":"2.0","id":1})", no_variant},
      {R"(["2.0",1,{"result":1}])", no_variant},
      {"{\"jsonrpc\":\"2.0\",\"method\":\"initialized\"}\r\n \t", "notification initialized null"},
      {R"(["2.0","exit",null])", "notification exit null"},
      {R"({"jsonrpc":2,"method":"m"})", no_variant},
      {R"({"method":"m"})", no_variant},
      {"abc", "error: expected value at line 1 column 1"},
      {"{} {}", "error: trailing characters at line 1 column 4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(summary(c.input), c.expected) << "input: " << c.input;
  }
}

TEST(LspWriter, WritesRepliesAndRecordsExactly) {
  // The third field is written as documentation and the fourth as detail; both are strings, so
  // swapping them would compile and only the expected text would show it.
  protocol::CompletionItem full{"fn", protocol::CompletionItemKind::Keyword, "Kivo keyword: fn", "keyword"};
  caps::ServerCapabilities with_extra;
  // False is a set value and is written, whereas a provider left unset is omitted, as the default
  // capabilities giving {} show.
  with_extra.hover_provider = false;
  // Extra members are written beside the known ones, not under a key of their own. Both levels
  // come out sorted by name: hoverProvider lands between a_first and zz, and y, x becomes x, y.
  with_extra.extra = {{"a_first", 1}, {"zz", {{"y", 2}, {"x", 1}}}};
  caps::ServerCapabilities full_caps;
  full_caps.text_document_sync = caps::TextDocumentSyncOptions{false, caps::TextDocumentSyncKind::Incremental};
  full_caps.completion_provider = caps::CompletionOptions{std::vector<std::string>{"."}, true};
  full_caps.hover_provider = full_caps.definition_provider = full_caps.references_provider = true;
  struct Case {
    std::string got;
    std::string expected;
  };
  // The reply envelope has a fixed member order, with id before error or result, while objects
  // inside a result are sorted by key. An error without data still writes data as null, unlike the
  // optional record fields, which are left out. Without a third argument the code is -32603 even
  // for an invalid request; passing one replaces it. The double 2.0 keeps its fraction, and UTF-8
  // bytes pass through unescaped.
  const Case cases[] = {
      {protocol::write_response(protocol::Response::error(1, LspError::InvalidRequest("Missing parameters"))),
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32603,"message":"Invalid request: Missing parameters","data":null}})"},
      {protocol::write_response(protocol::Response::error(1, LspError::NotImplemented("Method m not implemented"),
                                                          protocol::error_codes::kMethodNotFound)),
       R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"Not implemented: Method m not implemented","data":null}})"},
      {protocol::write_response(protocol::Response::error(nullptr, LspError::Internal("x"))),
       R"({"jsonrpc":"2.0","id":null,"error":{"code":-32603,"message":"Internal error: x","data":null}})"},
      {protocol::write_response(protocol::Response::success("abc", {{"z", "a\n\xC3\xA9"}, {"b", {1, 2.0}}})),
       "{\"jsonrpc\":\"2.0\",\"id\":\"abc\",\"result\":{\"b\":[1,2.0],\"z\":\"a\\n\xC3\xA9\"}}"},
      {json::write_compact(protocol::to_json(protocol::CompletionItem{"x", {}, {}, {}})), R"({"label":"x"})"},
      {json::write_compact(protocol::to_json(full)),
       R"({"detail":"keyword","documentation":"Kivo keyword: fn","kind":14,"label":"fn"})"},
      {json::write_compact(caps::to_json(caps::ServerCapabilities{})), "{}"},
      {json::write_compact(caps::to_json(with_extra)), R"({"a_first":1,"hoverProvider":false,"zz":{"x":1,"y":2}})"},
      {json::write_compact(caps::to_json(full_caps)),
       R"({"completionProvider":{"resolveProvider":true,"triggerCharacters":["."]},"definitionProvider":true,"hoverProvider":true,"referencesProvider":true,"textDocumentSync":{"change":2,"openClose":false}})"},
      {json::write_compact(protocol::to_json(protocol::Hover{{protocol::MarkupKind::PlainText, "v"}, std::nullopt})),
       R"({"contents":{"kind":"plaintext","value":"v"}})"},
      {LspError::NotImplemented("Method m not implemented").display(), "Not implemented: Method m not implemented"},
      {LspError::Protocol("p").display(), "Protocol error: p"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// The records no caller builds still read and write their own forms.
TEST(LspRecordReaders, ReadWhatTheyWrite) {
  using Reader = std::string (*)(const json::Value&);
  // Lambdas without captures convert to the plain function pointer, so readers of different record
  // types fit one table column. Each returns either the rewritten record or the error text.
  const Reader hover = [](const json::Value& v) {
    auto r = protocol::read_hover(v);
    return r.ok() ? json::write_compact(protocol::to_json(*r)) : r.error();
  };
  const Reader location = [](const json::Value& v) {
    auto r = protocol::read_location(v);
    return r.ok() ? json::write_compact(protocol::to_json(*r)) : r.error();
  };
  // Unknown members are dropped for this record, so "extra" is gone from the output.
  const Reader item = [](const json::Value& v) {
    auto r = protocol::read_completion_item(v);
    return r.ok() ? json::write_compact(protocol::to_json(*r)) : r.error();
  };
  // Here unknown members survive the round trip, nested objects included.
  const Reader capabilities = [](const json::Value& v) {
    auto r = caps::read_server_capabilities(v);
    return r.ok() ? json::write_compact(caps::to_json(*r)) : r.error();
  };
  struct Case {
    std::string input;
    Reader read;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"contents":{"kind":"markdown","value":"v"},"range":null})", hover,
       R"({"contents":{"kind":"markdown","value":"v"}})"},
      {R"({"contents":["plaintext","v"],"range":[[0,1],{"line":2,"character":3}]})", hover,
       R"({"contents":{"kind":"plaintext","value":"v"},"range":{"end":{"character":3,"line":2},"start":{"character":1,"line":0}}})"},
      {R"({"contents":{"kind":"Markdown","value":"v"}})", hover,
       "unknown variant `Markdown`, expected one of `plaintext`, `markdown` at line 1 column 21"},
      {R"({"uri":"u","range":{"start":[0,0],"end":[0,-1]}})", location,
       "invalid value: integer `-1`, expected u32 at line 1 column 44"},
      {R"({"label":"l","kind":22,"extra":1})", item, R"({"kind":22,"label":"l"})"},
      {R"({"label":"l","kind":25})", item, R"({"kind":25,"label":"l"})"},
      {R"({"label":"l","kind":"Keyword"})", item,
       "invalid type: string \"Keyword\", expected enum CompletionItemKind at line 1 column 21"},
      {R"({"label":"l","kind":0})", item, "invalid value: integer `0`, expected enum CompletionItemKind at line 1 column 21"},
      {R"({"label":"l","kind":26})", item, "invalid value: integer `26`, expected enum CompletionItemKind at line 1 column 21"},
      {R"({"label":"l","kind":-1})", item, "invalid value: integer `-1`, expected enum CompletionItemKind at line 1 column 21"},
      {R"({"textDocumentSync":{"change":2},"completionProvider":{"triggerCharacters":["."]},"x":{"b":1}})",
       capabilities, R"({"completionProvider":{"triggerCharacters":["."]},"textDocumentSync":{"change":2},"x":{"b":1}})"},
      // Names other than the protocol's are not capabilities, only extra members.
      {R"({"hover_provider":true})", capabilities, R"({"hover_provider":true})"},
      {R"({"hoverProvider":1})", capabilities, "invalid type: integer `1`, expected a boolean at line 1 column 18"},
      {R"({"textDocumentSync":{"change":3}})", capabilities,
       "invalid value: integer `3`, expected enum TextDocumentSyncKind at line 1 column 31"},
      {R"({"textDocumentSync":{"change":"Full"}})", capabilities,
       "invalid type: string \"Full\", expected enum TextDocumentSyncKind at line 1 column 31"},
      {R"({"completionProvider":{"triggerCharacters":[1]}})", capabilities,
       "invalid type: integer `1`, expected a string at line 1 column 45"},
  };
  for (const Case& c : cases) {
    // Each input must be valid JSON, since the refusals under test come from the record readers.
    // They receive only the parsed value, so the positions in their messages have to travel with
    // it.
    auto v = json::parse(c.input);
    ASSERT_TRUE(v.ok()) << c.input;
    EXPECT_EQ(c.read(*v), c.expected) << "input: " << c.input;
  }
}

}  // namespace

/*
 * Drives the language server through in-memory streams and compares its replies, the way each run
 * ends, the documents it holds and what it logs. Inputs are built as framed JSON text, a serve
 * helper passes them to LspServer::run, and split_frames cuts the output back into message bodies.
 * Helpers called without a server make a new one each time; those given a server let a test run it
 * twice and see what survives. Requests get their normal answers only between initialize and
 * shutdown, so serve_initialized sends initialize first and strips its reply.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include "lsp/server.hpp"

namespace {

using kivo::lsp::server::LspServer;

// The length counts the bytes of the content alone, not the header or the blank line: frame("{}")
// gives "Content-Length: 2", two CRLF pairs, then the two bytes.
std::string frame(std::string_view content) {
  return "Content-Length: " + std::to_string(content.size()) + "\r\n\r\n" + std::string(content);
}

// Frames stand back to back with no separator, so a reader that misjudges one length loses its
// place in the next frame.
std::string frames(const std::vector<std::string>& contents) {
  std::string out;
  for (const std::string& c : contents) out += frame(c);
  return out;
}

// What one run produced. The replies are message bodies without headers, in the order sent, and
// they are kept when the run fails, so a test can check what was answered before the error.
struct Outcome {
  std::vector<std::string> replies;
  std::string end;  // "status N", or the error that ended the run
};

// Splits the output into frames, checking that each header announces exactly
// the content that follows it.
std::vector<std::string> split_frames(const std::string& out) {
  std::vector<std::string> replies;
  std::size_t pos = 0;
  const std::string prefix = "Content-Length: ";
  while (pos < out.size()) {
    // This check does not stop the loop, so the position and the whole output are reported even
    // when a later step fails too.
    EXPECT_EQ(out.compare(pos, prefix.size(), prefix), 0) << "no header at byte " << pos << " of: " << out;
    std::size_t header_end = out.find("\r\n\r\n", pos);
    if (header_end == std::string::npos) {
      ADD_FAILURE() << "unterminated header in: " << out;
      // Without the blank line there is no content start to go on from. Leaving here keeps pos
      // short of the end, so the final size check fails as well.
      break;
    }
    // For "Content-Length: 2\r\n\r\n{}" the prefix is 16 bytes and header_end is 17, so one digit
    // is parsed. The content starts at 21 and pos moves to 23, the size of the output.
    std::size_t length = std::stoul(out.substr(pos + prefix.size(), header_end - pos - prefix.size()));
    // substr stops at the end of the output, so content shorter than announced is stored without
    // complaint here. The check after the loop catches it, because pos has then moved past
    // out.size().
    replies.push_back(out.substr(header_end + 4, length));
    pos = header_end + 4 + length;
  }
  EXPECT_EQ(pos, out.size()) << "bytes after the last frame in: " << out;
  return replies;
}

// Runs the server until exit, end of input or an error. The output is split only after run
// returns, and the end is either the status number or the error's display text, never both.
Outcome serve(LspServer& server, std::istream& in) {
  std::ostringstream out;
  auto r = server.run(in, out);
  return {split_frames(out.str()), r.ok() ? "status " + std::to_string(*r) : r.error().display()};
}

Outcome serve(LspServer& server, const std::string& input) {
  std::istringstream in(input);
  return serve(server, in);
}

// Each call starts from a new server, so nothing opened or initialized in one call is seen by the
// next.
Outcome serve(const std::string& input) {
  LspServer server = LspServer::new_();
  return serve(server, input);
}

// The server echoes id 0, and the expected reply starts in serve_initialized and in the lifecycle
// test spell it out, so the three must change together.
const std::string kInitialize = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})";

// Serves `input` in a session that "initialize" has opened; its reply is left
// out of the outcome.
Outcome serve_initialized(LspServer& server, const std::string& input) {
  Outcome got = serve(server, frame(kInitialize) + input);
  const std::string init_reply_start = R"({"jsonrpc":"2.0","id":0,"result":{"capabilities":)";
  // Only the start of the reply is compared, which leaves the listed capabilities free to change.
  // On a mismatch the replies are returned whole, since removing the first could hide the one that
  // explains the failure.
  if (got.replies.empty() || !got.replies.front().starts_with(init_reply_start)) {
    ADD_FAILURE() << "no initialize reply first, got " << ::testing::PrintToString(got.replies);
    return got;
  }
  got.replies.erase(got.replies.begin());
  return got;
}

Outcome serve_initialized(const std::string& input) {
  LspServer server = LspServer::new_();
  return serve_initialized(server, input);
}

const std::string kOpen =
    R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///a.k","text":"fn main() {}"}}})";
// An empty position object is enough for a hover, but the member must be present: the loop test
// has a case without it that gets an invalid-params error.
const std::string kHover =
    R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.k"},"position":{}}})";
// The text is the same whatever the document holds, so this reply proves that the document is open
// and says nothing about its content. Tests of the content read server.documents() instead.
const std::string kHoverReply =
    R"({"jsonrpc":"2.0","id":2,"result":{"contents":{"kind":"markdown","value":"# Kivo Language\n\nThis is a Kivo source file."}}})";
const std::string kShutdown = R"({"jsonrpc":"2.0","id":4,"method":"shutdown"})";
const std::string kShutdownReply = R"({"jsonrpc":"2.0","id":4,"result":null})";

// The id is pasted in as raw JSON, so a string id must bring its own quotes and null is passed as
// the word. The message is not escaped either, so it must hold no quotes, backslashes or control
// characters. Member order matters, as replies are compared as text.
std::string error_reply(std::string_view id, int code, std::string_view message) {
  return R"({"jsonrpc":"2.0","id":)" + std::string(id) + R"(,"error":{"code":)" + std::to_string(code) +
         R"(,"message":")" + std::string(message) + R"(","data":null}})";
}

// Codes of JSON-RPC and, for the last one, of the language server protocol. In these tests a parse
// error means broken JSON, while JSON that parses but fits no message shape is an invalid request.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

TEST(LspServerLoop, AnswersEveryRequestInOrderAndKeepsServing) {
  // An unopened document is reported with the internal-error code although its text begins with
  // "Invalid request". The id is 2 because kHover carries it.
  const std::string not_found = error_reply("2", kInternalError, "Invalid request: Document not found");
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> replies;
    // Input that stops between two frames is a normal end with status 0, even without shutdown or
    // exit, so only the cases that break off or break the framing name another end.
    std::string end = "status 0";
  };
  // Errors inside a well-framed message are answered and serving goes on, as the trailing shutdown
  // shows. Errors in the framing end the run, because the start of the next frame is then unknown.
  // The limits are tested on both sides: "X-Pad: " is 7 bytes, so 8 * 1024 - 7 filler bytes make a
  // line of exactly 8192, which is read, while 8193 bytes are refused. Ids beyond 64 bits keep
  // their digits, but the fraction form 1.5e3 comes back as 1500.0.
  const Case cases[] = {
      {"empty input", "", {}},
      {"unknown method, then shutdown",
       frames({R"({"jsonrpc":"2.0","id":3,"method":"textDocument/rename","params":{}})", kShutdown}),
       {error_reply("3", kMethodNotFound, "Not implemented: Method textDocument/rename not implemented"),
        kShutdownReply}},
      {"hover on an open document", frames({kOpen, kHover}), {kHoverReply}},
      {"hover on an unopened document", frames({kHover, kShutdown}), {not_found, kShutdownReply}},
      {"hover without position",
       frames({kOpen, R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///a.k"}}})"}),
       {error_reply("2", kInvalidParams, "Invalid request: Missing position")}},
      {"hover without textDocument or uri",
       frames({R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":1,"position":{}}})",
               R"({"jsonrpc":"2.0","id":2,"method":"textDocument/completion","params":{"textDocument":{"uri":1},"position":{}}})"}),
       {error_reply("2", kInvalidParams, "Invalid request: Missing textDocument"),
        error_reply("2", kInvalidParams, "Invalid request: Missing uri")}},
      {"hover with null or no params",
       frames({R"({"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":null})",
               R"({"jsonrpc":"2.0","id":2,"method":"textDocument/completion"})"}),
       {error_reply("2", kInvalidParams, "Invalid request: Missing parameters"),
        error_reply("2", kInvalidParams, "Invalid request: Missing parameters")}},
      {"didChange of a never-opened uri opens it",
       frames({R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///a.k"},"contentChanges":[{"text":"x"}]}})",
               kHover}),
       {kHoverReply}},
      {"didClose closes",
       frames({kOpen, R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"file:///a.k"}}})", kHover}),
       {not_found}},
      {"definition and references need no document",
       frames({R"({"jsonrpc":"2.0","id":5,"method":"textDocument/definition"})",
               R"({"jsonrpc":"2.0","id":6,"method":"textDocument/references","params":{"textDocument":{"uri":"x"}}})"}),
       {R"({"jsonrpc":"2.0","id":5,"result":null})", R"({"jsonrpc":"2.0","id":6,"result":[]})"}},
      {"ids of any kind are echoed",
       frames({R"({"jsonrpc":"2.0","id":"abc","method":"textDocument/definition"})",
               R"({"jsonrpc":"2.0","id":null,"method":"textDocument/definition"})",
               R"(["2.0",{"k":[1]},"textDocument/definition",null])"}),
       {R"({"jsonrpc":"2.0","id":"abc","result":null})", R"({"jsonrpc":"2.0","id":null,"result":null})",
        R"({"jsonrpc":"2.0","id":{"k":[1]},"result":null})"}},
      {"integer ids past 64 bits are echoed digit for digit",
       frames({R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"method":"textDocument/definition"})",
               "{\"jsonrpc\":\"2.0\",\n  \"id\": -98765432109876543210,\"method\":\"textDocument/definition\"}",
               R"({"jsonrpc":"2.0","id":1.5e3,"method":"textDocument/definition"})"}),
       {R"({"jsonrpc":"2.0","id":123456789012345678901234567890,"result":null})",
        R"({"jsonrpc":"2.0","id":-98765432109876543210,"result":null})",
        R"({"jsonrpc":"2.0","id":1500.0,"result":null})"}},
      {"exit with an id is a request",
       frames({R"({"jsonrpc":"2.0","id":9,"method":"exit"})"}),
       {error_reply("9", kMethodNotFound, "Not implemented: Method exit not implemented")}},
      {"client responses and unknown notifications get no reply",
       frames({R"({"jsonrpc":"2.0","id":1,"result":{}})", R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":1}})",
               R"({"jsonrpc":"2.0","method":"initialized","params":{}})"}),
       {}},
      {"unreadable content is answered and skipped",
       frames({"abc", R"({"jsonrpc":"2.0","method":"m","method":"m","id":1})", "[1,2", kShutdown}),
       {error_reply("null", kParseError, "Protocol error: Failed to parse JSON: expected value at line 1 column 1"),
        error_reply("null", kInvalidRequest,
                    "Protocol error: Failed to parse JSON: data did not match any variant of untagged enum LspMessage"),
        error_reply("null", kParseError,
                    "Protocol error: Failed to parse JSON: EOF while parsing a list at line 1 column 5"),
        kShutdownReply}},
      {"empty lines, other headers and bare LF",
       "\r\n\n" + frame(kShutdown) + "\r\n\r\nContent-Type: x\nContent-Length: " + std::to_string(kShutdown.size()) +
           "\n\n" + kShutdown,
       {kShutdownReply, error_reply("4", kInvalidRequest, "Invalid request: Server has been shut down")}},
      {"header names in any case, values with white space around",
       "content-length: " + std::to_string(kHover.size()) + "\r\n\r\n" + kHover + "CONTENT-LENGTH:" +
           std::to_string(kHover.size()) + "\r\n\r\n" + kHover + "Content-length: \t" +
           std::to_string(kShutdown.size()) + " \r\n\r\n" + kShutdown,
       {not_found, not_found, kShutdownReply}},
      {"no Content-Length", frame(kShutdown) + "Content-Type: x\r\n\r\n{}", {kShutdownReply},
       "Protocol error: Missing Content-Length header"},
      {"a header name that only starts like Content-Length", "Content-Lengthy: 2\r\n\r\n{}", {},
       "Protocol error: Missing Content-Length header"},
      {"Content-Length not a number", "Content-Length: 1x\r\n\r\n{}", {}, "Protocol error: Invalid Content-Length: 1x"},
      {"Content-Length past 64 bits", "Content-Length: 99999999999999999999\r\n\r\n", {},
       "Protocol error: Invalid Content-Length: 99999999999999999999"},
      {"end inside a header block", "Content-Length: 2\r\n", {}, "Protocol error: Unexpected end of input"},
      {"Content-Length value cut to 64 characters in the message", "Content-Length: " + std::string(100, '7') + "x\r\n\r\n",
       {}, "Protocol error: Invalid Content-Length: " + std::string(64, '7')},
      {"header line over 8 KiB", "X-Pad: " + std::string(10'000'000, 'a') + "\r\n\r\n{}", {},
       "Protocol error: Header line too long"},
      {"header line over 8 KiB after a Content-Length", "Content-Length: 2\r\n" + std::string(8 * 1024 + 1, 'b') + "\r\n\r\n{}",
       {}, "Protocol error: Header line too long"},
      {"header line of exactly 8 KiB is read", "X-Pad: " + std::string(8 * 1024 - 7, 'c') + "\r\n" + frame(kShutdown),
       {kShutdownReply}},
      {"content shorter than announced", "Content-Length: 10\r\n\r\n{}", {}, "Protocol error: Unexpected end of input"},
      // The content is read through for a request's id, so no reply is sent.
      {"length over the cap, input ends while skipping", "Content-Length: 67108865\r\n\r\n{}", {},
       "Protocol error: Unexpected end of input"},
  };
  for (const Case& c : cases) {
    // A new server serves each case behind an initialize frame, so documents opened in one case
    // cannot affect another, and each framing error is met after one frame has been read properly.
    Outcome got = serve_initialized(c.input);
    EXPECT_EQ(got.replies, c.replies) << c.name << "\ninput: " << c.input;
    EXPECT_EQ(got.end, c.end) << c.name << "\ninput: " << c.input;
  }
}

// A session: "initialize" opens it, "shutdown" closes it, "exit" ends serving
// with a status that tells whether "shutdown" came first.
TEST(LspServerLifecycle, RefusesOutOfTurnAndEndsOnExit) {
  // The missing id makes this a notification. With an id the same method is treated as an unknown
  // request and does not end the run, which other tests check.
  const std::string exit = R"({"jsonrpc":"2.0","method":"exit"})";
  // Being out of turn is checked before the method name: the unknown method "nope" gets this
  // error, or the one for a closed session, rather than method not found.
  const std::string not_initialized = error_reply("2", kServerNotInitialized, "Invalid request: Server not initialized");
  const std::string shut_down = error_reply("2", kInvalidRequest, "Invalid request: Server has been shut down");
  const std::string init_reply_start = R"({"jsonrpc":"2.0","id":0,"result":{"capabilities":)";
  struct Case {
    const char* name;
    std::vector<std::string> messages;
    std::vector<std::string> replies;  // a reply ending in "..." matches any reply that starts so
    std::string end;
  };
  // Refused requests still get one reply each, under their own id, while notifications get none.
  // Status 0 on exit needs an accepted shutdown before it; exit straight after initialize, or
  // before it, gives 1. Messages behind exit are not answered, so the trailing hover adds no
  // reply. A second initialize after shutdown is refused too and does not reopen the session.
  const Case cases[] = {
      {"requests before initialize", {kOpen, kHover, kShutdown, R"({"jsonrpc":"2.0","id":2,"method":"nope"})"},
       {not_initialized, error_reply("4", kServerNotInitialized, "Invalid request: Server not initialized"),
        not_initialized},
       "status 0"},
      {"initialize opens the session", {kOpen, kHover, kInitialize, kHover}, {not_initialized, init_reply_start + "...", kHoverReply},
       "status 0"},
      {"requests after shutdown",
       {kInitialize, kShutdown, kHover, kInitialize, R"({"jsonrpc":"2.0","id":2,"method":"nope"})", kShutdown},
       {init_reply_start + "...", kShutdownReply, shut_down,
        error_reply("0", kInvalidRequest, "Invalid request: Server has been shut down"), shut_down,
        error_reply("4", kInvalidRequest, "Invalid request: Server has been shut down")},
       "status 0"},
      {"exit after shutdown", {kInitialize, kShutdown, exit, kHover}, {init_reply_start + "...", kShutdownReply},
       "status 0"},
      {"exit without shutdown", {kInitialize, kOpen, exit, kHover}, {init_reply_start + "..."}, "status 1"},
      {"exit before initialize", {exit, kInitialize}, {}, "status 1"},
      {"end of input without shutdown", {kInitialize}, {init_reply_start + "..."}, "status 0"},
  };
  for (const Case& c : cases) {
    // Uses the plain serve, since the cases decide for themselves where initialize stands, or
    // whether it is sent.
    Outcome got = serve(frames(c.messages));
    EXPECT_EQ(got.end, c.end) << c.name;
    // Must stop the test on a mismatch, because the loop below indexes got.replies by the expected
    // count.
    ASSERT_EQ(got.replies.size(), c.replies.size()) << c.name << "\ngot: " << ::testing::PrintToString(got.replies);
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
      const std::string& want = c.replies[i];
      if (want.ends_with("...")) {
        // Drops the three dots and compares the rest as a prefix, so the capabilities object need
        // not be written out here.
        EXPECT_TRUE(got.replies[i].starts_with(want.substr(0, want.size() - 3)))
            << c.name << " reply " << i << "\nexpected: " << want << "\ngot: " << got.replies[i];
      } else {
        EXPECT_EQ(got.replies[i], want) << c.name << " reply " << i;
      }
    }
  }
}

// Exit resets the server object: its documents are gone and the next run must begin with
// initialize again. A run that ends in an error behaves differently, as LaterRunKeepsTheState
// shows.
TEST(LspServerLifecycle, ARunAfterExitIsANewSession) {
  LspServer server = LspServer::new_();
  EXPECT_EQ(serve_initialized(server, frames({kOpen, kShutdown, R"({"jsonrpc":"2.0","method":"exit"})"})).end,
            "status 0");
  EXPECT_TRUE(server.documents().empty());
  Outcome again = serve(server, frame(kHover));
  EXPECT_EQ(again.replies,
            std::vector<std::string>{error_reply("2", kServerNotInitialized, "Invalid request: Server not initialized")});
}

// Input made of pieces, each a text repeated a number of times, produced as it
// is read: a frame past the size cap costs no memory.
class RepeatedPieces : public std::streambuf {
 public:
  struct Piece {
    std::string text;
    // Counts down as the piece is delivered, so an object cannot be replayed after it has been
    // read.
    std::size_t times;
  };
  explicit RepeatedPieces(std::vector<Piece> pieces) : pieces_(std::move(pieces)) {}

 protected:
  // Called when the current stretch of characters is used up. It hands out the same piece again
  // until its count is zero, then moves on; past the last piece it reports end of input on every
  // call.
  int_type underflow() override {
    while (next_ < pieces_.size()) {
      Piece& piece = pieces_[next_];
      // An empty text must be skipped whatever its count, because the return below reads the first
      // character of the stretch.
      if (piece.times == 0 || piece.text.empty()) {
        ++next_;
        continue;
      }
      --piece.times;
      // The stream keeps pointers into the stored string, so pieces_ must not be changed or
      // reallocated while reading goes on.
      setg(piece.text.data(), piece.text.data(), piece.text.data() + piece.text.size());
      // The conversion keeps a byte such as 0xFF from being mistaken for the end-of-file value.
      return traits_type::to_int_type(*gptr());
    }
    return traits_type::eof();
  }

 private:
  std::vector<Piece> pieces_;
  std::size_t next_ = 0;
};

// Content past the size cap is skipped unread, and only a request is
// answered: with the error under its own id, read as the content passes,
// wherever the id stands among the members. A notification, or content
// whose id cannot be read, gets no reply; serving goes on either way.
TEST(LspServerLoop, SkipsContentOverTheCapAndAnswersOnlyARequest) {
  struct Case {
    const char* what;
    std::string head;  // then `fill` up to the tail
    char fill;
    std::string tail;
    std::string id;  // of the error reply; none when empty
  };
  // In the second case the tail continues the filler string: an escaped quote, braces and an
  // escaped backslash come before the quote that closes it, so a scan that ignored escapes would
  // miss the id. An object as id gets no reply here, although content within the cap has such an
  // id echoed. A response has an id but no method, so it stays unanswered as well.
  const Case cases[] = {
      {"request, id first", R"({"jsonrpc":"2.0","id":7,"method":"textDocument/didOpen","params":{"text":")", 'x',
       R"("}})", "7"},
      {"request, id after the filler", R"({"jsonrpc":"2.0","method":"m","params":[")", 'x',
       R"(\"}{\\"],"id":"a\"b"})", R"("a\"b")"},
      {"request, id between spaces", R"({"method":"m","id": -12 ,"params":)", ' ', "null}", "-12"},
      {"notification", R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"text":")", 'x',
       R"("}})", ""},
      {"an id only inside the parameters", R"({"method":"m","params":{"id":3,"text":")", 'x', R"("}})", ""},
      {"an id that is an object", R"({"method":"m","id":{"n":1},"params":")", 'x', R"("})", ""},
      {"a response", R"({"jsonrpc":"2.0","id":9,"result":")", 'x', R"("})", ""},
      {"no JSON at all", "", ' ', "", ""},
  };
  // One byte over the cap, the smallest length that is refused.
  const std::size_t length = kivo::lsp::server::kMaxContentLength + 1;
  for (const Case& c : cases) {
    // The filler makes head, filler and tail add up to exactly the announced length. With both
    // ends empty it is 67108865 bytes: 1024 blocks of 65536, and the one byte left over goes into
    // the piece that carries the tail.
    const std::size_t fill = length - c.head.size() - c.tail.size();
    const std::string block(64 * 1024, c.fill);
    RepeatedPieces input({{frame(kInitialize), 1},
                          {"Content-Length: " + std::to_string(length) + "\r\n\r\n" + c.head, 1},
                          {block, fill / block.size()},
                          {std::string(fill % block.size(), c.fill) + c.tail, 1},
                          {frame(kShutdown), 1}});
    std::istream in(&input);
    LspServer server = LspServer::new_();
    // serve_initialized takes its input as one string, which would put the whole oversized frame
    // in memory, so the initialize frame is a piece of the stream instead.
    Outcome got = serve(server, in);
    // The shutdown reply shows that skipping stopped at the last byte of the content; one byte
    // more or less would spoil the next header.
    std::vector<std::string> expected = {kShutdownReply};
    if (!c.id.empty()) {
      // The error comes before the shutdown reply, as replies follow input order. The text spells
      // out both numbers, so a change of kMaxContentLength must be made here too.
      expected.insert(expected.begin(),
                      error_reply(c.id, kInternalError,
                                  "Protocol error: Content-Length 67108865 exceeds the limit of 67108864 bytes"));
    }
    // Erasing from an empty vector is undefined, so the test stops here if nothing was answered.
    ASSERT_FALSE(got.replies.empty()) << c.what << ": " << got.end;
    got.replies.erase(got.replies.begin());  // the initialize reply
    EXPECT_EQ(got.replies, expected) << c.what;
    EXPECT_EQ(got.end, "status 0") << c.what;
  }
}

TEST(LspServerHandlers, CompletionListsTheKeywords) {
  Outcome got = serve_initialized(frames({kOpen,
                                          R"({"jsonrpc":"2.0","id":2,"method":"textDocument/completion","params":{"textDocument":{"uri":"file:///a.k"},"position":{"line":0}}})"}));
  ASSERT_EQ(got.replies.size(), 1u);
  auto reply = nlohmann::json::parse(got.replies[0]);
  const auto& result = reply["result"];
  EXPECT_EQ(result["isIncomplete"], false);
  // The count must hold before items are picked by position: index 24 is the last of 25, and
  // reading past the end of a const JSON array is undefined.
  ASSERT_EQ(result["items"].size(), 25u);
  // Parsing and dumping again sorts the members by name, so this comparison does not depend on
  // their order in the reply. Kind 14 is the protocol's number for a keyword.
  EXPECT_EQ(result["items"][0].dump(),
            R"({"detail":"keyword","documentation":"Kivo keyword: fn","kind":14,"label":"fn"})");
  EXPECT_EQ(result["items"][24]["label"], "Self");
  EXPECT_EQ(result["items"][17]["label"], "pub");
  for (const auto& item : result["items"]) EXPECT_EQ(item["kind"], 14) << item.dump();
}

TEST(LspServerHandlers, DocumentsFollowTheNotifications) {
  // The argument is pasted in as raw JSON and must be a whole array, brackets included.
  auto change = [](const std::string& changes) {
    return R"({"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///a.k"},"contentChanges":)" +
           changes + "}}";
  };
  struct Case {
    const char* name;
    std::vector<std::string> messages;
    // Maps uri to full text and is compared as a whole, so a document too many fails the case just
    // like a missing one.
    std::map<std::string, std::string> documents;
    std::string end = "status 0";
  };
  // Only the last entry of a change list counts: "one" then "two" leaves "two", and if the last
  // has no text the document stays as it was, without falling back to "one". Exit empties the map,
  // while exit with an id is merely a refused request and leaves it alone.
  const Case cases[] = {
      {"open", {kOpen}, {{"file:///a.k", "fn main() {}"}}},
      {"second change wins", {kOpen, change(R"([{"text":"one"},{"text":"two"}])")}, {{"file:///a.k", "two"}}},
      {"empty change list", {kOpen, change("[]")}, {{"file:///a.k", "fn main() {}"}}},
      {"last change without text", {kOpen, change(R"([{"text":"one"},{}])")}, {{"file:///a.k", "fn main() {}"}}},
      {"open without text", {R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"u"}}})"}, {}},
      {"close of an unknown uri", {kOpen, R"({"jsonrpc":"2.0","method":"textDocument/didClose","params":{"textDocument":{"uri":"x"}}})"},
       {{"file:///a.k", "fn main() {}"}}},
      {"exit with an id", {kOpen, R"({"jsonrpc":"2.0","id":1,"method":"exit"})"}, {{"file:///a.k", "fn main() {}"}}},
      {"exit", {kOpen, R"({"jsonrpc":"2.0","method":"exit"})"}, {}, "status 1"},
  };
  for (const Case& c : cases) {
    LspServer server = LspServer::new_();
    Outcome got = serve_initialized(server, frames(c.messages));
    EXPECT_EQ(got.end, c.end) << c.name;
    EXPECT_EQ(server.documents(), c.documents) << c.name;
  }
}

TEST(LspServerLoop, LaterRunKeepsTheState) {
  LspServer server = LspServer::new_();
  // The input breaks off inside a header block, so the run ends with an error rather than by exit.
  EXPECT_EQ(serve_initialized(server, frame(kOpen) + "Content-Length: 1\r\n").end,
            "Protocol error: Unexpected end of input");
  // No initialize or didOpen is sent this time, so the normal hover reply proves that both the
  // open session and the document outlived the failed run.
  Outcome second = serve(server, frame(kHover));
  EXPECT_EQ(second.replies, std::vector<std::string>{kHoverReply});
}

TEST(LspServerLoop, LogsThroughItsOwnLoggersOnly) {
  // The loggers can be looked up by name only once a session has run; spdlog::get returns null for
  // a name that is not registered.
  serve_initialized(frame(kShutdown));  // creates both loggers
  auto server_logger = spdlog::get("kivoc::lsp::server");
  auto handlers_logger = spdlog::get("kivoc::lsp::handlers");
  ASSERT_NE(server_logger, nullptr);
  ASSERT_NE(handlers_logger, nullptr);
  // With no sinks the loggers write nothing until a program attaches some.
  EXPECT_TRUE(server_logger->sinks().empty());
  std::ostringstream log;
  // Both loggers share one sink, so their lines land in a single text in the order they were
  // written. The pattern keeps name, level and message and leaves out the time, which would differ
  // on each run.
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(log);
  sink->set_pattern("%n %l %v");
  server_logger->sinks().push_back(sink);
  handlers_logger->sinks().push_back(sink);
  serve_initialized(frames({R"({"jsonrpc":"2.0","id":1,"result":{}})", R"({"jsonrpc":"2.0","method":"nope"})", kOpen,
                            R"({"jsonrpc":"2.0","id":3,"method":"nope"})"}));
  // The loggers live on in spdlog's registry, and the sink refers to the local stream. Detaching
  // it keeps later sessions from writing to a stream that no longer exists.
  server_logger->sinks().clear();
  handlers_logger->sinks().clear();
  EXPECT_EQ(log.str(),
            "kivoc::lsp::server info Starting Kivo LSP server\n"
            "kivoc::lsp::handlers info Handling initialize request\n"
            "kivoc::lsp::server warning Received unexpected response\n"
            "kivoc::lsp::server warning Unhandled notification method: nope\n"
            "kivoc::lsp::handlers info Document opened: file:///a.k\n"
            "kivoc::lsp::server warning Unhandled request method: nope\n");
}

}  // namespace

// The chat-completions client against servers on loopback that these tests
// run themselves; the real service is never contacted.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "runtime/canned_server.hpp"
#include "runtime/stdout_capture.hpp"
#include "runtime/xai.hpp"

namespace {

using kivo::runtime::xai::XAIClient;
using kivo::test::CannedServer;
using kivo::test::capture_stdout;

// Drives the chat client from environment key to decoded reply. Each test sets XAI_API_KEY through
// the fixture before building a client, since the client takes its key from there and not from an
// argument. A canned server then plays back prepared HTTP answers and keeps the request it
// received, so both directions can be compared as exact text. Results are flattened to one string,
// which lets success and failure share a table column. The stub tests need no server, and the
// refusal tests check that nothing reached one.
const std::string kWarning = "Warning: XAI_API_KEY not set. Using stub mode.\n";
const std::string kStub = R"({"passes": ["default<O3>"], "params": {}})";

// Content-Length is computed from the body, so a table row can carry a body of any size and the
// client still knows where it ends.
std::string http_answer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string http_ok(const std::string& body) { return http_answer("200 OK", body); }

// The content is pasted in as raw JSON, so a string must bring its own quotes: "fine" with quotes
// is a string, while a bare null gives a null member.
std::string reply_with(const std::string& content) {
  return R"({"choices":[{"message":{"role":"assistant","content":)" + content + "}}]}";
}

// The body starts four bytes past the first blank line; a request without one yields an empty
// string, which fails the comparison instead of throwing.
std::string body_of(const std::string& request) {
  size_t at = request.find("\r\n\r\n");
  return at == std::string::npos ? "" : request.substr(at + 4);
}

std::string outcome(const kivo::runtime::xai::XAIResult<std::string>& r) {
  return r.ok() ? "ok: " + *r : "error: " + r.error().display();
}

// Sets XAI_API_KEY (or unsets it) for one test and restores it after.
class XAIClientTest : public testing::Test {
 protected:
  // The old value is copied into a string because a later setenv may invalidate the pointer getenv
  // returned.
  void SetUp() override {
    if (const char* old = std::getenv("XAI_API_KEY")) saved_ = old;
    setenv("no_proxy", "*", 1);  // loopback requests must not go through a proxy
  }
  void TearDown() override {
    if (saved_) setenv("XAI_API_KEY", saved_->c_str(), 1);
    else unsetenv("XAI_API_KEY");
  }
  // A null pointer unsets the variable, while an empty string sets it to empty; the client treats
  // these two differently.
  static void key(const char* value) {
    if (value) setenv("XAI_API_KEY", value, 1);
    else unsetenv("XAI_API_KEY");
  }
  static XAIClient client_for(const CannedServer& server) {
    return XAIClient::with_base_url("http://127.0.0.1:" + std::to_string(server.port()) + "/v1");
  }

 private:
  // Empty optional means the variable was unset before the test, so TearDown removes it instead of
  // leaving an empty key.
  std::optional<std::string> saved_;
};

TEST_F(XAIClientTest, StubModeAnswersWithoutTheNetwork) {
  struct Case {
    const char* what;
    const char* key;
    std::string printed;
  };
  const Case cases[] = {
      {"unset", nullptr, kWarning},
      {"not UTF-8", "\xff\xfe", kWarning},
      {"the stub key itself", "mock_cfg", ""},
  };
  for (const Case& c : cases) {
    key(c.key);
    std::optional<XAIClient> client;
    // Only construction runs inside this capture, which pins the warning to that moment; the
    // optional lets the client outlive the lambda.
    std::string printed = capture_stdout([&] { client.emplace(XAIClient::new_()); });
    EXPECT_EQ(printed, c.printed) << c.what;
    EXPECT_TRUE(client->is_stub()) << c.what;
    EXPECT_EQ(client->base_url(), "https://api.x.ai/v1") << c.what;
    // Queries must print nothing, even for a client that warned when it was built.
    std::string calls = capture_stdout([&] {
      EXPECT_EQ(outcome(client->query("")), "ok: " + kStub) << c.what;
      EXPECT_EQ(outcome(client->query("anything")), "ok: " + kStub) << c.what;
      EXPECT_EQ(outcome(client->mlgo_optimize("stats")), "ok: " + kStub) << c.what;
    });
    EXPECT_EQ(calls, "") << c.what;
  }
  EXPECT_EQ(kStub.size(), 41u);
}

TEST_F(XAIClientTest, SendsOnePostWithTheBearerKeyAndExactBody) {
  key("testkey");
  // Two answers are queued, one for each of the two queries below.
  CannedServer server({http_ok(reply_with(R"("fine")")), http_ok(reply_with(R"("fine")"))});
  auto client = client_for(server);
  EXPECT_FALSE(client.is_stub());
  EXPECT_EQ(outcome(client.query("a\"b\\c\nd")), "ok: fine");
  const std::string request = server.request();
  EXPECT_TRUE(request.starts_with("POST /v1/chat/completions HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\r\nAuthorization: Bearer testkey\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << request;
  // The quote, backslash and newline in the prompt must each arrive as a two-character JSON
  // escape, with the members in exactly this order.
  EXPECT_EQ(body_of(request), R"({"model":"grok-beta","messages":[{"role":"user","content":"a\"b\\c\nd"}]})");

  EXPECT_EQ(outcome(client.mlgo_optimize("{\"blocks\": 3}")), "ok: fine");
  EXPECT_EQ(body_of(server.request()),
            R"({"model":"grok-beta","messages":[{"role":"user","content":"Given LLVM MIR stats: {\"blocks\": 3}. )"
            R"(Recommend optimized pass pipeline for vectorization/branch-pred/MLGO. Output JSON: { \"passes\": )"
            R"([\"pass1\", \"pass2\"], \"params\": { \"vec-threshold\": 128 } }"}]})");
}

TEST_F(XAIClientTest, AnEmptyKeyIsAKey) {
  key("");
  CannedServer server(http_ok(reply_with(R"("ok")")));
  std::optional<XAIClient> client;
  EXPECT_EQ(capture_stdout([&] { client.emplace(client_for(server)); }), "");
  EXPECT_FALSE(client->is_stub());
  EXPECT_EQ(outcome(client->query("hi")), "ok: ok");
  // With an empty key the header is still sent, ending in the space after Bearer.
  EXPECT_NE(server.request().find("\r\nAuthorization: Bearer \r\n"), std::string::npos) << server.request();
}

TEST_F(XAIClientTest, ReadsRepliesStrictly) {
  key("testkey");
  struct Case {
    const char* what;
    std::string answer;
    std::string expected;
  };
  // Shared by replies that fail to decode. An empty choices array decodes correctly, so it has its
  // own message without this prefix.
  const std::string decoding = "error: error decoding response body: ";
  // Columns count from 1 and point at where the trouble starts. In the duplicate case the first
  // member and its comma fill columns 1 to 14, so the second key opens at 15. In the nesting case
  // 18 characters precede the brackets, so 146 is the last of the 128 opening ones. The 401 row
  // shows that the status is not reported: the body is decoded as usual and lacks choices.
  const Case cases[] = {
      {"extra members everywhere and two choices",
       http_ok(R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":"first","refusal":null,)"
               R"("extra":{"deep":[1,{"a":[]}]}},"finish_reason":"stop"},{"message":{"role":"a","content":"second"}}],)"
               R"("usage":{"total_tokens":3}})"),
       "ok: first"},
      {"array forms", http_ok(R"([[[["assistant","packed"]]]])"), "ok: packed"},
      {"null content", http_ok(reply_with("null")),
       decoding + "invalid type: null, expected a string at line 1 column 54"},
      {"missing role", http_ok(R"({"choices":[{"message":{"content":"x"}}]})"),
       decoding + "missing field `role` at line 1 column 24"},
      {"choices twice", http_ok(R"({"choices":[],"choices":[]})"),
       decoding + "duplicate field `choices` at line 1 column 15"},
      {"not JSON", http_ok("<html>busy</html>"), decoding + "expected value at line 1 column 1"},
      {"error status with an error body", http_answer("401 Unauthorized", R"({"error":{"message":"bad key"}})"),
       decoding + "missing field `choices` at line 1 column 1"},
      {"no choices", http_ok(R"({"choices":[]})"), "error: reply holds no choices"},
      // Members that are skipped are still read: the nesting limit holds for them too.
      {"skipped member nested too deep",
       http_ok(R"({"choices":[],"x":)" + std::string(128, '[') + std::string(128, ']') + "}"),
       decoding + "recursion limit exceeded at line 1 column 146"},
  };
  for (const Case& c : cases) {
    // The second answer serves a repeat call on the same client, proving that a failed decode
    // leaves it usable.
    CannedServer server({c.answer, http_ok(reply_with(R"("again")"))});
    auto client = client_for(server);
    EXPECT_EQ(outcome(client.query("q")), c.expected) << c.what << ": answer " << c.answer;
    EXPECT_EQ(outcome(client.query("q")), "ok: again") << "the call after: " << c.what;
  }
}

TEST_F(XAIClientTest, FailsBeforeSendingAnythingUnsafeAndKeepsTheKeyOutOfErrors) {
  int closed_port = 0;
  // Binding and then closing a listener yields a port number where nothing should be listening, so
  // the connection attempt fails.
  close(kivo::test::loopback_listener(closed_port));
  key("testkey");
  auto unreachable = XAIClient::with_base_url("http://127.0.0.1:" + std::to_string(closed_port) + "/v1");
  auto refused = unreachable.query("hi");
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().display().find("error sending request"), std::string::npos) << refused.error().display();
  EXPECT_EQ(refused.error().display().find("testkey"), std::string::npos) << refused.error().display();

  auto other_scheme = XAIClient::with_base_url("file:///etc");
  auto refused_scheme = other_scheme.query("hi");
  ASSERT_FALSE(refused_scheme.ok());
  EXPECT_EQ(refused_scheme.error().display().find("testkey"), std::string::npos);

  // Covers CR LF, a lone LF, a tab and DEL. The tab is refused too, although HTTP itself permits
  // tabs inside header values.
  for (const char* bad : {"a\r\nX-Evil: 1", "a\nb", "tab\there", "del\x7f"}) {
    key(bad);
    CannedServer server(http_ok(reply_with(R"("never")")));
    auto client = client_for(server);
    EXPECT_EQ(outcome(client.query("hi")), "error: API key is not a valid header value") << "key: " << bad;
    // Zero accepted connections shows the key is checked before connecting, not merely before the
    // header is written.
    EXPECT_EQ(server.accepted(), 0) << "key: " << bad;
  }
}

}  // namespace

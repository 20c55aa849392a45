/*
 * Builds a chat request as compact JSON, posts it through libcurl and decodes the reply down to
 * one string. `query` drives the path: stub check, key check, `write_chat_request`, `post_json`,
 * then `read_chat_response`, whose readers nest one per JSON level. The first stage to fail ends
 * the call with an XAIError. No connection is kept between queries: each makes and frees its own
 * handle and header list.
 */
#include "runtime/xai.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "runtime/curl_global.hpp"
#include "support/utf8.hpp"

namespace kivo::runtime::xai {

namespace json = support::json;
using support::fail;
using support::Result;

namespace {

// A fmt format string: the lone {} takes the statistics and doubled braces come out single, so `{{
// "passes"` is sent as `{ "passes"`. `mlgo_optimize` passes it through fmt::runtime, so a stray
// single brace added here would fail at run time, not at compile time.
constexpr std::string_view kMlgoPrompt =
    "Given LLVM MIR stats: {}. Recommend optimized pass pipeline for vectorization/branch-pred/MLGO. "
    "Output JSON: {{ \"passes\": [\"pass1\", \"pass2\"], \"params\": {{ \"vec-threshold\": 128 }} }}";

// A header value must not end the header line early or smuggle another one in.
bool is_header_value(std::string_view key) {
  // Read as unsigned, bytes from 0x80 up pass; as a signed char they would be negative and fail
  // the 0x20 test. A tab is refused too, and an empty key passes.
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

// libcurl may deliver one reply in several calls, so each appends. Returning any count but the one
// received would make libcurl abort the transfer.
size_t append_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

struct EasyDeleter {
  const CurlApi* curl;
  void operator()(CURL* h) const { curl->easy_cleanup(h); }
};
struct ListDeleter {
  const CurlApi* curl;
  void operator()(curl_slist* l) const { curl->slist_free_all(l); }
};

// One POST of `body` to `url`; the reply body, whatever its status. Error
// texts name the URL and libcurl's reason, never the headers.
XAIResult<std::string> post_json(const HttpClient& client, const std::string& url, const std::string& key,
                                 const std::string& body) {
  const CurlApi* api = curl_api();
  if (api == nullptr) return XAIError("error sending request: libcurl could not be initialised");
  const CurlApi& curl = *api;
  std::unique_ptr<CURL, EasyDeleter> h(curl.easy_init(), EasyDeleter{api});
  if (!h) return XAIError("error sending request: no HTTP handle could be made");
  std::unique_ptr<curl_slist, ListDeleter> headers(nullptr, ListDeleter{api});
  for (std::string line : {"Authorization: Bearer " + key, std::string("Content-Type: application/json"),
                           // No "Expect: 100-continue" wait before a larger body.
                           std::string("Expect:")}) {
    // The node holds its own copy of `line`. On failure the list built so far is untouched and
    // still freed by `headers`.
    curl_slist* grown = curl.slist_append(headers.get(), line.c_str());
    if (grown == nullptr) return XAIError("error sending request: out of memory");
    // Later appends return the same head, and resetting to a pointer already held would free the
    // list while keeping it.
    if (!headers) headers.reset(grown);  // the first node heads the list from then on
  }
  std::string reply;
  char reason[CURL_ERROR_SIZE] = {};
  CURL* e = h.get();
  CURLcode set = CURLE_OK;
  // Keeps the first failure, so a later setting that succeeds cannot hide it.
  auto apply = [&](CURLcode r) {
    if (set == CURLE_OK) set = r;
  };
  apply(curl.easy_setopt(e, CURLOPT_URL, url.c_str()));
  apply(curl.easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https"));
  apply(curl.easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L));
  apply(curl.easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L));
  // A redirect is not followed, so its own body comes back as the reply.
  apply(curl.easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L));
  // Keeps libcurl from using signals for timeouts, which act on the whole process and not just
  // this thread.
  apply(curl.easy_setopt(e, CURLOPT_NOSIGNAL, 1L));
  apply(curl.easy_setopt(e, CURLOPT_CONNECTTIMEOUT, client.connect_timeout_seconds));
  apply(curl.easy_setopt(e, CURLOPT_TIMEOUT, client.timeout_seconds));
  apply(curl.easy_setopt(e, CURLOPT_HTTPHEADER, headers.get()));
  apply(curl.easy_setopt(e, CURLOPT_POST, 1L));
  apply(curl.easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
  // libcurl keeps this pointer without copying, so `body` must stay unchanged until the transfer
  // ends.
  apply(curl.easy_setopt(e, CURLOPT_POSTFIELDS, body.c_str()));
  apply(curl.easy_setopt(e, CURLOPT_WRITEFUNCTION, append_body));
  apply(curl.easy_setopt(e, CURLOPT_WRITEDATA, &reply));
  apply(curl.easy_setopt(e, CURLOPT_ERRORBUFFER, reason));
  // A setting refused means a request that is not the one meant: send nothing.
  if (set != CURLE_OK) return XAIError(fmt::format("error building request: {}", curl.easy_strerror(set)));
  CURLcode done = curl.easy_perform(e);
  if (done != CURLE_OK) {
    // The buffer stays empty when libcurl has no detail to add; the code's general text then
    // stands in.
    std::string detail = reason[0] != '\0' ? reason : curl.easy_strerror(done);
    return XAIError(fmt::format("error sending request for url ({}): {}", url, detail));
  }
  return reply;
}

// Checked once after all reads: a reader's error discards the partly filled value.
template <class T>
Result<T> finish(const json::RecordReader& r, T value) {
  if (!r.ok()) return fail(r.error());
  return value;
}

Result<Message> read_message(const json::Value& v) {
  static constexpr json::Field fields[] = {{"role"}, {"content"}};
  json::RecordReader r(v, "struct Message", fields);
  Message m;
  r.read("role", m.role).read("content", m.content);
  return finish(r, std::move(m));
}

Result<Choice> read_choice(const json::Value& v) {
  static constexpr json::Field fields[] = {{"message"}};
  json::RecordReader r(v, "struct Choice", fields);
  Choice c;
  r.read_with("message", c.message, read_message);
  return finish(r, std::move(c));
}

}  // namespace

// The ordered JSON type keeps insertion order; the default one would sort "messages" ahead of
// "model".
std::string write_chat_request(const ChatRequest& request) {
  nlohmann::ordered_json out;
  out["model"] = request.model;
  auto messages = nlohmann::ordered_json::array();
  for (const Message& m : request.messages) {
    nlohmann::ordered_json message;
    message["role"] = m.role;
    message["content"] = m.content;
    messages.push_back(std::move(message));
  }
  out["messages"] = std::move(messages);
  return json::write_compact(out);
}

Result<ChatResponse> read_chat_response(const json::Value& v) {
  static constexpr json::Field fields[] = {{"choices"}};
  json::RecordReader r(v, "struct ChatResponse", fields);
  ChatResponse response;
  r.read_with("choices", response.choices, [](const json::Value& list) { return json::get_list(list, read_choice); });
  return finish(r, std::move(response));
}

XAIClient XAIClient::new_() { return with_base_url(std::string(kDefaultBaseUrl)); }

XAIClient XAIClient::with_base_url(std::string base_url) {
  const char* key = std::getenv("XAI_API_KEY");
  if (key == nullptr || !support::is_valid_utf8(key)) {
    std::fputs("Warning: XAI_API_KEY not set. Using stub mode.\n", stdout);
    std::fflush(stdout);
    // Storing `kStubKey` is what turns stub mode on, since `is_stub` compares the key and there is
    // no separate flag.
    return XAIClient(std::string(kStubKey), std::move(base_url));
  }
  return XAIClient(key, std::move(base_url));
}

XAIResult<std::string> XAIClient::query(std::string_view prompt) const {
  if (is_stub()) return std::string(kStubAnswer);
  if (!is_header_value(api_key_)) return XAIError("API key is not a valid header value");
  std::string body = write_chat_request(ChatRequest{"grok-beta", {Message{"user", std::string(prompt)}}});
  // The slash is added here, so a base URL ending in one would get two.
  std::string url = fmt::format("{}/chat/completions", base_url_);
  auto reply = post_json(client_, url, api_key_, body);
  if (!reply.ok()) return reply.error();
  auto response = json::parse_as(*reply, read_chat_response);
  if (!response.ok()) return XAIError(fmt::format("error decoding response body: {}", response.error()));
  // Calling `front()` on an empty list is undefined, so this check must come first.
  if (response->choices.empty()) return XAIError("reply holds no choices");
  return std::move(response->choices.front().message.content);
}

XAIResult<std::string> XAIClient::mlgo_optimize(std::string_view stats) const {
  // The statistics go in as an argument, so braces inside them are copied as they are.
  return query(fmt::format(fmt::runtime(kMlgoPrompt), stats));
}

}  // namespace kivo::runtime::xai

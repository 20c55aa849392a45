// A small blocking client of the xAI chat-completions service: one user
// prompt in, the first reply choice's text out. Without a key in
// XAI_API_KEY it runs in stub mode and answers every call with a fixed
// pipeline text, never touching the network.
//
// The key is sent only as the bearer token to the base URL set in code (the
// environment cannot redirect it), and never appears in logs, error texts
// or output.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/json/json.hpp"
#include "support/result.hpp"

namespace kivo::runtime::xai {

struct Message {
  std::string role;
  std::string content;
};

struct ChatRequest {
  std::string model;
  std::vector<Message> messages;
};

struct Choice {
  Message message;
};

struct ChatResponse {
  std::vector<Choice> choices;
};

// What a call failed on: the request, the connection, or the reply.
class XAIError {
 public:
  explicit XAIError(std::string message) : message_(std::move(message)) {}
  const std::string& display() const { return message_; }

 private:
  std::string message_;
};

}  // namespace kivo::runtime::xai

// An XAIError is never a value, so `return XAIError(...)` fails a call.
template <>
inline constexpr bool kivo::support::kErrorStandsForFailure<kivo::runtime::xai::XAIError> = true;

namespace kivo::runtime::xai {

template <class T>
using XAIResult = support::Result<T, XAIError>;

// The settings every request applies: bounded waits, so a silent peer cannot
// hold a caller forever.
struct HttpClient {
  long connect_timeout_seconds = 10;
  long timeout_seconds = 120;
};

inline constexpr std::string_view kStubKey = "mock_cfg";
inline constexpr std::string_view kStubAnswer = R"({"passes": ["default<O3>"], "params": {}})";
inline constexpr std::string_view kDefaultBaseUrl = "https://api.x.ai/v1";

class XAIClient {
 public:
  // Reads XAI_API_KEY; unset or not UTF-8 prints the stub-mode warning. An
  // empty value is a key like any other.
  static XAIClient new_();
  // The same, sending to `base_url` instead of the service.
  static XAIClient with_base_url(std::string base_url);

  // The first choice's content. Stub mode answers without looking at the prompt.
  XAIResult<std::string> query(std::string_view prompt) const;
  // Asks for an optimisation-pass pipeline for the given MIR statistics.
  XAIResult<std::string> mlgo_optimize(std::string_view stats) const;

  bool is_stub() const { return api_key_ == kStubKey; }
  const std::string& base_url() const { return base_url_; }

 private:
  XAIClient(std::string api_key, std::string base_url) : api_key_(std::move(api_key)), base_url_(std::move(base_url)) {}

  std::string api_key_;
  std::string base_url_;
  HttpClient client_;
};

// The request body: compact, "model" then "messages".
std::string write_chat_request(const ChatRequest& request);
// A reply body, read strictly: unknown members are skipped, a repeated one refused.
support::Result<ChatResponse> read_chat_response(const support::json::Value& v);

}  // namespace kivo::runtime::xai

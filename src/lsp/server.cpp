// The server loop.
// Needs: frames of a "Content-Length: N" header block, an empty line and N
// bytes of JSON. Guarantees: every request gets exactly one reply frame, in
// input order, written before the next header is read (one over the length
// limit only when its id can be read as it is skipped); a bad message, a
// failing handler or an allocation that fails while a message is read or
// served is answered with an error reply and the loop goes on; only "exit",
// the end of input, broken framing or failing streams end the loop.
#include "lsp/server.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "lsp/handlers.hpp"
#include "lsp/log.hpp"
#include "lsp/protocol.hpp"
#include "lsp/skipped_message.hpp"
#include "support/json/json.hpp"
#include "support/text.hpp"

namespace kivo::lsp::server {

namespace {

using protocol::Notification;
using protocol::Request;
using protocol::Response;

// ---- method table -----------------------------------------------------------

using RequestHandler = LspResult<Response> (*)(Request, ServerState&);
using NotificationHandler = LspResult<std::monostate> (*)(Notification, ServerState&);

LspResult<std::monostate> handle_initialized(Notification, ServerState&) {
  handlers_log().info("Client initialized");
  return std::monostate{};
}

// Ends the session; a later run starts a new one. A client that skips
// "shutdown" learns from the status that the server did not stop cleanly.
LspResult<std::monostate> handle_exit(Notification, ServerState& state) {
  handlers_log().info("Client exiting");
  state.exit_status = state.lifecycle == Lifecycle::ShutDown ? 0 : 1;
  state.documents.clear();
  state.lifecycle = Lifecycle::Uninitialized;
  return std::monostate{};
}

struct RequestRoute {
  std::string_view method;
  RequestHandler handler;
};

struct NotificationRoute {
  std::string_view method;
  NotificationHandler handler;
};

constexpr RequestRoute kRequestRoutes[] = {
    {"initialize", handlers::handle_initialize},
    {"shutdown", handlers::handle_shutdown},
    {"textDocument/hover", handlers::handle_hover},
    {"textDocument/completion", handlers::handle_completion},
    {"textDocument/definition", handlers::handle_definition},
    {"textDocument/references", handlers::handle_references},
};

constexpr NotificationRoute kNotificationRoutes[] = {
    {"initialized", handle_initialized},
    {"exit", handle_exit},
    {"textDocument/didOpen", handlers::handle_did_open},
    {"textDocument/didChange", handlers::handle_did_change},
    {"textDocument/didClose", handlers::handle_did_close},
};

// ---- framing ----------------------------------------------------------------

constexpr std::string_view kLengthHeader = "Content-Length";
constexpr std::size_t kChunkSize = 8192;

std::string stream_error_text() {
  return errno != 0 ? std::string(std::strerror(errno)) : std::string("stream failed");
}

LspError read_failure() { return LspError::Protocol("Failed to read line: " + stream_error_text()); }
LspError unexpected_end() { return LspError::Protocol("Unexpected end of input"); }

// A line ends at LF; a CR just before it is dropped. False when nothing was
// left to read. A line longer than kMaxHeaderLine is never stored whole: the
// read stops there and `too_long` is set, so a client cannot make the server
// hold a line of any length.
bool read_line(std::istream& in, std::string& line, bool& too_long) {
  line.clear();
  too_long = false;
  bool read_any = false;
  for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
    read_any = true;
    if (c == '\n') break;
    if (line.size() > kMaxHeaderLine) {
      too_long = true;
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  if (!read_any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kMaxHeaderLine) too_long = true;
  return true;
}

LspError header_too_long() { return LspError::Protocol("Header line too long"); }

// An invalid value is quoted in the error only up to this many characters.
constexpr std::size_t kMaxQuotedValue = 64;

std::optional<uint64_t> parse_decimal(std::string_view text) {
  uint64_t n = 0;
  if (text.empty()) return std::nullopt;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// The value of a "Content-Length" header line, white space around it dropped;
// nullopt for any other line. Header names are HTTP's: any letter case.
std::optional<std::string_view> content_length_value(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view name = line.substr(0, colon);
  auto same_letter = [](char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
  };
  if (!std::ranges::equal(name, kLengthHeader, same_letter)) return std::nullopt;
  return support::trim_white_space(line.substr(colon + 1));
}

// frame        = empty-line* header-line+ empty-line content
// header-line  = "Content-Length" ":" digits | any other non-empty line
// Gives the content length, or nullopt when the input ends between frames.
LspResult<std::optional<uint64_t>> read_header_block(std::istream& in) {
  std::string line;
  bool too_long = false;
  do {
    if (!read_line(in, line, too_long)) {
      if (in.bad()) return fail(read_failure());
      return std::optional<uint64_t>{};
    }
    if (too_long) return fail(header_too_long());
  } while (line.empty());

  std::optional<uint64_t> length;
  std::optional<std::string> invalid;
  while (!line.empty()) {
    if (auto value = content_length_value(line)) {
      length = parse_decimal(*value);
      invalid = length ? std::nullopt : std::optional<std::string>(value->substr(0, kMaxQuotedValue));
    }
    if (!read_line(in, line, too_long)) return fail(in.bad() ? read_failure() : unexpected_end());
    if (too_long) return fail(header_too_long());
  }
  if (invalid) return fail(LspError::Protocol(fmt::format("Invalid Content-Length: {}", *invalid)));
  if (!length) return fail(LspError::Protocol("Missing Content-Length header"));
  return length;
}

LspResult<std::monostate> skip_content(std::istream& in, uint64_t length, SkippedMessage* seen = nullptr);

// Reads in chunks so that a length larger than the input allocates no more
// than the input holds. Content that finds no memory is skipped to its end,
// so the next frame still starts where it should; it reads as nullopt.
LspResult<std::optional<std::string>> read_content(std::istream& in, uint64_t length) {
  std::string content;
  char buffer[kChunkSize];
  while (content.size() < length) {
    std::size_t want = std::min<uint64_t>(kChunkSize, length - content.size());
    in.read(buffer, static_cast<std::streamsize>(want));
    auto got = static_cast<std::size_t>(in.gcount());
    try {
      content.append(buffer, got);
    } catch (const std::bad_alloc&) {
      const uint64_t rest = length - content.size() - got;
      std::string().swap(content);
      if (got < want) return fail(in.bad() ? read_failure() : unexpected_end());
      if (auto skipped = skip_content(in, rest); !skipped.ok()) return fail(skipped.error());
      return std::optional<std::string>{};
    }
    if (got < want) return fail(in.bad() ? read_failure() : unexpected_end());
  }
  return std::optional<std::string>{std::move(content)};
}

// `seen`, when given, follows the content as it passes.
LspResult<std::monostate> skip_content(std::istream& in, uint64_t length, SkippedMessage* seen) {
  char buffer[kChunkSize];
  while (length > 0) {
    std::size_t want = std::min<uint64_t>(kChunkSize, length);
    in.read(buffer, static_cast<std::streamsize>(want));
    auto got = static_cast<std::size_t>(in.gcount());
    if (seen != nullptr) seen->feed(std::string_view(buffer, got));
    length -= got;
    if (got < want) return fail(in.bad() ? read_failure() : unexpected_end());
  }
  return std::monostate{};
}

// Held while one frame is written, so frames never interleave with other
// writes of this process that take it.
std::mutex& output_mutex() {
  static std::mutex m;
  return m;
}

LspError out_of_memory(std::string_view while_doing) {
  return LspError::Internal(fmt::format("Out of memory while {}", while_doing));
}

// The reply's text. A reply too large for the memory left becomes the error
// reply to the same request, and when even its id cannot be copied, the
// error reply with a null id: one frame is written whatever happens.
std::string reply_text(const Response& reply) {
  try {
    return protocol::write_response(reply);
  } catch (const std::bad_alloc&) {
    server_log().warn("Out of memory while writing a reply");
  }
  try {
    Response error = Response::error(reply.id, out_of_memory("writing the reply"));
    error.id_literal = reply.id_literal;
    return protocol::write_response(error);
  } catch (const std::bad_alloc&) {
    return protocol::write_response(Response::error(nullptr, out_of_memory("writing the reply")));
  }
}

LspResult<std::monostate> write_reply(std::ostream& out, const Response& reply) {
  const std::string text = reply_text(reply);
  std::lock_guard lock(output_mutex());
  errno = 0;
  out << kLengthHeader << ": " << text.size() << "\r\n\r\n";
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) return fail(LspError::Protocol("Failed to write response: " + stream_error_text()));
  out.flush();
  if (!out) return fail(LspError::Protocol("Failed to flush output: " + stream_error_text()));
  return std::monostate{};
}

// ---- dispatch ---------------------------------------------------------------

// The refusal of a request that the session's stage does not allow.
std::optional<Response> refuse_out_of_turn(const Request& req, const ServerState& state) {
  using namespace protocol::error_codes;
  if (state.lifecycle == Lifecycle::Uninitialized && req.method != "initialize") {
    return Response::error(req.id, LspError::InvalidRequest("Server not initialized"), kServerNotInitialized);
  }
  if (state.lifecycle == Lifecycle::ShutDown) {
    return Response::error(req.id, LspError::InvalidRequest("Server has been shut down"), kInvalidRequest);
  }
  return std::nullopt;
}

// An allocation failure anywhere in serving the request becomes its error
// reply; the id is copied first because the handler takes the request.
Response answer_request(Request req, std::mutex& mutex, ServerState& state) {
  nlohmann::json id;
  try {
    id = req.id;
    LspResult<Response> reply = [&]() -> LspResult<Response> {
      std::lock_guard lock(mutex);
      if (auto refusal = refuse_out_of_turn(req, state)) return std::move(*refusal);
      for (const RequestRoute& route : kRequestRoutes) {
        if (route.method == req.method) return route.handler(std::move(req), state);
      }
      server_log().warn("Unhandled request method: {}", req.method);
      return Response::error(req.id,
                             LspError::NotImplemented(fmt::format("Method {} not implemented", req.method)),
                             protocol::error_codes::kMethodNotFound);
    }();
    if (!reply.ok()) return Response::error(std::move(id), reply.error());
    return std::move(reply).value();
  } catch (const std::bad_alloc&) {
    server_log().warn("Out of memory while serving a request");
    return Response::error(std::move(id), out_of_memory("serving the request"));
  }
}

// Gives the status to end serving with, when the notification was "exit".
std::optional<int> apply_notification(Notification note, std::mutex& mutex, ServerState& state) {
  std::lock_guard lock(mutex);
  for (const NotificationRoute& route : kNotificationRoutes) {
    if (route.method != note.method) continue;
    try {
      auto done = route.handler(std::move(note), state);
      if (!done.ok()) server_log().warn("Notification failed: {}", done.error().display());
    } catch (const std::bad_alloc&) {
      server_log().warn("Out of memory while handling {}", route.method);
    }
    return std::exchange(state.exit_status, std::nullopt);
  }
  server_log().warn("Unhandled notification method: {}", note.method);
  return std::nullopt;
}

// The message in one frame's content, or the error reply to content that is
// none. That reply's id is null, as no request id can be known; its code tells
// text that is not JSON from JSON that is no message.
// The text of an integer id past 64 bits, which the reader holds only as a
// rounded float, cut from the content where the reader found it.
std::optional<std::string> long_integer_id(std::string_view content, const support::json::Value& message) {
  const support::json::Value* id = message.find("id");
  if (id == nullptr || id->kind() != support::json::Kind::Float) return std::nullopt;
  const support::json::Location at = id->location();
  std::size_t start = 0;
  for (uint32_t line = 1; line < at.line; ++line) {
    start = content.find('\n', start);
    if (start == std::string_view::npos) return std::nullopt;
    ++start;
  }
  start += at.column - 1;
  std::size_t end = start;
  if (end < content.size() && content[end] == '-') ++end;
  while (end < content.size() && content[end] >= '0' && content[end] <= '9') ++end;
  if (end < content.size() && (content[end] == '.' || content[end] == 'e' || content[end] == 'E')) return std::nullopt;
  if (end == start || end > content.size()) return std::nullopt;
  return std::string(content.substr(start, end - start));
}

support::Result<protocol::LspMessage, Response> read_frame_message(std::string_view content,
                                                                   std::optional<std::string>& id_literal) {
  using namespace protocol::error_codes;
  auto reject = [](const std::string& problem, int32_t code) {
    auto error = LspError::Protocol("Failed to parse JSON: " + problem);
    server_log().warn("{}", error.display());
    return support::Failure<Response>{Response::error(nullptr, error, code)};
  };
  try {
    auto value = support::json::parse(content, support::json::ReadLimits{kMaxMessageValues});
    if (!value.ok()) return reject(value.error(), kParseError);
    auto message = protocol::read_message(*value);
    if (!message.ok()) return reject(message.error(), kInvalidRequest);
    id_literal = long_integer_id(content, *value);
    return std::move(message).value();
  } catch (const std::bad_alloc&) {
    // No id can be known: the message was never read whole.
    auto error = out_of_memory("reading the message");
    server_log().warn("{}", error.display());
    return support::Failure<Response>{Response::error(nullptr, error)};
  }
}

// Content over the length limit is skipped unread. Only a request is
// answered, with the error under its own id: a notification must get no
// reply, and a reply whose id is null answers no request a client sent, so
// content whose id cannot be read as it passes gets none either.
LspResult<std::monostate> skip_and_answer(std::istream& in, std::ostream& out, uint64_t length) {
  auto error =
      LspError::Protocol(fmt::format("Content-Length {} exceeds the limit of {} bytes", length, kMaxContentLength));
  SkippedMessage seen;
  if (auto skipped = skip_content(in, length, &seen); !skipped.ok()) return fail(skipped.error());
  std::optional<std::string> id = seen.request_id();
  if (!id) {
    server_log().warn("{}; no reply, as it is no request whose id could be read", error.display());
    return std::monostate{};
  }
  server_log().warn("{}", error.display());
  Response reply = Response::error(nullptr, error);
  reply.id_literal = std::move(id);
  return write_reply(out, reply);
}

// The error reply to content that found no memory to be read into.
Response unread_content_reply() {
  auto error = out_of_memory("reading the message");
  server_log().warn("{}", error.display());
  return Response::error(nullptr, error);
}

}  // namespace

LspServer LspServer::new_() { return LspServer(std::make_shared<Shared>()); }

std::map<std::string, std::string> LspServer::documents() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->state.documents;
}

LspResult<int> LspServer::run() { return run(std::cin, std::cout); }

LspResult<int> LspServer::run(std::istream& in, std::ostream& out) {
  server_log().info("Starting Kivo LSP server");
  while (true) {
    auto length = read_header_block(in);
    if (!length.ok()) return fail(length.error());
    if (!length->has_value()) return 0;
    const uint64_t n = **length;

    if (n > kMaxContentLength) {
      if (auto answered = skip_and_answer(in, out, n); !answered.ok()) return fail(answered.error());
      continue;
    }

    auto content = read_content(in, n);
    if (!content.ok()) return fail(content.error());
    if (!content->has_value()) {
      if (auto sent = write_reply(out, unread_content_reply()); !sent.ok()) return fail(sent.error());
      continue;
    }
    std::optional<std::string> id_literal;
    auto message = read_frame_message(**content, id_literal);
    if (!message.ok()) {
      if (auto sent = write_reply(out, message.error()); !sent.ok()) return fail(sent.error());
      continue;
    }

    if (auto* req = std::get_if<Request>(&*message)) {
      Response reply = answer_request(std::move(*req), shared_->mutex, shared_->state);
      reply.id_literal = std::move(id_literal);
      if (auto sent = write_reply(out, reply); !sent.ok()) return fail(sent.error());
    } else if (auto* note = std::get_if<Notification>(&*message)) {
      auto exit_status = apply_notification(std::move(*note), shared_->mutex, shared_->state);
      if (exit_status) return *exit_status;
    } else {
      server_log().warn("Received unexpected response");
    }
  }
}

}  // namespace kivo::lsp::server

// What the server can learn of content too long to be read: whether it is a
// request and, when it is, its id. The members of the top-level object are
// followed as the content streams past; nothing of it is kept but the id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo::lsp::server {

// An id longer than this is not kept: the request gets no reply.
inline constexpr std::size_t kMaxSkippedId = 1024;

class SkippedMessage {
 public:
  // The next piece of the content, in order.
  void feed(std::string_view piece);
  // The JSON text of the id when the content is an object holding "method"
  // and an "id" that is a string, number, true, false or null, both at its
  // top level; nullopt otherwise (a notification, a response, or content
  // whose id cannot be read).
  std::optional<std::string> request_id() const;

 private:
  // Where the scan stands among the top-level object's members.
  enum class Member : uint8_t { Key, Colon, Value, Done };
  enum class Capture : uint8_t { None, Key, Id };

  // Adds a character of the key or id being read, up to its size limit.
  void keep(char c);
  void end_scalar();
  void end_string();
  void open(char c);
  void close();
  void plain(char c);

  uint64_t depth_ = 0;
  bool started_ = false;
  bool object_ = false;
  bool in_string_ = false;
  bool escaped_ = false;
  Member member_ = Member::Key;
  Capture capture_ = Capture::None;
  std::string key_;
  bool key_too_long_ = false;
  bool has_method_ = false;
  std::optional<std::string> id_;
  bool id_unreadable_ = false;
};

}  // namespace kivo::lsp::server

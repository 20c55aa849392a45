#include "lsp/skipped_message.hpp"

#include "support/json/json.hpp"

namespace kivo::lsp::server {

namespace {

// Longer than any member name the scan looks for.
constexpr std::size_t kMaxKey = 16;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// The scan follows JSON's structure only as far as it must: strings (so that
// brackets and quotes inside them are passed over) and the nesting depth.
// Malformed content is not noticed; it simply yields no id.
void SkippedMessage::feed(std::string_view piece) {
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (in_string_) {
      // A string nothing is kept of is passed over to its next quote or escape.
      if (capture_ == Capture::None && !escaped_) {
        i = piece.find_first_of("\"\\", i);
        if (i == std::string_view::npos) return;
      }
      const char c = piece[i];
      if (!escaped_ && c == '"') {
        in_string_ = false;
        end_string();
        continue;
      }
      escaped_ = !escaped_ && c == '\\';
      keep(c);
      continue;
    }
    const char c = piece[i];
    if (is_space(c)) {
      end_scalar();
      continue;
    }
    if (!started_) {
      started_ = true;
      object_ = c == '{';
    }
    switch (c) {
      case '"':
        in_string_ = true;
        if (depth_ == 1 && member_ == Member::Key) {
          capture_ = Capture::Key;
          key_.clear();
          key_too_long_ = false;
        } else if (depth_ == 1 && member_ == Member::Value) {
          member_ = Member::Done;
          if (!key_too_long_ && key_ == "id") {
            capture_ = Capture::Id;
            id_ = "\"";
            id_unreadable_ = false;
          }
        }
        break;
      case '{':
      case '[': open(c); break;
      case '}':
      case ']':
        end_scalar();
        close();
        break;
      case ':':
        end_scalar();
        if (depth_ == 1 && member_ == Member::Colon) {
          member_ = Member::Value;
          if (!key_too_long_ && key_ == "method") has_method_ = true;
        }
        break;
      case ',':
        end_scalar();
        if (depth_ == 1) member_ = Member::Key;
        break;
      default: plain(c);
    }
  }
}

void SkippedMessage::keep(char c) {
  if (capture_ == Capture::Key) {
    if (key_.size() < kMaxKey) key_ += c;
    else key_too_long_ = true;
  } else if (capture_ == Capture::Id) {
    if (id_->size() < kMaxSkippedId) *id_ += c;
    else id_unreadable_ = true;
  }
}

void SkippedMessage::end_scalar() {
  if (capture_ == Capture::Id) capture_ = Capture::None;
}

void SkippedMessage::end_string() {
  if (capture_ == Capture::Key) member_ = Member::Colon;
  if (capture_ == Capture::Id) *id_ += '"';
  capture_ = Capture::None;
}

// An object or array where the id stands is no id a reply can carry.
void SkippedMessage::open(char c) {
  if (depth_ == 1 && member_ == Member::Value) {
    member_ = Member::Done;
    if (!key_too_long_ && key_ == "id") id_unreadable_ = true;
  }
  ++depth_;
  if (depth_ == 1 && c == '{') member_ = Member::Key;
}

void SkippedMessage::close() {
  if (depth_ > 0) --depth_;
}

// A character of a number, true, false or null.
void SkippedMessage::plain(char c) {
  if (capture_ == Capture::Id) {
    keep(c);
    return;
  }
  if (depth_ != 1 || member_ != Member::Value) return;
  member_ = Member::Done;
  if (!key_too_long_ && key_ == "id") {
    capture_ = Capture::Id;
    id_ = std::string(1, c);
    id_unreadable_ = false;
  }
}

std::optional<std::string> SkippedMessage::request_id() const {
  if (!object_ || !has_method_ || !id_ || id_unreadable_ || in_string_) return std::nullopt;
  if (!support::json::parse(*id_).ok()) return std::nullopt;
  return id_;
}

}  // namespace kivo::lsp::server

/*
 * Builds the driver's error values and renders them as debug text. Each factory sets kind_ and the
 * fields that kind uses, and debug_text() switches on kind_ to choose which of them to print, so a
 * new kind needs a case there too. An errno value is sorted into an IoErrorKind when the error is
 * built, not when it is printed.
 */
#include <cerrno>
#include <system_error>

#include <fmt/format.h>

#include "driver/driver.hpp"
#include "support/debug_text.hpp"

namespace kivo::driver {

namespace {

IoErrorKind kind_of_errno(int code) {
  switch (code) {
    case ENOENT: return IoErrorKind::NotFound;
    case EACCES:
    case EPERM: return IoErrorKind::PermissionDenied;
    case EISDIR: return IoErrorKind::IsADirectory;
    case ENOTDIR: return IoErrorKind::NotADirectory;
    default: return IoErrorKind::Other;
  }
}

std::string_view kind_name(IoErrorKind kind) {
  switch (kind) {
    case IoErrorKind::NotFound: return "NotFound";
    case IoErrorKind::PermissionDenied: return "PermissionDenied";
    case IoErrorKind::IsADirectory: return "IsADirectory";
    case IoErrorKind::NotADirectory: return "NotADirectory";
    case IoErrorKind::InvalidData: return "InvalidData";
    case IoErrorKind::Other: return "Other";
  }
  return "Other";
}

// Carries its own leading comma, so callers put it straight after the message; no path gives an
// empty string, while an empty path still prints the field.
std::string path_field(const std::optional<std::string>& path) {
  return path ? fmt::format(", path: {}", support::debug_quoted(*path)) : std::string();
}

}  // namespace

Error Error::message(std::string text) {
  Error e;
  e.kind_ = Kind::Message;
  e.text_ = std::move(text);
  return e;
}

Error Error::os(int errno_value, std::optional<std::string> path) {
  Error e;
  e.kind_ = Kind::Os;
  e.code_ = errno_value;
  // EACCES and EPERM both become PermissionDenied here; code_ still tells them apart.
  e.io_kind_ = kind_of_errno(errno_value);
  e.text_ = std::system_category().message(errno_value);
  e.path_ = std::move(path);
  return e;
}

Error Error::invalid_data(std::string text, std::optional<std::string> path) {
  Error e;
  // No errno lies behind this error, so code_ is left unset and the Io form prints none.
  e.kind_ = Kind::Io;
  e.io_kind_ = IoErrorKind::InvalidData;
  e.text_ = std::move(text);
  e.path_ = std::move(path);
  return e;
}

Error Error::invalid_utf8(std::string path) { return invalid_data("file is not valid UTF-8", std::move(path)); }

Error Error::lookup(std::string symbol) {
  Error e;
  e.kind_ = Kind::Lookup;
  e.text_ = std::move(symbol);
  return e;
}

std::string Error::debug_text() const {
  switch (kind_) {
    case Kind::Message:
      return support::debug_quoted(text_);
    case Kind::Os:
      // Doubled braces are fmt's escape for literal ones.
      return fmt::format("Os {{ code: {}, kind: {}, message: {}{} }}", code_, kind_name(io_kind_),
                         support::debug_quoted(text_), path_field(path_));
    case Kind::Io:
      return fmt::format("Io {{ kind: {}, message: {}{} }}", kind_name(io_kind_), support::debug_quoted(text_),
                         path_field(path_));
    case Kind::Lookup:
      return fmt::format("SymbolNotFound {{ name: {} }}", support::debug_quoted(text_));
  }
  return support::debug_quoted(text_);
}

}  // namespace kivo::driver

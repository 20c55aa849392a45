// The language server's error: a kind and a message, shown as the kind's
// prefix followed by the message.
#pragma once

#include <string>
#include <utility>

#include "support/result.hpp"

namespace kivo::lsp {

struct LspError {
  enum class Kind { Protocol, InvalidRequest, Internal, NotImplemented };

  Kind kind;
  std::string message;

  static LspError Protocol(std::string m) { return {Kind::Protocol, std::move(m)}; }
  static LspError InvalidRequest(std::string m) { return {Kind::InvalidRequest, std::move(m)}; }
  static LspError Internal(std::string m) { return {Kind::Internal, std::move(m)}; }
  static LspError NotImplemented(std::string m) { return {Kind::NotImplemented, std::move(m)}; }

  // "Protocol error: {}", "Invalid request: {}", "Internal error: {}",
  // "Not implemented: {}".
  std::string display() const;
};

template <class T>
using LspResult = support::Result<T, LspError>;

inline support::Failure<LspError> fail(LspError e) { return {std::move(e)}; }

}  // namespace kivo::lsp

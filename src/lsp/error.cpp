/*
 * Makes the text shown for an error by choosing a prefix from its kind.
 */
#include "lsp/error.hpp"

namespace kivo::lsp {

std::string LspError::display() const {
  switch (kind) {
    case Kind::Protocol: return "Protocol error: " + message;
    case Kind::InvalidRequest: return "Invalid request: " + message;
    case Kind::Internal: return "Internal error: " + message;
    case Kind::NotImplemented: return "Not implemented: " + message;
  }
  // Reached only by a kind value outside the four enumerators.
  return message;
}

}  // namespace kivo::lsp

/*
 * Turns a DebuggerError into its shown text by putting the prefix of its kind before the message.
 */
#include "debugger/error.hpp"

namespace kivo::debugger {

std::string DebuggerError::display() const {
  switch (kind) {
    case Kind::InvalidBreakpoint: return "Invalid breakpoint: " + message;
    case Kind::NoDebugInfo: return "No debug information: " + message;
    case Kind::ExecutionControl: return "Execution control error: " + message;
    case Kind::Inspection: return "Inspection error: " + message;
  }
  // A kind outside the enumerators shows its message without a prefix.
  return message;
}

}  // namespace kivo::debugger

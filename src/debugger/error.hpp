// The debugger API's error: a kind and a message, shown as the kind's prefix
// followed by the message.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "support/result.hpp"

namespace kivo::debugger {

struct DebuggerError {
  // NoDebugInfo is part of the error's vocabulary for front ends; no
  // operation of the API produces it today.
  enum class Kind { InvalidBreakpoint, NoDebugInfo, ExecutionControl, Inspection };

  Kind kind;
  std::string message;

  static DebuggerError InvalidBreakpoint(std::string m) { return {Kind::InvalidBreakpoint, std::move(m)}; }
  static DebuggerError NoDebugInfo(std::string m) { return {Kind::NoDebugInfo, std::move(m)}; }
  static DebuggerError ExecutionControl(std::string m) { return {Kind::ExecutionControl, std::move(m)}; }
  static DebuggerError Inspection(std::string m) { return {Kind::Inspection, std::move(m)}; }

  // "Invalid breakpoint: {}", "No debug information: {}",
  // "Execution control error: {}", "Inspection error: {}".
  std::string display() const;

  bool operator==(const DebuggerError&) const = default;
};

template <class T>
using DebuggerResult = support::Result<T, DebuggerError>;
using DebuggerStatus = DebuggerResult<std::monostate>;

inline support::Failure<DebuggerError> fail(DebuggerError e) { return {std::move(e)}; }

}  // namespace kivo::debugger

// The front of the debugger API: the debug information of the program being
// debugged, where execution stands, the breakpoints and the value inspector.
// It drives no process, and none of its operations consults the debug
// information it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "debugger/breakpoints.hpp"
#include "debugger/debug_info.hpp"
#include "debugger/error.hpp"
#include "debugger/inspector.hpp"

namespace kivo::debugger {

enum class ExecutionState { Running, Paused, Stepping, NotStarted };

struct DebuggerSession {
  std::optional<debug_info::DebugInfo> debug_info;
  ExecutionState state = ExecutionState::NotStarted;
  breakpoints::BreakpointManager breakpoints;
  inspector::VariableInspector inspector;

  static DebuggerSession new_() { return {}; }

  // The last one loaded wins; state, breakpoints and cache stay as they are.
  void load_debug_info(debug_info::DebugInfo info);

  DebuggerResult<uint64_t> set_breakpoint(std::string_view location);
  DebuggerStatus remove_breakpoint(uint64_t id);
  std::vector<const breakpoints::Breakpoint*> list_breakpoints() const;
  DebuggerResult<std::string> inspect_variable(std::string_view name) const;

  // Only from Paused or Stepping, which nothing here enters; otherwise
  // "Cannot continue from current state" and the state stays.
  DebuggerStatus continue_execution();
};

}  // namespace kivo::debugger

/*
 * Keeps the loaded debug information and the execution state itself, and forwards breakpoint and
 * inspection calls to the two members that do the work, handing back their results and errors
 * unchanged.
 */
#include "debugger/session.hpp"

namespace kivo::debugger {

void DebuggerSession::load_debug_info(debug_info::DebugInfo info) { debug_info = std::move(info); }

DebuggerResult<uint64_t> DebuggerSession::set_breakpoint(std::string_view location) {
  return breakpoints.add_breakpoint(location);
}

DebuggerStatus DebuggerSession::remove_breakpoint(uint64_t id) { return breakpoints.remove_breakpoint(id); }

std::vector<const breakpoints::Breakpoint*> DebuggerSession::list_breakpoints() const {
  return breakpoints.list_breakpoints();
}

DebuggerResult<std::string> DebuggerSession::inspect_variable(std::string_view name) const {
  return inspector.inspect(name);
}

DebuggerStatus DebuggerSession::continue_execution() {
  // Success leaves the state at Running, which is refused here as well, so a second call straight
  // after it fails.
  if (state != ExecutionState::Paused && state != ExecutionState::Stepping) {
    return fail(DebuggerError::ExecutionControl("Cannot continue from current state"));
  }
  state = ExecutionState::Running;
  return std::monostate{};
}

}  // namespace kivo::debugger

/*
 * Drives a debugger session through its calls and public fields and checks which state each call
 * changes and which it leaves alone. Every test starts from a new session, and since no program is
 * run here, the tests that need another execution state assign it directly. Breakpoints are set
 * and removed through the session, then read back from its list and once from the breakpoint
 * manager behind it. Errors are compared by their full display text, so rewording one breaks a
 * test.
 */
#include <gtest/gtest.h>

#include "debugger/session.hpp"

namespace {

using kivo::debugger::DebuggerSession;
using kivo::debugger::ExecutionState;
namespace di = kivo::debugger::debug_info;

TEST(DebuggerSession, NewSessionHasNothingToContinueOrInspect) {
  DebuggerSession session = DebuggerSession::new_();
  EXPECT_TRUE(session.list_breakpoints().empty());
  EXPECT_FALSE(session.debug_info.has_value());

  auto cont = session.continue_execution();
  ASSERT_FALSE(cont.ok());
  EXPECT_EQ(cont.error().display(), "Execution control error: Cannot continue from current state");
  EXPECT_EQ(session.state, ExecutionState::NotStarted);

  auto x = session.inspect_variable("x");
  ASSERT_FALSE(x.ok());
  EXPECT_EQ(x.error().display(), "Inspection error: Variable 'x' not found");
  // The name that was just refused is found once the inspector's cache holds it, so the lookup
  // needs neither debug information nor a running program.
  session.inspector.update_cache("x", {kivo::debugger::inspector::VariableValue::Float{3.5}});
  EXPECT_EQ(*session.inspect_variable("x"), "3.5");
}

TEST(DebuggerSession, ContinuesOnlyFromPausedOrStepping) {
  struct Case {
    ExecutionState from;
    bool continues;
  };
  const Case cases[] = {{ExecutionState::Running, false},
                        {ExecutionState::Paused, true},
                        {ExecutionState::Stepping, true},
                        {ExecutionState::NotStarted, false}};
  for (const Case& c : cases) {
    DebuggerSession session = DebuggerSession::new_();
    session.state = c.from;
    EXPECT_EQ(session.continue_execution().ok(), c.continues) << static_cast<int>(c.from);
    // A refused call must also leave the state untouched: NotStarted stays NotStarted, while
    // Paused and Stepping both end in Running.
    EXPECT_EQ(session.state, c.continues ? ExecutionState::Running : c.from) << static_cast<int>(c.from);
  }
}

TEST(DebuggerSession, BreakpointsPassThroughToTheManager) {
  DebuggerSession session = DebuggerSession::new_();
  session.load_debug_info(di::DebugInfo::new_("u"));
  // The debug information is not consulted: no such file or line exists.
  EXPECT_EQ(*session.set_breakpoint("nowhere.k:999"), 1u);
  EXPECT_EQ(*session.set_breakpoint("main"), 2u);
  EXPECT_TRUE(session.remove_breakpoint(1).ok());
  // The second removal of id 1 has to fail instead of passing silently, and the breakpoint on main
  // keeps id 2 after the first one is gone.
  auto again = session.remove_breakpoint(1);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().display(), "Invalid breakpoint: Breakpoint 1 not found");
  auto listed = session.list_breakpoints();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]->id, 2u);
  EXPECT_EQ(session.breakpoints.check_function_breakpoint("main"), 2u);
}

TEST(DebuggerSession, LoadingDebugInfoReplacesItAndNothingElse) {
  DebuggerSession session = DebuggerSession::new_();
  ASSERT_TRUE(session.set_breakpoint("main.k:3").ok());
  // Set before the two loads, so that a load which reset the execution state would show up below.
  session.state = ExecutionState::Paused;
  session.load_debug_info(di::DebugInfo::new_("first"));
  session.load_debug_info(di::DebugInfo::new_("second"));
  ASSERT_TRUE(session.debug_info.has_value());
  EXPECT_EQ(*session.debug_info, di::DebugInfo::new_("second"));
  EXPECT_EQ(session.state, ExecutionState::Paused);
  ASSERT_EQ(session.list_breakpoints().size(), 1u);
  EXPECT_EQ(session.list_breakpoints()[0]->id, 1u);
}

}  // namespace

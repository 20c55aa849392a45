// Numbered breakpoints of one debugger session: made from a location text,
// switched on and off, and matched (counting a hit) when an execution engine
// asks whether it should stop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "debugger/error.hpp"
#include "support/box.hpp"

namespace kivo::debugger::breakpoints {

struct BreakpointType {
  struct SourceLine {
    std::string file;
    uint32_t line = 0;
    bool operator==(const SourceLine&) const = default;
  };
  struct Function {
    std::string name;
    bool operator==(const Function&) const = default;
  };
  struct Address {
    uint64_t address = 0;
    bool operator==(const Address&) const = default;
  };
  // No operation makes one and no check matches one; the kind exists for
  // front ends that carry conditions of their own.
  struct Conditional {
    support::Box<BreakpointType> breakpoint;
    std::string condition;
    bool operator==(const Conditional&) const = default;
  };

  std::variant<SourceLine, Function, Address, Conditional> value;

  bool operator==(const BreakpointType&) const = default;
};

struct Breakpoint {
  uint64_t id = 0;
  BreakpointType kind;
  bool enabled = true;
  uint64_t hit_count = 0;

  bool operator==(const Breakpoint&) const = default;
};

// Ids count from 1 and are never reused. The map is a hash map: listing and
// which of several equal breakpoints a check meets first are unspecified.
struct BreakpointManager {
  std::unordered_map<uint64_t, Breakpoint> breakpoints;
  uint64_t next_id = 1;

  static BreakpointManager new_() { return {}; }

  // Every text makes a breakpoint, tried as "file:line", "0x" hexadecimal
  // address, decimal address, and otherwise a function name; the error side
  // is never taken.
  DebuggerResult<uint64_t> add_breakpoint(std::string_view location);

  // "Breakpoint {} not found" (InvalidBreakpoint) for an id not present.
  DebuggerStatus enable_breakpoint(uint64_t id);
  DebuggerStatus disable_breakpoint(uint64_t id);
  DebuggerStatus toggle_breakpoint(uint64_t id);
  DebuggerStatus remove_breakpoint(uint64_t id);

  // Valid until the manager next changes.
  std::vector<const Breakpoint*> list_breakpoints() const;

  // The first enabled breakpoint of that kind at those arguments, its hit
  // count raised by one.
  std::optional<uint64_t> check_source_breakpoint(std::string_view file, uint32_t line);
  std::optional<uint64_t> check_address_breakpoint(uint64_t address);
  std::optional<uint64_t> check_function_breakpoint(std::string_view name);
};

// The kind a location text makes.
BreakpointType parse_location(std::string_view location);

}  // namespace kivo::debugger::breakpoints

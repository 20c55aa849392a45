// Breakpoint bookkeeping. Location texts never fail: what reads as no number
// form is a function name.
#include "debugger/breakpoints.hpp"

#include <charconv>
#include <limits>

#include <fmt/format.h>

namespace kivo::debugger::breakpoints {

namespace {

// number = "+"? digit+   (digits of `base`), nothing else, value <= max
std::optional<uint64_t> parse_unsigned(std::string_view text, int base, uint64_t max) {
  // Only one plus is dropped: "+12" reads as 12, while "++12" leaves "+12" and fails. A lone "+"
  // is empty after this and is turned away by the next test.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // from_chars takes no sign for unsigned types, so a second sign or a "-"
  // stops it at the first character.
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Each test stops a different input. `ec` reports a missing first digit or a value beyond 64
  // bits, `end` shows trailing text such as "12abc", where from_chars itself succeeds with 12, and
  // `max` holds callers to a narrower type.
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

DebuggerError not_found(uint64_t id) {
  return DebuggerError::InvalidBreakpoint(fmt::format("Breakpoint {} not found", id));
}

}  // namespace

// location = file ":" line     (only the first ":" is tried)
//          | "0x" hex_number
//          | decimal_number
//          | anything else, as a function name
BreakpointType parse_location(std::string_view location) {
  if (auto colon = location.find(':'); colon != std::string_view::npos) {
    // The 32-bit maximum keeps the cast below lossless: "a.c:4294967296" is no source line and
    // falls through. So does "ns::run", whose rest after the first colon is ":run"; it ends as a
    // function name.
    if (auto line = parse_unsigned(location.substr(colon + 1), 10, std::numeric_limits<uint32_t>::max())) {
      return {BreakpointType::SourceLine{std::string(location.substr(0, colon)), static_cast<uint32_t>(*line)}};
    }
  }
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  // The prefix is lower case only. "0X10" skips this branch, stops the decimal reading at "X" and
  // becomes a function name, as do "0x" and "0xzz".
  if (location.size() > 2 && location.starts_with("0x")) {
    if (auto address = parse_unsigned(location.substr(2), 16, kMax)) return {BreakpointType::Address{*address}};
  }
  // A bare number is an address, not a line: "10" means address ten. Digits too large for 64 bits
  // become a function name.
  if (auto address = parse_unsigned(location, 10, kMax)) return {BreakpointType::Address{*address}};
  return {BreakpointType::Function{std::string(location)}};
}

DebuggerResult<uint64_t> BreakpointManager::add_breakpoint(std::string_view location) {
  const uint64_t id = next_id++;
  // The text is not compared with existing entries, so adding "main" twice gives two breakpoints,
  // each with its own id, switch and hit count.
  breakpoints.insert_or_assign(id, Breakpoint{id, parse_location(location), true, 0});
  return id;
}

DebuggerStatus BreakpointManager::enable_breakpoint(uint64_t id) {
  auto it = breakpoints.find(id);
  if (it == breakpoints.end()) return fail(not_found(id));
  // The hit count is kept, so counting resumes where it stood. Enabling an entry that is already
  // enabled succeeds too.
  it->second.enabled = true;
  return std::monostate{};
}

DebuggerStatus BreakpointManager::disable_breakpoint(uint64_t id) {
  auto it = breakpoints.find(id);
  if (it == breakpoints.end()) return fail(not_found(id));
  it->second.enabled = false;
  return std::monostate{};
}

DebuggerStatus BreakpointManager::toggle_breakpoint(uint64_t id) {
  auto it = breakpoints.find(id);
  if (it == breakpoints.end()) return fail(not_found(id));
  it->second.enabled = !it->second.enabled;
  return std::monostate{};
}

DebuggerStatus BreakpointManager::remove_breakpoint(uint64_t id) {
  // erase returns how many entries went, 0 or 1 for unique keys, so no separate find is needed.
  if (breakpoints.erase(id) == 0) return fail(not_found(id));
  return std::monostate{};
}

std::vector<const Breakpoint*> BreakpointManager::list_breakpoints() const {
  std::vector<const Breakpoint*> out;
  out.reserve(breakpoints.size());
  // These point at the map's own entries, so a later hit shows through them, and removing a
  // breakpoint leaves its pointer dangling.
  for (const auto& [id, bp] : breakpoints) out.push_back(&bp);
  return out;
}

namespace {

// The first enabled breakpoint of kind K for which `matches` holds gets a hit.
template <class K, class Matches>
std::optional<uint64_t> check(std::unordered_map<uint64_t, Breakpoint>& breakpoints, Matches matches) {
  for (auto& [id, bp] : breakpoints) {
    // get_if gives null for another kind, which is why the null test must stand before the call to
    // `matches`.
    const auto* kind = std::get_if<K>(&bp.kind.value);
    if (!bp.enabled || kind == nullptr || !matches(*kind)) continue;
    // Only the entry returned is counted. Of two equal enabled breakpoints, one gets the hit and
    // the other stays as it was.
    ++bp.hit_count;
    return id;
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint64_t> BreakpointManager::check_source_breakpoint(std::string_view file, uint32_t line) {
  // File names are compared as exact text, so "./a.c" does not meet a breakpoint set on "a.c".
  return check<BreakpointType::SourceLine>(
      breakpoints, [&](const BreakpointType::SourceLine& k) { return k.file == file && k.line == line; });
}

std::optional<uint64_t> BreakpointManager::check_address_breakpoint(uint64_t address) {
  return check<BreakpointType::Address>(breakpoints,
                                        [&](const BreakpointType::Address& k) { return k.address == address; });
}

std::optional<uint64_t> BreakpointManager::check_function_breakpoint(std::string_view name) {
  return check<BreakpointType::Function>(breakpoints,
                                         [&](const BreakpointType::Function& k) { return k.name == name; });
}

}  // namespace kivo::debugger::breakpoints

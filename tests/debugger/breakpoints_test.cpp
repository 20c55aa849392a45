/*
 * Pins down how a breakpoint manager turns a location text into a breakpoint, hands out ids,
 * switches breakpoints on and off, and counts hits. Adding a location returns the id under which
 * the record is stored; the check calls then look for a match and raise its hit count. The tests
 * also read the public map directly to see counts and flags that the calls do not return. A fresh
 * manager per test keeps ids starting at 1 and counts at 0.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "debugger/breakpoints.hpp"

namespace {

namespace bp = kivo::debugger::breakpoints;
using bp::BreakpointManager;
using bp::BreakpointType;

// Renders a kind as one comparable string, so a table row can state kind and payload together. The
// {:?} format quotes and escapes names, which keeps an empty file visible as SourceLine("", 7). A
// Conditional drops its inner kind and condition, so two different ones look equal here.
std::string kind_text(const BreakpointType& kind) {
  if (const auto* s = std::get_if<BreakpointType::SourceLine>(&kind.value)) {
    return fmt::format("SourceLine({:?}, {})", s->file, s->line);
  }
  if (const auto* f = std::get_if<BreakpointType::Function>(&kind.value)) return fmt::format("Function({:?})", f->name);
  if (const auto* a = std::get_if<BreakpointType::Address>(&kind.value)) return fmt::format("Address({})", a->address);
  return "Conditional";
}

// A source line needs exactly one colon and a decimal line that fits 32 bits: 4294967295 is
// accepted, while 4294967296 falls through to a function name. Hex needs a lower-case 0x and at
// least one digit, and both address forms stop at 18446744073709551615. No row is refused: a text
// that fits none of the number forms becomes a Function, even the empty string.
TEST(BreakpointLocation, TriesSourceLineThenHexThenDecimalThenFunction) {
  struct Case {
    std::string location;
    std::string expected;
  };
  const Case cases[] = {
      {"main.k:42", R"(SourceLine("main.k", 42))"},
      {"main.k:+42", R"(SourceLine("main.k", 42))"},
      {":7", R"(SourceLine("", 7))"},
      {"main.k:0", R"(SourceLine("main.k", 0))"},
      {"main.k:4294967295", R"(SourceLine("main.k", 4294967295))"},
      {"main.k:007", R"(SourceLine("main.k", 7))"},
      {"main.k:-1", R"(Function("main.k:-1"))"},
      {"main.k:", R"(Function("main.k:"))"},
      {"main.k:+", R"(Function("main.k:+"))"},
      {"main.k:++4", R"(Function("main.k:++4"))"},
      {"main.k: 42", R"(Function("main.k: 42"))"},
      {"main.k:42 ", R"(Function("main.k:42 "))"},
      {"main.k:4294967296", R"(Function("main.k:4294967296"))"},
      {"a:b:3", R"(Function("a:b:3"))"},
      {"0x10:5", R"(SourceLine("0x10", 5))"},
      {"0x1", "Address(1)"},
      {"0x0", "Address(0)"},
      {"0x1F", "Address(31)"},
      {"0x1f", "Address(31)"},
      {"0x+10", "Address(16)"},
      {"0xffffffffffffffff", "Address(18446744073709551615)"},
      {"0x10000000000000000", R"(Function("0x10000000000000000"))"},
      {"0x", R"(Function("0x"))"},
      {"0x+", R"(Function("0x+"))"},
      {"0xZZ", R"(Function("0xZZ"))"},
      {"0x-1", R"(Function("0x-1"))"},
      {"0X10", R"(Function("0X10"))"},
      {"4096", "Address(4096)"},
      {"+4096", "Address(4096)"},
      {"18446744073709551615", "Address(18446744073709551615)"},
      {"18446744073709551616", R"(Function("18446744073709551616"))"},
      {"-5", R"(Function("-5"))"},
      {"+", R"(Function("+"))"},
      {"", R"(Function(""))"},
      {"main", R"(Function("main"))"},
      {"ns::f", R"(Function("ns::f"))"},
  };
  for (const Case& c : cases) {
    BreakpointManager m = BreakpointManager::new_();
    auto id = m.add_breakpoint(c.location);
    ASSERT_TRUE(id.ok()) << c.location;
    const bp::Breakpoint& made = m.breakpoints.at(*id);
    EXPECT_EQ(kind_text(made.kind), c.expected) << "location: \"" << c.location << "\"";
    EXPECT_TRUE(made.enabled);
    EXPECT_EQ(made.hit_count, 0u);
  }
}

TEST(BreakpointManager, IdsCountFromOneAndAreNeverReused) {
  BreakpointManager m = BreakpointManager::new_();
  EXPECT_TRUE(m.list_breakpoints().empty());
  for (uint64_t expected : {1, 2, 3}) EXPECT_EQ(*m.add_breakpoint("f"), expected);
  EXPECT_TRUE(m.remove_breakpoint(2).ok());
  // Removing 2 leaves two records, yet the new one gets 4, so ids depend neither on the map's size
  // nor on gaps in it.
  EXPECT_EQ(*m.add_breakpoint("g"), 4u);

  auto again = m.remove_breakpoint(2);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().display(), "Invalid breakpoint: Breakpoint 2 not found");

  std::vector<uint64_t> ids;
  for (const bp::Breakpoint* b : m.list_breakpoints()) ids.push_back(b->id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 3, 4}));
}

TEST(BreakpointManager, UnknownIdsFailAndChangeNothing) {
  BreakpointManager m = BreakpointManager::new_();
  ASSERT_EQ(*m.add_breakpoint("main.k:1"), 1u);
  // The copy allows records and next_id to be compared after each call, so a failing call that
  // altered either is caught.
  const BreakpointManager before = m;
  using Op = kivo::debugger::DebuggerStatus (BreakpointManager::*)(uint64_t);
  // The four methods share one signature, so a member pointer can drive them through the same
  // assertions. Id 7 is unknown because only 1 was handed out.
  for (Op op : {&BreakpointManager::enable_breakpoint, &BreakpointManager::disable_breakpoint,
                &BreakpointManager::toggle_breakpoint, &BreakpointManager::remove_breakpoint}) {
    auto r = (m.*op)(7);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().display(), "Invalid breakpoint: Breakpoint 7 not found");
    EXPECT_EQ(m.breakpoints, before.breakpoints);
    EXPECT_EQ(m.next_id, before.next_id);
  }
}

// Asking for the state a breakpoint already has succeeds: it is enabled from the start and
// disabled twice at the end. Toggling inverts the current state, so two toggles bring it back.
TEST(BreakpointManager, EnableDisableToggle) {
  BreakpointManager m = BreakpointManager::new_();
  uint64_t id = *m.add_breakpoint("f");
  EXPECT_TRUE(m.enable_breakpoint(id).ok());
  EXPECT_TRUE(m.breakpoints.at(id).enabled);
  EXPECT_TRUE(m.toggle_breakpoint(id).ok());
  EXPECT_FALSE(m.breakpoints.at(id).enabled);
  EXPECT_TRUE(m.toggle_breakpoint(id).ok());
  EXPECT_TRUE(m.breakpoints.at(id).enabled);
  EXPECT_TRUE(m.disable_breakpoint(id).ok());
  EXPECT_TRUE(m.disable_breakpoint(id).ok());
  EXPECT_FALSE(m.breakpoints.at(id).enabled);
}

TEST(BreakpointManager, ChecksCountHitsOnEnabledBreakpointsOfTheirKind) {
  BreakpointManager m = BreakpointManager::new_();
  uint64_t line = *m.add_breakpoint("main.k:42");
  uint64_t function = *m.add_breakpoint("main");
  uint64_t address = *m.add_breakpoint("0x40");

  EXPECT_EQ(m.check_source_breakpoint("main.k", 42), line);
  EXPECT_EQ(m.breakpoints.at(line).hit_count, 1u);
  EXPECT_EQ(m.check_source_breakpoint("main.k", 42), line);
  EXPECT_EQ(m.breakpoints.at(line).hit_count, 2u);
  ASSERT_TRUE(m.disable_breakpoint(line).ok());
  EXPECT_EQ(m.check_source_breakpoint("main.k", 42), std::nullopt);
  EXPECT_EQ(m.breakpoints.at(line).hit_count, 2u);
  // Enabling again is needed before the miss checks, since a disabled breakpoint would give
  // nullopt whatever it was compared with.
  ASSERT_TRUE(m.enable_breakpoint(line).ok());

  // Each check looks at its own kind only, and misses count nothing.
  EXPECT_EQ(m.check_source_breakpoint("main.k", 43), std::nullopt);
  EXPECT_EQ(m.check_source_breakpoint("main", 42), std::nullopt);
  EXPECT_EQ(m.check_function_breakpoint("main.k"), std::nullopt);
  EXPECT_EQ(m.check_function_breakpoint("main.k:42"), std::nullopt);
  // 42 is the line of the source breakpoint, and the address 0x40 is 64 in decimal, so neither
  // value tried here matches it.
  EXPECT_EQ(m.check_address_breakpoint(42), std::nullopt);
  EXPECT_EQ(m.check_address_breakpoint(0x41), std::nullopt);
  EXPECT_EQ(m.breakpoints.at(line).hit_count, 2u);
  EXPECT_EQ(m.breakpoints.at(function).hit_count, 0u);
  EXPECT_EQ(m.breakpoints.at(address).hit_count, 0u);

  EXPECT_EQ(m.check_function_breakpoint("main"), function);
  EXPECT_EQ(m.check_address_breakpoint(0x40), address);
  EXPECT_EQ(m.breakpoints.at(function).hit_count, 1u);
  EXPECT_EQ(m.breakpoints.at(address).hit_count, 1u);
}

TEST(BreakpointManager, OnlyOneOfEqualBreakpointsIsCounted) {
  BreakpointManager m = BreakpointManager::new_();
  uint64_t a = *m.add_breakpoint("f");
  uint64_t b = *m.add_breakpoint("f");
  auto hit = m.check_function_breakpoint("f");
  // Which of the two answers is left open; the sum of 1 shows that a single check counts one match
  // and leaves the other alone.
  ASSERT_TRUE(hit == a || hit == b);
  EXPECT_EQ(m.breakpoints.at(a).hit_count + m.breakpoints.at(b).hit_count, 1u);
  // With the one met first switched off, the other answers.
  ASSERT_TRUE(m.disable_breakpoint(*hit).ok());
  EXPECT_EQ(m.check_function_breakpoint("f"), *hit == a ? b : a);
}

TEST(BreakpointManager, ConditionalBreakpointsNeverMatch) {
  BreakpointManager m = BreakpointManager::new_();
  // The wrapped Function would match "f" on its own, so nullopt shows that the check does not look
  // through to the inner kind. The record goes straight into the map, which bypasses location
  // parsing and id allocation.
  BreakpointType inner{BreakpointType::Function{"f"}};
  m.breakpoints.emplace(9, bp::Breakpoint{9, {BreakpointType::Conditional{inner, "x > 1"}}, true, 0});
  EXPECT_EQ(m.check_function_breakpoint("f"), std::nullopt);
  EXPECT_EQ(m.breakpoints.at(9).hit_count, 0u);
  // A copy owns its inner kind.
  bp::Breakpoint copy = m.breakpoints.at(9);
  std::get<BreakpointType::Conditional>(copy.kind.value).breakpoint = BreakpointType{BreakpointType::Address{1}};
  EXPECT_EQ(kind_text(*std::get<BreakpointType::Conditional>(m.breakpoints.at(9).kind.value).breakpoint),
            R"(Function("f"))");
}

}  // namespace

/*
 * Drives the borrow checker with small text scripts and compares each answer and the resulting
 * state. run_cases gives every script a fresh checker, run turns a line into one checker call or
 * query, and snapshot renders the state so that a refused step can be shown to have changed
 * nothing. Steps of a script share one checker, so their order matters: each builds on the
 * borrows, moves and scopes left by those before it.
 */
#include "frontend/identity_ownership.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "support/text.hpp"

namespace kivo::test {
namespace {

using frontend::identity_ownership::IdentityAwareBorrowChecker;
using frontend::identity_ownership::VariableState;
using middle::types::Type;
using middle::types::identity::CapabilityLevel;
using middle::types::identity::debug_name;
using middle::types::identity::IdentityType;
namespace requirements = frontend::identity_ownership::capability_requirements;

// There is no default branch, so a compiler that checks enum switches can report a new state that
// lacks a name here. The final return serves only values outside the named states.
std::string_view state_name(VariableState s) {
  switch (s) {
    case VariableState::Available: return "Available";
    case VariableState::MovedOut: return "MovedOut";
    case VariableState::SharedBorrow: return "SharedBorrow";
    case VariableState::MutableBorrow: return "MutableBorrow";
  }
  return "?";
}

std::string levels_text(const std::vector<CapabilityLevel>& levels) {
  return fmt::format("[{}]", support::join(levels, ", ", [](CapabilityLevel l) { return std::string(debug_name(l)); }));
}

// "depth=1 {x: S [Read] SharedBorrow 1}": everything a refusal must leave
// alone. Identity-less variables show no list.
std::string snapshot(const IdentityAwareBorrowChecker& c) {
  // Only the currently visible records are listed. Outer records hidden by an inner declaration
  // show up no further than in the scope count, and the errors list is left out because run_cases
  // checks it separately.
  std::vector<std::string> vars;
  for (const auto& [name, info] : c.variables) {
    std::string text = fmt::format("{}: {}", name, info.ty.display_name());
    // An identity with no capabilities prints "[]", while a variable without identity prints
    // nothing, so the two cases can't be confused in an expected state.
    if (info.identity) text += " " + levels_text(info.capabilities);
    text += fmt::format(" {}", state_name(info.state));
    // The borrow count and the mutable flag are printed from their own fields, next to the state
    // name. A release that reset the state but forgot the count would thus read "Available 1" and
    // fail the comparison.
    if (info.immutable_borrows > 0) text += fmt::format(" {}", info.immutable_borrows);
    if (info.mutably_borrowed) text += " mut";
    vars.push_back(std::move(text));
  }
  // In the format string the doubled braces print literal braces and the inner pair is the
  // placeholder, so a checker without variables gives "depth=0 scopes=1 {}".
  return fmt::format("depth={} scopes={} {{{}}}", c.scope_depth, c.scopes.size(), support::join(vars, ", "));
}

// "[Read, Owned]" -> the levels in that order; "[]" -> none.
std::vector<CapabilityLevel> levels_of(std::string_view text) {
  const std::pair<std::string_view, CapabilityLevel> names[] = {{"Immutable", CapabilityLevel::Immutable},
                                                                {"Read", CapabilityLevel::Read},
                                                                {"Write", CapabilityLevel::Write},
                                                                {"Execute", CapabilityLevel::Execute},
                                                                {"Owned", CapabilityLevel::Owned}};
  std::vector<CapabilityLevel> out;
  // Drops the first and last character without looking at them, so the text must be bracketed.
  // "[]" leaves an empty string and hence no levels; an empty text would make substr throw.
  std::string inner{text.substr(1, text.size() - 2)};
  // Commas become blanks so that one white-space split does the rest: "Read, Write" turns into
  // Read and Write with two blanks between them, which count as one gap.
  for (char& ch : inner)
    if (ch == ',') ch = ' ';
  for (std::string_view word : support::split_white_space(inner)) {
    auto it = std::find_if(std::begin(names), std::end(names), [&](const auto& n) { return n.first == word; });
    // An unknown word fails the test but does not stop it; the word is left out and the remaining
    // ones are still read.
    if (it == std::end(names)) ADD_FAILURE() << "unknown level: " << word;
    else out.push_back(it->second);
  }
  return out;
}

// A requirement word (`read`, `owned`, ...) or a literal list.
std::vector<CapabilityLevel> requirement(std::string_view text) {
  // Lists are told apart by their bracket before any word is compared, so a test can ask for
  // combinations that have no named requirement, or for nothing at all with "[]".
  if (text.starts_with("[")) return levels_of(text);
  if (text == "read") return requirements::read();
  if (text == "immutable_borrow") return requirements::immutable_borrow();
  if (text == "write") return requirements::write();
  if (text == "mutable_borrow") return requirements::mutable_borrow();
  if (text == "execute") return requirements::execute();
  if (text == "owned") return requirements::owned();
  // The empty list returned below demands nothing, so without this failure a misspelt word would
  // quietly become a requirement that any variable meets.
  ADD_FAILURE() << "unknown requirement: " << text;
  return {};
}

// Runs one line of an operations script: "declare x" (no identity),
// "declare x [Read, Write]", "use x read", "move x [Owned]", "borrow x
// read", "borrow_mut x write", "release x", "release_mut x", "state x",
// "identity x", "enter_scope", "exit_scope". Answers "ok", the failure text,
// or what was asked for.
std::string run(IdentityAwareBorrowChecker& c, std::string_view line) {
  // For a line without a blank, find returns npos and substr takes the whole line, which is how
  // "enter_scope" is recognised.
  std::string op{line.substr(0, line.find(' '))};
  // The comma operator makes the call first and then yields "ok". Both scope operations have to
  // return before the operand is cut off below: "enter_scope" has 11 characters, and substr(12) on
  // it would throw.
  if (op == "enter_scope") return c.enter_scope(), "ok";
  if (op == "exit_scope") return c.exit_scope(), "ok";
  std::string_view rest = line.substr(op.size() + 1);
  std::string name{rest.substr(0, rest.find(' '))};
  // "borrow x read" splits into the operation borrow, the name x and the argument read. For
  // "release x" the rest is no longer than the name, so the argument stays empty.
  std::string_view arg = rest.size() > name.size() ? rest.substr(name.size() + 1) : std::string_view{};
  // Success becomes "ok" and a refusal becomes its message, so a script can compare the exact
  // wording.
  auto status = [](const support::Status& s) { return s.ok() ? std::string("ok") : s.error(); };
  if (op == "declare") {
    std::optional<IdentityType> identity;
    // "declare x" leaves the identity unset, whereas "declare x []" has the non-empty argument
    // "[]" and creates an identity without capabilities. The first meets every requirement, the
    // second only empty ones.
    if (!arg.empty()) {
      identity = IdentityType::new_();
      // Replaces whatever list the new identity came with, so the script alone decides the
      // capabilities.
      identity->capabilities = levels_of(arg);
    }
    c.declare_variable(name, Type::named("S"), std::move(identity));
    return "ok";
  }
  if (op == "use") return status(c.use_variable(name, requirement(arg)));
  if (op == "move") return status(c.move_variable(name, requirement(arg)));
  if (op == "borrow") return status(c.borrow_immutable(name, requirement(arg)));
  if (op == "borrow_mut") return status(c.borrow_mutable(name, requirement(arg)));
  if (op == "release") return status(c.release_immutable_borrow(name));
  if (op == "release_mut") return status(c.release_mutable_borrow(name));
  // Looks at the record directly, since a query must not count as a use. The contains test comes
  // first because at needs a name that is present.
  if (op == "state") return c.variables.contains(name) ? std::string(state_name(c.variables.at(name).state)) : "absent";
  if (op == "identity") {
    const IdentityType* id = c.get_identity(name);
    // Every identity query also checks that the two accessors agree, including for names that are
    // unknown or have no identity.
    EXPECT_EQ(c.has_identity(name), id != nullptr) << line;
    return id ? levels_text(id->capabilities) : "none";
  }
  ADD_FAILURE() << "unknown script line: " << line;
  return "";
}

// One script line with the exact answer run must give for it.
struct Step {
  std::string line;
  std::string expected;
};
// A named script. Steps run in order on the same checker, and the description appears in failure
// messages.
struct Case {
  std::string what;
  std::vector<Step> steps;
  std::string final_state;  // empty: not looked at
};

// Runs every script on a fresh checker; a refused step must change nothing,
// and no step may fill `errors`.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    IdentityAwareBorrowChecker checker = IdentityAwareBorrowChecker::new_();
    std::string script;
    for (const Step& step : c.steps) {
      // The script so far is collected to be printed on failure, because an answer depends on all
      // the steps before it.
      script += step.line + "; ";
      std::string before = snapshot(checker);
      std::string got = run(checker, step.line);
      EXPECT_EQ(got, step.expected) << c.what << "\n  script: " << script;
      // Queries answer with a value such as "SharedBorrow" or "none" instead of "ok", so they have
      // to be told apart from refusals here.
      bool asked = step.line.starts_with("state") || step.line.starts_with("identity");
      if (!asked && got != "ok") {
        EXPECT_EQ(snapshot(checker), before) << c.what << ": a refusal changed the state\n  script: " << script;
      }
    }
    EXPECT_TRUE(checker.errors.empty()) << c.what;
    // Cases whose answers already prove the point leave the final state empty and skip this
    // comparison.
    if (!c.final_state.empty()) {
      EXPECT_EQ(snapshot(checker), c.final_state) << c.what << "\n  script: " << script;
    }
  }
}

// The rows fix the order of the checks: first the name must exist, then the borrow state must
// allow the action, and only then are capabilities compared. A moved variable is therefore
// reported as moved even when the capability is missing too.
TEST(IdentityOwnership, identity_borrow) {
  // Capabilities are matched one by one, with no ranking: Owned does not include Read. Shared
  // borrows are counted: two borrows make 2, the first release leaves 1 and the state
  // SharedBorrow, the second returns it to Available, and a third is refused. A plain use is
  // allowed under a shared borrow but not under a mutable one. Declaring a moved name again in the
  // same scope starts a fresh record.
  run_cases({
      {"a variable without identity meets every requirement",
       {{"declare x", "ok"},
        {"identity x", "none"},
        {"use x [Immutable, Read, Write, Execute, Owned]", "ok"},
        {"borrow x execute", "ok"},
        {"release x", "ok"},
        {"move x owned", "ok"}},
       "depth=0 scopes=1 {x: S MovedOut}"},
      {"holding Owned does not stand for Read",
       {{"declare x [Owned]", "ok"},
        {"identity x", "[Owned]"},
        {"use x read", "Insufficient capabilities to use variable 'x'. Required: [Read], Available: [Owned]"},
        {"move x owned", "ok"}},
       ""},
      {"an empty capability list fails every non-empty requirement",
       {{"declare x []", "ok"},
        {"identity x", "[]"},
        {"use x read", "Insufficient capabilities to use variable 'x'. Required: [Read], Available: []"},
        {"borrow x immutable_borrow",
         "Insufficient capabilities to immutably borrow variable 'x'. Required: [Read], Available: []"},
        {"borrow_mut x mutable_borrow",
         "Insufficient capabilities to mutably borrow variable 'x'. Required: [Write], Available: []"},
        {"move x [Immutable]", "Insufficient capabilities to move variable 'x'. Required: [Immutable], Available: []"},
        {"use x []", "ok"},
        {"move x []", "ok"}},
       "depth=0 scopes=1 {x: S [] MovedOut}"},
      {"the messages name the whole lists",
       {{"declare x [Read, Write]", "ok"},
        {"move x owned", "Insufficient capabilities to move variable 'x'. Required: [Owned], Available: [Read, Write]"},
        {"use x [Read, Execute]",
         "Insufficient capabilities to use variable 'x'. Required: [Read, Execute], Available: [Read, Write]"},
        {"use x [Read, Write]", "ok"}},
       "depth=0 scopes=1 {x: S [Read, Write] Available}"},
      {"shared borrows exclude a mutable one until all are released",
       {{"declare x [Read, Write]", "ok"},
        {"borrow x read", "ok"},
        {"state x", "SharedBorrow"},
        {"borrow x read", "ok"},
        {"borrow_mut x write", "Cannot mutably borrow variable 'x': it is already borrowed"},
        {"move x []", "Cannot move variable 'x': it is already borrowed or moved"},
        {"use x read", "ok"},
        {"release x", "ok"},
        {"state x", "SharedBorrow"},
        {"release x", "ok"},
        {"state x", "Available"},
        {"release x", "No immutable borrow to release for variable 'x'"},
        {"borrow_mut x write", "ok"}},
       "depth=0 scopes=1 {x: S [Read, Write] MutableBorrow mut}"},
      {"a mutable borrow blocks use and shared borrows until released",
       {{"declare x [Read, Write]", "ok"},
        {"borrow_mut x write", "ok"},
        {"use x read", "Cannot use variable 'x': it has been moved or is mutably borrowed"},
        {"borrow x read", "Cannot immutably borrow variable 'x': it is mutably borrowed or moved"},
        {"borrow_mut x write", "Cannot mutably borrow variable 'x': it is already borrowed"},
        {"release_mut x", "ok"},
        {"release_mut x", "No mutable borrow to release for variable 'x'"},
        {"use x read", "ok"},
        {"borrow x read", "ok"}},
       "depth=0 scopes=1 {x: S [Read, Write] SharedBorrow 1}"},
      {"a move is final for the record",
       {{"declare x [Read, Owned]", "ok"},
        {"move x owned", "ok"},
        {"move x owned", "Cannot move variable 'x': it is already borrowed or moved"},
        {"use x read", "Cannot use variable 'x': it has been moved or is mutably borrowed"},
        {"borrow x read", "Cannot immutably borrow variable 'x': it is mutably borrowed or moved"},
        {"borrow_mut x []", "Cannot mutably borrow variable 'x': it is already borrowed"},
        {"release x", "No immutable borrow to release for variable 'x'"},
        {"release_mut x", "No mutable borrow to release for variable 'x'"},
        {"declare x [Read]", "ok"},
        {"use x read", "ok"}},
       "depth=0 scopes=1 {x: S [Read] Available}"},
      {"the ownership rule comes before the capability rule",
       {{"declare x [Owned]", "ok"},
        {"move x owned", "ok"},
        {"use x write", "Cannot use variable 'x': it has been moved or is mutably borrowed"},
        {"move x write", "Cannot move variable 'x': it is already borrowed or moved"}},
       ""},
      {"an unknown name is refused first",
       {{"use q read", "Variable 'q' not found"},
        {"move q []", "Variable 'q' not found"},
        {"borrow q read", "Variable 'q' not found"},
        {"borrow_mut q write", "Variable 'q' not found"},
        {"release q", "Variable 'q' not found"},
        {"release_mut q", "Variable 'q' not found"},
        {"identity q", "none"},
        {"declare x", "ok"},
        {"use X []", "Variable 'X' not found"}},
       "depth=0 scopes=1 {x: S Available}"},
  });
}

TEST(IdentityOwnership, requirement_lists_pair_up) {
  // Borrowing asks for the same capabilities as the matching direct access, so the scripts may use
  // either word of a pair.
  EXPECT_EQ(requirements::read(), requirements::immutable_borrow());
  EXPECT_EQ(requirements::write(), requirements::mutable_borrow());
  EXPECT_EQ(levels_text(requirements::read()), "[Read]");
  EXPECT_EQ(levels_text(requirements::write()), "[Write]");
  EXPECT_EQ(levels_text(requirements::execute()), "[Execute]");
  EXPECT_EQ(levels_text(requirements::owned()), "[Owned]");
}

TEST(IdentityOwnership, errors_are_only_what_callers_add) {
  IdentityAwareBorrowChecker c;
  // The refusal comes back in the returned status alone; the checker does not also record it in
  // its errors list, which the next line confirms.
  EXPECT_FALSE(c.use_variable("q", requirements::read()).ok());
  EXPECT_TRUE(c.errors.empty());
  c.add_error("first");
  c.add_error("second");
  // The extra parentheses keep the comma inside the braces from being read as a separator of macro
  // arguments.
  EXPECT_EQ(c.errors, (std::vector<std::string>{"first", "second"}));
  c.clear_errors();
  EXPECT_TRUE(c.errors.empty());
}

TEST(IdentityOwnership, identity_scopes) {
  // Leaving a scope restores the record that its first declaration of a name hid. With x declared
  // as Read, then Write and Execute in one inner scope, the exit must bring back Read, so the
  // second inner declaration may not overwrite what was saved. A scope without declarations of its
  // own changes nothing on exit. Moves inside a scope touch the inner record only; the outer one
  // keeps its borrow count. At depth 0 exit_scope does nothing.
  run_cases({
      {"the first scope cannot be left",
       {{"declare x [Read]", "ok"}, {"exit_scope", "ok"}, {"exit_scope", "ok"}, {"use x read", "ok"}},
       "depth=0 scopes=1 {x: S [Read] Available}"},
      {"leaving a scope forgets its variables",
       {{"enter_scope", "ok"},
        {"declare x", "ok"},
        {"exit_scope", "ok"},
        {"use x []", "Variable 'x' not found"},
        {"state x", "absent"}},
       "depth=0 scopes=1 {}"},
      {"an inner declaration hides the outer record until its scope ends",
       {{"declare x [Read]", "ok"},
        {"borrow x read", "ok"},
        {"enter_scope", "ok"},
        {"declare x", "ok"},
        {"identity x", "none"},
        {"state x", "Available"},
        {"move x owned", "ok"},
        {"exit_scope", "ok"},
        {"identity x", "[Read]"},
        {"state x", "SharedBorrow"}},
       "depth=0 scopes=1 {x: S [Read] SharedBorrow 1}"},
      {"a second declaration in the same scope replaces the record, the hidden one stays",
       {{"declare x [Read]", "ok"},
        {"enter_scope", "ok"},
        {"declare x [Write]", "ok"},
        {"declare x [Execute]", "ok"},
        {"identity x", "[Execute]"},
        {"exit_scope", "ok"},
        {"identity x", "[Read]"}},
       "depth=0 scopes=1 {x: S [Read] Available}"},
      {"each scope brings back the record it hid",
       {{"declare x [Read]", "ok"},
        {"enter_scope", "ok"},
        {"declare x [Write]", "ok"},
        {"enter_scope", "ok"},
        {"enter_scope", "ok"},
        {"declare x [Owned]", "ok"},
        {"declare y", "ok"},
        {"exit_scope", "ok"},
        {"identity x", "[Write]"},
        {"state y", "absent"},
        {"exit_scope", "ok"},
        {"identity x", "[Write]"},
        {"exit_scope", "ok"},
        {"identity x", "[Read]"}},
       "depth=0 scopes=1 {x: S [Read] Available}"},
      {"a name new to the inner scope is simply forgotten",
       {{"enter_scope", "ok"},
        {"declare x [Read]", "ok"},
        {"enter_scope", "ok"},
        {"declare y [Write]", "ok"},
        {"exit_scope", "ok"},
        {"identity y", "none"},
        {"identity x", "[Read]"}},
       "depth=1 scopes=2 {x: S [Read] Available}"},
  });
}

}  // namespace
}  // namespace kivo::test

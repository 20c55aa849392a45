/*
 * Checks the borrow checker from two sides. Scripts of one-line operations go through run, which
 * calls the checker's methods directly, and after a refusal snapshot must show the state it showed
 * before. Parsed expressions and statements go through check, where a false answer must match one
 * filed diagnostic. The reporter is shared between tests, so it is cleared around each test and
 * again before each row of the walk table, while a checker lives for one case and carries moves,
 * borrows and scopes from one step or source to the next.
 */
#include "frontend/borrow_enhanced.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "diagnostics/reporter.hpp"
#include "frontend/parser/expr.hpp"
#include "frontend/parser/stmt.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"
#include "support/text.hpp"

namespace kivo::test {
namespace {

namespace ast = frontend::ast;
using diagnostics::DiagnosticReporter;
using diagnostics::TL_REPORTER;
using frontend::borrow_enhanced::EnhancedBorrowChecker;
using middle::resolver::Resolver;
using middle::types::Type;
using middle::types::TypeTag;
using middle::types::lifetime::Lifetime;

// Diagnostics collect in a reporter that outlives a single test, so both ends clear it: one left
// over from elsewhere would break the exact lists compared here, and one left behind would reach
// the next test.
class BorrowEnhanced : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    TL_REPORTER.with([](DiagnosticReporter& r) { r.clear(); });
  }
  void TearDown() override {
    TL_REPORTER.with([](DiagnosticReporter& r) { r.clear(); });
    InTempDir::TearDown();
  }
};

// "scopes=2 {s: S moved, x: i64 borrowed 1 'a}": everything a refusal must
// leave alone and a walk may change.
std::string snapshot(const EnhancedBorrowChecker& c) {
  std::vector<std::string> vars;
  // The expected strings rely on the iteration going by name, not by order of declaration: with c
  // declared first and a later, the text still reads {a: i64, c: bool}.
  for (const auto& [name, info] : c.variables) {
    std::string text = fmt::format("{}: {}", name, info.ty.display_name());
    // Markers are added in a fixed order and an unset one leaves no trace, so a released borrow
    // reads like one never taken, except for a lifetime that stays recorded: after borrow_mut x 'a
    // and release_mut x the text is x: S 'a.
    if (info.moved) text += " moved";
    if (info.mutably_borrowed) text += " borrowed mut";
    if (info.immutable_borrows > 0) text += fmt::format(" borrowed {}", info.immutable_borrows);
    if (info.lifetime) text += " " + info.lifetime->display_name();
    vars.push_back(std::move(text));
  }
  return fmt::format("scopes={} {{{}}}", c.scopes.size(), support::join(vars, ", "));
}

// "'a" names a lifetime, "'L3" is lifetime variable 3, "'static" the static one.
Lifetime lifetime_of(std::string_view text) {
  // The static case has to come before the fallback, which would otherwise turn 'static into an
  // ordinary lifetime named static.
  if (text == "'static") return Lifetime::static_();
  // What follows 'L must start with digits, as std::stoul throws otherwise; 'L12 drops two
  // characters and gives variable 12. A named lifetime in these scripts therefore can't begin with
  // a capital L.
  if (text.starts_with("'L")) return Lifetime::variable(static_cast<uint32_t>(std::stoul(std::string(text.substr(2)))));
  return Lifetime::named(std::string(text.substr(1)));
}

std::vector<std::string> words_of(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Runs one line of an operations script: "declare x" (type S), "declare x
// i64", "borrow x 'a", "release_mut x", "constraint 'L1 'a", "solve",
// "can_use x", ... Answers "ok", the failure text, or "true"/"false".
std::string run(EnhancedBorrowChecker& c, std::string_view line) {
  std::vector<std::string> w = words_of(line);
  auto status = [](const support::Status& s) { return s.ok() ? std::string("ok") : s.error(); };
  // The lifetime is the optional third word: borrow x 'a passes 'a, while borrow x passes nullopt.
  auto lifetime = [&]() -> std::optional<Lifetime> {
    if (w.size() < 3) return std::nullopt;
    return lifetime_of(w[2]);
  };
  // at throws std::out_of_range when a word is absent, so a script line with too few words ends
  // the test instead of reading past the vector.
  const std::string& op = w.at(0);
  // The comma runs the call first and then yields ok as the answer, so these operations have no
  // failure text to report.
  if (op == "enter_scope") return c.enter_scope(), "ok";
  if (op == "exit_scope") return c.exit_scope(), "ok";
  if (op == "solve") return status(c.solve_lifetimes());
  if (op == "constraint") return c.add_lifetime_constraint(lifetime_of(w.at(1)), lifetime_of(w.at(2))), "ok";
  // Operations without a variable are dealt with above this point, since solve, enter_scope and
  // exit_scope have no second word and at(1) would throw for them.
  const std::string& name = w.at(1);
  // The type word is read only when there are more than two words: declare x gives x: S, and
  // declare x i64 gives x: i64.
  if (op == "declare") return status(c.declare(name, w.size() > 2 ? Type::from_string(w[2]) : Type::named("S")));
  if (op == "move") return status(c.move_variable(name));
  if (op == "borrow") return status(c.borrow_immutably(name, lifetime()));
  if (op == "borrow_mut") return status(c.borrow_mutably(name, lifetime()));
  if (op == "release") return status(c.release_immutable_borrow(name));
  if (op == "release_mut") return status(c.release_mutable_borrow(name));
  if (op == "can_use") return c.can_use(name) ? "true" : "false";
  // A misspelt operation is recorded as a failure, and the empty answer then matches no expected
  // step in the table either.
  ADD_FAILURE() << "unknown script line: " << line;
  return "";
}

TEST_F(BorrowEnhanced, enhanced_borrow_ops) {
  struct Step {
    std::string line;
    std::string expected;
  };
  struct Case {
    std::string what;
    std::vector<Step> steps;
    std::string final_state;  // empty: not looked at
  };
  // Adding a constraint answers ok even when it conflicts, and the conflict shows up only at
  // solve: 'L1 is tied to 'a, so the second constraint ends up comparing 'a with 'b, two different
  // names. An exit_scope at scopes=0 also answers ok and leaves x in place.
  const Case cases[] = {
      {"a declaration in a nested scope may not hide an outer one",
       {{"declare x", "ok"}, {"enter_scope", "ok"}, {"declare x", "Variable 'x' already declared"}},
       "scopes=2 {x: S}"},
      {"leaving the scope that holds x frees the name",
       {{"enter_scope", "ok"},
        {"declare x", "ok"},
        {"enter_scope", "ok"},
        {"declare x", "Variable 'x' already declared"},
        {"exit_scope", "ok"},
        {"can_use x", "true"},
        {"exit_scope", "ok"},
        {"can_use x", "false"},
        {"declare x i64", "ok"}},
       "scopes=1 {x: i64}"},
      {"a borrowed value cannot move until the borrow is released",
       {{"declare x", "ok"},
        {"borrow x", "ok"},
        {"move x", "Cannot move 'x': still borrowed or not owned"},
        {"can_use x", "true"},
        {"release x", "ok"},
        {"move x", "ok"},
        {"can_use x", "false"},
        {"borrow_mut x", "Cannot mutably borrow 'x': already borrowed"},
        {"borrow x", "Cannot immutably borrow 'x': already mutably borrowed"},
        {"move x", "Cannot move 'x': still borrowed or not owned"}},
       "scopes=1 {x: S moved}"},
      {"shared borrows exclude a mutable one and are released one at a time",
       {{"declare x", "ok"},
        {"borrow x", "ok"},
        {"borrow x", "ok"},
        {"borrow_mut x", "Cannot mutably borrow 'x': already borrowed"},
        {"release x", "ok"},
        {"release x", "ok"},
        {"release x", "No immutable borrow to release for 'x'"},
        {"borrow_mut x", "ok"}},
       "scopes=1 {x: S borrowed mut}"},
      {"a mutable borrow excludes every other borrow until released",
       {{"declare x", "ok"},
        {"release_mut x", "No mutable borrow to release for 'x'"},
        {"borrow_mut x 'a", "ok"},
        {"borrow x", "Cannot immutably borrow 'x': already mutably borrowed"},
        {"borrow_mut x", "Cannot mutably borrow 'x': already borrowed"},
        {"move x", "Cannot move 'x': still borrowed or not owned"},
        {"release_mut x", "ok"},
        {"release_mut x", "No mutable borrow to release for 'x'"}},
       "scopes=1 {x: S 'a}"},
      {"each borrow replaces the recorded lifetime",
       {{"declare x", "ok"}, {"borrow x 'a", "ok"}, {"borrow x 'static", "ok"}},
       "scopes=1 {x: S borrowed 2 'static}"},
      {"an unknown name is refused by every operation",
       {{"move q", "Variable 'q' not found"},
        {"borrow q", "Variable 'q' not found"},
        {"borrow_mut q", "Variable 'q' not found"},
        {"release q", "Variable 'q' not found"},
        {"release_mut q", "Variable 'q' not found"},
        {"can_use q", "false"},
        {"declare x", "ok"},
        {"move X", "Variable 'X' not found"}},
       "scopes=1 {x: S}"},
      {"the first scope can be left; later variables are then never forgotten",
       {{"declare a", "ok"},
        {"exit_scope", "ok"},
        {"can_use a", "false"},
        {"declare x", "ok"},
        {"exit_scope", "ok"},
        {"can_use x", "true"},
        {"declare x", "Variable 'x' already declared"}},
       "scopes=0 {x: S}"},
      {"conflicting outlives constraints fail with the solver's text",
       {{"constraint 'L1 'a", "ok"},
        {"constraint 'L1 'b", "ok"},
        {"solve", "Failed to satisfy lifetime constraint: 'L1 outlives 'b - Lifetime mismatch: 'a vs 'b"}},
       ""},
      {"constraints that agree solve", {{"constraint 'L1 'a", "ok"}, {"constraint 'L2 'L1", "ok"}, {"solve", "ok"}}, ""},
  };
  for (const Case& c : cases) {
    EnhancedBorrowChecker checker = EnhancedBorrowChecker::new_();
    std::string script;
    for (const Step& step : c.steps) {
      script += step.line + "; ";
      // Taken before each step because a refusal may leave no trace, such as a changed borrow
      // count or a replaced lifetime.
      std::string before = snapshot(checker);
      std::string got = run(checker, step.line);
      EXPECT_EQ(got, step.expected) << c.what << "\n  script: " << script;
      // can_use answers true or false without that being a refusal, so those words are set apart
      // together with ok; what remains is failure text.
      bool refused = got != "ok" && got != "true" && got != "false";
      if (refused) {
        EXPECT_EQ(snapshot(checker), before) << c.what << ": a refusal changed the state\n  script: " << script;
      }
    }
    // The constraint cases leave final_state empty, as snapshot doesn't print constraints.
    if (!c.final_state.empty()) {
      EXPECT_EQ(snapshot(checker), c.final_state) << c.what << "\n  script: " << script;
    }
  }
}

// ---- the walk ----------------------------------------------------------------

// One node to check: an expression (`f(s)` stays a call) or a statement
// (`f(s);` is an expression statement).
struct Source {
  bool statement;
  std::string text;
  bool expected;
};
Source expr(std::string text, bool expected) { return {false, std::move(text), expected}; }
Source stmt(std::string text, bool expected) { return {true, std::move(text), expected}; }

ast::AstNode parse(const Source& s) {
  auto r = s.statement ? frontend::parser::stmt::parse_stmt(s.text) : frontend::parser::expr::parse_expr(s.text);
  // The parser may succeed and still stop early, so leftover text other than white space counts as
  // a failure too; otherwise a row could test a shorter node than the one it spells out. The short
  // circuit means rest is read only after a successful parse.
  if (!r.ok() || !support::trim_white_space(r.rest()).empty()) {
    ADD_FAILURE() << "does not parse whole: " << s.text;
    // ADD_FAILURE doesn't leave the function, so a plain literal is returned to let the caller go
    // on.
    return ast::Lit{0};
  }
  return r.value();
}

// "EE4001 Borrow error: ..." per filed diagnostic; anything but a bare error
// shows up as a difference.
std::vector<std::string> filed() {
  // The lines are built as owned strings while the reporter is at hand inside with, so the result
  // stays valid after a later clear.
  return TL_REPORTER.with([](DiagnosticReporter& r) {
    std::vector<std::string> out;
    for (const auto& d : r.diagnostics) {
      std::string line = fmt::format("{} {}", d.code.value_or("-"), d.message);
      if (d.severity != diagnostics::Severity::Error) line += " [not an error]";
      // One extra field is enough to add the marker, so the expected lines also state that there
      // is no suggestion, span, help, note or context.
      if (!d.suggestions.empty() || d.span || d.help || d.note || d.context) line += " [extra fields]";
      out.push_back(std::move(line));
    }
    return out;
  });
}

TEST_F(BorrowEnhanced, enhanced_borrow_check) {
  // S is a named type, moved by being passed to a call, while i64 is copied. Checking f(s) twice
  // therefore fails the second time for S and passes both times for I64.
  const Type S = Type::named("S");
  const Type I64 = Type::from_tag(TypeTag::I64);
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, Type>> declared;
    std::vector<Source> sources;  // checked in turn by one checker
    std::vector<std::string> diagnostics;
    std::string final_state;
  };
  // The rows also pin the order of evaluation. In p.x = q the undeclared q is reported with EE4001
  // before the target could give EE4003. In v[f(v)] = 1 the first look at v passes, the index then
  // moves it, and the later mutable access gives EE4002.
  const Case cases[] = {
      {"a let declares its name with the value's type",
       {},
       {stmt("let a = 1;", true)},
       {},
       "scopes=1 {a: i64}"},
      {"a second let of the same name is refused",
       {},
       {stmt("let a = 1;", true), stmt("let a = 2;", false)},
       {"EE4001 Borrow error: Variable 'a' already declared"},
       "scopes=1 {a: i64}"},
      {"a second let is refused at any depth",
       {{"c", Type::from_tag(TypeTag::Bool)}},
       {stmt("let a = 1;", true), stmt("if c { while c { let a = 2; } }", false)},
       {"EE4001 Borrow error: Variable 'a' already declared"},
       "scopes=1 {a: i64, c: bool}"},
      {"a let inside an if body is forgotten after it",
       {{"c", Type::from_tag(TypeTag::Bool)}},
       {stmt("if c { let a = 1; } else { let b = a; }", false)},
       {"EE4001 Borrow error: Cannot use variable 'a'"},
       "scopes=1 {c: bool}"},
      {"patterns other than a name declare nothing",
       {},
       {stmt("let (a, b) = 1;", true), stmt("let n: i64 = 1;", true)},
       {},
       "scopes=1 {}"},
      {"passing a value of a named type moves it",
       {{"s", S}},
       {expr("f(s)", true), expr("f(s)", false)},
       {"EE4001 Borrow error: Cannot use variable 's'"},
       "scopes=1 {s: S moved}"},
      {"i64 is copied into calls", {{"s", I64}}, {expr("f(s)", true), expr("f(s)", true)}, {}, "scopes=1 {s: i64}"},
      {"bool is copied into calls",
       {{"s", Type::from_tag(TypeTag::Bool)}},
       {expr("f(s)", true), expr("g(s, s)", true)},
       {},
       "scopes=1 {s: bool}"},
      {"str is copied into calls",
       {{"s", Type::from_tag(TypeTag::Str)}},
       {expr("f(s)", true), expr("f(s)", true)},
       {},
       "scopes=1 {s: str}"},
      {"i32 is copied into calls",
       {{"s", Type::from_tag(TypeTag::I32)}},
       {expr("f(s)", true), expr("f(s)", true)},
       {},
       "scopes=1 {s: i32}"},
      {"other scalars still move",
       {{"s", Type::from_tag(TypeTag::U8)}},
       {expr("f(s)", true), expr("f(s)", false)},
       {"EE4001 Borrow error: Cannot use variable 's'"},
       "scopes=1 {s: u8 moved}"},
      {"a method call borrows its receiver and keeps the borrow",
       {{"x", S}},
       {expr("x.len()", true), expr("x.len()", true), expr("f(x)", false)},
       {"EE4001 Borrow error: Cannot move 'x': still borrowed or not owned"},
       "scopes=1 {x: S borrowed 2}"},
      {"&mut of an undeclared name",
       {},
       {expr("&mut y", false)},
       {"EE4001 Borrow error: Variable 'y' not found"},
       "scopes=1 {}"},
      {"& and &mut take borrows that exclude each other",
       {{"y", S}},
       {expr("&y", true), expr("&mut y", false)},
       {"EE4001 Borrow error: Cannot mutably borrow 'y': already borrowed"},
       "scopes=1 {y: S borrowed 1}"},
      {"other unary operators only use the operand",
       {{"y", S}},
       {expr("-y", true), expr("!q", false)},
       {"EE4001 Borrow error: Cannot use variable 'q'"},
       "scopes=1 {y: S}"},
      {"a field is no assignment target", {{"p", S}}, {stmt("p.x = 1;", false)}, {"EE4003 Borrow error: Invalid assignment target"}, "scopes=1 {p: S}"},
      {"an element of an undeclared variable",
       {},
       {stmt("v[0] = 1;", false)},
       {"EE4001 Borrow error: Cannot use variable 'v'"},
       "scopes=1 {}"},
      {"an element of a moved variable",
       {{"v", S}},
       {expr("f(v)", true), stmt("v[0] = 1;", false)},
       {"EE4001 Borrow error: Cannot use variable 'v'"},
       "scopes=1 {v: S moved}"},
      {"an index that moves its base",
       {{"v", S}},
       {stmt("v[f(v)] = 1;", false)},
       {"EE4002 Borrow error: Cannot mutably access 'v'"},
       "scopes=1 {v: S moved}"},
      {"an element of a usable variable", {{"v", S}}, {stmt("v[0] = 1;", true)}, {}, "scopes=1 {v: S}"},
      {"assigning a usable variable leaves it as it was",
       {{"x", S}},
       {stmt("x = 1;", true)},
       {},
       "scopes=1 {x: S}"},
      {"assigning a moved variable carries the declaration refusal",
       {{"x", S}},
       {expr("f(x)", true), stmt("x = 1;", false)},
       {"EE4001 Borrow error: Variable 'x' already declared"},
       "scopes=1 {x: S moved}"},
      {"assigning an unknown name declares it", {}, {stmt("y = 1;", true)}, {}, "scopes=1 {y: i64}"},
      {"the value is checked before the target",
       {},
       {stmt("p.x = q;", false)},
       {"EE4001 Borrow error: Cannot use variable 'q'"},
       "scopes=1 {}"},
      {"operands are checked left to right",
       {},
       {expr("a + b", false)},
       {"EE4001 Borrow error: Cannot use variable 'a'"},
       "scopes=1 {}"},
      {"a return uses its value", {{"s", S}}, {expr("f(s)", true), stmt("return s;", false)}, {"EE4001 Borrow error: Cannot use variable 's'"}, ""},
      {"a for loop binds its variable inside its own scope",
       {{"xs", S}},
       {stmt("for i in xs { let j = i; }", true), stmt("for i in xs { let j = i; }", true)},
       {},
       "scopes=1 {xs: S}"},
      {"a for loop variable may not take a known name",
       {{"xs", S}, {"i", I64}},
       {stmt("for i in xs { }", false)},
       {"EE4001 Borrow error: Variable 'i' already declared"},
       "scopes=1 {i: i64, xs: S}"},
      {"an else branch has its own scope",
       {{"c", Type::from_tag(TypeTag::Bool)}},
       {stmt("if c { let a = 1; } else { let a = 2; }", true), stmt("let a = 3;", true)},
       {},
       "scopes=1 {a: i64, c: bool}"},
      {"expression statements, functions and loops are not looked into",
       {{"s", S}},
       {stmt("f(s);", true), stmt("fn g() { let s = 1; }", true), stmt("loop { f(s) }", true)},
       {},
       "scopes=1 {s: S}"},
  };
  Resolver resolver;
  for (const Case& c : cases) {
    TL_REPORTER.with([](DiagnosticReporter& r) { r.clear(); });
    EnhancedBorrowChecker checker;
    // ASSERT leaves the whole test at the first setup failure, since the sources below would mean
    // nothing without their variables.
    for (const auto& [name, ty] : c.declared) ASSERT_TRUE(checker.declare(name, ty).ok()) << c.what;
    for (const Source& s : c.sources) {
      // Counted before each check because diagnostics pile up over the case: when f(s) is checked
      // twice for S, the count goes from 0 to 0, then from 0 to 1.
      size_t before = filed().size();
      bool got = checker.check(parse(s), resolver);
      EXPECT_EQ(got, s.expected) << c.what << "\n  checking: " << s.text;
      // A false answer files exactly one diagnostic, a true one none.
      EXPECT_EQ(filed().size() - before, got ? 0u : 1u) << c.what << "\n  checking: " << s.text;
    }
    EXPECT_EQ(filed(), c.diagnostics) << c.what;
    // An empty string here means the row doesn't look at the state, which is different from
    // scopes=1 {}, the text for a checker without variables.
    if (!c.final_state.empty()) {
      EXPECT_EQ(snapshot(checker), c.final_state) << c.what;
    }
  }
}

// A walk that fails inside nested scopes closes them on the way out, and
// the borrows and moves made before the failure stay.
TEST_F(BorrowEnhanced, a_failed_walk_keeps_what_it_did) {
  Resolver resolver;
  EnhancedBorrowChecker checker;
  ASSERT_TRUE(checker.declare("s", Type::named("S")).ok());
  ASSERT_TRUE(checker.declare("c", Type::from_tag(TypeTag::Bool)).ok());
  // s.len() takes the first shared borrow and &s the second, so the move in g(s) is refused with
  // the count at 2. The names n, t and u were declared in the inner scopes and are gone from the
  // snapshot, which shows scopes=1 again.
  EXPECT_FALSE(checker.check(parse(stmt("while c { let n = s.len(); t = 1; if c { let u = &s; let v = g(s); } }", false)), resolver));
  EXPECT_EQ(snapshot(checker), "scopes=1 {c: bool, s: S borrowed 2}");
  EXPECT_EQ(filed(), std::vector<std::string>{"EE4001 Borrow error: Cannot move 's': still borrowed or not owned"});
}

// `a + a + ...` nests one level per operator; the walk reaches the bottom.
TEST_F(BorrowEnhanced, long_operator_chains_are_walked_to_the_bottom) {
  ast::AstNode chain = ast::Var{"m"};
  // Each turn puts the chain so far on the left, so m ends up 40,000 levels down and the outermost
  // node is the last addition.
  for (int i = 0; i < 40'000; ++i) chain = ast::BinaryOp{"+", std::move(chain), ast::Lit{1}};
  Resolver resolver;
  EnhancedBorrowChecker checker;
  // m is never declared, so the refusal can only come from reaching the innermost operand; a walk
  // that stopped early without an error would answer true and file nothing.
  EXPECT_FALSE(checker.check(chain, resolver));
  EXPECT_EQ(filed(), std::vector<std::string>{"EE4001 Borrow error: Cannot use variable 'm'"});
}

}  // namespace
}  // namespace kivo::test

/*
 * Tests the resolver's type check at three levels: the whole driver `Resolver::typecheck`, the
 * legacy checker it can fall back to, and the move checker. The driver tests parse source,
 * register the items and compare the answer, the filed diagnostics or the kept findings. The other
 * tests hand syntax nodes straight to `check_node`, `infer_type`, `ctfe_eval` or the borrow
 * checker. Diagnostics collect in the thread's reporter, so tests that compare them empty it with
 * `take_filed` right before the call under test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/ast_build.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

using namespace kivo::middle::resolver;
using namespace kivo::testing::build;
using kivo::diagnostics::Diagnostic;
using kivo::diagnostics::TL_REPORTER;
using kivo::frontend::borrow::OwnershipState;
using kivo::middle::types::ArraySize;
using kivo::middle::types::Type;
using kivo::middle::types::TypeTag;

using kivo::test::parse_items;
using kivo::test::take_filed;

// "E2001 error: message" per filed diagnostic, with "+suggestion" when it has any.
std::vector<std::string> filed_lines() {
  std::vector<std::string> out;
  for (const Diagnostic& d : take_filed()) {
    std::string line = d.code.value_or("") + (d.severity == kivo::diagnostics::Severity::Error ? " error: " : " warning: ") + d.message;
    if (!d.suggestions.empty()) line += " +suggestion";
    out.push_back(line);
  }
  return out;
}

// Comparing one text instead of two vectors makes a failed expectation print the lines in full; an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

class TypecheckDriver : public kivo::test::InTempDirWithReporter {};

// `f` wants a pair and gets a triple, which the constraint check sees as an arity error alone and
// leaves to the legacy checker. That one passes it: the call is the trailing expression of `g`, a
// place it does not visit, as `ChecksTheTabledKinds` shows.
constexpr const char* kTupleArity =
    "fn f(p: (i64, i64)) -> i64 { 0 }\n"
    "fn g(q: (i64, bool, i64)) -> i64 { f(q) }\n";
// Binding it could only give wrong values.
constexpr const char* kShortTuplePattern = "fn main() -> i64 { let t = (1, 2, 3); let (a, b) = t; a }\n";

TEST_F(TypecheckDriver, AnswersAndFilesPerOutcome) {
  struct Case {
    std::string what;
    std::string source;
    bool answer;
    std::vector<std::string> filed;
  };
  // A mismatch fails at once with E2001, while an arity error alone files W0003 and leaves the
  // answer to the legacy checker. In the last case `a` and `b` both call `h` with too few
  // arguments, so two E2007 lines show that the check goes on after the first failing item.
  const Case cases[] = {
      {"empty program", "", true, {}},
      {"mismatch", "fn f(x: i64) -> i64 { x }\nfn main() -> i64 { f(\"hi\"); 7 }\n", false,
       {"E2001 error: Type checking failed +suggestion",
        "E2001 error:   Type error: Cannot use string as integer: expected i64, found str +suggestion"}},
      {"well typed", "fn f(x: i64) -> i64 { x }\nfn main() -> i64 { f(3); 7 }\n", true, {}},
      {"arity only: fallback passes", kTupleArity, true, {"W0003 warning: Using fallback type checking"}},
      {"a tuple pattern of another length than its value", kShortTuplePattern, false,
       {"E2001 error: Type checking failed +suggestion",
        "E2001 error:   Type error: Tuple pattern has 2 elements but type has 3 +suggestion"}},
      {"fallback fails in the first item, later items still checked",
       std::string("fn a() -> i64 { h(1, 2); 0 }\nfn h(x: i64, y: i64, z: i64) -> i64 { x }\n") + kTupleArity +
           "fn b() -> i64 { h(1); 0 }\n",
       false,
       {"W0003 warning: Using fallback type checking", "E2007 error: h expects 3 arguments, got 2 +suggestion",
        "E2007 error: h expects 3 arguments, got 1 +suggestion"}},
  };
  for (const Case& c : cases) {
    Resolver resolver;
    ast::Nodes items = parse_items(c.source);
    // The items are registered before the check starts, because a body may call a function defined
    // further down, as `a` calls `h`.
    for (const ast::AstNode& item : items) resolver.register_(item);
    // Drops what parsing and registering may have filed, so the comparison covers `typecheck`
    // alone.
    take_filed();
    const bool answer = resolver.typecheck(items);
    EXPECT_EQ(answer, c.answer) << c.what << "\n" << c.source;
    EXPECT_EQ(joined(filed_lines()), joined(c.filed)) << c.what << "\n" << c.source;
  }
}

// What made the answer false, one line per finding, for the driver to show.
TEST_F(TypecheckDriver, KeepsTheFindingsOfAFailedCheck) {
  struct Case {
    std::string what;
    std::string source;
    std::vector<std::string> findings;
  };
  // The bare `nowhere` is an unknown name to the move checker, but its finding is kept just when
  // the type check fails: it is listed beside the bad `g`, while beside a passing `main` the list
  // stays empty. In the last case, indexing an i64 asks for a slice of an unknown element, shown
  // as `[_]` so that the text does not depend on variable numbering.
  const Case cases[] = {
      {"mismatches name their function",
       "fn f(x: i64) -> i64 { x }\nfn main() -> i64 { f(\"hi\"); 7 }\nfn g() -> bool { 1 }\n",
       {"in `main`: Cannot use string as integer: expected i64, found str",
        "in `g`: Cannot use boolean as integer: expected bool, found i64"}},
      {"legacy findings name their item",
       std::string("fn a() -> i64 { h(1, 2); 0 }\nfn h(x: i64, y: i64, z: i64) -> i64 { x }\n") + kTupleArity,
       {"in `a`: h expects 3 arguments, got 2"}},
      {"the move checker's findings stand beside them", "fn g() -> bool { 1 }\nnowhere\n",
       {"in `g`: Cannot use boolean as integer: expected bool, found i64", "Cannot find `nowhere` in this scope"}},
      {"a passing check has none", "fn main() -> i64 { 7 }\nnowhere\n", {}},
      {"a tuple pattern of another length names its function", kShortTuplePattern,
       {"in `main`: Tuple pattern has 2 elements but type has 3"}},
      {"type variables show without their numbers", "fn f(n: i64) -> i64 { n[0] }\n",
       {"in `f`: Type mismatch: expected [_], found i64"}},
  };
  for (const Case& c : cases) {
    Resolver resolver;
    ast::Nodes items = parse_items(c.source);
    for (const ast::AstNode& item : items) resolver.register_(item);
    (void)resolver.typecheck(items);
    EXPECT_EQ(joined(resolver.typecheck_findings()), joined(c.findings)) << c.what << "\n" << c.source;
  }
}

// Programs as a user of a Rust-like language writes them (enums matched
// with payloads, methods, shadowing, loops over arrays and vectors, closures,
// strings, early returns, references, generics) pass the check.
TEST_F(TypecheckDriver, RealisticProgramsPassTheCheck) {
  // The path starts at KIVO_SOURCE_DIR because the fixture has changed the working directory, from
  // which a path relative to the source tree would find nothing.
  const std::filesystem::path corpus =
      std::filesystem::path(KIVO_SOURCE_DIR) / "tests" / "middle" / "resolver" / "typecheck_corpus";
  size_t checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (entry.path().extension() != ".k") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = kivo::frontend::parser::top_level::parse_kivo(text.str());
    // The parser can succeed and still leave text unread, so `rest` must be empty too; otherwise
    // the tail of a program would go unchecked.
    ASSERT_TRUE(parsed.ok() && parsed.rest().empty()) << entry.path();
    Resolver resolver;
    // Macros are expanded first, so that registration and the check both see the resulting items.
    auto expanded = resolver.expand_macros(parsed.value());
    ASSERT_TRUE(expanded.ok()) << entry.path() << ": " << expanded.error();
    for (const ast::AstNode& item : *expanded) resolver.register_(item);
    EXPECT_TRUE(resolver.typecheck(*expanded)) << entry.path() << "\n" << joined(resolver.typecheck_findings());
    ++checked;
  }
  // Without this, a corpus with no `.k` files would pass without a single check.
  EXPECT_GT(checked, 0u);
}

TEST_F(TypecheckDriver, DeniedFallbackWarningBecomesAnError) {
  TL_REPORTER.with([](kivo::diagnostics::DiagnosticReporter& r) {
    // Deny raises W0003 to an error and marks its message with `[deny]`, but the answer below
    // stays true: it comes from the legacy checker, not from the severity of what was filed.
    r.configure_warning("W0003", kivo::diagnostics::WarningLevel::Deny, "fallback");
  });
  Resolver resolver;
  ast::Nodes items = parse_items(kTupleArity);
  for (const ast::AstNode& item : items) resolver.register_(item);
  // Removes the diagnostics but not the level set above, on which the `[deny]` line below depends.
  take_filed();
  EXPECT_TRUE(resolver.typecheck(items));
  EXPECT_EQ(joined(filed_lines()), joined({"W0003 error: [deny] Using fallback type checking"}));
}

// ---- legacy checker ----

class LegacyChecker : public TypecheckDriver {};

Signature sig(std::vector<Type> params, Type ret) {
  Signature s;
  for (size_t k = 0; k < params.size(); ++k) s.params.emplace_back("p" + std::to_string(k), params[k]);
  s.ret = std::move(ret);
  return s;
}
Type t(TypeTag tag) { return Type::from_tag(tag); }
Type vec(TypeTag element, uint64_t lanes) {
  return Type{Type::Vector{Type::from_tag(element), ArraySize::literal(lanes)}};
}
ast::AstNode typed_let(std::string name, std::string ty, ast::AstNode value) {
  return ast::Let{false, V(std::move(name)), std::move(ty), std::move(value)};
}

TEST_F(LegacyChecker, ChecksTheTabledKinds) {
  struct Case {
    std::string what;
    ast::AstNode node;
    bool answer;
    std::vector<std::string> filed;
  };
  // The answer and the filed diagnostics are separate results. An unknown function files E2006 yet
  // passes, and an i32 call bound to an i64 name fails without filing, while u8 into i64 passes.
  // The last two rows hide `f3()`, which lacks its three arguments, in a loop body and in a
  // trailing expression; their true answer shows that neither is visited.
  const Case cases[] = {
      {"unknown plain name", call("g"), true, {"E2006 error: Unknown function g +suggestion"}},
      {"path name", call("m::g"), true, {}},
      {"generic name", call("g<i64>"), true, {}},
      {"arity, arguments still checked", call("f3", {L(1), call("nope")}), false,
       {"E2007 error: f3 expects 3 arguments, got 2 +suggestion", "E2006 error: Unknown function nope +suggestion"}},
      {"argument type by equality", call("f1", {call("r32")}), false,
       {"E2008 error: Argument 1 to f1 has type i32, expected i64 +suggestion"}},
      {"&& right operand", bin("&&", B(true), L(1)), false,
       {"E2019 error: Right operand of '&&' must be bool, got i64 +suggestion"}},
      {"mixed +", bin("+", L(1), B(true)), false,
       {"E2038 error: Type mismatch in binary operation '+': i64 vs bool +suggestion"}},
      {"while condition", while_(L(1), {}), false,
       {"E2019 error: While condition must be bool, got i64 +suggestion"}},
      {"vector elements", bin("+", call("v64x4"), call("v32x4")), false,
       {"E2024 error: SIMD vector element type mismatch in '+': i64 vs i32 +suggestion"}},
      {"vector lanes", bin("+", call("v64x4"), call("v64x8")), false,
       {"E2024 error: SIMD vector size mismatch in '+': 4 vs 8 +suggestion"}},
      {"literal fits i32", typed_let("a", "i32", L(5)), true, {}},
      {"i32 into i64", typed_let("a", "i64", call("r32")), false, {}},
      {"u8 into i64", typed_let("a", "i64", call("r8")), true, {}},
      {"for is not looked into", for_(V("i"), range(L(0), L(3)), {call("f3")}), true, {}},
      {"trailing expression is not visited", fn("h", {}, {}, call("f3")), true, {}},
  };
  Resolver resolver;
  // The functions without parameters serve as operands of a chosen type, since the legacy typing
  // takes a call's type from its signature: `r32()` is an i32, `v64x8()` a vector of eight i64.
  resolver.signatures.insert_or_assign("f3", sig({t(TypeTag::I64), t(TypeTag::I64), t(TypeTag::I64)}, t(TypeTag::I64)));
  resolver.signatures.insert_or_assign("f1", sig({t(TypeTag::I64)}, t(TypeTag::I64)));
  resolver.signatures.insert_or_assign("r32", sig({}, t(TypeTag::I32)));
  resolver.signatures.insert_or_assign("r8", sig({}, t(TypeTag::U8)));
  resolver.signatures.insert_or_assign("v64x4", sig({}, vec(TypeTag::I64, 4)));
  resolver.signatures.insert_or_assign("v32x4", sig({}, vec(TypeTag::I32, 4)));
  resolver.signatures.insert_or_assign("v64x8", sig({}, vec(TypeTag::I64, 8)));
  for (const Case& c : cases) {
    take_filed();
    EXPECT_EQ(resolver.check_node(c.node), c.answer) << c.what;
    EXPECT_EQ(joined(filed_lines()), joined(c.filed)) << c.what;
  }
}

TEST_F(LegacyChecker, TypesAndFoldsExpressions) {
  Resolver resolver;
  struct TypeCase {
    std::string what;
    ast::AstNode expr;
    Type expected;
  };
  const TypeCase types[] = {
      {"folded product", bin("*", L(2), L(3)), t(TypeTag::I64)},
      {"comparison", bin("<", V("a"), V("b")), t(TypeTag::Bool)},
      {"empty dict", ast::DictLit{}, Type::named("Map_i64_i64")},
      {"string", ast::StringLit{"s"}, t(TypeTag::Str)},
      {"range", range(L(0), L(3)), t(TypeTag::Range)},
  };
  for (const TypeCase& c : types)
    EXPECT_EQ(resolver.infer_type(c.expr).display_name(), c.expected.display_name()) << c.what;

  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct FoldCase {
    std::string what;
    ast::AstNode expr;
    std::optional<int64_t> expected;
  };
  // `nullopt` means that nothing was folded, as for `1 << 2`. Results wrap as 64-bit two's
  // complement: the minimum divided by -1 would be 2^63, one above the maximum, and becomes the
  // minimum again. Signed overflow is undefined in C++, so the folder can't rely on plain
  // `int64_t` arithmetic for these rows. Division cuts toward zero, so -7 / 2 gives -3 and not -4.
  const FoldCase folds[] = {
      {"division by zero", bin("/", L(7), L(0)), std::nullopt},
      {"max + 1 wraps", bin("+", L(kMax), L(1)), kMin},
      {"min / -1 wraps", bin("/", L(kMin), L(-1)), kMin},
      {"min - 1 wraps", bin("-", L(kMin), L(1)), kMax},
      {"truncating division", bin("/", L(-7), L(2)), -3},
      {"two-character operator", bin("<<", L(1), L(2)), std::nullopt},
      {"unknown name", V("nope"), std::nullopt},
  };
  for (const FoldCase& c : folds) EXPECT_EQ(resolver.ctfe_eval(c.expr), c.expected) << c.what;
}

// ---- move checker ----

class MoveChecker : public TypecheckDriver {};

TEST_F(MoveChecker, FollowsStatesAcrossItems) {
  // One item fed to the checker, with the answer and the diagnostics expected for that step alone.
  struct Step {
    ast::AstNode item;
    bool answer;
    std::vector<std::string> filed;
  };
  struct Case {
    std::string what;
    std::vector<Step> steps;
    std::string name;  // whose final state is checked; empty: none
    OwnershipState state = OwnershipState::Declared;
  };
  // The shared start of the cases on a moved `v`: passing a range to a call moves it, whereas a
  // literal such as 5 is copied and stays usable.
  auto moved_v = [] {
    return std::vector<Step>{{set("v", range(L(0), L(3))), true, {}}, {call("f", {V("v")}), true, {}}};
  };
  const std::string e3003_v = "E3003 error: Cannot find `v` in this scope +suggestion";
  auto with = [](std::vector<Step> steps, std::vector<Step> more) {
    for (Step& s : more) steps.push_back(std::move(s));
    return steps;
  };
  // In `f(v, v)` the first argument already moves `v`, so the second fails within the same call. A
  // method call leaves its receiver Borrowed, and an element assignment after it fails without a
  // diagnostic; in the reverse order both pass. Assigning a new value to a moved name makes it
  // Declared again.
  const Case cases[] = {
      {"fresh name", {{V("x"), false, {"E3003 error: Cannot find `x` in this scope +suggestion"}}}},
      {"copied value", {{set("x", L(5)), true, {}}, {call("f", {V("x")}), true, {}}}, "x", OwnershipState::Declared},
      {"second use after move", with(moved_v(), {{call("f", {V("v")}), false, {e3003_v}}}), "v", OwnershipState::Moved},
      {"moved by the first argument",
       {{set("v", range(L(0), L(3))), true, {}}, {call("f", {V("v"), V("v")}), false, {e3003_v}}}},
      {"method on a moved value",
       with(moved_v(), {{mcall(V("v"), "m"), false, {e3003_v, "E7002 error: Use of moved value: `v` has been consumed +suggestion"}}})},
      {"element assignment after borrow",
       {{set("v", L(1)), true, {}}, {mcall(V("v"), "m"), true, {}}, {assign(index(V("v"), L(0)), L(1)), false, {}}},
       "v", OwnershipState::Borrowed},
      {"method after element assignment",
       {{set("a", L(1)), true, {}}, {assign(index(V("a"), L(0)), L(1)), true, {}}, {mcall(V("a"), "m"), true, {}}},
       "a", OwnershipState::Borrowed},
      {"reassigning a moved name", with(moved_v(), {{set("v", L(2)), true, {}}, {call("f", {V("v")}), true, {}}}), "v",
       OwnershipState::Declared},
      {"let is not looked into", {{let("y", L(1)), true, {}}, {V("y"), false, {"E3003 error: Cannot find `y` in this scope +suggestion"}}}},
      {"function definitions record nothing", {{fn("h", {}, {set("z", L(1)), V("nope")}), true, {}}, {V("z"), false, {"E3003 error: Cannot find `z` in this scope +suggestion"}}}},
  };
  for (const Case& c : cases) {
    // One resolver per case, not per step: later steps need the states left by earlier ones, while
    // the cases reuse names such as `v` and must not see each other's.
    Resolver resolver;
    for (size_t k = 0; k < c.steps.size(); ++k) {
      take_filed();
      EXPECT_EQ(resolver.borrow_checker.value.check(c.steps[k].item, resolver), c.steps[k].answer) << c.what << " step " << k;
      EXPECT_EQ(joined(filed_lines()), joined(c.steps[k].filed)) << c.what << " step " << k;
    }
    if (!c.name.empty()) {
      const OwnershipState* state = resolver.borrow_checker.value.states.find(c.name);
      ASSERT_NE(state, nullptr) << c.what;
      EXPECT_EQ(static_cast<int>(*state), static_cast<int>(c.state)) << c.what;
    }
  }
}

}  // namespace

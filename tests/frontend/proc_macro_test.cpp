/*
 * Registers small test macros in a ProcMacroRegistry, invokes them through its derive,
 * function-like and attribute entry points, and checks either the returned nodes or the context
 * the macro received. The macro `record` copies that context into the shared `seen`, which a test
 * clears before the call and reads after it. The earlier tests cover lookup and hygiene, the later
 * ones how arguments turn into tokens.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "frontend/proc_macro.hpp"

namespace {

namespace ast = kivo::frontend::ast;
using namespace kivo::frontend::proc_macro;

// Puts success and failure into one string, so a test can compare either with a single EXPECT_EQ
// and a mismatch prints the error text.
std::string shown(const kivo::support::Result<ast::Nodes>& r) {
  return r ? ast::debug_text(r.value()) : "fails: " + r.error();
}

// This macro and the next return different literals so that the result tells which registration
// ran.
kivo::support::Result<ast::Nodes> gives_one(const ProcMacroContext&) { return ast::Nodes{ast::Lit{1}}; }
kivo::support::Result<ast::Nodes> gives_two(const ProcMacroContext&) { return ast::Nodes{ast::Lit{2}}; }

// The context of the last invocation of `record`.
std::optional<ProcMacroContext> seen;
// Keeps a copy, because the tests look at the context after the call that passed it by reference
// has ended. The empty list counts as success, so a failed call points to the registry and not to
// this macro.
kivo::support::Result<ast::Nodes> record(const ProcMacroContext& context) {
  seen = context;
  return ast::Nodes{};
}

const ast::AstNode kItem = ast::StructDef{"P", {}, {}, {}, {}, "", false, {}};

TEST(ProcMacroRegistry, LaterRegistrationOfOneKindReplacesTheEarlier) {
  ProcMacroRegistry registry;
  registry.register_proc_macro({"Debug", ProcMacroKind::Derive, gives_one});
  registry.register_proc_macro({"Debug", ProcMacroKind::Derive, gives_two});
  EXPECT_EQ(shown(registry.process_derive_macro("Debug", kItem)), "[Lit(2)]");
}

// Lookup goes by kind and name together: the second registration must not replace the first, as it
// would if the name alone were the key.
TEST(ProcMacroRegistry, EachKindFindsItsOwnMacroOfOneName) {
  ProcMacroRegistry registry;
  registry.register_proc_macro({"Debug", ProcMacroKind::Derive, gives_one});
  registry.register_proc_macro({"Debug", ProcMacroKind::Attribute, gives_two});
  EXPECT_EQ(shown(registry.process_derive_macro("Debug", kItem)), "[Lit(1)]");
  EXPECT_EQ(shown(registry.process_attribute_macro("Debug", {}, kItem)), "[Lit(2)]");
}

TEST(ProcMacroRegistry, NameOfAnotherKindFailsWithTheAskedKindsMessage) {
  enum class Ask { Derive, Function, Attribute };
  struct Case {
    ProcMacroKind registered;
    Ask asked;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {ProcMacroKind::Attribute, Ask::Derive, "fails: Unknown derive macro: X"},
      {ProcMacroKind::Derive, Ask::Function, "fails: Unknown function-like procedural macro: X"},
      {ProcMacroKind::FunctionLike, Ask::Attribute, "fails: Unknown attribute macro: X"},
  };
  for (const Case& c : cases) {
    // A fresh registry per row keeps X registered under one kind only, so a lookup that ignored
    // the kind would run `gives_one` and succeed instead of failing.
    ProcMacroRegistry registry;
    registry.register_proc_macro({"X", c.registered, gives_one});
    kivo::support::Result<ast::Nodes> got = ast::Nodes{};
    switch (c.asked) {
      case Ask::Derive: got = registry.process_derive_macro("X", kItem); break;
      case Ask::Function: got = registry.process_function_macro("X", {}); break;
      case Ask::Attribute: got = registry.process_attribute_macro("X", {}, kItem); break;
    }
    EXPECT_EQ(shown(got), c.expected) << "registered as kind " << static_cast<int>(c.registered);
  }
}

// One counter serves all names, so `y` gets 2 after two calls for `x`. The map holds one entry per
// name, and the second call for `x` replaces `x__0` with `x__1`.
TEST(ProcMacroRegistry, HygienicNamesAreNumberedAcrossNamesAndTheLastBindingIsKept) {
  ProcMacroRegistry registry;
  EXPECT_EQ(registry.generate_hygienic_id("x"), "x__0");
  EXPECT_EQ(registry.generate_hygienic_id("x"), "x__1");
  EXPECT_EQ(registry.generate_hygienic_id("y"), "y__2");
  const std::map<std::string, HygienicBinding> expected = {{"x", {"x", "x__1", 0}}, {"y", {"y", "y__2", 0}}};
  EXPECT_EQ(registry.hygienic_bindings, expected);
}

TEST(ProcMacroRegistry, MacroSeesTheHygieneStateAndFreshMetadata) {
  ProcMacroRegistry registry;
  registry.register_proc_macro({"m", ProcMacroKind::Derive, record});
  (void)registry.generate_hygienic_id("x");
  (void)registry.generate_hygienic_id("y");
  // Clears what an earlier test may have stored; otherwise the check below could pass without the
  // macro having run.
  seen.reset();
  ASSERT_TRUE(registry.process_derive_macro("m", kItem).ok());
  ASSERT_TRUE(seen.has_value());
  // Two names were made, with the numbers 0 and 1, so the counter stands at 2, the next number to
  // hand out.
  EXPECT_EQ(seen->hygiene_counter, 2u);
  EXPECT_EQ(seen->hygienic_bindings, registry.hygienic_bindings);
  EXPECT_EQ(seen->hygienic_bindings.size(), 2u);
  EXPECT_EQ(seen->metadata.module_path, std::vector<std::string>{"crate"});
  EXPECT_TRUE(seen->metadata.type_infos.empty());
  EXPECT_TRUE(seen->metadata.named_lists.empty());
  EXPECT_TRUE(seen->tokens.empty());
  ASSERT_TRUE(seen->input.has_value());
  EXPECT_EQ(ast::debug_text(*seen->input), ast::debug_text(kItem));
}

// ---- tokens ------------------------------------------------------------------

using T = ProcMacroToken;
T id(std::string s) { return token::Ident{std::move(s)}; }
T lit(std::string s) { return token::Literal{std::move(s)}; }
T punct(char c) { return token::Punct{c}; }

// Separators appear as comma tokens between arguments, and an array becomes a group with its own
// commas. Forms without a token of their own turn into placeholder names: the call at index 4
// gives `expr_4`, but the sum at index 2 inside the array gives `expr_0`, so a nested placeholder
// does not follow its place in the array.
TEST(ProcMacroTokens, FunctionLikeArgumentsBecomeTokensWithPlaceholdersForOtherForms) {
  struct Case {
    std::string what;
    ast::Nodes args;
    ProcMacroTokens expected;
  };
  const ast::AstNode array = ast::ArrayLit{{ast::Lit{1}, ast::Var{"b"}, ast::BinaryOp{"+", ast::Var{"c"}, ast::Lit{1}}}};
  const ast::AstNode call = ast::Call{std::nullopt, "f", {ast::Var{"x"}}, {}, false};
  const std::vector<Case> cases = {
      {"mixed",
       {ast::Lit{5}, ast::Var{"a"}, ast::StringLit{"s"}, array, call},
       {lit("5"), punct(','), id("a"), punct(','), lit("s"), punct(','),
        token::Group{'[', {lit("1"), punct(','), id("b"), punct(','), id("expr_0")}}, punct(','), id("expr_4")}},
      {"negative literal", {ast::Lit{-7}}, {lit("-7")}},
      {"no arguments", {}, {}},
  };
  for (const Case& c : cases) {
    ProcMacroRegistry registry;
    registry.register_proc_macro({"m", ProcMacroKind::FunctionLike, record});
    seen.reset();
    ASSERT_TRUE(registry.process_function_macro("m", c.args).ok()) << c.what;
    ASSERT_TRUE(seen.has_value());
    EXPECT_FALSE(seen->input.has_value()) << c.what;
    EXPECT_EQ(seen->tokens, c.expected) << c.what << "\n expected: " << debug_text(c.expected)
                                        << "\n got:      " << debug_text(seen->tokens);
  }
}

// Unlike in function-like arguments, the commas leave no tokens, and empty parts, as in `42,,`,
// vanish. A part made only of letters, digits and underscores is an identifier even if it looks
// numeric: `42` and `1e5` are identifiers, while the sign in `-3` and the point in `1.5` make
// literals.
TEST(ProcMacroTokens, AttributeArgumentsAreSplitAtCommasAndClassified) {
  struct Case {
    std::vector<std::string> args;
    ProcMacroTokens expected;
    std::string failure;  // empty when the call succeeds
  };
  // `k = v` gives three tokens, and `key=` keeps an empty identifier for its missing value. A
  // quoted part is taken whole, so the equals sign in `"a=b"` does not split it.
  const std::vector<Case> cases = {
      {{R"(a, "b", k = v, n = "q")", "-3, 1.5, 42,,"},
       {id("a"), lit("b"), id("k"), punct('='), id("v"), id("n"), punct('='), lit("q"), lit("-3"), lit("1.5"),
        id("42")},
       ""},
      {{"key="}, {id("key"), punct('='), id("")}, ""},
      {{R"("a=b")"}, {lit("a=b")}, ""},
      {{"1e5", "inf"}, {id("1e5"), id("inf")}, ""},
      {{"-INF", "+2.5e-3"}, {lit("-INF"), lit("+2.5e-3")}, ""},
      {{"+7", "-nan", "Infinity"}, {lit("+7"), lit("-nan"), id("Infinity")}, ""},
      {{"\u00e9t\u00e9_\u0663"}, {id("\u00e9t\u00e9_\u0663")}, ""},
      {{"\u3000 a \u00a0"}, {id("a")}, ""},
      {{"x y"}, {}, "Invalid attribute argument: x y"},
      {{"\""}, {}, "Invalid attribute argument: \""},
      {{"+-3"}, {}, "Invalid attribute argument: +-3"},
      {{"nan(1)"}, {}, "Invalid attribute argument: nan(1)"},
      {{"1.5.2"}, {}, "Invalid attribute argument: 1.5.2"},
      // Commas inside quotes split too.
      {{R"("a,b")"}, {}, "Invalid attribute argument: \"a"},
  };
  for (const Case& c : cases) {
    ProcMacroRegistry registry;
    registry.register_proc_macro({"m", ProcMacroKind::Attribute, record});
    seen.reset();
    auto got = registry.process_attribute_macro("m", c.args, kItem);
    std::string input = c.args.empty() ? "" : c.args.front();
    if (!c.failure.empty()) {
      EXPECT_EQ(shown(got), "fails: " + c.failure) << "input: " << input;
      // Arguments are converted before the macro is called, so a bad one has to leave `seen`
      // empty.
      EXPECT_FALSE(seen.has_value()) << "macro ran for " << input;
      continue;
    }
    ASSERT_TRUE(got.ok()) << "input: " << input << " fails: " << got.error();
    EXPECT_EQ(seen->tokens, c.expected) << "input: " << input << "\n expected: " << debug_text(c.expected)
                                        << "\n got:      " << debug_text(seen->tokens);
  }
}

// `x y` would fail by itself as an invalid argument; getting the unknown-macro message shows that
// the lookup comes first.
TEST(ProcMacroTokens, UnknownAttributeMacroFailsBeforeItsArgumentsAreRead) {
  ProcMacroRegistry registry;
  EXPECT_EQ(shown(registry.process_attribute_macro("m", {"x y"}, kItem)), "fails: Unknown attribute macro: m");
}

}  // namespace

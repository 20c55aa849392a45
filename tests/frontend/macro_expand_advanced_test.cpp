/*
 * Drives AdvancedMacroExpander through macro calls, attributes and its renaming step, using small
 * procedural macros defined here. A call goes to a registered function-like macro first, then to
 * the built-ins, then to declarative macros, and a failure in the first falls through to the next.
 * Output of procedural macros is renamed with a counter kept in the expander, so most tests build
 * a fresh expander to get predictable numbers. Attribute warnings go to the shared reporter, which
 * has to be emptied before a case that checks them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "frontend/macro_expand.hpp"
#include "frontend/macro_expand_advanced.hpp"
#include "frontend/proc_macro/builtin.hpp"
#include "middle/ast_build.hpp"

namespace {

namespace ast = kivo::frontend::ast;
namespace proc_macro = kivo::frontend::proc_macro;
using kivo::diagnostics::DiagnosticReporter;
using kivo::diagnostics::TL_REPORTER;
using namespace kivo::frontend::macro_expand_advanced;
using namespace kivo::testing::build;

std::string shown(const kivo::support::Result<ast::Nodes>& r) {
  return r ? ast::debug_text(r.value()) : "fails: " + r.error();
}

// "code message" of everything filed since the last call.
std::vector<std::string> take_filed() {
  return TL_REPORTER.with([](DiagnosticReporter& r) {
    std::vector<std::string> out;
    for (const auto& d : r.diagnostics) {
      out.push_back(std::string(kivo::diagnostics::to_string(d.severity)) + " " + d.code.value_or("") + " " +
                    d.message);
    }
    r.clear();
    return out;
  });
}

// The table is a std::map, so the names come out sorted and expected lists must be alphabetical.
std::vector<std::string> keys(const std::map<std::string, proc_macro::ProcMacroDef>& table) {
  std::vector<std::string> out;
  for (const auto& [name, def] : table) out.push_back(name);
  return out;
}

// Ignores its context and returns both a function and a loose variable, so a test can see renaming
// at the outer level and inside a body.
kivo::support::Result<ast::Nodes> makes_f_of_x(const proc_macro::ProcMacroContext&) {
  return Nodes{fn("f", {"a"}, {V("x")}), V("y")};
}
kivo::support::Result<ast::Nodes> always_fails(const proc_macro::ProcMacroContext&) {
  return kivo::support::fail("macro broke");
}

// Holds the context from the latest call of record, whose own result is empty. Reset it before
// each run, or a context from an earlier case could hide a macro that was not invoked.
std::optional<proc_macro::ProcMacroContext> seen;
kivo::support::Result<ast::Nodes> record(const proc_macro::ProcMacroContext& context) {
  seen = context;
  return Nodes{};
}

AstNode struct_p(ast::Params fields) {
  ast::StructDef s;
  s.name = "P";
  s.fields = std::move(fields);
  return s;
}

TEST(AdvancedExpander, StartsWithTheBuiltinAttributesAndDerivesOnly) {
  AdvancedMacroExpander expander = AdvancedMacroExpander::new_();
  EXPECT_EQ(keys(expander.proc_macros.attribute_macros), (std::vector<std::string>{"generate_builder", "test"}));
  EXPECT_EQ(keys(expander.proc_macros.derive_macros), (std::vector<std::string>{"Clone", "Copy", "Debug"}));
  EXPECT_TRUE(expander.proc_macros.function_macros.empty());
  EXPECT_TRUE(expander.declarative_macros.empty());
  EXPECT_EQ(expander.hygiene_counter, 0u);
}

TEST(AdvancedExpander, HygieneRenamesVariablesAndFunctionsWithAFreshCounterEach) {
  AdvancedMacroExpander expander;
  AstNode f = fn("f", {"a"}, {V("x"), expr_stmt(V("y"))}, V("x"));
  Nodes got = expander.apply_hygiene({f, V("z")}, 0);
  // New names have the form name__depth__counter. The function takes 0 at depth 0, its body runs
  // at depth 1 and takes 1 and 2 for the two uses of `x`, and `z` is back at depth 0 with 3. The
  // parameter `a` and the variable inside the expression statement keep their names.
  Nodes expected = {fn("f__0__0", {"a"}, {V("x__1__1"), expr_stmt(V("y"))}, V("x__1__2")), V("z__0__3")};
  EXPECT_EQ(debug_text(got), debug_text(expected));
  EXPECT_EQ(expander.hygiene_counter, 4u);
  // The counter is shared by later calls.
  EXPECT_EQ(debug_text(expander.apply_hygiene({V("z")}, 7)), debug_text(Nodes{V("z__7__4")}));
}

TEST(AdvancedExpander, MacroCallsTryProceduralThenBuiltinThenDeclarative) {
  struct Case {
    std::string what;
    std::string name;
    Nodes args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"vec", "vec", {L(1), L(2)}, debug_text(Nodes{ast::DynamicArrayLit{"", {L(1), L(2)}}})},
      {"empty vec", "vec", {}, debug_text(Nodes{ast::DynamicArrayLit{}})},
      {"println with too few arguments", "println", {ast::StringLit{"{} {}"}, L(1)},
       "fails: println! format string expects 2 arguments, got 1"},
      {"format without arguments", "format", {}, "fails: format! requires at least a format string"},
      {"unknown", "q", {}, "fails: Unknown macro: q"},
  };
  for (const Case& c : cases) {
    // A new expander for each case makes the counter check below mean that this very call renamed
    // nothing.
    AdvancedMacroExpander expander;
    EXPECT_EQ(shown(expander.expand_macro_call(c.name, c.args, 0)), c.expected) << c.what;
    EXPECT_EQ(expander.hygiene_counter, 0u) << c.what << ": built-in results are not renamed";
  }
  // The formatting built-ins expand as the compile command's expander does.
  const std::vector<std::pair<std::string, Nodes>> formatting = {
      {"println", {ast::StringLit{"{}"}, V("x")}}, {"print", {ast::StringLit{"a{}"}, L(1)}},
      {"format", {ast::StringLit{"{}!"}, V("x")}}, {"assert", {V("a")}},
      {"assert_eq", {V("a"), L(2)}},              {"println", {V("x")}},
  };
  for (const auto& [name, args] : formatting) {
    AdvancedMacroExpander expander;
    // Expected text comes from the other expander, so a change to formatting must reach both.
    // Failures are compared as well: `println` with the variable `x` in place of a format string
    // goes through the same check.
    EXPECT_EQ(shown(expander.expand_macro_call(name, args, 0)),
              shown(kivo::frontend::macro_expand::MacroExpander::default_().expand_macro_call(name, args)))
        << name;
  }
}

TEST(AdvancedExpander, FunctionLikeProcMacroWinsOverBuiltinAndIsRenamed) {
  AdvancedMacroExpander expander;
  expander.register_proc_macro({"vec", proc_macro::ProcMacroKind::FunctionLike, makes_f_of_x});
  // Depth starts at the 3 passed in, so the function gets f__3__0, the variable in its body
  // x__4__1 and the loose one y__3__2. The built-in `vec` would have given an array literal
  // instead.
  Nodes expected = {fn("f__3__0", {"a"}, {V("x__4__1")}), V("y__3__2")};
  EXPECT_EQ(shown(expander.expand_macro_call("vec", {L(1)}, 3)), debug_text(expected));
}

TEST(AdvancedExpander, FailingFunctionLikeProcMacroFallsThrough) {
  AdvancedMacroExpander expander;
  expander.register_proc_macro({"q", proc_macro::ProcMacroKind::FunctionLike, always_fails});
  expander.register_proc_macro({"vec", proc_macro::ProcMacroKind::FunctionLike, always_fails});
  // The message "macro broke" does not surface. With nothing else named `q`, the caller sees the
  // unknown-macro failure, while `vec` below still reaches its built-in.
  EXPECT_EQ(shown(expander.expand_macro_call("q", {}, 0)), "fails: Unknown macro: q");
  EXPECT_EQ(shown(expander.expand_macro_call("vec", {L(1)}, 0)), debug_text(Nodes{ast::DynamicArrayLit{"", {L(1)}}}));
}

TEST(AdvancedExpander, DeclarativeMacrosMatchLikeTheCompileCommandsExpander) {
  auto read = kivo::frontend::macro_expand::parse_macro_rules("macro_rules! sq { ($x:expr) => { $x * $x } }");
  ASSERT_TRUE(read.ok()) << read.error();
  DeclarativeMacro sq{read->name, {}};
  // This expander has its own macro type, so each parsed rule is carried over as its pattern and
  // expansion.
  for (const auto& rule : read->rules) sq.rules.push_back({rule.pattern, rule.expansion});

  AdvancedMacroExpander expander;
  expander.register_declarative_macro("sq", sq);
  struct Case {
    Nodes args;
    std::string expected;
  };
  // Arguments go in as whole nodes: `1 + 2` squared is the product of two sums, not `1 + 2 * 1 +
  // 2`.
  const std::vector<Case> cases = {
      {{L(3)}, debug_text(Nodes{bin("*", L(3), L(3))})},
      {{bin("+", L(1), L(2))}, debug_text(Nodes{bin("*", bin("+", L(1), L(2)), bin("+", L(1), L(2)))})},
      {{L(1), L(2)}, "fails: No matching pattern found for macro: sq with 2 arguments"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown(expander.expand_macro_call("sq", c.args, 0)), c.expected) << debug_text(c.args);
  }
  // Declarative results take no numbers from the counter, unlike those of procedural macros.
  EXPECT_EQ(expander.hygiene_counter, 0u);
}

// ---- attributes ----------------------------------------------------------------

TEST(AdvancedAttributes, AttributesGenerateDerivesOrWarnAboutUnknownNames) {
  const AstNode p = struct_p({{"a", "i64"}});
  proc_macro::ProcMacroContext context;
  context.input = p;
  // The expected nodes come from the derive functions themselves, so the table checks which
  // derives run and in what order, not what they generate.
  const std::string debug = debug_text(*proc_macro::builtin::derive_debug(context));
  const std::string clone = debug_text(*proc_macro::builtin::derive_clone(context));
  auto join = [](const std::string& a, const std::string& b) {
    // Drops the closing bracket of the first list and the opening one of the second: "[A]" and
    // "[B]" become "[A, B]".
    return a.substr(0, a.size() - 1) + ", " + b.substr(1);  // two "[...]" lists as one
  };
  struct Case {
    std::vector<std::string> attrs;
    std::string expected;
    std::vector<std::string> filed;
  };
  // Only text wrapped in "#[" and "]" is looked at, so a bare "frobnicate" passes without a
  // warning. An unsupported derive also yields nothing and files nothing. Spaces around a name are
  // ignored before a parenthesis, as in "#[ derive (Copy)]", but count in "#[ inline ]", which is
  // then unknown. A warning names the attribute without its arguments: `b`, not `b(x)`.
  const std::vector<Case> cases = {
      {{"#[derive(Debug, Clone)]"}, join(debug, clone), {}},
      {{"#[derive(Foo)]"}, "[]", {}},
      {{"#[inline]", "#[cfg(test)]", "#[must_use]"}, "[]", {}},
      {{"#[frobnicate]"}, "[]", {"warning WW5002 Unknown attribute: frobnicate"}},
      {{"inline", "", "frobnicate"}, "[]", {}},
      {{"#[ inline ]"}, "[]", {"warning WW5002 Unknown attribute:  inline "}},
      {{"#[ derive (Copy)]", "#[a]", "#[b(x)]"},
       debug_text(Nodes{[] {
         ast::ImplBlock i;
         i.concept_ = "Copy";
         i.ty = "P";
         i.doc = "Copy implementation for P";
         return AstNode(i);
       }()}),
       {"warning WW5002 Unknown attribute: a", "warning WW5002 Unknown attribute: b"}},
  };
  for (const Case& c : cases) {
    take_filed();
    AdvancedMacroExpander expander;
    EXPECT_EQ(debug_text(expander.process_attributes(c.attrs, p, 0)), c.expected) << c.attrs.front();
    EXPECT_EQ(take_filed(), c.filed) << c.attrs.front();
  }
}

TEST(AdvancedAttributes, ArgumentsSplitOutsideQuotesAndParentheses) {
  struct Case {
    std::string text;
    std::vector<std::string> expected;
  };
  // Commas split only outside quotes and at parenthesis depth zero. Square brackets do not nest,
  // so "[x, y]" falls into two pieces. Surplus closing parentheses do not push the depth below
  // zero, which is why "a))), b" still splits. Pieces are trimmed and empty ones dropped.
  const std::vector<Case> cases = {
      {R"(a, (b, c), "x,y")", {"a", "(b, c)", R"("x,y")"}},
      {R"("a\",b", c)", {R"("a\",b")", "c"}},
      // Outside a string a backslash escapes nothing, so the quote opens one.
      {R"(a\", b)", {R"(a\", b)"}},
      {"f(g(1, 2), 3), [x, y]", {"f(g(1, 2), 3)", "[x", "y]"}},
      {" , ,", {}},
      {"a))), b", {"a)))", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_attribute_arguments(c.text), c.expected) << c.text;
}

TEST(AdvancedAttributes, AttributeMacroGetsTheArgumentsBetweenItsParentheses) {
  struct Case {
    std::string attr;
    proc_macro::ProcMacroTokens expected;
  };
  // An unclosed or empty argument list gives the same empty tokens as no list at all. The
  // separating comma yields no token, and the string literal arrives without its quotes.
  const std::vector<Case> cases = {
      {"#[foo(]", {}},
      {"#[foo]", {}},
      {"#[foo()]", {}},
      {"#[foo(a, k = \"v\")]",
       {proc_macro::token::Ident{"a"}, proc_macro::token::Ident{"k"}, proc_macro::token::Punct{'='},
        proc_macro::token::Literal{"v"}}},
  };
  for (const Case& c : cases) {
    AdvancedMacroExpander expander;
    expander.register_proc_macro({"foo", proc_macro::ProcMacroKind::Attribute, record});
    seen.reset();
    take_filed();
    EXPECT_TRUE(expander.process_attributes({c.attr}, V("item"), 0).empty());
    // Must stop the test on failure, because the next line reads the stored context.
    ASSERT_TRUE(seen.has_value()) << c.attr << ": macro foo not invoked";
    EXPECT_EQ(seen->tokens, c.expected) << c.attr << "\n got: " << proc_macro::debug_text(seen->tokens);
    // The macro `foo` succeeds with no output, and that is enough to avoid the unknown-attribute
    // warning.
    EXPECT_EQ(take_filed(), std::vector<std::string>{}) << c.attr;
  }
}

TEST(AdvancedAttributes, GeneratedFunctionsAreRenamedAtTheGivenDepth) {
  AdvancedMacroExpander expander;
  // A start other than zero shows that numbering continues from the expander's current state.
  expander.hygiene_counter = 5;
  Nodes got = expander.process_attributes({"#[generate_builder]"}, struct_p({{"x", "i64"}}), 2);
  std::vector<std::string> names;
  for (const AstNode& n : got) {
    if (const auto* f = n.get_if<ast::FuncDef>()) names.push_back(f->name);
    if (const auto* s = n.get_if<ast::StructDef>()) names.push_back(s->name);
  }
  // The generated struct keeps its name and only the three functions are renamed, taking 5, 6 and
  // 7. The counter ending at 8 shows that nothing inside their bodies took a number.
  EXPECT_EQ(names, (std::vector<std::string>{"PBuilder", "x__2__5", "build__2__6", "builder__2__7"}));
  EXPECT_EQ(expander.hygiene_counter, 8u);
}

// A failing macro's message is lost; only a name outside the known list
// is reported, as an unknown attribute.
TEST(AdvancedAttributes, FailingAttributeMacroGeneratesNothing) {
  AdvancedMacroExpander expander;
  take_filed();
  // Both macros fail on this struct. `test` is a known name and stays silent, while
  // `generate_builder` is reported although it is registered.
  EXPECT_TRUE(expander.process_attributes({"#[test]", "#[generate_builder(x y)]"}, struct_p({}), 0).empty());
  EXPECT_EQ(take_filed(), std::vector<std::string>{"warning WW5002 Unknown attribute: generate_builder"});
  EXPECT_EQ(expander.hygiene_counter, 0u);
}

}  // namespace

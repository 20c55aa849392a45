/*
 * Tests macro expansion over whole trees: the resolver takes items and gives back either rewritten
 * items or its first error. Expected trees are built by hand or parsed from equivalent source, and
 * both sides are compared as debug text. Registered macros stay with a resolver between calls, so
 * a test that needs a clean start makes its own. Diagnostics gather in a shared reporter and have
 * to be taken before the step whose warnings are checked.
 */
#include <string>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/ast_build.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"
#include "support/stack_headroom.hpp"

namespace {

using namespace kivo::middle::resolver;
using namespace kivo::testing::build;
using kivo::diagnostics::DiagnosticReporter;
using kivo::diagnostics::TL_REPORTER;
using kivo::test::func;

class MacroWalk : public kivo::test::InTempDir {};

// A source that does not parse to its end fails the test but still gives an empty list, so the
// caller goes on without reading a value that is not there.
ast::Nodes parse(const std::string& source) {
  auto parsed = kivo::frontend::parser::top_level::parse_kivo(source);
  EXPECT_TRUE(parsed.ok() && parsed.rest().empty()) << "does not parse whole: " << source;
  return parsed.ok() ? parsed.value() : ast::Nodes{};
}

// Puts success and failure into one string, so that one column of a table can hold either.
std::string shown(const kivo::support::Result<ast::Nodes>& r) {
  return r ? ast::debug_text(r.value()) : "fails: " + r.error();
}

AstNode macro(std::string name, Nodes args) { return ast::MacroCall{std::move(name), std::move(args)}; }
// What `vec![..]` expands to.
AstNode vector_of(Nodes elements) { return ast::DynamicArrayLit{"", std::move(elements)}; }
// Works on its own copy of the function; nullopt removes a trailing value the builder may have
// set.
AstNode with_value(AstNode def, std::optional<AstNode> value) {
  auto& f = def.as<ast::FuncDef>();
  if (value) f.ret_expr = ast::NodeBox(std::move(*value));
  else f.ret_expr.reset();
  return def;
}
// `print!("{}", x)`, a call that gives one statement, and that statement.
AstNode print_one(AstNode arg) { return macro("print", {ast::StringLit{"{}"}, std::move(arg)}); }
// The callee's name is the expander's own constant, so the expected trees follow it if it changes.
AstNode printed(AstNode arg) {
  return expr_stmt(call(std::string(kivo::frontend::macro_expand::kPrintByType), {std::move(arg)}));
}

// Empties the reporter as it reads, so the next call returns just what was filed in between.
std::vector<std::string> take_filed() {
  return TL_REPORTER.with([](DiagnosticReporter& r) {
    std::vector<std::string> out;
    for (const auto& d : r.diagnostics) out.push_back(d.code.value_or("") + " " + d.message);
    r.clear();
    return out;
  });
}

TEST_F(MacroWalk, ReplacesCallsWhereTheyStand) {
  AstNode test_fn = with_value(
      func("add", {{"a", "i64"}}, "i64", {expr_stmt(print_one(V("a")))}), V("a"));
  // The attribute makes expansion drop the function with its body and trailing value; the separate
  // test_add item has to stay.
  test_fn.as<ast::FuncDef>().attrs = {"test"};

  struct Case {
    std::string what;
    Nodes items;
    Nodes expected;
  };
  // The macro both gives a statement and a call, and its place decides the result. As a trailing
  // value, the statement joins the body and g() remains the value; in an argument slot, which
  // holds one node, the two become a block, and none becomes an empty block.
  const Case cases[] = {
      {"nothing", {}, {}},
      {"a bare statement call (as constant evaluation leaves it)",
       {with_value(func("f", {}, "i64", {let("a", L(1)), macro("vec", {L(1), L(2), L(3)}), set("a", L(2))}), V("a"))},
       {with_value(func("f", {}, "i64", {let("a", L(1)), vector_of({L(1), L(2), L(3)}), set("a", L(2))}), V("a"))}},
      {"a wrapped statement call (as the parser writes it)",
       {func("f", {}, "()", {expr_stmt(macro("vec", {})), L(0)})},
       {func("f", {}, "()", {vector_of({}), L(0)})}},
      {"a trailing value giving a statement and a call",
       {with_value(func("f", {}, "i64"), macro("both", {}))},
       {with_value(func("f", {}, "i64", {expr_stmt(call("println_i64", {L(1)}))}), call("g"))}},
      {"a trailing value giving only statements",
       {with_value(func("f", {}, "()"), print_one(V("x")))},
       {with_value(func("f", {}, "()", {printed(V("x"))}), std::nullopt)}},
      {"a test function is left out, with its copy", {test_fn, func("test_add", {}, "()")},
       {func("test_add", {}, "()")}},
      {"let, if body, call argument, loop, closure, match arm",
       {func("f", {}, "()",
             {let("v", macro("vec", {L(1), L(2)})),
              if_(V("c"), {print_one(V("x"))}, {expr_stmt(print_one(V("y")))}),
              expr_stmt(call("g", {macro("vec", {L(3)})})),
              while_(V("c"), {print_one(L(4))}),
              let("h", ast::Closure{{"y"}, macro("vec", {V("y")})}),
              ast::Match{V("t"), {ast::MatchArm{L(1), std::nullopt, macro("vec", {})}}}})},
       {func("f", {}, "()",
             {let("v", vector_of({L(1), L(2)})), if_(V("c"), {printed(V("x"))}, {printed(V("y"))}),
              expr_stmt(call("g", {vector_of({L(3)})})), while_(V("c"), {printed(L(4))}),
              let("h", ast::Closure{{"y"}, vector_of({V("y")})}),
              ast::Match{V("t"), {ast::MatchArm{L(1), std::nullopt, vector_of({})}}}})}},
      {"expression slots: several nodes a block, none an empty block, a statement unwrapped",
       {func("f", {}, "()", {expr_stmt(call("g", {macro("both", {}), macro("none", {}), print_one(V("x"))}))})},
       {func("f", {}, "()",
             {expr_stmt(call("g", {block({expr_stmt(call("println_i64", {L(1)})), call("g")}), block({}),
                                   call(std::string(kivo::frontend::macro_expand::kPrintByType), {V("x")})}))})}},
      {"impl, module and nested function bodies",
       {ast::ImplBlock{"", {}, {}, "P", {func("m", {}, "()", {macro("vec", {})})}, {}, {}, {}},
        ast::ModDef{"n", {func("g", {}, "()", {macro("vec", {})})}, false, {}},
        func("outer", {}, "()", {func("inner", {}, "()", {macro("vec", {})})})},
       {ast::ImplBlock{"", {}, {}, "P", {func("m", {}, "()", {vector_of({})})}, {}, {}, {}},
        ast::ModDef{"n", {func("g", {}, "()", {vector_of({})})}, false, {}},
        func("outer", {}, "()", {func("inner", {}, "()", {vector_of({})})})}},
      {"calls in arguments and in results",
       {func("f", {}, "()", {print_one(macro("vec", {macro("vec", {})}))})},
       {func("f", {}, "()", {let_pat(V("__format_arg0"), vector_of({vector_of({})})), printed(V("__format_arg0"))})}},
      {"a top-level call", {macro("vec", {})}, {vector_of({})}},
  };
  // One resolver serves all the cases, so both and none are registered once, before the loop.
  Resolver resolver;
  for (const char* def : {"macro_rules! both { () => { println_i64(1); g() } }", "macro_rules! none { () => {} }"}) {
    for (const AstNode& item : parse(def)) resolver.register_(item);
  }
  for (const Case& c : cases) {
    EXPECT_EQ(shown(resolver.expand_macros(c.items)), ast::debug_text(c.expected)) << c.what;
  }
}

TEST_F(MacroWalk, FirstFailureIsTheWholeAnswer) {
  struct Case {
    std::string what;
    std::string source;
    std::string expected;
  };
  // In the first case a and b expand without error, yet the answer is the error alone, with no
  // partial tree. In the last case p and q take turns, p on the odd levels, so level 65, the first
  // one past 64, is a p and is named in the message.
  const Case cases[] = {
      {"third item fails", "fn a() { vec![1] } fn b() { println!(\"{}\", 1) } fn c() { foo!() }",
       "fails: Unknown macro: foo"},
      {"nested call fails", "fn a() { let x = g(h(println!(x))); }", "fails: println! needs a string literal as its format"},
      {"attribute fails", "#[test] struct S { a: i64 }", "fails: #[test] can only be used on functions"},
      {"derive fails", "#[derive(Foo)] enum E { A }", "fails: Unsupported derive trait: Foo"},
      {"expansion that never ends", "macro_rules! r { () => { r!() } } fn f() { r!() }",
       "fails: Macro expansion nested deeper than 64 in r"},
      {"recursion through a second macro",
       "macro_rules! p { ($x:expr) => { q!($x) } } macro_rules! q { ($x:expr) => { p!($x + 1) } } fn f() { p!(0) }",
       "fails: Macro expansion nested deeper than 64 in p"},
  };
  for (const Case& c : cases) {
    // A new resolver for each source, so the macros of one case are unknown to the next.
    Resolver resolver;
    EXPECT_EQ(shown(resolver.expand_macros(parse(c.source))), c.expected) << c.what;
  }
}

TEST_F(MacroWalk, ProgramMacrosAreKnownBeforeRegistration) {
  const std::string definitions =
      "macro_rules! sq { ($x:expr) => { $x * $x } }\n"
      "mod m { macro_rules! twice { ($x:expr) => { $x * 2 } } }\n"
      "macro_rules! bad { x }\n"
      "macro_rules! vec { () => { 7 } }\n";
  // An argument keeps its grouping: sq!(1 + 2) is (1 + 2) * (1 + 2) = 9, where pasted text would
  // give 1 + 2 * 1 + 2 = 5. The program's own vec, which gives 7, does not displace the built-in
  // one, and twice is found although it is defined inside a module.
  const Nodes items = parse(definitions + "fn f() -> i64 { sq!(1 + 2) + twice!(3) + vec![].len() }");
  Resolver resolver;
  // Drops whatever was filed so far, parsing included, so the check for an empty reporter below is
  // about expansion alone.
  take_filed();
  const auto expanded = resolver.expand_macros(items);
  ASSERT_TRUE(expanded) << expanded.error();
  // The v is parsed merely to be overwritten: the sum groups to the left, so v.len() is the right
  // operand of the outermost +, and its receiver is then replaced by the vector.
  Nodes expected = parse(definitions + "fn f() -> i64 { (1 + 2) * (1 + 2) + 3 * 2 + v.len() }");
  // The built-in `vec![]` is an empty vector of elements not yet known.
  auto& sum = (**expected.back().as<ast::FuncDef>().ret_expr).as<ast::BinaryOp>();
  (*sum.right).as<ast::Call>().receiver = vector_of({});
  EXPECT_EQ(ast::debug_text(expanded.value()), ast::debug_text(expected));
  // The walk only read: registration files the definitions, and reports the
  // one that does not read.
  EXPECT_TRUE(take_filed().empty());
  EXPECT_TRUE(resolver.macro_expander.macros.empty());
  for (const AstNode& item : items) resolver.register_(item);
  EXPECT_EQ(take_filed(), std::vector<std::string>{"WW2003 Failed to parse macro bad: Expected '(' for pattern"});
  std::vector<std::string> known;
  // Registration keeps twice under its bare name, without the module, and leaves out bad, whose
  // text did not read.
  for (const auto& [name, def] : resolver.macro_expander.macros) known.push_back(name);
  EXPECT_EQ(known, (std::vector<std::string>{"sq", "twice", "vec"}));
}

TEST_F(MacroWalk, RegisteredUnderTheItemsName) {
  Resolver resolver;
  take_filed();
  resolver.register_(ast::MacroDef{"m", "() => { 1 }"});
  resolver.register_(ast::MacroDef{"n", "x"});
  // The text of a macro body carries no name, so the n in the warning has to come from the item.
  EXPECT_EQ(take_filed(), std::vector<std::string>{"WW2003 Failed to parse macro n: Expected '(' for pattern"});
  ASSERT_EQ(resolver.macro_expander.macros.count("m"), 1u);
  EXPECT_EQ(resolver.macro_expander.macros.at("m").rules.size(), 1u);
  EXPECT_EQ(shown(resolver.expand_macros_in_node(macro("m", {}))), ast::debug_text(Nodes{L(1)}));
}

TEST_F(MacroWalk, InputIsNotChanged) {
  // Holds three things that expansion rewrites or drops: a test function, a vec and a println. A
  // walk that edited its input in place would change the text taken here.
  const Nodes items = parse("#[test] fn f() -> i64 { vec![1]; println!(\"{}\", 2); 3 }");
  const std::string before = ast::debug_text(items);
  Resolver resolver;
  ASSERT_TRUE(resolver.expand_macros(items));
  EXPECT_EQ(ast::debug_text(items), before);
}

// A left-deep operator chain as long as the parser allows, with a call at
// its bottom: the walk goes on past the stack it started on.
TEST_F(MacroWalk, DeepTreesContinueOnAFreshStack) {
  kivo::support::run_on_fresh_stack(
      [] {
        AstNode chain = macro("vec", {});
        // Each pass makes the old chain the left operand, so the macro call ends up 100000 levels
        // down and the literal 99999 at the top.
        for (int i = 0; i < 100000; ++i) chain = bin("+", std::move(chain), L(i));
        Resolver resolver;
        auto expanded = resolver.expand_macros({func("f", {}, "i64", {expr_stmt(std::move(chain))})});
        ASSERT_TRUE(expanded) << expanded.error();
        // Goes down by a loop, not by recursion, and prints just the bottom node, so the check
        // itself needs no deep stack.
        const AstNode* n = &*expanded.value().front().as<ast::FuncDef>().body.front().as<ast::ExprStmt>().expr;
        while (const auto* op = n->get_if<ast::BinaryOp>()) n = &*op->left;
        EXPECT_EQ(ast::debug_text(*n), "DynamicArrayLit { elem_type: \"\", elements: [] }");
      },
      // ThreadSanitizer's per-thread call table holds fewer levels than a
      // big stack does: there the walk must start moving on sooner.
      kivo::support::kThreadSanitizer ? std::size_t(8) << 20 : std::size_t(48) << 20);
}

}  // namespace

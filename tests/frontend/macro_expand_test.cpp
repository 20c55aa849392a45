/*
 * Checks MacroExpander against expected trees for the built-in macros and for rules read by
 * parse_macro_rules. Arguments are parsed from source first, since the expander works on nodes and
 * not on text. Built-in results are compared with trees put together by the small helpers here,
 * and user macro results with what equivalent source parses to. Each comparison goes through debug
 * text, with a failure shown as its message.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "frontend/macro_expand.hpp"
#include "frontend/parser/expr.hpp"
#include "frontend/parser/stmt.hpp"

namespace {

namespace ast = kivo::frontend::ast;
namespace parser = kivo::frontend::parser;
using namespace kivo::frontend::macro_expand;

ast::AstNode expr(const std::string& source) {
  auto parsed = parser::expr::parse_expr(source);
  // Leftover text fails the check, so a mistyped argument in a table cannot pass as a shorter
  // expression.
  EXPECT_TRUE(parsed.ok() && parsed.rest().empty()) << "does not parse whole: " << source;
  return parsed.ok() ? parsed.value() : ast::AstNode{};
}

ast::Nodes exprs(const std::vector<std::string>& sources) {
  ast::Nodes out;
  for (const std::string& s : sources) out.push_back(expr(s));
  return out;
}

std::string shown(const kivo::support::Result<ast::Nodes>& r) {
  return r ? ast::debug_text(r.value()) : "fails: " + r.error();
}

ast::AstNode call(std::string callee, ast::Nodes args) {
  return ast::Call{std::nullopt, std::move(callee), std::move(args), {}, false};
}

ast::AstNode printed(ast::AstNode value) { return ast::ExprStmt{call(std::string(kPrintByType), {std::move(value)})}; }
// The form with options takes four arguments: the value, the packed spec, the width and the
// precision. A width or precision that was not given travels as -1. The plain form above passes
// the value alone.
ast::AstNode printed_by(ast::AstNode value, const kivo::support::FormatSpec& spec) {
  return ast::ExprStmt{call(std::string(kPrintByType), {std::move(value), ast::Lit{spec.pack()}, ast::Lit{spec.width},
                                                        ast::Lit{spec.precision}})};
}
ast::AstNode text(ast::AstNode value) { return call(std::string(kTextByType), {std::move(value)}); }
ast::AstNode lit(std::string s) { return ast::StringLit{std::move(s)}; }
ast::AstNode panic_with(ast::AstNode message) { return ast::ExprStmt{call("panic", {std::move(message)})}; }

// What a comparing assertion gives: both sides into locals, then a panic
// showing both when `failing` holds between them.
ast::AstNode checked(ast::AstNode left, ast::AstNode right, std::string op, std::string failing,
                     ast::Nodes message = {}) {
  ast::Nodes parts = std::move(message);
  // Without a message this piece opens the text, for example "Assertion failed: `left < right`"
  // followed by the "left:" line. With a message, that opening is already among the parts and only
  // the "left:" line is added.
  parts.push_back(lit((parts.empty() ? "Assertion failed: `left " + op + " right`" : "") + "\n  left: "));
  auto debug = [](std::string local) {
    const kivo::support::FormatSpec spec{.style = kivo::support::FormatStyle::Debug};
    return call(std::string(kTextByType), {ast::Var{std::move(local)}, ast::Lit{spec.pack()}, ast::Lit{-1}, ast::Lit{-1}});
  };
  parts.push_back(debug("__assert_left"));
  parts.push_back(lit("\n right: "));
  parts.push_back(debug("__assert_right"));
  // Each side is bound to a local because it is used twice, in the comparison and in the panic
  // text, and must be evaluated only once. The condition tests the opposite operator: for `a < b +
  // 1` the panic is guarded by `>=`.
  return ast::Block{{ast::Let{false, ast::Var{"__assert_left"}, std::nullopt, std::move(left)},
                     ast::Let{false, ast::Var{"__assert_right"}, std::nullopt, std::move(right)},
                     ast::If{ast::BinaryOp{failing, ast::Var{"__assert_left"}, ast::Var{"__assert_right"}},
                             {panic_with(ast::FString{std::move(parts)})},
                             {}}}};
}

TEST(MacroExpander, BuiltInsExpandOrFail) {
  MacroExpander expander = MacroExpander::default_();
  // A macro without rules matches no call, which gives the table its "No matching pattern" case.
  expander.register_declarative_macro("m", DeclarativeMacro{"m", {}});
  // A user macro named like a built-in is never reached.
  expander.register_declarative_macro("vec", *parse_macro_rules("macro_rules! vec { () => { 7 } }"));
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string expected;
  };
  auto nodes = [](ast::Nodes n) { return ast::debug_text(n); };
  // The number of arguments a format expects follows from the highest position it reads: "{2} {0}"
  // needs 3, and "{:.*}" needs 2 because the precision takes one of its own. When the count fits
  // but a position is skipped, as in "{1}" with two arguments, the failure names the unused one. A
  // name inside braces, like "{x}", reads that variable and uses up no argument. The line end of
  // `println` joins a literal tail, so "hi" becomes one "hi\n", but is printed by itself after a
  // placeholder.
  const Case cases[] = {
      {"vec", {}, nodes({ast::DynamicArrayLit{}})},
      {"vec", {"1", "a + 1"}, nodes({ast::DynamicArrayLit{"", exprs({"1", "a + 1"})}})},
      {"format", {"\"{} is {}!\"", "a", "f(1)"},
       nodes({ast::FString{{text(expr("a")), lit(" is "), text(expr("f(1)")), lit("!")}}})},
      {"format", {"\"plain {{x}}\""}, nodes({lit("plain {x}")})},
      {"format", {"\"\""}, nodes({lit("")})},
      {"format", {"x"}, "fails: format! needs a string literal as its format"},
      {"format", {"\"{} {}\"", "1"}, "fails: format! format string expects 2 arguments, got 1"},
      {"format", {}, "fails: format! requires at least a format string"},
      {"println", {}, nodes({printed(lit("\n"))})},
      {"println", {"\"hi\""}, nodes({printed(lit("hi\n"))})},
      // A call is evaluated before the line starts; names and literals stay in place.
      {"println", {"\"{} = {}!\"", "x", "f(1)"},
       nodes({ast::Let{false, ast::Var{"__format_arg0"}, std::nullopt, expr("f(1)")}, printed(expr("x")),
              printed(lit(" = ")), printed(expr("__format_arg0")), printed(lit("!\n"))})},
      // Options travel as the packed spec, width and precision.
      {"println", {"\"{{}}{:?}\"", "a"},
       nodes({printed(lit("{}")), printed_by(expr("a"), {.style = kivo::support::FormatStyle::Debug}), printed(lit("\n"))})},
      {"format", {"\"{:>8.2}\"", "a"},
       nodes({ast::FString{{call(std::string(kTextByType),
                                 {expr("a"), ast::Lit{kivo::support::FormatSpec{.align = kivo::support::FormatAlign::Right}.pack()},
                                  ast::Lit{8}, ast::Lit{2}})}}})},
      {"println", {"\"{x} {:*^5}\"", "y"},
       nodes({printed(expr("x")), printed(lit(" ")),
              printed_by(expr("y"), {.fill = U'*', .align = kivo::support::FormatAlign::Center, .width = 5}),
              printed(lit("\n"))})},
      {"print", {"\"{}{}\"", "a", "b"}, nodes({printed(expr("a")), printed(expr("b"))})},
      {"println", {"\"{} {}\"", "1"}, "fails: println! format string expects 2 arguments, got 1"},
      {"println", {"\"{}\"", "1", "2"}, "fails: println! format string expects 1 arguments, got 2"},
      {"println", {"\"{}{}}\"", "a", "b"}, "fails: println! format string has an unmatched `}`"},
      {"println", {"\"{ 0}\"", "x"}, "fails: println! format string has an unsupported placeholder `{ 0}`"},
      {"println", {"\"{:x?}\"", "x"}, "fails: println! format string has an unsupported placeholder `{:x?}`"},
      {"println", {"\"{1}\"", "a", "b"}, "fails: println! never uses its argument 0"},
      {"println", {"\"{2} {0}\"", "a", "b"}, "fails: println! format string expects 3 arguments, got 2"},
      {"println", {"\"{:.*}\"", "x"}, "fails: println! format string expects 2 arguments, got 1"},
      // Arguments read out of order or twice are evaluated once, first.
      {"format", {"\"{1}{0}{1}\"", "f(1)", "y"},
       nodes({ast::Block{{ast::Let{false, ast::Var{"__format_value0"}, std::nullopt, expr("f(1)")},
                          ast::FString{{text(expr("y")), text(expr("__format_value0")), text(expr("y"))}}}}})},
      // A count taken from an argument travels as that argument.
      {"println", {"\"{:>1$}\"", "a", "w"},
       nodes({ast::ExprStmt{call(std::string(kPrintByType),
                                 {expr("a"), ast::Lit{kivo::support::FormatSpec{.align = kivo::support::FormatAlign::Right}.pack()},
                                  expr("w"), ast::Lit{-1}})},
              printed(lit("\n"))})},
      {"println", {"\"{\""}, "fails: println! format string has an unclosed `{`"},
      {"println", {"x"}, "fails: println! needs a string literal as its format"},
      {"panic", {"\"bad {}\"", "n"}, nodes({panic_with(ast::FString{{lit("bad "), text(expr("n"))}})})},
      {"assert", {"c"},
       nodes({ast::If{ast::BinaryOp{"!=", expr("c"), ast::Bool{true}}, {panic_with(lit("Assertion failed"))}, {}}})},
      {"assert", {"c", "\"bad {}\"", "n"},
       nodes({ast::If{ast::BinaryOp{"!=", expr("c"), ast::Bool{true}},
                      {panic_with(ast::FString{{lit("Assertion failed: "), ast::FString{{lit("bad "), text(expr("n"))}}}})},
                      {}}})},
      {"assert", {"a < b + 1"}, nodes({checked(expr("a"), expr("b + 1"), "<", ">=")})},
      {"assert", {"a", "b"}, "fails: assert! needs a string literal as its format"},
      {"assert", {}, "fails: assert! requires a condition"},
      {"assert_eq", {"a", "b + 1"}, nodes({checked(expr("a"), expr("b + 1"), "==", "!=")})},
      {"assert_eq", {"a", "b", "\"why\""},
       nodes({checked(expr("a"), expr("b"), "==", "!=", {lit("Assertion failed: `left == right`: "), lit("why")})})},
      {"assert_eq", {"a"}, "fails: assert_eq! requires at least 2 arguments"},
      {"foo", {}, "fails: Unknown macro: foo"},
      {"m", {"1"}, "fails: No matching pattern found for macro: m with 1 arguments"},
  };
  for (const Case& c : cases) {
    // One expander serves the whole table, so the two macros registered above are present in every
    // case.
    const auto got = expander.expand_macro_call(c.name, exprs(c.args));
    EXPECT_EQ(shown(got), c.expected) << c.name << "! with " << c.args.size() << " arguments";
  }
}

// A user macro's result, compared with what the given source parses to as a
// block body whose last expression is its value.
std::string as_block_value(const std::string& source) {
  auto parsed = parser::stmt::parse_block_body(source);
  EXPECT_TRUE(parsed.ok() && parsed.rest().empty()) << "does not parse whole: " << source;
  if (!parsed.ok()) return "";
  ast::Nodes nodes = parsed.value();
  // An empty source is valid here: it gives an empty list, which is what an empty expansion is
  // compared with.
  if (!nodes.empty()) {
    if (auto* last = nodes.back().get_if<ast::ExprStmt>()) {
      // The value is copied out before the assignment, because `last` points into the very node
      // that is about to be replaced. Unwrapping is needed since the parser yields a final
      // expression as a statement, while an expansion returns it as a plain value.
      ast::AstNode value = *last->expr;
      nodes.back() = value;
    }
  }
  return ast::debug_text(nodes);
}

TEST(MacroExpander, UserMacrosMatchAndExpand) {
  struct Case {
    std::string what;
    std::string rules;  // between the definition's braces
    std::vector<std::string> args;
    std::string expected;  // source of the result, or "fails: ..."
  };
  // In a repetition the body is written once per matched argument: "0 $(+ $x)*" with 1, 2 and 3
  // reads `0 + 1 + 2 + 3`. A variable bound outside the repetition is reused in each round, so
  // with `$k` as 2 the call becomes `g(a * 2, b * 2)`. Rules are tried from the first, and for the
  // argument 4 the empty rule is passed over, the second matches and the third is never used. Text
  // left after the result has been parsed is a failure, not silently dropped.
  const Case cases[] = {
      {"an argument keeps its grouping", "($x:expr) => { $x * $x }", {"1 + 2"}, "(1 + 2) * (1 + 2)"},
      {"two variables", "($a:expr, $b:expr) => { $a + $b }", {"40", "2"}, "40 + 2"},
      {"repetition without separator", "($($x:expr),*) => { 0 $(+ $x)* }", {"1", "2", "3"}, "0 + 1 + 2 + 3"},
      {"repetition of nothing", "($($x:expr),*) => { 0 $(+ $x)* }", {}, "0"},
      {"separator joins the rounds", "($($x:expr),*) => { f($($x),*) }", {"a", "b + 1"}, "f(a, b + 1)"},
      {"repetition list as a whole", "($($x:expr),*) => { f($repetition) }", {"a", "b"}, "f(a, b)"},
      {"plain variable in every round", "($k:expr, $($x:expr),*) => { g($($x * $k),*) }", {"2", "a", "b"},
       "g(a * 2, b * 2)"},
      {"digits read as a literal", "() => { 1 }", {}, "1"},
      {"empty expansion", "() => {}", {}, ""},
      // A name the rule binds is its own (numbered per expansion, shown as
      // "__macro" here); the caller's `t` in an argument stays the caller's.
      {"statements then a value", "($v:expr) => { let t = $v; t * 2 }", {"5"}, "let t__macro = 5; t__macro * 2"},
      {"bound names kept apart from arguments", "($e:expr) => { let x = 2; $e * x }", {"x + 1"},
       "let x__macro = 2; (x + 1) * x__macro"},
      {"loop and arm names too", "($e:expr) => { for i in 0..$e { match i { n => f(n, i) } } }", {"i"},
       "for i__macro in 0..i { match i__macro { n__macro => f(n__macro, i__macro) } }"},
      {"substitution inside a call", "($v:expr) => { $v.len() }", {"s"}, "s.len()"},
      {"words beside a variable stay apart", "($v:expr) => { return$v }", {"3"}, "return 3"},
      {"rules tried in order", "() => { 0 } ($x:expr) => { $x } ($x:expr) => { 9 }", {"4"}, "4"},
      {"a call without arguments", "($x:expr) => { 1 } () => { 2 }", {}, "2"},
      {"calls in the result are left", "($x:expr) => { sq!($x) }", {"2"}, "sq!(2)"},
      {"unicode words", "($x:expr) => { größe + $x }", {"1"}, "größe + 1"},
      {"max one rejects two", "($($x:expr)?) => { $($x)? }", {"1", "2"},
       "fails: No matching pattern found for macro: m with 2 arguments"},
      {"max one accepts one", "($($x:expr)?) => { $($x)? }", {"7"}, "7"},
      {"min one rejects none", "($($x:expr)+) => { 1 }", {}, "fails: No matching pattern found for macro: m with 0 arguments"},
      {"too many arguments", "($x:expr) => { $x }", {"1", "2"},
       "fails: No matching pattern found for macro: m with 2 arguments"},
      {"too few arguments", "($a:expr, $b:expr) => { $a }", {"1"},
       "fails: No matching pattern found for macro: m with 1 arguments"},
      {"unbound variable", "($x:expr) => { $y }", {"1"}, "fails: Unbound variable in macro expansion: $y"},
      {"unparsed rest", "($x:expr) => { $x, 1 }", {"1"}, "fails: Macro m expansion does not parse: , 1"},
  };
  for (const Case& c : cases) {
    auto macro = parse_macro_rules("macro_rules! m {" + c.rules + "}");
    // Stops at rules that do not parse, because the value is taken out of the result just below.
    ASSERT_TRUE(macro) << c.what << ": " << macro.error();
    // A new expander for each case keeps one case's rules for `m` away from the next.
    MacroExpander expander = MacroExpander::default_();
    expander.register_declarative_macro("m", std::move(macro).value());
    const auto got = expander.expand_macro_call("m", exprs(c.args));
    // A failure is compared word for word. Anything else is source, and has to be parsed to the
    // same tree as the expansion.
    const std::string expected = c.expected.rfind("fails: ", 0) == 0 ? c.expected : as_block_value(c.expected);
    // Names bound by a rule carry a number that depends on the expansion. Cutting "__macro" plus
    // digits down to "__macro" lets the expected source spell them in a fixed way, such as
    // `t__macro`.
    EXPECT_EQ(std::regex_replace(shown(got), std::regex("__macro[0-9]+"), "__macro"), expected)
        << c.what << "\nrules: " << c.rules;
  }
}

TEST(MacroExpander, ArgumentsAreCopiedNotSearchedAgain) {
  // An argument whose own text looks like a placeholder word stays itself.
  MacroExpander expander = MacroExpander::default_();
  expander.register_declarative_macro("m", *parse_macro_rules("macro_rules! m { ($x:expr, $y:expr) => { $x + $y } }"));
  // Built directly as nodes, with a variable named like an internal placeholder. If the finished
  // expansion were searched again, this argument could be taken for a placeholder and replaced;
  // the result has to be the plain sum of both arguments.
  const ast::Nodes args{ast::Var{"__kivo_macro_arg_1"}, ast::Lit{2}};
  const auto got = expander.expand_macro_call("m", args);
  EXPECT_EQ(shown(got), ast::debug_text(ast::Nodes{ast::BinaryOp{"+", args[0], args[1]}}));
}

TEST(MacroExpander, LaterDefinitionReplacesEarlier) {
  MacroExpander expander = MacroExpander::default_();
  expander.register_declarative_macro("m", *parse_macro_rules("macro_rules! m { () => { 1 } }"));
  // The definition calls itself `other` but is stored under `m`. Lookup goes by the key given at
  // registration, so it replaces the first one and the call yields 2.
  expander.register_declarative_macro("m", *parse_macro_rules("macro_rules! other { () => { 2 } }"));
  EXPECT_EQ(shown(expander.expand_macro_call("m", {})), ast::debug_text(ast::Nodes{ast::Lit{2}}));
  // The failure names the definition, the table key the caller's name.
  expander.register_declarative_macro("n", DeclarativeMacro{"other", {}});
  EXPECT_EQ(shown(expander.expand_macro_call("n", exprs({"1"}))),
            "fails: No matching pattern found for macro: other with 1 arguments");
}

}  // namespace

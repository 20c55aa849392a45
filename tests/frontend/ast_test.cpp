/*
 * Exercises AST nodes as values: how they print, whether copies are independent, and how much
 * stack copying and destroying a deep tree takes. The debug text doubles as the means of
 * comparison, so the copy test snapshots a tree as text, edits a copy and compares the text again.
 * The depth test builds its tree on a separate, deliberately small stack and passes only the name
 * found at the bottom back out.
 */
#include "frontend/ast/ast.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "frontend/parser/parse_session.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::frontend::ast {
namespace {

struct DebugCase {
  AstNode node;
  std::string expected;
};

// Covers both layouts, positional as in Lit(2) and braced with field names. The layout belongs to
// the node type, not to its field count: TryProp has a single field yet prints braces. Absent
// optionals print None, present ones Some(...), and quotes, backslashes and newlines in strings
// are escaped.
TEST(AstDebugText, PrintsEveryShape) {
  const DebugCase cases[] = {
      {Return{Var{"main"}}, R"(Return(Var("main")))"},
      {Break{}, "Break(None)"},
      {Break{Lit{2}}, "Break(Some(Lit(2)))"},
      {Lit{-1}, "Lit(-1)"},
      {Ignore{}, "Ignore"},
      {Assign{Var{"x"}, Lit{1}}, R"(Assign(Var("x"), Lit(1)))"},
      {Call{std::nullopt, "main", {}, {}, false},
       R"(Call { receiver: None, method: "main", args: [], type_args: [], structural: false })"},
      {StringLit{"a\"b\\\n"}, R"(StringLit("a\"b\\\n"))"},
      {StringLit{""}, R"(StringLit(""))"},
      {TryProp{Var{"r"}}, R"(TryProp { expr: Var("r") })"},
      {Tuple{{Bool{true}, FloatLit{"1.5"}}}, R"(Tuple([Bool(true), FloatLit("1.5")]))"},
      {ImplBlock{"", {}, {}, "Point", {}, {}, "", {}},
       R"(ImplBlock { concept: "", generics: [], lifetimes: [], ty: "Point", body: [], attrs: [], doc: "", where_clauses: [] })"},
      {AssociatedType{"Item", std::string("i64"), {"Clone"}},
       R"(AssociatedType { name: "Item", default: Some("i64"), bounds: ["Clone"] })"},
      {Let{true, Var{"x"}, std::nullopt, Lit{0}},
       R"(Let { mut_: true, pattern: Var("x"), ty: None, expr: Lit(0) })"},
      {DictLit{{{StringLit{"k"}, Lit{1}}}}, R"(DictLit { entries: [(StringLit("k"), Lit(1))] })"},
      {Match{Var{"v"}, {MatchArm{Ignore{}, std::nullopt, Lit{0}}}},
       R"(Match { scrutinee: Var("v"), arms: [MatchArm { pattern: Ignore, guard: None, body: Lit(0) }] })"},
      {StructDef{"P", {GenericParam::Type{"T", {}}, GenericParam::Const{"N", "usize"}}, {"'a"},
                 {{"x", "T"}}, {"derive(Debug)"}, "", true, {{"T", {"Clone", "Debug"}}}},
       R"~(StructDef { name: "P", generics: [Type { name: "T", bounds: [] }, Const { name: "N", ty: "usize" }], lifetimes: ["'a"], fields: [("x", "T")], attrs: ["derive(Debug)"], doc: "", pub_: true, where_clauses: [("T", ["Clone", "Debug"])] })~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(debug_text(c.node), c.expected) << "variant " << c.node.kind_name();
  }
}

// Holds children in several ways, as body elements, as a Let pattern, inside a Block under an If
// and in the boxed return expression, so the copy test can alter one of each.
FuncDef nested_function() {
  FuncDef f;
  f.name = "outer";
  f.params = {{"n", "i64"}};
  f.ret = "i64";
  f.body = {Let{false, Var{"y"}, std::string("i64"), BinaryOp{"+", Var{"n"}, Lit{1}}},
            If{Var{"c"}, {Block{{ExprStmt{Var{"inner"}}}}}, {}}};
  f.ret_expr = NodeBox(Var{"y"});
  return f;
}

TEST(AstDebugText, FuncDefPrintsAllFieldsInOrder) {
  // Only comptime_ is true, so printing another flag in its place would change the text.
  EXPECT_EQ(debug_text(AstNode(FuncDef{"f", {}, {}, {}, "()", {}, {}, std::nullopt, false, "",
                                       false, false, false, true, {}})),
            R"~(FuncDef { name: "f", generics: [], lifetimes: [], params: [], ret: "()", body: [], attrs: [], ret_expr: None, single_line: false, doc: "", pub_: false, async_: false, const_: false, comptime_: true, where_clauses: [] })~");
}

TEST(AstCopy, IsDeep) {
  AstNode original = nested_function();
  const std::string before = debug_text(original);

  AstNode copy = original;
  // Refers into the copy, so the edits below change it in place at several depths; a child shared
  // with the original would show up in the original's text.
  auto& f = copy.as<FuncDef>();
  f.name = "changed";
  f.body[0].as<Let>().pattern->as<Var>().name = "z";
  f.body[1].as<If>().then[0].as<Block>().body.clear();
  f.ret_expr->get().as<Var>().name = "w";
  EXPECT_EQ(debug_text(original), before);
  // Proves the edits took effect; otherwise the check above would pass without testing anything.
  EXPECT_NE(debug_text(copy), before);

  // Assigning a node's own child to it must not read freed memory.
  AstNode tree = Return{AstNode(Return{Var{"leaf"}})};
  // The explicit AstNode makes a separate copy before the assignment replaces the tree, peeling
  // one of the two Return layers.
  tree = AstNode(*tree.as<Return>().value);
  EXPECT_EQ(debug_text(tree), R"(Return(Var("leaf")))");
  // Here the source still lives inside the tree being overwritten, so its contents must be taken
  // out before the old value is destroyed.
  tree = std::move(*tree.as<Return>().value);
  EXPECT_EQ(debug_text(tree), R"(Var("leaf"))");
  tree = Return{Var{"a"}};
  // The same overlap without std::move.
  tree = tree.as<Return>().value.get();
  EXPECT_EQ(debug_text(tree), R"(Var("a"))");
}

// A chain of binary operators nests one level per operator, so copying or
// dropping one as long as the parser accepts recurses that deep. The stack is
// twice the headroom a walk keeps, so its size follows the build's frames.
TEST(AstCopy, OperatorChainsAsLongAsTheParserAcceptsFitASmallStack) {
  // Declared outside the lambda so that the result can be checked after the small stack is gone.
  std::string bottom;
  support::run_on_fresh_stack(
      [&] {
        AstNode chain = Var{"bottom"};
        // Starts at 1 because the Var is already the first operand. Each pass moves the chain so
        // far into the left side of a new node; three operands would give ((bottom + 1) + 1).
        for (size_t i = 1; i < parser::kMaxChainOperands; ++i) chain = BinaryOp{"+", std::move(chain), Lit{1}};
        AstNode copy = chain;
        AstNode assigned = Lit{0};
        // Covers copy assignment besides the copy construction above. All three trees are
        // destroyed when the lambda ends, so dropping them has to fit the same stack.
        assigned = copy;
        // Walks down the left side with a loop, adding no recursion of its own, and reaches the
        // Var only if the assigned copy is intact all the way down.
        const AstNode* node = &assigned;
        while (const auto* bin = node->get_if<BinaryOp>()) node = &*bin->left;
        bottom = node->as<Var>().name;
      },
      2 * support::kStackHeadroomBytes);
  EXPECT_EQ(bottom, "bottom");
}

}  // namespace
}  // namespace kivo::frontend::ast

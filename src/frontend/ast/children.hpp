// Rewriting walks over the syntax tree: each direct child of a node, in
// field order, handed out for change in place. Statement lists (where a
// rewrite may splice in several nodes or drop one) are told apart from
// single child nodes (where it must leave exactly one).
#pragma once

#include <functional>

#include "frontend/ast/ast.hpp"

namespace kivo::frontend::ast {

struct ChildRewriter {
  // Every child node outside a statement list: operands, conditions,
  // arguments, elements, patterns, match-arm parts, closure bodies, return
  // expressions.
  std::function<void(AstNode&)> node;
  // The statement lists: bodies of functions, methods, blocks, branches,
  // loops, `unsafe` and `comptime` blocks, and the item lists of programs,
  // modules, impl blocks and concepts. Unset: each element goes to `node`.
  std::function<void(Nodes&)> statements;
};

void for_each_child_mut(AstNode& node, const ChildRewriter& rewriter);

}  // namespace kivo::frontend::ast

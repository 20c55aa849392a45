// Walking and rewriting syntax trees: the two interfaces compile-time
// evaluation offers to library callers, and the child enumeration every
// whole-tree walk here is built on.
#pragma once

#include <functional>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/error.hpp"

namespace kivo::middle::ctfe::visitor {

// Reads a tree. The default walk visits every child depth-first, does
// nothing at any node, and always succeeds.
class AstVisitor {
 public:
  virtual ~AstVisitor() = default;
  virtual CtfeStatus visit(const frontend::ast::AstNode& node);
};

// Rewrites a tree, consuming it.
class AstTransformer {
 public:
  virtual ~AstTransformer() = default;
  virtual CtfeResult<frontend::ast::AstNode> transform(frontend::ast::AstNode node) = 0;
};

using ChildFn = std::function<void(const frontend::ast::AstNode&)>;

// Calls `fn` on each direct child node of `node` in field order (match arms
// give pattern, guard, body; pairs give their node halves).
void for_each_child(const frontend::ast::AstNode& node, const ChildFn& fn);

}  // namespace kivo::middle::ctfe::visitor

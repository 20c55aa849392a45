/*
 * Lists the direct children of a syntax tree node and builds the default whole-tree walk on that
 * list. `for_each_child` finds the node's concrete type with `std::visit` and hands its
 * child-bearing fields to a `ChildSink`, which turns boxes, optionals, lists, pairs and match arms
 * into plain calls of the callback. It goes one level down and no further; `AstVisitor::visit`
 * reaches the rest by feeding what it gets into its own stack. Nothing is kept between calls, and
 * nodes are passed by reference, not copied.
 */
#include "middle/ctfe/visitor.hpp"

#include <type_traits>
#include <variant>
#include <vector>

namespace kivo::middle::ctfe::visitor {

namespace detail {

namespace ast = frontend::ast;

// One overload per way a node stores children, so the static type of a field decides how it is
// unpacked. Absent children are skipped, so the callback needs no test for them.
template <class Fn>
struct ChildSink {
  // Held by reference: the callable must outlive the sink.
  Fn& fn;
  void operator()(const ast::AstNode& n) const { fn(n); }
  void operator()(const ast::NodeBox& n) const { fn(*n); }
  void operator()(const ast::OptNode& n) const {
    if (n) fn(**n);
  }
  void operator()(const ast::Nodes& ns) const {
    for (const auto& n : ns) fn(n);
  }
  // An absent list and an empty one look the same to the callback.
  void operator()(const std::optional<ast::Nodes>& ns) const {
    if (ns) (*this)(*ns);
  }
  // Serves pairs whose key is a node as well as pairs whose key is something else, such as a plain
  // name.
  template <class K>
  void operator()(const std::vector<std::pair<K, ast::AstNode>>& pairs) const {
    for (const auto& [key, n] : pairs) {
      // `if constexpr` is needed here: for another key type `fn(key)` need not compile. A node key
      // comes before its value.
      if constexpr (std::is_same_v<K, ast::AstNode>) fn(key);
      fn(n);
    }
  }
  // An arm is not itself a node, so the callback gets its parts and can't tell where one arm ends:
  // two arms, the first without a guard, give pattern, body, pattern, guard, body.
  void operator()(const std::vector<ast::MatchArm>& arms) const {
    for (const auto& arm : arms) {
      fn(*arm.pattern);
      (*this)(arm.guard);
      fn(*arm.body);
    }
  }
  // The comma fold runs left to right, so the argument order at the call is the order in which
  // children are reported.
  template <class... Fields>
  void all(const Fields&... fields) const {
    ((*this)(fields), ...);
  }
};

}  // namespace detail

void for_each_child(const frontend::ast::AstNode& node, const ChildFn& fn) {
  namespace ast = frontend::ast;
  detail::ChildSink<const ChildFn> sink{fn};
  // The branches are chosen at compile time for each alternative of the variant. A type with no
  // branch compiles and reports no children, so a new node type that holds nodes must be added
  // here or walks pass over its subtree.
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, ast::Program>) sink.all(v.items);
        else if constexpr (std::is_same_v<T, ast::ConceptDef>) sink.all(v.methods, v.associated_types);
        else if constexpr (std::is_same_v<T, ast::ImplBlock>) sink.all(v.body);
        else if constexpr (std::is_same_v<T, ast::Method>) sink.all(v.body);
        else if constexpr (std::is_same_v<T, ast::FuncDef>) sink.all(v.body, v.ret_expr);
        else if constexpr (std::is_same_v<T, ast::Call>) sink.all(v.receiver, v.args);
        else if constexpr (std::is_same_v<T, ast::PathCall> || std::is_same_v<T, ast::Spawn> ||
                           std::is_same_v<T, ast::MacroCall>) sink.all(v.args);
        else if constexpr (std::is_same_v<T, ast::FString>) sink.all(v.parts);
        else if constexpr (std::is_same_v<T, ast::Assign> || std::is_same_v<T, ast::AssignOp>) sink.all(v.target, v.value);
        else if constexpr (std::is_same_v<T, ast::BinaryOp>) sink.all(v.left, v.right);
        else if constexpr (std::is_same_v<T, ast::Range> || std::is_same_v<T, ast::RangePattern>) sink.all(v.start, v.end);
        else if constexpr (std::is_same_v<T, ast::TimingOwned>) sink.all(v.inner);
        else if constexpr (std::is_same_v<T, ast::Defer>) sink.all(v.stmt);
        else if constexpr (std::is_same_v<T, ast::TryProp> || std::is_same_v<T, ast::ExprStmt> ||
                           std::is_same_v<T, ast::UnaryOp> || std::is_same_v<T, ast::Cast> ||
                           std::is_same_v<T, ast::Await>) sink.all(v.expr);
        else if constexpr (std::is_same_v<T, ast::DictLit>) sink.all(v.entries);
        else if constexpr (std::is_same_v<T, ast::Subscript>) sink.all(v.base, v.index);
        else if constexpr (std::is_same_v<T, ast::FieldAccess>) sink.all(v.base);
        else if constexpr (std::is_same_v<T, ast::Return>) sink.all(v.value);
        else if constexpr (std::is_same_v<T, ast::If>) sink.all(v.cond, v.then, v.else_);
        else if constexpr (std::is_same_v<T, ast::Closure>) sink.all(v.body);
        else if constexpr (std::is_same_v<T, ast::Block> || std::is_same_v<T, ast::Loop> ||
                           std::is_same_v<T, ast::Unsafe> || std::is_same_v<T, ast::ComptimeBlock>) sink.all(v.body);
        else if constexpr (std::is_same_v<T, ast::IfLet>) sink.all(v.pattern, v.expr, v.then, v.else_);
        else if constexpr (std::is_same_v<T, ast::Tuple>) sink.all(v.elements);
        else if constexpr (std::is_same_v<T, ast::StructPattern> || std::is_same_v<T, ast::StructLit>) sink.all(v.fields);
        else if constexpr (std::is_same_v<T, ast::Let>) sink.all(v.pattern, v.expr);
        else if constexpr (std::is_same_v<T, ast::For>) sink.all(v.pattern, v.expr, v.body);
        else if constexpr (std::is_same_v<T, ast::While>) sink.all(v.cond, v.body);
        else if constexpr (std::is_same_v<T, ast::Break> || std::is_same_v<T, ast::Continue>) sink.all(v.value);
        else if constexpr (std::is_same_v<T, ast::ArrayLit>) sink.all(v.elements);
        else if constexpr (std::is_same_v<T, ast::ArrayRepeat>) sink.all(v.value, v.size);
        else if constexpr (std::is_same_v<T, ast::DynamicArrayLit>) sink.all(v.elements);
        else if constexpr (std::is_same_v<T, ast::ConstDef>) sink.all(v.value);
        else if constexpr (std::is_same_v<T, ast::Match>) sink.all(v.scrutinee, v.arms);
        else if constexpr (std::is_same_v<T, ast::ModDef>) sink.all(v.items);
        else if constexpr (std::is_same_v<T, ast::BindPattern>) sink.all(v.pattern);
        else if constexpr (std::is_same_v<T, ast::OrPattern>) sink.all(v.alternatives);
        else if constexpr (std::is_same_v<T, ast::TypeAnnotatedPattern>) sink.all(v.pattern);
        else if constexpr (std::is_same_v<T, ast::SlicePattern>) sink.all(v.before, v.after);
        // Every other variant (literals, names, type-level items) has no child node.
      },
      node.variant());
}

// Goes through the tree in pre-order, a node before its children and the leftmost child first. The
// stack holds pointers into the tree, which must stay alive and unchanged until the walk ends.
CtfeStatus AstVisitor::visit(const frontend::ast::AstNode& node) {
  // An explicit stack: trees from generated sources may nest deeper than the
  // C++ stack allows.
  std::vector<const frontend::ast::AstNode*> pending{&node};
  // Declared outside the loop so its storage is reused from node to node.
  std::vector<const frontend::ast::AstNode*> children;
  while (!pending.empty()) {
    const frontend::ast::AstNode* n = pending.back();
    pending.pop_back();
    children.clear();
    for_each_child(*n, [&](const frontend::ast::AstNode& c) { children.push_back(&c); });
    // Pushed in reverse because the last entry is popped first. For `a + b * c` the sum's children
    // `a` and `b * c` go on as `b * c`, `a`; `a` is popped next, then `b * c`, then `b` and `c`.
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return ok_status();
}

}  // namespace kivo::middle::ctfe::visitor

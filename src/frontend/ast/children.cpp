/*
 * Hands the direct children of one syntax tree node to a caller's callbacks, by mutable reference,
 * so that they can be rewritten in place. The node's variant selects which fields are walked, and
 * overloads on the field's type turn boxes, optionals, lists, pairs and match arms into calls of
 * `node`. Lists that act as statement or item sequences go to the `statements` callback when one
 * is set. The walk goes one level deep, so a callback that wants grandchildren has to start the
 * walk again on the child it was given.
 */
#include "frontend/ast/children.hpp"

#include <type_traits>
#include <utility>
#include <variant>

namespace kivo::frontend::ast {

namespace {

struct Sink {
  const ChildRewriter& r;

  void operator()(AstNode& n) const { r.node(n); }
  void operator()(NodeBox& n) const { r.node(*n); }
  // The first `*` opens the optional, the second the box; an empty optional gives no call.
  void operator()(OptNode& n) const {
    if (n) r.node(**n);
  }
  // The callback may replace an element, but must not grow or shrink this list, since that would
  // invalidate the running loop.
  void operator()(Nodes& ns) const {
    for (AstNode& n : ns) r.node(n);
  }
  template <class K>
  void operator()(std::vector<std::pair<K, AstNode>>& pairs) const {
    // Dict entries have node keys, visited before their value; struct fields have string keys,
    // which are skipped.
    for (auto& [key, n] : pairs) {
      if constexpr (std::is_same_v<K, AstNode>) r.node(key);
      r.node(n);
    }
  }
  void operator()(std::vector<MatchArm>& arms) const {
    for (MatchArm& arm : arms) {
      r.node(*arm.pattern);
      (*this)(arm.guard);
      r.node(*arm.body);
    }
  }
  // With the callback set, the whole list is handed over and `node` is not called on its elements
  // here, so the callback must visit them itself. No loop is running over the list, so it may
  // insert or remove statements.
  void statements(Nodes& ns) const {
    if (r.statements) r.statements(ns);
    else (*this)(ns);
  }
  // A missing body is skipped, while a present but empty one still reaches the callback.
  void statements(std::optional<Nodes>& ns) const {
    if (ns) statements(*ns);
  }
  // The comma fold runs left to right, so children are visited in argument order.
  template <class... Fields>
  void all(Fields&... fields) const {
    ((*this)(fields), ...);
  }
};

template <class T, class... Us>
inline constexpr bool is_one_of = (std::is_same_v<T, Us> || ...);

}  // namespace

// Callbacks must not assign to `node` itself, because `v` refers into its current variant. A
// variant type with no branch below fails to compile until it is walked or listed as childless.
void for_each_child_mut(AstNode& node, const ChildRewriter& rewriter) {
  const Sink sink{rewriter};
  std::visit(
      [&](auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, Program>) sink.statements(v.items);
        else if constexpr (std::is_same_v<T, ConceptDef>) {
          sink.statements(v.methods);
          sink(v.associated_types);
        } else if constexpr (std::is_same_v<T, ImplBlock>) sink.statements(v.body);
        else if constexpr (std::is_same_v<T, Method>) sink.statements(v.body);
        else if constexpr (std::is_same_v<T, FuncDef>) {
          // `ret_expr` is not part of the list the callback sees; it is visited after `body` has
          // been rewritten.
          sink.statements(v.body);
          sink(v.ret_expr);
        } else if constexpr (std::is_same_v<T, Call>) sink.all(v.receiver, v.args);
        else if constexpr (is_one_of<T, PathCall, Spawn, MacroCall>) sink(v.args);
        else if constexpr (std::is_same_v<T, FString>) sink(v.parts);
        else if constexpr (is_one_of<T, Assign, AssignOp>) sink.all(v.target, v.value);
        else if constexpr (std::is_same_v<T, BinaryOp>) sink.all(v.left, v.right);
        else if constexpr (is_one_of<T, Range, RangePattern>) sink.all(v.start, v.end);
        else if constexpr (std::is_same_v<T, TimingOwned>) sink(v.inner);
        else if constexpr (std::is_same_v<T, Defer>) sink(v.stmt);
        else if constexpr (is_one_of<T, TryProp, ExprStmt, UnaryOp, Cast, Await>) sink(v.expr);
        else if constexpr (is_one_of<T, DictLit, StructPattern, StructLit>) {
          if constexpr (std::is_same_v<T, DictLit>) sink(v.entries);
          else sink(v.fields);
        } else if constexpr (std::is_same_v<T, Subscript>) sink.all(v.base, v.index);
        else if constexpr (std::is_same_v<T, FieldAccess>) sink(v.base);
        else if constexpr (std::is_same_v<T, Return>) sink(v.value);
        else if constexpr (std::is_same_v<T, If>) {
          sink(v.cond);
          sink.statements(v.then);
          // Passed on even when empty, so the callback must accept an empty list.
          sink.statements(v.else_);
        } else if constexpr (std::is_same_v<T, Closure>) sink(v.body);
        else if constexpr (is_one_of<T, Block, Loop, Unsafe, ComptimeBlock>) sink.statements(v.body);
        else if constexpr (std::is_same_v<T, IfLet>) {
          sink.all(v.pattern, v.expr);
          sink.statements(v.then);
          sink.statements(v.else_);
        } else if constexpr (is_one_of<T, Tuple, ArrayLit>) sink(v.elements);
        else if constexpr (std::is_same_v<T, DynamicArrayLit>) sink(v.elements);
        else if constexpr (std::is_same_v<T, Let>) sink.all(v.pattern, v.expr);
        else if constexpr (std::is_same_v<T, For>) {
          sink.all(v.pattern, v.expr);
          sink.statements(v.body);
        } else if constexpr (std::is_same_v<T, While>) {
          sink(v.cond);
          sink.statements(v.body);
        } else if constexpr (is_one_of<T, Break, Continue>) sink(v.value);
        else if constexpr (std::is_same_v<T, ArrayRepeat>) sink.all(v.value, v.size);
        else if constexpr (std::is_same_v<T, ConstDef>) sink(v.value);
        else if constexpr (std::is_same_v<T, Match>) sink.all(v.scrutinee, v.arms);
        else if constexpr (std::is_same_v<T, ModDef>) sink.statements(v.items);
        else if constexpr (std::is_same_v<T, BindPattern>) sink(v.pattern);
        else if constexpr (std::is_same_v<T, OrPattern>) sink(v.alternatives);
        else if constexpr (std::is_same_v<T, TypeAnnotatedPattern>) sink(v.pattern);
        else if constexpr (std::is_same_v<T, SlicePattern>) {
          // `[a, .., b]` visits `a`, then `b`; the rest's name is a string and gives no call.
          sink(v.before);
          sink(v.after);
        }
        else static_assert(is_one_of<T, ExternFunc, EnumDef, StructDef, Lit, FloatLit, StringLit, Var, Use,
                                     TypeAlias, AssociatedType, Ignore, MacroDef, Bool>,
                           "a variant with children is missing from the walk");
      },
      node.variant());
}

}  // namespace kivo::frontend::ast

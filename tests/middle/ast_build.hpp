// Short builders of syntax-tree nodes for tests that lower hand-made trees.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"

namespace kivo::testing::build {

namespace ast = frontend::ast;
using ast::AstNode;
using ast::Nodes;

// The builders take their arguments by value and move them into the node, so nested calls such as
// bin("+", V("a"), L(1)) build a tree without copying the parts.
inline AstNode V(std::string n) { return ast::Var{std::move(n)}; }
inline AstNode L(int64_t v) { return ast::Lit{v}; }
inline AstNode B(bool b) { return ast::Bool{b}; }
inline AstNode bin(std::string op, AstNode l, AstNode r) { return ast::BinaryOp{std::move(op), std::move(l), std::move(r)}; }
inline AstNode un(std::string op, AstNode e) { return ast::UnaryOp{std::move(op), std::move(e)}; }
// A call without a receiver; mcall fills that first member with a boxed node and is otherwise the
// same.
inline AstNode call(std::string m, Nodes args = {}) {
    return ast::Call{std::nullopt, std::move(m), std::move(args), {}, false};
}
inline AstNode mcall(AstNode receiver, std::string m, Nodes args = {}) {
    return ast::Call{ast::NodeBox(std::move(receiver)), std::move(m), std::move(args), {}, false};
}
inline AstNode path_call(ast::Strings path, std::string m, Nodes args = {}, ast::Strings type_args = {}) {
    return ast::PathCall{std::move(path), std::move(m), std::move(args), std::move(type_args)};
}
// Binds a plain name, which is wrapped in a Var as the pattern. Besides taking any pattern,
// let_pat differs in passing false as the first member, so let_pat(V("x"), e) does not build the
// same node as let("x", e).
inline AstNode let(std::string n, AstNode e) { return ast::Let{true, V(std::move(n)), std::nullopt, std::move(e)}; }
inline AstNode let_pat(AstNode pattern, AstNode e) { return ast::Let{false, std::move(pattern), std::nullopt, std::move(e)}; }
inline AstNode assign(AstNode t, AstNode v) { return ast::Assign{std::move(t), std::move(v)}; }
// Shorthand for assigning to a variable by name; other targets, such as an index node, go through
// assign.
inline AstNode set(std::string n, AstNode v) { return assign(V(std::move(n)), std::move(v)); }
// Leaving out else_ and passing an empty list give the same node, so a test cannot tell the two
// apart.
inline AstNode if_(AstNode c, Nodes then, Nodes else_ = {}) { return ast::If{std::move(c), std::move(then), std::move(else_)}; }
inline AstNode if_let(AstNode pattern, AstNode e, Nodes then, Nodes else_ = {}) {
    return ast::IfLet{std::move(pattern), std::move(e), std::move(then), std::move(else_)};
}
inline AstNode while_(AstNode c, Nodes body) { return ast::While{std::move(c), std::move(body)}; }
inline AstNode loop(Nodes body) { return ast::Loop{std::move(body)}; }
inline AstNode for_(AstNode pattern, AstNode iterable, Nodes body) {
    return ast::For{std::move(pattern), std::move(iterable), std::move(body)};
}
inline AstNode range(AstNode a, AstNode b, bool inclusive = false) { return ast::Range{std::move(a), std::move(b), inclusive}; }
inline AstNode ret(AstNode v) { return ast::Return{std::move(v)}; }
inline AstNode brk() { return ast::Break{}; }
inline AstNode cont() { return ast::Continue{}; }
inline AstNode block(Nodes body) { return ast::Block{std::move(body)}; }
inline AstNode expr_stmt(AstNode e) { return ast::ExprStmt{std::move(e)}; }
inline AstNode tuple(Nodes elements) { return ast::Tuple{std::move(elements)}; }
inline AstNode index(AstNode base, AstNode i) { return ast::Subscript{std::move(base), std::move(i)}; }
inline AstNode try_(AstNode e) { return ast::TryProp{std::move(e)}; }
// Fields are named by position: variant("Some", {V("x")}) gives the variant "Some" with one field
// "0" bound to the pattern x. The order of the list therefore matters.
inline AstNode variant(std::string name, std::vector<AstNode> fields) {
    ast::StructPattern p;
    p.variant = std::move(name);
    for (size_t i = 0; i < fields.size(); ++i) p.fields.emplace_back(std::to_string(i), std::move(fields[i]));
    return p;
}

// The guard comes last so that an arm without one can be written as just {pattern, body}. MatchArm
// has it in the middle, and match puts the parts in that order.
struct Arm {
    AstNode pattern;
    AstNode body;
    std::optional<AstNode> guard = std::nullopt;
};
inline AstNode match(AstNode scrutinee, std::vector<Arm> arms) {
    ast::Match m{std::move(scrutinee), {}};
    for (auto& a : arms) {
        ast::OptNode guard;
        // Boxed only when present; otherwise the arm gets an empty guard.
        if (a.guard) guard = ast::NodeBox(std::move(*a.guard));
        m.arms.push_back(ast::MatchArm{std::move(a.pattern), std::move(guard), std::move(a.body)});
    }
    return m;
}

// fn name(params: i64...) -> i64 { body; tail }
inline AstNode fn(std::string name, std::vector<std::string> params, Nodes body,
                  std::optional<AstNode> tail = std::nullopt) {
    // With parameters "a" and "b", no body and tail V("a"), this builds fn f(a: i64, b: i64) ->
    // i64 { a }. Without a tail the return type is still i64 and ret_expr stays unset, so the body
    // has to return the value itself.
    ast::FuncDef f;
    f.name = std::move(name);
    for (auto& p : params) f.params.emplace_back(std::move(p), "i64");
    f.ret = "i64";
    f.body = std::move(body);
    if (tail) f.ret_expr = ast::NodeBox(std::move(*tail));
    return f;
}

// The function with its first parameter declared `Result<i64, i64>`.
inline AstNode result_param(AstNode function) {
    // Works on a copy of the definition. The node must hold a FuncDef with at least one parameter,
    // since neither the pointer nor front() is checked; a function from fn with a parameter meets
    // this.
    ast::FuncDef f = *function.get_if<ast::FuncDef>();
    f.params.front().second = "Result<i64, i64>";
    return f;
}

}  // namespace kivo::testing::build

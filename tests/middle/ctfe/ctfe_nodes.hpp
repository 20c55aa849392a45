// Small builders for syntax trees and a printable form of evaluation results,
// shared by the compile-time evaluation tests.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/value.hpp"

namespace ctfe_test {

namespace ast = kivo::frontend::ast;
using kivo::middle::ctfe::ConstKind;
using kivo::middle::ctfe::ConstValue;
using kivo::middle::ctfe::CtfeResult;

inline ast::AstNode lit(int64_t v) { return ast::Lit{v}; }
inline ast::AstNode boolean(bool v) { return ast::Bool{v}; }
inline ast::AstNode var(std::string name) { return ast::Var{std::move(name)}; }
inline ast::AstNode bin(std::string op, ast::AstNode l, ast::AstNode r) {
  return ast::BinaryOp{std::move(op), std::move(l), std::move(r)};
}
inline ast::AstNode un(std::string op, ast::AstNode e) { return ast::UnaryOp{std::move(op), std::move(e)}; }
// The name is wrapped in a Var node here, so a test that needs another pattern, such as a tuple,
// has to build ast::Let itself.
inline ast::AstNode let(std::string name, ast::AstNode e) {
  return ast::Let{false, ast::Var{std::move(name)}, std::nullopt, std::move(e)};
}
inline ast::AstNode assign(ast::AstNode target, ast::AstNode value) {
  return ast::Assign{std::move(target), std::move(value)};
}
inline ast::AstNode stmt(ast::AstNode e) { return ast::ExprStmt{std::move(e)}; }
inline ast::AstNode block(ast::Nodes body) { return ast::Block{std::move(body)}; }
// The first slot holds the receiver and stays empty here; method_call fills it, and that is the
// only difference between the nodes the two build.
inline ast::AstNode call(std::string name, ast::Nodes args = {}) {
  return ast::Call{std::nullopt, std::move(name), std::move(args), {}, false};
}
inline ast::AstNode method_call(ast::AstNode receiver, std::string name, ast::Nodes args = {}) {
  return ast::Call{ast::NodeBox(std::move(receiver)), std::move(name), std::move(args), {}, false};
}
// The start is a plain integer but the end is a node, so a test can give an end of the wrong kind,
// as in `0..true`.
inline ast::AstNode range(int64_t a, ast::AstNode b, bool inclusive = false) {
  return ast::Range{lit(a), std::move(b), inclusive};
}
inline ast::AstNode for_(std::string v, ast::AstNode iter, ast::Nodes body) {
  return ast::For{ast::Var{std::move(v)}, std::move(iter), std::move(body)};
}
inline ast::AstNode while_(ast::AstNode cond, ast::Nodes body) {
  return ast::While{std::move(cond), std::move(body)};
}
// Leaving out `else_` gives the same node as passing an empty else branch, so the two cannot be
// told apart in a test.
inline ast::AstNode if_(ast::AstNode cond, ast::Nodes then, ast::Nodes else_ = {}) {
  return ast::If{std::move(cond), std::move(then), std::move(else_)};
}
inline ast::AstNode ret(ast::AstNode e) { return ast::Return{std::move(e)}; }
inline ast::AstNode array(ast::Nodes elements) { return ast::ArrayLit{std::move(elements)}; }
inline ast::AstNode repeat(ast::AstNode v, ast::AstNode n) { return ast::ArrayRepeat{std::move(v), std::move(n)}; }
inline ast::AstNode index(ast::AstNode base, ast::AstNode i) { return ast::Subscript{std::move(base), std::move(i)}; }

// `const fn name(params: i64) -> i64 { body ret_expr }`.
inline ast::AstNode const_fn(std::string name, std::vector<std::string> params, ast::Nodes body,
                             std::optional<ast::AstNode> ret_expr = std::nullopt) {
  ast::FuncDef def;
  def.name = std::move(name);
  // Each parameter is typed i64, whatever the test later passes as an argument.
  for (auto& p : params) def.params.emplace_back(std::move(p), "i64");
  def.ret = "i64";
  def.body = std::move(body);
  // Without a trailing expression the field stays unset, and the body has to supply the result
  // through `return`, as in `while 1 { return 5; }`.
  if (ret_expr) def.ret_expr = ast::NodeBox(std::move(*ret_expr));
  // The evaluator refuses to call a function that is neither const nor comptime, so a test of that
  // refusal clears this flag on the finished node.
  def.const_ = true;
  return def;
}

// The kind stands in front of the value so that an i64 and a u64 holding the same number give
// different texts, `i64:1` and `u64:1`.
inline std::string show(const ConstValue& v) {
  switch (v.kind()) {
    case ConstKind::I64: return fmt::format("i64:{}", v.as_i64());
    case ConstKind::U64: return fmt::format("u64:{}", v.as_u64());
    case ConstKind::Bool: return v.as_bool() ? "bool:true" : "bool:false";
    // Long arrays print their length only, so a failure stays readable.
    case ConstKind::IntArray:
      // Sixteen elements still print in full; seventeen give `int_array(len 17)`.
      if (v.as_int_array().size() > 16) return fmt::format("int_array(len {})", v.as_int_array().size());
      return fmt::format("int_array[{}]", fmt::join(v.as_int_array(), ","));
    case ConstKind::Array: {
      if (v.as_array().size() > 16) return fmt::format("array(len {})", v.as_array().size());
      std::vector<std::string> parts;
      // Elements go through this same function, so a nested array applies the length limit to
      // itself and prints its own kind, as in `array[int_array[0,0],int_array[0,0]]`.
      for (const auto& e : v.as_array()) parts.push_back(show(e));
      return fmt::format("array[{}]", fmt::join(parts, ","));
    }
    case ConstKind::Unit: return "unit";
  }
  // Reached only if kind() gives a value that none of the cases names.
  return "?";
}

// The value's form, or the error's text.
inline std::string show(const CtfeResult<ConstValue>& r) {
  return r.ok() ? show(*r) : r.error().to_string();
}

}  // namespace ctfe_test

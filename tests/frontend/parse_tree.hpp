// Helpers for table tests of the expression, statement and item rules: one
// line per result (the tree's debug text and the rest, or the failure), and
// builders for expected debug texts so tables stay readable.
#pragma once

#include <string>
#include <string_view>

#include <fmt/format.h>

#include "frontend/ast/ast.hpp"
#include "frontend/parser/combinator.hpp"
#include "support/debug_text.hpp"

namespace kivo::test {

template <class T>
std::string show_tree(const frontend::parser::ParseResult<T>& r) {
  if (!r.ok()) return r.failure().debug_text();
  return fmt::format("{} rest={}", frontend::ast::debug_text(r.value()), support::debug_quoted(r.rest()));
}

inline std::string var(std::string_view name) { return fmt::format("Var(\"{}\")", name); }
inline std::string lit(long long v) { return fmt::format("Lit({})", v); }
inline std::string bin(std::string_view op, const std::string& l, const std::string& r) {
  return fmt::format("BinaryOp {{ op: \"{}\", left: {}, right: {} }}", op, l, r);
}
inline std::string rest_of(std::string_view tree, std::string_view rest) {
  return fmt::format("{} rest={}", tree, support::debug_quoted(rest));
}
inline std::string call(std::string_view receiver, std::string_view method, std::string_view args,
                        std::string_view type_args = "[]") {
  return fmt::format("Call {{ receiver: {}, method: \"{}\", args: {}, type_args: {}, structural: false }}",
                     receiver, method, args, type_args);
}
inline std::string expr_stmt(const std::string& e) { return fmt::format("ExprStmt {{ expr: {} }}", e); }

}  // namespace kivo::test

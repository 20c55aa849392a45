// Helpers shared by the evaluator's source files; not for other subsystems.
#pragma once

#include <cstddef>
#include <utility>

#include <string_view>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/context.hpp"

// Binds `var` to the result of `expr`, returning its error from the
// enclosing function when it failed.
#define KIVO_CTFE_TRY(var, expr) \
  auto var = (expr);             \
  if (!var.ok()) return std::move(var.error())

namespace kivo::middle::ctfe::detail {

// Truncates the scope stack back to its size at construction on every exit,
// so an error passing up never leaves a scope behind.
class ScopeRestore {
 public:
  explicit ScopeRestore(ConstContext& context)
      : context_(context), size_(context.scope_count()) {}
  ScopeRestore(const ScopeRestore&) = delete;
  ScopeRestore& operator=(const ScopeRestore&) = delete;
  ~ScopeRestore() {
    context_.truncate_scopes(size_);
  }

 private:
  ConstContext& context_;
  std::size_t size_;
};

bool is_comparison(std::string_view op);

// True for a node whose value is a truth value by its form: `true`/`false`, a
// comparison, `&&`/`||`, or `!` of such a node. Integer comparisons evaluate
// to the integers 1 and 0, so where such a value meets `!`, `&&` or `||` it
// must be read as a boolean: the bitwise `!` of 1 is -2, which is still true.
bool is_boolean_form(const frontend::ast::AstNode& node);

// `value` as a boolean when `node` has a boolean form and `value` is the
// integer it compared to; otherwise `value` unchanged.
ConstValue as_boolean_if_form(const frontend::ast::AstNode& node, ConstValue value);

}  // namespace kivo::middle::ctfe::detail

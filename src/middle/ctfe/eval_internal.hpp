// Helpers shared by the evaluator's source files; not for other subsystems.
#pragma once

#include <cstddef>
#include <utility>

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
      : context_(context), size_(context.scopes.size()) {}
  ScopeRestore(const ScopeRestore&) = delete;
  ScopeRestore& operator=(const ScopeRestore&) = delete;
  ~ScopeRestore() {
    if (context_.scopes.size() > size_) context_.scopes.resize(size_);
  }

 private:
  ConstContext& context_;
  std::size_t size_;
};

}  // namespace kivo::middle::ctfe::detail

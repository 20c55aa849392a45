// The memory of one compile-time evaluation: a stack of variable scopes (the
// first is the global scope and is never removed), a table of named constants
// and the table of functions that evaluation may call. A failed operation
// changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/ctfe/value.hpp"

namespace kivo::middle::ctfe {

// Hashes std::string and std::string_view alike so lookups by view do not
// build a string. FNV-1a: names are short, and a variable is looked up once
// per use, so an inline hash beats a call into the library's.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

// Names are a few bytes long; comparing them inline beats a call to memcmp.
struct NameEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
};

template <class V>
using NameMap = std::unordered_map<std::string, V, NameHash, NameEq>;

struct ConstContext {
  // One variable of a scope. Names are compared in place: a scope holds a
  // handful of names, and a loop body looks its variables up on every step,
  // where scanning a few short strings beats hashing one.
  struct Binding {
    std::string name;
    ConstValue value;
    // The integer type the variable is declared or inferred with, when it is
    // one other than i64; every value stored in it is wrapped to it.
    std::optional<IntType> type;
  };

  // Every scope's bindings, innermost scope last; scope k holds the
  // bindings from scope_starts[k] up to the next start (or the end).
  std::vector<Binding> bindings;
  std::vector<size_t> scope_starts;
  NameMap<ConstValue> constants;
  // The integer types, other than i64, that constants are declared with.
  NameMap<IntType> constant_types;
  NameMap<frontend::ast::AstNode> functions;

  // One empty global scope, no constants, no functions.
  ConstContext();
  static ConstContext new_() { return ConstContext(); }

  size_t scope_count() const { return scope_starts.size(); }
  // Drops the innermost scopes until `count` are left.
  void truncate_scopes(size_t count);

  CtfeStatus enter_scope();
  CtfeStatus exit_scope();
  CtfeStatus define_variable(std::string name, ConstValue value, std::optional<IntType> type = std::nullopt);
  // Defines in the innermost scope without copying the name when the scope
  // has that name already (a loop variable, a `let` in a loop body).
  void bind_innermost(std::string_view name, ConstValue value, std::optional<IntType> type = std::nullopt);
  std::optional<ConstValue> get_variable(std::string_view name) const;
  CtfeStatus assign_variable(std::string_view name, ConstValue value);
  void define_constant(std::string name, ConstValue value, std::optional<IntType> type = std::nullopt);
  std::optional<ConstValue> get_constant(std::string_view name) const;
  void register_function(std::string name, frontend::ast::AstNode definition);
  const frontend::ast::AstNode* get_function(std::string_view name) const;
  CtfeResult<ConstValue> get_array_element(std::string_view name, uint64_t index) const;
  CtfeStatus assign_array_element(std::string_view name, uint64_t index, ConstValue value);

  // Copy-free lookups for the evaluator: the innermost variable of that name,
  // or the constant of that name; null when absent.
  const ConstValue* find_variable(std::string_view name) const;
  ConstValue* find_variable(std::string_view name);
  const ConstValue* find_constant(std::string_view name) const;
  const Binding* find_binding(std::string_view name) const;
  Binding* find_binding(std::string_view name);
  // The integer type of the variable, else of the constant, of this name
  // when it is one other than i64.
  std::optional<IntType> int_type_of(std::string_view name) const;

 private:
  // The binding of `name` in the innermost scope only, or null.
  Binding* find_in_innermost(std::string_view name);
};

}  // namespace kivo::middle::ctfe

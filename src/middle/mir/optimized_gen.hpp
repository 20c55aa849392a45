// OptimizedMirGen: a reduced generator that lowers a function definition
// straight into an `OptimizedMir` whose lists are sized up front from an
// estimate of the tree. It serves sizing, not running: `if` is flattened into
// the enclosing list without an `If` statement, a name resolves to its first
// binding, every binary operator becomes a call of "operator_{op}", a name
// never bound reads a fresh slot that nothing writes, and node kinds other
// than those below give the literal 0. The compiler lowers with `MirGen`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/mir/optimized_mir.hpp"

namespace kivo::middle::mir::optimized_gen {

namespace ast = frontend::ast;
using mir::MirBody;
using mir::MirExpr;
using mir::MirStmt;
using optimized_mir::OptimizedMir;
using types::Type;

class OptimizedMirGen {
 public:
  static constexpr uint64_t kMinCapacity = 64;

  MirBody stmts;
  std::vector<std::optional<MirExpr>> exprs;
  std::vector<std::optional<int64_t>> constants;
  std::vector<std::optional<Type>> types;
  std::vector<std::optional<uint32_t>> local_ids;  // slot of the name at the same position
  std::vector<std::string> local_names;            // in binding order
  uint64_t capacity = kMinCapacity;                // length of the three id-indexed lists
  uint32_t next_id = 1;

  // Lists of 64 absent entries.
  OptimizedMirGen();
  static OptimizedMirGen new_() { return OptimizedMirGen(); }
  // Lists of max(64, 2 × estimate) entries and room for `estimate`
  // statements.
  static OptimizedMirGen with_capacity(const ast::AstNode& node);
  // 1 for the node plus the estimates of the children this generator
  // lowers: operands, function-body statements, call arguments, returned
  // values, conditions and branches, expression statements and `let` values.
  static size_t estimate_ast_nodes(const ast::AstNode& node);

  // A new id holding `Lit` value, with the constant and the type I64.
  uint32_t next_id_with_lit(int64_t value);

  // Lowers one item; a function definition gets its parameters first, and
  // every item ends in a `Return` (of the last statement's destination, or a
  // new literal 0, unless it already ends in one). The lists are cut to the
  // ids handed out.
  OptimizedMir lower_to_mir(const ast::AstNode& item);
  void lower_ast(const ast::AstNode& node);
  uint32_t lower_expr(const ast::AstNode& node);

 private:
  // Hands out the next id; past the lists' end they grow to the next power
  // of two above it.
  uint32_t take_id();
  void resize_lists(uint64_t n);
  void record(uint32_t id, MirExpr expr, Type type);
  // A new slot id that reads itself, typed I64.
  uint32_t new_slot();
  uint32_t lower_name(const std::string& name);
};

}  // namespace kivo::middle::mir::optimized_gen

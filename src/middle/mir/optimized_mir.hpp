// A dense form of a `Mir`: the expression, constant and type tables are
// lists indexed directly by id. For library callers; the compiler keeps MIR
// in `Mir` form.
//
// Invariant: the three id-indexed lists always have the same length; every
// setter grows all three together, with absent new entries. Entry 0 is
// present only when a caller sets it (lowering never hands out id 0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "middle/mir/mir.hpp"

namespace kivo::middle::mir::optimized_mir {

using mir::Mir;
using mir::MirBody;
using mir::MirExpr;
using types::Type;

struct OptimizedMir {
  std::optional<std::string> name;
  std::vector<std::pair<std::string, uint32_t>> params;  // name as written, 0-based position
  MirBody stmts;
  std::vector<std::optional<MirExpr>> exprs;
  std::vector<std::optional<int64_t>> constants;
  std::vector<std::optional<Type>> types;

  // No name, parameters or statements; `count` absent entries per list.
  static OptimizedMir new_(size_t count);

  // Set entry `id`, first growing all three lists to id + 1 entries when
  // `id` is past their end.
  void set_expr(uint32_t id, MirExpr expr);
  void set_constant(uint32_t id, int64_t value);
  void set_type(uint32_t id, Type type);

  // Lists of 1 + the largest id of the three tables (1 when all are empty).
  // The function's global constants and algebraic attributes are dropped.
  static OptimizedMir from_mir(Mir mir);
  // Every present entry i becomes the table entry of id i; global constants
  // and algebraic attributes start empty.
  Mir to_mir() &&;

  bool operator==(const OptimizedMir&) const = default;

 private:
  void grow_past(uint32_t id);
};

}  // namespace kivo::middle::mir::optimized_mir

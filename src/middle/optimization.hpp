// Optimisation passes over one function's MIR, for library callers; the
// compiler hands MIR to code generation without running them.
//
// Needs: a `Mir` as lowering makes it (ids evaluated where they are used,
// slots holding `Var` of themselves). Ids without expressions are tolerated.
// Guarantees: the function computes what it computed before; only top-level
// statements are removed or rewritten (nested bodies of `If`, `ForRange` and
// `While` keep their statements, though CSE renames the ids they read); every
// result is independent of hash order.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "middle/mir/mir.hpp"

namespace kivo::middle::optimization {

using mir::mir::Mir;
using UsedIds = std::unordered_set<uint32_t>;

// Runs the passes of a level on `mir`:
//   0: none
//   1: DCE, CF, DCE
//   2: DCE, CF, CSE, DCE
//   3: up to 10 rounds of DCE, CF, CSE, stopping once a round (from the
//      second on) leaves no fewer top-level statements than the one before;
//      then DCE.
// Levels above 3 run as 3.
void optimize(Mir& mir, uint8_t level);

// Removes top-level `Assign`s to slots nothing reads and expressions nothing
// uses. A statement without an expression table has no expressions left.
void dead_code_elimination(Mir& mir);

// Turns each top-level `FoldAssign` whose operands are all literals into
// `Assign(dest, dest)` with the folded `Lit` recorded for dest (64-bit wrap).
// A destination folded here counts as a literal only in the next run.
void constant_folding(Mir& mir);

// Merges expressions with the same text: each later id is replaced by the
// lowest id of its text wherever an operand names it, at any depth, and is
// then dropped from the table.
void common_subexpression_elimination(Mir& mir);

// Walks the expression table and changes nothing.
void algebraic_simplification(Mir& mir);
void strength_reduction(Mir& mir);

// Adds `id` to `used`, then every id its expression reads, at any depth; ids
// already in `used` are not followed again.
void mark_expr_used(uint32_t id, UsedIds& used, const mir::mir::IdTable<mir::mir::MirExpr>& exprs);

}  // namespace kivo::middle::optimization

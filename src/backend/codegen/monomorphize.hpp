// Specialising a generic function on its MIR, for library callers: the type
// variables a `Mir` records are found, bound to concrete types, and a copy
// with the bindings applied is made. The compiler itself specialises on the
// syntax tree before lowering and never calls these.
//
// Substitution is one level deep (`Substitution::apply`): a binding that
// names another bound variable is not followed. Only the `types` table and
// the type arguments of `Call`s change; the target type of an `As` keeps its
// variables.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "middle/mir/mir.hpp"
#include "middle/types/substitution.hpp"
#include "middle/types/type.hpp"

namespace kivo::backend::codegen::monomorphize {

using middle::mir::mir::Mir;
using middle::mir::mir::MirExpr;
using middle::mir::mir::MirStmt;
using middle::types::Substitution;
using middle::types::Type;

// The distinct variable numbers in the `types` table, ascending.
std::vector<uint32_t> extract_type_vars(const Mir& mir);

// Adds the variable numbers of `type` to `vars`, looking through arrays,
// slices, pointers, references, vectors, tuples, named-type arguments and
// function signatures only: a variable that occurs only in a dynamic array,
// an async function, a constructor, a partial application or an identity
// type is not found.
void extract_type_vars_from_type(const Type& type, std::set<uint32_t>& vars);

// Binds the i-th number to the i-th type for every i below the shorter
// list's length; a later pair for the same number replaces an earlier one.
Substitution create_substitution(const std::vector<uint32_t>& vars, const std::vector<Type>& types);

Type substitute_type(const Type& type, const Substitution& subst);

// A copy with the type arguments of every `Call` substituted, also inside
// the bodies of `If`, `ForRange` and `While`.
MirStmt substitute_stmt(const MirStmt& stmt, const Substitution& subst);

// An unchanged copy: expressions take no substitution.
MirExpr substitute_expr(const MirExpr& expr);

// A copy with every entry of `types` substituted under its id and every
// statement substituted; all other fields are copied unchanged.
Mir substitute_mir(const Mir& mir, const Substitution& subst);

}  // namespace kivo::backend::codegen::monomorphize

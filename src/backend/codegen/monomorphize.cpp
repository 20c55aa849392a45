/*
 * Turns a generic MIR body into a concrete one by replacing type variables with given types. The
 * variable ids found in a body's type table are paired by position with concrete types to form a
 * Substitution, which is then applied to that table and, through nested bodies, to the type
 * arguments of calls. The functions share no state and leave their inputs untouched, returning new
 * values or adding to the caller's set.
 */
#include "backend/codegen/monomorphize.hpp"

#include <algorithm>
#include <utility>

namespace kivo::backend::codegen::monomorphize {

namespace {

using middle::mir::mir::MirBody;
using middle::types::TypeVar;

MirBody substitute_body(const MirBody& body, const Substitution& subst) {
  MirBody out;
  out.reserve(body.size());
  for (const MirStmt& s : body) out.push_back(substitute_stmt(s, subst));
  return out;
}

}  // namespace

void extract_type_vars_from_type(const Type& type, std::set<uint32_t>& vars) {
  // A worklist: type trees from generated code can nest deeper than the
  // stack would like.
  std::vector<const Type*> pending{&type};
  // The pending pointers point into the caller's type tree, so nothing may change it during the
  // walk. Visiting order does not matter, since the ids land in a set; a type that matches no
  // branch adds nothing.
  while (!pending.empty()) {
    const Type* t = pending.back();
    pending.pop_back();
    if (auto x = t->as<Type::Variable>()) {
      vars.insert(x->var.id);
    } else if (auto x = t->as<Type::Array>()) {
      pending.push_back(&*x->element);
    } else if (auto x = t->as<Type::Slice>()) {
      pending.push_back(&*x->element);
    } else if (auto x = t->as<Type::Ptr>()) {
      pending.push_back(&*x->pointee);
    } else if (auto x = t->as<Type::Ref>()) {
      pending.push_back(&*x->referent);
    } else if (auto x = t->as<Type::Vector>()) {
      pending.push_back(&*x->element);
    } else if (auto x = t->as<Type::Tuple>()) {
      for (const Type& e : x->elements) pending.push_back(&e);
    } else if (auto x = t->as<Type::Named>()) {
      for (const Type& a : x->args) pending.push_back(&a);
    } else if (auto x = t->as<Type::Function>()) {
      for (const Type& p : x->params) pending.push_back(&p);
      pending.push_back(&*x->result);
    }
  }
}

// The set drops duplicates and sorts the ids, which fixes the order concrete types must be given
// in: ids met as 7, 3, 7 come back as 3, 7.
std::vector<uint32_t> extract_type_vars(const Mir& mir) {
  std::set<uint32_t> vars;
  for (const auto& [id, type] : mir.types) extract_type_vars_from_type(type, vars);
  return {vars.begin(), vars.end()};
}

Substitution create_substitution(const std::vector<uint32_t>& vars, const std::vector<Type>& types) {
  Substitution subst;
  // The shorter list decides: ids 3, 7 with one type bind only 3, and 7 stays unbound.
  const size_t n = std::min(vars.size(), types.size());
  for (size_t i = 0; i < n; ++i) subst.bindings.insert_or_assign(TypeVar{vars[i]}, types[i]);
  return subst;
}

Type substitute_type(const Type& type, const Substitution& subst) { return subst.apply(type); }

MirStmt substitute_stmt(const MirStmt& stmt, const Substitution& subst) {
  if (auto s = stmt.as<MirStmt::Call>()) {
    MirStmt::Call out = *s;
    for (Type& t : out.type_args) t = substitute_type(t, subst);
    return out;
  }
  // Bodies recurse through substitute_body, so calls at every nesting depth are reached.
  if (auto s = stmt.as<MirStmt::If>())
    return MirStmt::If{substitute_body(s->then_body, subst), substitute_body(s->else_body, subst), s->result,
                       s->cond};
  if (auto s = stmt.as<MirStmt::ForRange>())
    return MirStmt::ForRange{s->var, substitute_body(s->body, subst), s->range, s->var_id, s->label, s->inclusive};
  if (auto s = stmt.as<MirStmt::While>()) return MirStmt::While{substitute_body(s->body, subst), s->cond, s->label};
  return stmt;
}

MirExpr substitute_expr(const MirExpr& expr) { return expr; }

Mir substitute_mir(const Mir& mir, const Substitution& subst) {
  // Starts from a whole copy so every field not named here stays as it was.
  Mir out = mir;
  out.stmts = substitute_body(mir.stmts, subst);
  // Only the mapped types change; the ids that key them stay as they were.
  for (auto& [id, type] : out.types) type = substitute_type(type, subst);
  return out;
}

}  // namespace kivo::backend::codegen::monomorphize

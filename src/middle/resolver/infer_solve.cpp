// Generic calls, solving, and the closure rule.
//
// A closure is typed as if on a complete copy of the context: its parameters
// are bound, its body inferred, and everything collected so far plus the
// closure's own constraints solved privately; then the copy is dropped. To
// keep that linear in the program, no copy is made: changes to the
// environments inside a closure are journaled and undone, its constraints
// are cut off again, and the solve starts from a kept solution of the
// constraints before it (`solved_`), whose bindings for constraints that a
// closure will cut off are recorded so they can be erased. Unification only
// ever adds bindings, so erasing them restores the earlier solution exactly.
#include <fmt/format.h>

#include <limits>
#include <unordered_set>

#include "middle/resolver/new_resolver.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

using support::fail;
using types::Type;
using types::TypeVar;
using types::UnifyError;

namespace {

// Calls `visit` on each type directly inside `t`.
template <class F>
void for_each_child(const Type& t, F&& visit) {
  std::visit(support::Overloaded{
                 [&](const Type::Array& a) { visit(*a.element); },
                 [&](const Type::Slice& s) { visit(*s.element); },
                 [&](const Type::DynamicArray& d) { visit(*d.element); },
                 [&](const Type::Ptr& p) { visit(*p.pointee); },
                 [&](const Type::Ref& r) { visit(*r.referent); },
                 [&](const Type::Vector& v) { visit(*v.element); },
                 [&](const Type::Tuple& tup) {
                   for (const Type& e : tup.elements) visit(e);
                 },
                 [&](const Type::Named& n) {
                   for (const Type& a : n.args) visit(a);
                 },
                 [&](const Type::Function& f) {
                   for (const Type& p : f.params) visit(p);
                   visit(*f.result);
                 },
                 [&](const Type::AsyncFunction& f) {
                   for (const Type& p : f.params) visit(p);
                   visit(*f.result);
                 },
                 [&](const Type::Constructor& c) {
                   for (const Type& a : c.args) visit(a);
                 },
                 [&](const Type::PartialApplication& p) {
                   visit(*p.constructor);
                   for (const Type& a : p.args) visit(a);
                 },
                 [](const auto&) {},
             },
             t.v);
}

// The unbound variables reachable from `roots` through the bindings of `s`:
// the only variables a unification of the roots can bind.
std::vector<TypeVar> unbound_reachable(const types::Substitution& s, std::initializer_list<const Type*> roots) {
  std::vector<TypeVar> unbound;
  std::unordered_set<uint32_t> seen;
  std::vector<const Type*> pending(roots);
  while (!pending.empty()) {
    const Type* t = pending.back();
    pending.pop_back();
    if (const auto* v = t->as<Type::Variable>()) {
      if (!seen.insert(v->var.id).second) continue;
      auto it = s.bindings.find(v->var);
      if (it == s.bindings.end()) {
        unbound.push_back(v->var);
      } else {
        pending.push_back(&it->second);
      }
      continue;
    }
    for_each_child(*t, [&](const Type& child) { pending.push_back(&child); });
  }
  return unbound;
}

}  // namespace

// ---- generic calls -------------------------------------------------------------------

support::Result<Type> InferContext::infer_generic_call(std::string_view name, const std::vector<Type>& type_args,
                                                       const ast::Nodes& args) {
  auto it = functions.find(std::string(name));
  if (it == functions.end()) return fail(fmt::format("Unknown generic function: {}", name));
  auto instance = substitution_.instantiate_generic_with_bounds(it->second, type_args, generic_context);
  if (!instance) return instance;
  const auto* fn = instance->as<Type::Function>();
  if (fn == nullptr) return fail(fmt::format("{} is not a function", name));
  if (args.size() != fn->params.size()) {
    return fail(fmt::format("Wrong number of arguments: expected {}, got {}", fn->params.size(), args.size()));
  }
  for (size_t i = 0; i < args.size(); ++i) {
    auto t = infer(args[i]);
    if (!t) return t;
    relate(fn->params[i], *t);
  }
  return *fn->result;
}

// ---- solving -------------------------------------------------------------------------

void InferContext::solve_one(SolvedPrefix& prefix, const Constraint& constraint, size_t index, bool undoable) {
  std::visit(support::Overloaded{
                 [&](const Constraint::Equal& eq) {
                   std::vector<TypeVar> candidates;
                   if (undoable) candidates = unbound_reachable(prefix.substitution, {&eq.first, &eq.second});
                   auto unified = prefix.substitution.unify(eq.first, eq.second);
                   for (TypeVar v : candidates) {
                     if (prefix.substitution.bindings.count(v) != 0) prefix.undoable_bindings.emplace_back(index, v);
                   }
                   if (!unified) {
                     UnifyError error = unified.error();
                     if (eq.written && std::holds_alternative<UnifyError::Mismatch>(error.v)) {
                       error.v = UnifyError::Mismatch{prefix.substitution.apply(eq.written->first),
                                                      prefix.substitution.apply(eq.written->second)};
                     }
                     prefix.errors.push_back(std::move(error));
                     prefix.error_index.push_back(index);
                   }
                 },
                 [&](const Constraint::Bound& b) {
                   if (!prefix.substitution.satisfies_bound(b.type, b.bound)) {
                     prefix.errors.push_back(UnifyError{UnifyError::MissingTraitBound{b.type, b.bound}});
                     prefix.error_index.push_back(index);
                   }
                 },
             },
             constraint.v);
}

// Brings `solved_` up to the first `count` constraints. Constraints inside an
// open closure will be cut off again, so what solving them adds is recorded.
void InferContext::advance_solved_prefix(size_t count) {
  if (!solved_.valid) {
    solved_ = SolvedPrefix{};
    solved_.valid = true;
    solved_.substitution = substitution_;
  }
  size_t undoable_from =
      open_closure_marks_.empty() ? std::numeric_limits<size_t>::max() : open_closure_marks_.front();
  for (size_t i = solved_.count; i < count; ++i) solve_one(solved_, constraints_[i], i, i >= undoable_from);
  if (count > solved_.count) solved_.count = count;
}

SolveResult InferContext::solve() {
  // The kept solution already covers a prefix; solving the rest on top of it
  // gives what solving the whole list from the start gives.
  advance_solved_prefix(constraints_.size());
  error_items_.clear();
  for (size_t index : solved_.error_index) {
    error_items_.push_back(index < constraints_.size() ? item_names_[constraints_[index].item] : std::string());
  }
  constraints_.clear();
  substitution_ = std::move(solved_.substitution);
  std::vector<UnifyError> errors = std::move(solved_.errors);
  solved_ = SolvedPrefix{};
  if (errors.empty()) return std::monostate{};
  return support::Failure<std::vector<UnifyError>>{std::move(errors)};
}

// ---- closures ------------------------------------------------------------------------

InferContext::ClosureFrame InferContext::open_closure_frame() {
  open_closure_marks_.push_back(constraints_.size());
  return ClosureFrame{constraints_.size(), journal_.size(), generic_context};
}

void InferContext::close_closure_frame(ClosureFrame frame) {
  while (journal_.size() > frame.journal_mark) {
    EnvChange& change = journal_.back();
    Env& target = env(change.env);
    if (change.before) {
      target.insert_or_assign(std::move(change.name), std::move(*change.before));
    } else {
      target.erase(change.name);
    }
    journal_.pop_back();
  }
  constraints_.erase(constraints_.begin() + static_cast<std::ptrdiff_t>(frame.constraint_mark), constraints_.end());
  generic_context = std::move(frame.generic_context);

  const size_t mark = frame.constraint_mark;
  auto& undo = solved_.undoable_bindings;
  while (!undo.empty() && undo.back().first >= mark) {
    solved_.substitution.bindings.erase(undo.back().second);
    undo.pop_back();
  }
  while (!solved_.error_index.empty() && solved_.error_index.back() >= mark) {
    solved_.errors.pop_back();
    solved_.error_index.pop_back();
  }
  if (solved_.count > mark) solved_.count = mark;
  open_closure_marks_.pop_back();
}

support::Result<Type> InferContext::infer_closure(const ast::Closure& closure) {
  std::vector<Type> params;
  for (size_t i = 0; i < closure.params.size(); ++i) params.push_back(Type::variable(TypeVar::fresh()));
  Type result = Type::variable(TypeVar::fresh());

  ClosureFrame frame = open_closure_frame();
  enter_scope();
  for (size_t i = 0; i < closure.params.size(); ++i) {
    // A typed parameter is written "name: type"; its name is what the body reads.
    std::string_view text = closure.params[i];
    declare(std::string(support::trim_white_space(text.substr(0, text.find(':')))), params[i]);
  }
  // A `return` or `break` inside leaves the closure, not what encloses it.
  return_types_.push_back(result);
  std::vector<std::optional<Type>> outer_loops = std::move(loop_results_);
  loop_results_.clear();
  // The body is read as a statement; its value is the closure's result.
  const ast::AstNode* body_expr = &*closure.body;
  if (const auto* stmt = body_expr->get_if<ast::ExprStmt>()) body_expr = &*stmt->expr;
  auto body = infer(*body_expr);
  loop_results_ = std::move(outer_loops);
  return_types_.pop_back();
  exit_scope();
  if (!body) {
    close_closure_frame(std::move(frame));
    return body;
  }
  advance_solved_prefix(constraints_.size());
  // The closure's own last constraint, Equal(body, result), is never kept.
  solve_one(solved_, Constraint{Constraint::Equal{std::move(*body), result}}, constraints_.size(), true);
  std::vector<UnifyError> errors = solved_.errors;
  std::vector<Type> param_types;
  for (const Type& p : params) param_types.push_back(solved_.substitution.resolve(p));
  Type result_type = solved_.substitution.resolve(result);
  close_closure_frame(std::move(frame));

  if (!errors.empty()) {
    // The closure's failure drops the item it is in, so a mismatch in its
    // body is filed here, as solving files one outside a closure.
    for (const UnifyError& error : errors)
      if (std::holds_alternative<UnifyError::Mismatch>(error.v)) certain(error.display_name());
    return fail(fmt::format("Closure type error: {}", support::join(errors, ", ", [](const UnifyError& e) {
                              return e.display_name();
                            })));
  }
  return Type::function(std::move(param_types), std::move(result_type));
}

}  // namespace kivo::middle::resolver

/*
 * Renders lifetimes as text and checks outlives constraints by unifying lifetime variables.
 * `LifetimeContext` collects constraints, and `solve` passes those it cannot settle by their form
 * to `LifetimeSubstitution::unify`, which records bindings in the shared substitution. Bindings
 * outlast a call, so the order of constraints matters and a later `solve` starts from what earlier
 * ones bound.
 */
#include "middle/types/lifetime.hpp"

#include <fmt/format.h>

#include "middle/types/text_util.hpp"
#include "support/debug_text.hpp"

namespace kivo::middle::types::lifetime {

using support::fail;

std::string Lifetime::display_name() const {
  if (is_static()) return "'static";
  if (auto* n = as_named()) return "'" + n->name;
  if (auto* var = as_variable()) return fmt::format("'L{}", var->var.id);
  return "'?";
}

std::string Lifetime::mangled_name() const {
  if (is_static()) return "static";
  if (auto* n = as_named()) return n->name;
  if (auto* var = as_variable()) return fmt::format("ltvar_{}", var->var.id);
  return "Error";
}

std::string Lifetime::debug_text() const {
  if (is_static()) return "Static";
  if (auto* n = as_named()) return fmt::format("Named({})", support::debug_quoted(n->name));
  if (auto* var = as_variable()) return fmt::format("Variable(LifetimeVar({}))", var->var.id);
  return "Error";
}

// Feeds what equality compares, so equal lifetimes hash alike; Static and Error differ by their
// variant index alone.
size_t Lifetime::hash() const {
  detail::HashFeed h;
  h.feed(static_cast<uint64_t>(v.index()));
  if (auto* n = as_named()) h.feed(n->name);
  if (auto* var = as_variable()) h.feed(uint64_t{var->var.id});
  return h.value();
}

Lifetime LifetimeSubstitution::apply(const Lifetime& lt) const {
  if (auto* var = lt.as_variable()) {
    auto it = bindings_.find(var->var.id);
    if (it != bindings_.end()) return it->second;
  }
  return lt;
}

// Unlike plain equality, Static goes with any lifetime on either side.
support::Status LifetimeSubstitution::unify(const Lifetime& first, const Lifetime& second) {
  Lifetime a = apply(first);
  Lifetime b = apply(second);
  auto mismatch = [&] { return fail(fmt::format("Lifetime mismatch: {} vs {}", a.display_name(), b.display_name())); };
  auto bind = [&](const Lifetime::Variable& var, const Lifetime& to) {
    bindings_.insert_or_assign(var.var.id, to);
    return support::ok_status();
  };
  // A variable on the left binds to whatever stands on the right, a variable
  // on the right to a non-variable left; the rest is decided by the fixed
  // pairs below.
  if (auto* va = a.as_variable()) {
    if (auto* vb = b.as_variable(); vb && vb->var == va->var) return support::ok_status();
    return bind(*va, b);
  }
  if (auto* vb = b.as_variable()) return bind(*vb, a);
  // The right side is Static, Named or Error here, since variables were handled above.
  if (a.is_static()) return support::ok_status();
  if (auto* na = a.as_named()) {
    if (b.is_static()) return support::ok_status();
    if (auto* nb = b.as_named(); nb && nb->name == na->name) return support::ok_status();
    return mismatch();
  }
  // a is Error: only Static on the right succeeds.
  if (b.is_static()) return support::ok_status();
  return mismatch();
}

void LifetimeContext::add_constraint(Lifetime longer, Lifetime shorter) {
  constraints.push_back({std::move(longer), std::move(shorter)});
}

// Stops at the first constraint that fails and keeps the bindings made before it.
support::Status LifetimeContext::solve() {
  std::vector<LifetimeConstraint> applied;
  applied.reserve(constraints.size());
  // These copies show the bindings from before the loop. Given 'L1 outlives 'a, then 'L1 outlives
  // 'b, the first binds L1 to 'a; the second is still named 'L1 in the message, while `unify`
  // looks up the new binding and reports 'a vs 'b.
  for (const auto& c : constraints) applied.push_back({substitution.apply(c.longer), substitution.apply(c.shorter)});

  for (const auto& [a, b] : applied) {
    // Static outlives everything, so nothing needs checking, and a variable on the right stays
    // unbound.
    if (a.is_static()) continue;
    if (a.as_variable() && b.as_variable()) continue;
    if (a.as_named() && b.as_named()) continue;
    auto unified = substitution.unify(a, b);
    if (!unified) {
      return fail(fmt::format("Failed to satisfy lifetime constraint: {} outlives {} - {}", a.display_name(),
                              b.display_name(), unified.error()));
    }
  }
  return support::ok_status();
}

}  // namespace kivo::middle::types::lifetime

// Type-variable bindings and unification, the trait-bound vocabulary, and the
// structural rules that say which types meet which bound.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "middle/types/identity.hpp"
#include "middle/types/type.hpp"
#include "support/result.hpp"

namespace kivo::middle::types {

class GenericContext;

struct TraitBound {
  enum class Tag : uint8_t { Clone, Copy, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash, Future, Identity };

  Tag tag = Tag::Clone;
  // The levels an identity-typed value must hold; used by Identity only.
  std::vector<identity::CapabilityLevel> required;

  TraitBound(Tag t) : tag(t) {}
  static TraitBound identity(std::vector<identity::CapabilityLevel> levels) {
    TraitBound b(Tag::Identity);
    b.required = std::move(levels);
    return b;
  }

  // The variant name; Identity([Read, Write]) for the identity bound.
  std::string display_name() const;
  bool operator==(const TraitBound&) const = default;
};

struct UnifyError {
  // Both types as they were after substitution.
  struct Mismatch {
    Type expected;
    Type found;
  };
  struct OccursCheck {
    TypeVar var;
    Type type;
  };
  struct ArityMismatch {
    size_t expected = 0;
    size_t found = 0;
  };
  // Made by the inference engine from a false `satisfies_bound`, never by unify.
  struct MissingTraitBound {
    Type type;
    TraitBound bound;
  };
  std::variant<Mismatch, OccursCheck, ArityMismatch, MissingTraitBound> v;

  // The message text, e.g. "Type mismatch: expected i32, found u32".
  std::string display_name() const;
};

using UnifyResult = support::Result<std::monostate, UnifyError>;

// Distinct type variables in order of first appearance.
class TypeVarSet {
 public:
  // True when `v` was not yet in the set.
  bool insert(TypeVar v);
  bool contains(TypeVar v) const { return seen_.count(v.id) != 0; }
  size_t size() const { return order_.size(); }
  const std::vector<TypeVar>& in_order() const { return order_; }

 private:
  std::vector<TypeVar> order_;
  std::unordered_set<uint32_t> seen_;
};

struct Substitution {
  // Bindings are stored as made: a stored type may mention variables bound
  // later, so a variable can reach its final type through a chain.
  std::unordered_map<TypeVar, Type> bindings;

  static Substitution new_() { return {}; }

  // Replaces each bound variable by its binding as stored, one level deep.
  // Instantiation and monomorphisation bind variables simultaneously and rely
  // on chains not being followed here.
  Type apply(const Type& t) const;
  // Replaces every bound variable by its final type, following chains of
  // bindings; a cycle stops at the variable where it closes. For readers of
  // final types.
  Type resolve(const Type& t) const;

  // Makes `expected` and `found` agree by extending the bindings. A bound
  // variable is resolved through its chain first, so it is never rebound.
  // Bindings made before a failure stay.
  UnifyResult unify(const Type& expected, const Type& found);
  // Whether `v` occurs in `t` once bindings (and their chains) are followed.
  bool occurs_check(TypeVar v, const Type& t) const;
  // Every variable of `t`, without substituting.
  static void collect_type_vars(const Type& t, TypeVarSet& out);

  bool satisfies_bound(const Type& t, const TraitBound& bound) const;
  static bool is_copy(const Type& t);
  static bool is_default(const Type& t);

  // Instantiates a generic type with explicit type arguments, checking the
  // bounds of `ctx`'s own parameters by position. Only reads this
  // substitution.
  support::Result<Type> instantiate_generic_with_bounds(const Type& generic, const std::vector<Type>& args,
                                                        const GenericContext& ctx) const;
  // Whether `t` (substituted) satisfies the concept named by a marker type.
  bool satisfies_concept(const Type& t, const Type& concept_) const;

 private:
  // Follows the chain of bindings while the type is a bound variable.
  Type resolve_head(Type t) const;
  UnifyResult unify_by_table(const Type& a, const Type& b, bool& decided);
};

}  // namespace kivo::middle::types

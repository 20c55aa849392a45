// Associated types of traits: their declarations (parameters, bounds, default,
// kind), the types implementations give them, and projections such as
// `i64::Item<'a, bool>`. Offered to library callers; the compiler builds none.
//
// The `GenericParam` here is this module's own, not the syntax tree's
// `frontend::ast::GenericParam`.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "middle/types/box.hpp"
#include "middle/types/kind.hpp"
#include "middle/types/type.hpp"
#include "support/result.hpp"

namespace kivo::middle::types::associated {

struct AssocTraitBound;

struct GenericParam {
  struct TypeParameter {
    std::string name;
    std::vector<AssocTraitBound> bounds;
    kind::Kind kind = kind::Kind::star();
    bool operator==(const TypeParameter&) const;
  };
  // The lifetime's name without the apostrophe.
  struct LifetimeParameter {
    std::string name;
    bool operator==(const LifetimeParameter&) const = default;
  };

  std::variant<TypeParameter, LifetimeParameter> v;

  // The name, or "'a" for a lifetime.
  std::string display_name() const;
  bool operator==(const GenericParam&) const = default;
};

struct AssocTraitBound {
  struct Trait {
    std::string name;
    std::vector<Type> type_args;
    bool operator==(const Trait&) const = default;
  };
  struct LifetimeBound {
    std::string name;
    bool operator==(const LifetimeBound&) const = default;
  };
  // Holds for all the listed parameters.
  struct HigherRanked {
    std::vector<GenericParam> params;
    Box<AssocTraitBound> bound;
    bool operator==(const HigherRanked&) const;
  };

  std::variant<Trait, LifetimeBound, HigherRanked> v;

  // "Clone", "Fn<bool>", "'a", "for<'a> Fn<bool>".
  std::string display_name() const;
  bool operator==(const AssocTraitBound&) const = default;
};

struct AssociatedType {
  std::string name;
  std::vector<GenericParam> params;
  std::vector<AssocTraitBound> bounds;
  std::optional<Type> default_;
  kind::Kind kind = kind::Kind::star();
};

// `base`'s associated type `name`, with arguments.
struct AssociatedTypeProjection {
  std::string name;
  std::vector<Type> type_args;
  // Names without the apostrophe.
  std::vector<std::string> lifetime_args;
  Type base;

  AssociatedTypeProjection with_type_arg(Type arg) &&;
  AssociatedTypeProjection with_lifetime_arg(std::string name) &&;

  // "i64::Item", or "i64::Item<'a, bool>": lifetimes before types.
  std::string display_name() const;
};

struct AssociatedTypeBuilder {
  AssociatedType associated_type;

  AssociatedTypeBuilder with_bound(AssocTraitBound bound) &&;
  AssociatedTypeBuilder with_default(Type type) &&;
  AssociatedTypeBuilder with_type_param(std::string name, kind::Kind kind) &&;
  AssociatedTypeBuilder with_lifetime_param(std::string name) &&;
  AssociatedTypeBuilder with_kind(kind::Kind kind) &&;
};

// (trait name, associated-type name); names compare byte for byte.
struct DefinitionKey {
  std::string trait_name;
  std::string name;
  bool operator==(const DefinitionKey&) const = default;
};

// (implementing type, trait name, associated-type name); the type compares
// by type equality.
struct ImplementationKey {
  Type implementing_type;
  std::string trait_name;
  std::string name;
  bool operator==(const ImplementationKey&) const = default;
};

struct AssociatedKeyHash {
  size_t operator()(const DefinitionKey& key) const;
  size_t operator()(const ImplementationKey& key) const;
};

struct AssociatedTypeContext {
  std::unordered_map<DefinitionKey, AssociatedType, AssociatedKeyHash> definitions;
  std::unordered_map<ImplementationKey, Type, AssociatedKeyHash> implementations;

  static AssociatedTypeContext new_() { return {}; }

  // Replaces a declaration stored under the same pair.
  void add_definition(std::string trait_name, AssociatedType associated_type);
  std::optional<AssociatedType> get_definition(std::string_view trait_name, std::string_view name) const;
  // Replaces a type stored under the same triple.
  void add_implementation(Type implementing_type, std::string trait_name, std::string name, Type given);
  std::optional<Type> get_implementation(const Type& implementing_type, std::string_view trait_name,
                                         std::string_view name) const;

  // `Named` "{base}::{name}" over the type arguments; lifetimes are dropped.
  // A projection names no trait, so neither table can be consulted.
  Type normalize_projection(const AssociatedTypeProjection& projection) const;
  // Accepts every bound: without a trait table there is nothing to refute.
  support::Status check_bound(const Type& type, const AssocTraitBound& bound) const;
};

}  // namespace kivo::middle::types::associated

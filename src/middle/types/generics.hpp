// Generic scopes and instantiation of generic types with explicit type
// arguments. The member functions `Substitution::instantiate_generic_with_bounds`,
// `Substitution::satisfies_concept` and `Type::instantiate_generic` live in
// generics.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "middle/types/box.hpp"
#include "middle/types/kind.hpp"
#include "middle/types/substitution.hpp"

namespace kivo::middle::types {

struct TypeParam {
  std::string name;
  std::vector<TraitBound> bounds;  // in the order added
  kind::Kind kind = kind::Kind::star();

  // Builder style: the same parameter with `bound` appended.
  TypeParam with_bound(TraitBound bound) &&;
};

// One generic scope; names are searched from the inner scope outwards.
class GenericContext {
 public:
  static GenericContext with_parent(GenericContext parent);

  void add_type_param(TypeParam param);
  // The first parameter of this scope with exactly `name`, else the parent's.
  const TypeParam* find_type_param(std::string_view name) const;

  std::vector<TypeParam> type_params;
  std::optional<Box<GenericContext>> parent;
};

}  // namespace kivo::middle::types

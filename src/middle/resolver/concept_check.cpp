// The concept names `where` bounds may use, and the checks against them.
#include "middle/resolver/concept_check.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "middle/types/substitution.hpp"

namespace kivo::middle::resolver {

using types::Type;
using types::TypeTag;

namespace {

// `marker` is the type tag that stands for the concept when a type is tested against it.
struct ConceptName {
  std::string_view name;
  std::string_view snake_name;
  TypeTag marker;
};

// The length is written out: an added row needs a larger number, and a number larger than the rows
// would pad the table with empty names, which an empty concept name would match.
constexpr std::array<ConceptName, 10> kConcepts{{
    {"Regular", "regular", TypeTag::Regular},
    {"TotallyOrdered", "totally_ordered", TypeTag::TotallyOrdered},
    {"Semigroup", "semigroup", TypeTag::Semigroup},
    {"Monoid", "monoid", TypeTag::Monoid},
    {"Group", "group", TypeTag::Group},
    {"Ring", "ring", TypeTag::Ring},
    {"InputIterator", "input_iterator", TypeTag::InputIterator},
    {"ForwardIterator", "forward_iterator", TypeTag::ForwardIterator},
    {"BidirectionalIterator", "bidirectional_iterator", TypeTag::BidirectionalIterator},
    {"RandomAccessIterator", "random_access_iterator", TypeTag::RandomAccessIterator},
}};

std::optional<TypeTag> concept_marker(std::string_view name) {
  for (const ConceptName& c : kConcepts)
    if (name == c.name || name == c.snake_name) return c.marker;
  return std::nullopt;
}

}  // namespace

// Works on a fresh substitution, so no bindings from inference or an earlier check take part in
// the answer.
bool check_concept_satisfaction(const Type& type, std::string_view concept_name) {
  std::optional<TypeTag> marker = concept_marker(concept_name);
  if (!marker) return true;
  return types::Substitution::new_().satisfies_concept(type, Type::from_tag(*marker));
}

// Violations follow the order of the bounds, then of the concepts within each, and checking goes
// on after the first: a parameter failing two concepts gives two texts.
ConceptCheck check_concept_bounds(const ConceptTypeArgs& type_args, const ConceptBounds& bounds) {
  ConceptCheck out;
  for (const auto& [param, concepts] : bounds) {
    const Type* argument = nullptr;
    for (const auto& [name, type] : type_args) {
      if (name == param) {
        argument = &type;
        break;
      }
    }
    if (!argument) continue;
    for (const std::string& concept_name : concepts) {
      if (check_concept_satisfaction(*argument, concept_name)) continue;
      out.violations.push_back(fmt::format("Type '{}' does not satisfy concept '{}' (parameter: {})",
                                           argument->display_name(), concept_name, param));
    }
  }
  // Empty bounds, or bounds that were all skipped, count as satisfied.
  out.satisfied = out.violations.empty();
  return out;
}

}  // namespace kivo::middle::resolver

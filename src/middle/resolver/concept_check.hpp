// Checks of concrete types against the built-in algebraic and iterator
// concepts that `where` bounds name. A concept name the table does not know
// is satisfied by every type: bounds on user traits are not judged here.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "middle/types/type.hpp"

namespace kivo::middle::resolver {

// The name is matched case-sensitively in its two spellings, "Ring" and "ring".
bool check_concept_satisfaction(const types::Type& type, std::string_view concept_name);

using ConceptTypeArgs = std::vector<std::pair<std::string, types::Type>>;
using ConceptBounds = std::vector<std::pair<std::string, std::vector<std::string>>>;

struct ConceptCheck {
  std::vector<std::string> violations;
  bool satisfied = true;  // no violations
};

// Each bound is judged against the first type argument of its parameter; a
// bound whose parameter has no type argument is skipped.
ConceptCheck check_concept_bounds(const ConceptTypeArgs& type_args, const ConceptBounds& bounds);

}  // namespace kivo::middle::resolver

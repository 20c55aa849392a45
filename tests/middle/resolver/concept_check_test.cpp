/*
 * Pins down which types satisfy which named concepts and how lists of bounds are judged. The first
 * table asks check_concept_satisfaction about one type and one name at a time. The second gives
 * check_concept_bounds type arguments and bounds, and compares the violation messages in order.
 */
#include "middle/resolver/concept_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/text.hpp"

namespace {

using namespace kivo::middle::resolver;
using kivo::middle::types::Type;
using kivo::middle::types::TypeTag;

const Type kI64 = Type::from_tag(TypeTag::I64);
const Type kF64 = Type::from_tag(TypeTag::F64);
const Type kBool = Type::from_tag(TypeTag::Bool);

TEST(ConceptSatisfaction, NamesInBothSpellingsOthersAlwaysHold) {
  struct Case {
    Type type;
    std::string concept_name;
    bool expected;
  };
  const Case cases[] = {
      {kI64, "Ring", true},
      {kI64, "ring", true},
      {kBool, "Ring", false},
      {kBool, "ring", false},
      // Outside the table: satisfied whatever the type.
      {kBool, "RING", true},
      {kBool, "Hashable", true},
      {kBool, "", true},
      // Snake spellings reach their own concept, not a neighbour.
      {kF64, "group", true},
      {kF64, "monoid", false},
      {kF64, "semigroup", false},
      {kI64, "totally_ordered", true},
      {kI64, "random_access_iterator", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(check_concept_satisfaction(c.type, c.concept_name), c.expected)
        << c.type.display_name() << " : " << c.concept_name;
}

TEST(ConceptBounds, ReportsEachViolationInOrder) {
  struct Case {
    std::string what;
    ConceptTypeArgs args;
    ConceptBounds bounds;
    std::vector<std::string> expected;
  };
  // The bounds, not the arguments, set the order of the messages. Where T is given twice, bool
  // comes first and is judged, although i64 would meet ring; Unknown lies outside the table and
  // holds. In the last case i64 meets Ring and group, which leaves B's semigroup as the one
  // violation.
  const Case cases[] = {
      {"one violation", {{"T", kBool}}, {{"T", {"Ring"}}},
       {"Type 'bool' does not satisfy concept 'Ring' (parameter: T)"}},
      {"a bound without its type argument is skipped", {{"T", kBool}}, {{"U", {"Ring"}}}, {}},
      {"the first argument of a parameter is judged",
       {{"T", kBool}, {"T", kI64}},
       {{"T", {"ring", "Unknown", "Monoid"}}},
       {"Type 'bool' does not satisfy concept 'ring' (parameter: T)",
        "Type 'bool' does not satisfy concept 'Monoid' (parameter: T)"}},
      {"bounds in their own order",
       {{"A", kI64}, {"B", kF64}},
       {{"B", {"semigroup"}}, {"A", {"Ring"}}, {"A", {"group"}}},
       {"Type 'f64' does not satisfy concept 'semigroup' (parameter: B)"}},
  };
  for (const Case& c : cases) {
    const ConceptCheck got = check_concept_bounds(c.args, c.bounds);
    EXPECT_EQ(got.violations, c.expected) << c.what << "\ngot: " << kivo::support::join(got.violations, " | ");
    // The flag has to agree with the list: satisfied exactly when there are no violations.
    EXPECT_EQ(got.satisfied, c.expected.empty()) << c.what;
  }
}

}  // namespace

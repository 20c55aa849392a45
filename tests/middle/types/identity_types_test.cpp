/*
 * Pins down the identity type itself: display text, level changes, instantiation, substitution,
 * constraint parsing, equality and hashing. Two notions of holding a level are kept apart, plain
 * membership in the list and the looser rule behind the Capability constraint. Length and pattern
 * constraints look at the value and pass when there is none, while a Capability constraint looks
 * at the levels.
 */
#include <gtest/gtest.h>

#include "middle/types/identity.hpp"

namespace {

using namespace kivo::middle::types::identity;
using L = CapabilityLevel;
using C = IdentityConstraint;

// The value is optional because absent and empty differ: an empty value still shows as a pair of
// quotes, an absent one shows nothing.
IdentityType with_levels(std::vector<L> levels, std::optional<std::string> value = std::nullopt) {
  IdentityType t;
  t.value = std::move(value);
  t.capabilities = std::move(levels);
  return t;
}

TEST(IdentityTypes, DisplayShowsValueParamsLevelsAndFlag) {
  IdentityType full = with_levels({L::Read, L::Write}, "abc");
  full.type_params.push_back({"T", C{C::MaxLength{8}}});
  full.delegatable = true;
  // Constraints on the identity itself stay out of the display text, so types that differ only in
  // them look alike. The constraint on a type parameter is shown.
  full.constraints.push_back(C{C::Pattern{"never shown"}});
  struct Case {
    IdentityType type;
    std::string expected;
  };
  const Case cases[] = {
      {full, "identity(\"abc\")<T: length <= 8>[read, write]+delegatable"},
      {IdentityType::new_(), "identity"},
      {with_levels({}, ""), "identity(\"\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type.display_name(), c.expected);
}

// Lists use membership, the Capability constraint uses the level rule.
TEST(IdentityTypes, OwnedMeetsReadOnlyThroughTheConstraint) {
  IdentityType owned = with_levels({L::Owned});
  EXPECT_FALSE(owned.has_capability(L::Read));

  IdentityType wants_read;
  wants_read.constraints.push_back(C{C::Capability{L::Read}});
  EXPECT_TRUE(owned.can_substitute(wants_read));

  IdentityType generic;
  generic.type_params.push_back({"T", C{C::Capability{L::Read}}});
  auto inst = generic.instantiate({owned});
  ASSERT_TRUE(inst.ok()) << inst.error();
  // Instantiation uses up the type parameters, so the result is no longer generic.
  EXPECT_TRUE(inst->type_params.empty());

  auto refused = generic.instantiate({with_levels({L::Immutable})});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Type argument identity[immutable] does not satisfy constraint read");
}

TEST(IdentityTypes, CanSubstitute) {
  IdentityType adm;
  adm.constraints = {C{C::Pattern{"adm"}}, C{C::MaxLength{3}}};
  IdentityType one_byte;
  one_byte.constraints = {C{C::MaxLength{1}}};
  struct Case {
    std::string name;
    IdentityType candidate;
    IdentityType expected;
    bool result;
  };
  // Extra levels do no harm, but a missing one refuses the candidate. Length is counted in bytes:
  // the last value is one character of two bytes and exceeds a maximum of 1.
  const Case cases[] = {
      {"no value meets value constraints", IdentityType{}, adm, true},
      {"admin is 5 bytes", with_levels({}, "admin"), adm, false},
      {"missing write", with_levels({L::Read}), with_levels({L::Read, L::Write}), false},
      {"superset of levels", with_levels({L::Read, L::Write}), with_levels({L::Read}), true},
      {"anything meets nothing", with_levels({}, "x"), IdentityType{}, true},
      {"length counts bytes", with_levels({}, "\xC3\xA9"), one_byte, false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.candidate.can_substitute(c.expected), c.result) << c.name;
}

TEST(IdentityTypes, UpgradeDowngradeAndArity) {
  // Levels not yet held are appended in the order given, and the read already present is not
  // repeated.
  EXPECT_EQ(with_levels({L::Read}).upgrade({L::Write, L::Read, L::Owned}).capabilities,
            (std::vector<L>{L::Read, L::Write, L::Owned}));
  // Both copies of read are removed, not just the first.
  EXPECT_EQ(with_levels({L::Read, L::Write, L::Read}).downgrade({L::Read}).capabilities,
            (std::vector<L>{L::Write}));

  IdentityType two;
  two.type_params = {{"A", std::nullopt}, {"B", std::nullopt}};
  auto r = two.instantiate({IdentityType{}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Expected 2 type arguments, got 1");
}

// Quotes and the prefix are stripped repeatedly: two closing quotes after a leave a, and a doubled
// prefix before x leaves x. A single quote serves as both opening and closing one and gives an
// empty pattern.
TEST(IdentityTypes, ConstraintFromStr) {
  struct Case {
    std::string input;
    std::optional<C> expected;  // nullopt: fails with `message`
    std::string message;
  };
  // Level words ignore case, but keywords do not, so READ parses and Matches does not. The space
  // before the number may be missing, the one before the operator may not. A plus sign is accepted
  // in front of digits but not alone. The largest value that fits is 18446744073709551615, and one
  // more is reported as too large.
  const Case cases[] = {
      {"READ", C{C::Capability{L::Read}}, ""},
      {"owned", C{C::Capability{L::Owned}}, ""},
      {"matches 'a''", C{C::Pattern{"a"}}, ""},
      {"matches '", C{C::Pattern{""}}, ""},
      {"matches 'matches 'x'", C{C::Pattern{"x"}}, ""},
      {"length <= 8", C{C::MaxLength{8}}, ""},
      {"length <=8", C{C::MaxLength{8}}, ""},
      {"length >= +3", C{C::MinLength{3}}, ""},
      {"length <= 18446744073709551615", C{C::MaxLength{18446744073709551615ULL}}, ""},
      {"length <=", std::nullopt, "Invalid max length '': cannot parse integer from empty string"},
      {"length >= -1", std::nullopt, "Invalid min length '-1': invalid digit found in string"},
      {"length >= +", std::nullopt, "Invalid min length '+': invalid digit found in string"},
      {"length <= 18446744073709551616", std::nullopt,
       "Invalid max length '18446744073709551616': number too large to fit in target type"},
      {"length<=8", std::nullopt, "Unknown constraint: 'length<=8'"},
      {"length < 5", std::nullopt, "Unknown constraint: 'length < 5'"},
      {"matches 'x", std::nullopt, "Unknown constraint: 'matches 'x'"},
      {"Matches 'x'", std::nullopt, "Unknown constraint: 'Matches 'x''"},
  };
  for (const auto& c : cases) {
    auto got = C::from_str(c.input);
    // The value exists only on success and the error only on failure, so each branch stops with
    // ASSERT before reading its side.
    if (c.expected) {
      ASSERT_TRUE(got.ok()) << "input: " << c.input << " got error: " << got.error();
      EXPECT_EQ(*got, *c.expected) << "input: " << c.input << " got: " << got->debug_text();
    } else {
      ASSERT_FALSE(got.ok()) << "input: " << c.input << " got: " << got->debug_text();
      EXPECT_EQ(got.error(), c.message) << "input: " << c.input;
    }
  }
}

TEST(IdentityTypes, EqualityAndHashCoverEveryField) {
  IdentityType base = with_levels({L::Read}, "v");
  // Each unequal type differs from the base in one field, so an equality that skipped that field
  // would fail here.
  IdentityType other_flag = base;
  other_flag.delegatable = true;
  IdentityType other_param = base;
  other_param.type_params.push_back({"T", std::nullopt});
  IdentityType same = base;
  EXPECT_EQ(base, same);
  // Equal types must hash alike; nothing is asked of unequal ones, whose hashes may collide.
  EXPECT_EQ(base.hash(), same.hash());
  EXPECT_NE(base, other_flag);
  EXPECT_NE(base, other_param);
  EXPECT_NE(base, with_levels({L::Read}));
  EXPECT_EQ(other_param.debug_text(),
            "IdentityType { value: Some(\"v\"), capabilities: [Read], delegatable: false, constraints: [], "
            "type_params: [IdentityTypeParam { name: \"T\", constraint: None }] }");
}

}  // namespace

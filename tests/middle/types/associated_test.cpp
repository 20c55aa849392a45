/*
 * Checks the text and normal form of associated type projections, the context's tables of
 * definitions and implementations, and the text of trait bounds. Definitions are looked up by
 * trait and item name, implementations by the implementing type as well, and adding under an
 * existing key replaces the entry. Normalizing a projection works from the projection alone and
 * does not read those tables.
 */
#include <gtest/gtest.h>

#include "middle/types/associated.hpp"
#include "middle/types/type_test_util.hpp"

namespace {

using namespace kivo::middle::types;
using namespace kivo::middle::types::associated;
using namespace kivo::middle::types::testing;
using kivo::middle::types::kind::Kind;

AssocTraitBound trait(std::string name, std::vector<Type> args = {}) {
  return AssocTraitBound{AssocTraitBound::Trait{std::move(name), std::move(args)}};
}

GenericParam lifetime_param(std::string name) { return GenericParam{GenericParam::LifetimeParameter{std::move(name)}}; }

// Parameters pile up in call order, T and then 'a, whereas a repeated default or kind replaces the
// one before. The result therefore has bool as its default, not i64, and a kind of arity 1 in
// place of the initial star.
AssociatedType item_declaration() {
  return AssociatedTypeBuilder{AssociatedType{"Item", {}, {}, std::nullopt, Kind::star()}}
      .with_bound(trait("Clone"))
      .with_type_param("T", Kind::star())
      .with_lifetime_param("a")
      .with_default(i64())
      .with_default(bool_())
      .with_kind(Kind::arrow(Kind::star(), Kind::star()))
      .associated_type;
}

TEST(AssociatedTypes, ProjectionTextAndNormalForm) {
  // The type argument is added first, yet the text puts lifetimes ahead of types: <'a, bool>.
  AssociatedTypeProjection projection =
      AssociatedTypeProjection{"Item", {}, {}, i64()}.with_type_arg(bool_()).with_lifetime_arg("a");
  EXPECT_EQ(projection.display_name(), "i64::Item<'a, bool>");

  AssociatedTypeContext ctx = AssociatedTypeContext::new_();
  // The implementation table is not consulted.
  ctx.add_implementation(i64(), "Iterator", "Item", char_());
  // The normal form is a named type called "i64::Item". The type argument bool is kept and the
  // lifetime 'a is dropped.
  EXPECT_EQ(ctx.normalize_projection(projection), named("i64::Item", {bool_()}));

  // The base type's own arguments end up inside the name: Vec<i64> becomes part of the string
  // "Vec<i64>::Output", and the result has no type arguments.
  AssociatedTypeProjection bare{"Output", {}, {}, named("Vec", {i64()})};
  EXPECT_EQ(bare.display_name(), "Vec<i64>::Output");
  EXPECT_EQ(ctx.normalize_projection(bare), named("Vec<i64>::Output"));
}

TEST(AssociatedTypes, DefinitionsAreKeyedByExactNames) {
  AssociatedTypeContext ctx;
  ctx.add_definition("Iterator", item_declaration());
  auto found = ctx.get_definition("Iterator", "Item");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->default_, bool_());
  EXPECT_EQ(found->kind.arity(), 1u);
  ASSERT_EQ(found->params.size(), 2u);
  EXPECT_EQ(found->params[0].display_name(), "T");
  EXPECT_EQ(found->params[1].display_name(), "'a");

  // Both the trait name and the item name are compared with regard to case.
  EXPECT_FALSE(ctx.get_definition("iterator", "Item").has_value());
  EXPECT_FALSE(ctx.get_definition("Iterator", "item").has_value());

  // Adding under the same trait and item replaces the whole definition. Nothing is merged, so the
  // earlier default of bool is gone.
  AssociatedType replacement = item_declaration();
  replacement.default_.reset();
  ctx.add_definition("Iterator", replacement);
  EXPECT_FALSE(ctx.get_definition("Iterator", "Item")->default_.has_value());
}

TEST(AssociatedTypes, ImplementationsAreKeyedByTypeEquality) {
  AssociatedTypeContext ctx;
  ctx.add_implementation(named("Vec", {i64()}), "Iterator", "Item", i64());
  // Same type, trait and item as the line before, so this answer replaces i64.
  ctx.add_implementation(named("Vec", {i64()}), "Iterator", "Item", ref(i64()));
  ctx.add_implementation(named("Vec", {bool_()}), "Iterator", "Item", bool_());

  EXPECT_EQ(ctx.get_implementation(named("Vec", {i64()}), "Iterator", "Item"), ref(i64()));
  EXPECT_EQ(ctx.get_implementation(named("Vec", {bool_()}), "Iterator", "Item"), bool_());
  EXPECT_FALSE(ctx.get_implementation(named("Vec", {i32()}), "Iterator", "Item").has_value());
  EXPECT_FALSE(ctx.get_implementation(named("Vec", {i64()}), "IntoIterator", "Item").has_value());
  // Three additions leave two entries, because the two for Vec<i64> share a key.
  EXPECT_EQ(ctx.implementations.size(), 2u);
}

TEST(AssociatedTypes, BoundTexts) {
  AssocTraitBound higher{AssocTraitBound::HigherRanked{{lifetime_param("a")}, trait("Fn", {bool_()})}};
  // The parameter T carries a Copy bound of its own, which the text leaves out: only the names
  // appear between "for<" and ">".
  AssocTraitBound nested{AssocTraitBound::HigherRanked{
      {lifetime_param("a"), GenericParam{GenericParam::TypeParameter{"T", {trait("Copy")}, Kind::star()}}},
      AssocTraitBound{AssocTraitBound::LifetimeBound{"a"}}}};
  struct Case {
    AssocTraitBound bound;
    std::string expected;
  };
  const Case cases[] = {
      {trait("Clone"), "Clone"},
      {trait("Map", {str(), i64()}), "Map<str, i64>"},
      {AssocTraitBound{AssocTraitBound::LifetimeBound{"static"}}, "'static"},
      {higher, "for<'a> Fn<bool>"},
      {nested, "for<'a, T> 'a"},
  };
  AssociatedTypeContext ctx;
  for (const auto& c : cases) {
    EXPECT_EQ(c.bound.display_name(), c.expected);
    // The context is empty, and check_bound still answers ok for every bound listed. An ok here
    // does not depend on a recorded implementation.
    EXPECT_TRUE(ctx.check_bound(i64(), c.bound).ok()) << c.expected;
  }
}

}  // namespace

/*
 * Pins how generic types are instantiated, once through a Substitution that checks bounds and once
 * directly on the type. Rows compare display names on success and error texts on failure, both
 * passed through one small helper. The later tests look up type parameters through nested scopes
 * and ask which types meet which concepts. The two ways of instantiating do not treat a fixed
 * argument alike, so a change to one must not be copied blindly to the other.
 */
#include <gtest/gtest.h>

#include "middle/types/generics.hpp"
#include "middle/types/type_test_util.hpp"

namespace {

using namespace kivo::middle::types;
using namespace kivo::middle::types::testing;

// Flattens a Result so that one table can hold successes and failures; `ok` keeps an error text
// from passing for a display name.
struct Outcome {
  std::string display;  // the instance's display name, or the error text
  bool ok;
};

Outcome shown(const kivo::support::Result<Type>& r) {
  return r.ok() ? Outcome{r->display_name(), true} : Outcome{r.error(), false};
}

TEST(Generics, InstantiateWithBounds) {
  GenericContext copy_scope;
  // T is the first parameter of this scope, so its Copy bound applies to the first type argument.
  // A second argument has no parameter to meet and goes unchecked.
  copy_scope.add_type_param(TypeParam{"T"}.with_bound(TraitBound::Tag::Copy));
  GenericContext empty;
  struct Case {
    std::string name;
    Type generic;
    std::vector<Type> args;
    const GenericContext* ctx;
    Outcome expected;
  };
  // Arguments bind to variables by first appearance, not by number: in (T2, T1) -> T2 with i64 and
  // bool, T2 takes i64 and T1 takes bool, giving (i64, bool) -> i64. A repeated variable counts
  // once, so (T1) -> T1 expects one argument. Pointer and async types come back with T1 still
  // inside, although an argument was given.
  const Case cases[] = {
      {"one variable", Type::function({var(1)}, var(1)), {i64()}, &empty, {"(i64) -> i64", true}},
      {"too many arguments", Type::function({var(1)}, var(1)), {i64(), bool_()}, &empty,
       {"Wrong number of type arguments for function: expected 1, got 2", false}},
      {"first appearance order", Type::function({var(2), var(1)}, var(2)), {i64(), bool_()}, &empty,
       {"(i64, bool) -> i64", true}},
      {"no variables", Type::function({i64()}, bool_()), {}, &empty, {"(i64) -> bool", true}},
      {"bound fails", named("Pair", {var(1), var(2)}), {str(), i64()}, &copy_scope,
       {"Type argument str does not satisfy bound Copy for parameter 'T'", false}},
      {"no parameter at the second position", named("Pair", {var(1), var(2)}), {i64(), str()}, &copy_scope,
       {"Pair<i64, str>", true}},
      {"fixed argument matches", named("Wrapper", {i64()}), {i64()}, &empty, {"Wrapper<i64>", true}},
      {"fixed argument differs", named("Wrapper", {i64()}), {bool_()}, &empty,
       {"Type argument mismatch: expected i64, got bool", false}},
      {"named count", named("Pair", {var(1), var(2)}), {i64()}, &empty,
       {"Wrong number of type arguments for Pair: expected 2, got 1", false}},
      {"through a reference", ref(named("Box", {var(1)})), {u8()}, &empty, {"&'static Box<u8>", true}},
      {"pointer passes unchanged", Type::ptr(var(1), M::Immutable), {i64()}, &empty, {"*const T1", true}},
      {"async passes unchanged", Type{Type::AsyncFunction{{var(1)}, var(1)}}, {i64()}, &empty,
       {"async (T1) -> T1", true}},
  };
  // One Substitution serves all rows, so a binding left by one would leak into the next. The check
  // after the loop shows that none is kept.
  Substitution s;
  for (const auto& c : cases) {
    Outcome got = shown(s.instantiate_generic_with_bounds(c.generic, c.args, *c.ctx));
    EXPECT_EQ(got.ok, c.expected.ok) << c.name << ": " << got.display;
    EXPECT_EQ(got.display, c.expected.display) << c.name;
  }
  EXPECT_TRUE(s.bindings.empty());
}

TEST(Generics, ParentBoundsAreNotConsulted) {
  GenericContext outer;
  outer.add_type_param(TypeParam{"T"}.with_bound(TraitBound::Tag::Copy));
  GenericContext inner = GenericContext::with_parent(outer);
  Substitution s;
  // The passed scope has no parameters of its own, so str is accepted although the parent's T
  // demands Copy. The same bound refuses str when it sits in the scope passed in.
  auto r = s.instantiate_generic_with_bounds(named("Box", {var(1)}), {str()}, inner);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->display_name(), "Box<str>");
}

TEST(Generics, InstantiateWithoutBounds) {
  identity::IdentityType generic_id;
  generic_id.type_params.push_back({"T", std::nullopt});
  struct Case {
    std::string name;
    Type generic;
    std::vector<Type> args;
    Outcome expected;
  };
  // A fixed argument such as the i64 in Wrapper<i64> is refused outright here, where the path with
  // bounds compares it with the argument given.
  const Case cases[] = {
      {"fixed argument", named("Wrapper", {i64()}), {bool_()}, {"Complex generic parameter not yet supported: i64", false}},
      {"free variable", var(3), {}, {"Unbound type variable T3 in generic instantiation", false}},
      {"identity needs identities", Type::identity(generic_id), {i64()}, {"Expected identity type argument, got i64", false}},
      {"identity instantiated", Type::identity(generic_id), {identity_of({})}, {"identity", true}},
      {"identity arity", Type::identity(generic_id), {}, {"Expected 1 type arguments, got 0", false}},
      {"named", named("Pair", {var(1), var(2)}), {i64(), bool_()}, {"Pair<i64, bool>", true}},
  };
  for (const auto& c : cases) {
    Outcome got = shown(c.generic.instantiate_generic(c.args));
    EXPECT_EQ(got.ok, c.expected.ok) << c.name << ": " << got.display;
    EXPECT_EQ(got.display, c.expected.display) << c.name;
  }
  // The result type is instantiated even after a parameter failed, and its
  // failure is the one reported.
  auto both_fail = Type::function({var(1)}, named("W", {i64()})).instantiate_generic({i64()});
  ASSERT_FALSE(both_fail.ok());
  EXPECT_EQ(both_fail.error(), "Complex generic parameter not yet supported: i64");
}

TEST(Generics, FindTypeParamSearchesOutwards) {
  GenericContext outer;
  outer.add_type_param(TypeParam{"T"}.with_bound(TraitBound::Tag::Copy));
  outer.add_type_param(TypeParam{"U"});
  GenericContext inner = GenericContext::with_parent(outer);
  inner.add_type_param(TypeParam{"T"});
  ASSERT_NE(inner.find_type_param("T"), nullptr);
  // Empty bounds prove that the inner T was found, since the outer T carries Copy.
  EXPECT_TRUE(inner.find_type_param("T")->bounds.empty());
  ASSERT_NE(inner.find_type_param("U"), nullptr);
  EXPECT_EQ(inner.find_type_param("U")->name, "U");
  EXPECT_EQ(inner.find_type_param("V"), nullptr);
}

TEST(Generics, Concepts) {
  Substitution s;
  auto holds = [&](const Type& t, TypeTag concept_) { return s.satisfies_concept(t, prim(concept_)); };
  // The concepts do not form a ladder: f32 is a Group without being a Semigroup.
  EXPECT_TRUE(holds(u8(), TypeTag::Semigroup));
  EXPECT_FALSE(holds(f32(), TypeTag::Semigroup));
  EXPECT_TRUE(holds(f32(), TypeTag::Group));
  EXPECT_FALSE(holds(bool_(), TypeTag::Ring));
  EXPECT_TRUE(holds(i64(), TypeTag::TotallyOrdered));
  EXPECT_FALSE(holds(named("Vec", {i64()}), TypeTag::TotallyOrdered));
  EXPECT_FALSE(s.satisfies_concept(i64(), Type{Type::TraitResult{"Regular"}}));
  // Only the agreement of the two concepts is pinned for these types, not which answer they give.
  for (const Type& t : {i64(), str(), named("Vec", {i64()}), ref(i64(), M::Mutable), Type::unit()}) {
    EXPECT_EQ(holds(t, TypeTag::RandomAccessIterator), holds(t, TypeTag::Regular)) << t.display_name();
  }
}

}  // namespace

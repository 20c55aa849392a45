/*
 * Exercises Substitution, whose bindings map type variables to types. Calls to unify read and
 * extend that map, so its effect is judged by the returned error and by the bindings left behind.
 * Further tests fill the map by hand with chains and cycles to check that lookups follow them and
 * still end. The remaining ones cover gathering variables from a type and testing types against
 * trait bounds.
 */
#include <gtest/gtest.h>

#include "middle/types/substitution.hpp"
#include "middle/types/type_test_util.hpp"

namespace {

using namespace kivo::middle::types;
using namespace kivo::middle::types::testing;

TEST(Unify, Table) {
  struct Case {
    std::string name;
    Type expected;
    Type found;
    std::string error;  // empty: succeeds
    // Compared with the binding exactly as stored, without following further variables.
    std::vector<std::pair<uint32_t, Type>> bound_after;
    // Variables that must have no entry afterwards, even when unification succeeded or failed
    // midway.
    std::vector<uint32_t> unbound_after;
  };
  // Fixes the result type at i64 so that the function rows differ in their parameters alone.
  auto fn = [](std::vector<Type> ps) { return Type::function(std::move(ps), i64()); };
  // Tuples unify left to right without rollback: with (i64, bool) against (T1, i64), T1 is bound
  // to i64 before the second pair fails, and the error names that inner pair. Length 0 matches
  // other lengths and slices, in either order. Some<T1> against Option<i64> binds T1, but Ok
  // against Err fails even with equal arguments. Pointers are compared without unifying their
  // targets, so T1 stays unbound there. An identity may offer more capabilities than expected.
  const Case cases[] = {
      {"i32 widens to i64", i32(), i64(), "", {}, {}},
      {"signedness differs", i32(), prim(TypeTag::U32), "Type mismatch: expected i32, found u32", {}, {}},
      {"int and float", i64(), f64(), "Cannot mix integer and floating-point: expected i64, found f64", {}, {}},
      {"f32 gets the general text", i64(), f32(), "Type mismatch: expected i64, found f32", {}, {}},
      {"string as integer", str(), i64(), "Cannot use string as integer: expected str, found i64", {}, {}},
      {"occurs", var(5), Type::slice(var(5)), "Occurs check failed: T5 occurs in [T5]", {}, {5}},
      {"variable with itself", var(5), var(5), "", {}, {5}},
      {"type against variable binds it", bool_(), var(3), "", {{3, bool_()}}, {}},
      {"bindings before a failure stay", Type::tuple({i64(), bool_()}), Type::tuple({var(1), i64()}),
       "Cannot use boolean as integer: expected bool, found i64", {{1, i64()}}, {}},
      {"tuple lengths", Type::tuple({i64()}), Type::unit(), "Arity mismatch: expected 1 type arguments, got 0", {}, {}},
      {"function arity", fn({i64(), i64()}), fn({i64(), i64(), i64()}),
       "Arity mismatch: expected 2 type arguments, got 3", {}, {}},
      {"Some against Option", named("Some", {var(1)}), named("Option", {i64()}), "", {{1, i64()}}, {}},
      {"Option against Some", named("Option", {i64()}), named("Some", {var(1)}), "", {{1, i64()}}, {}},
      {"None against Option", named("None"), named("Option", {var(2)}), "", {}, {2}},
      {"Ok against Result", named("Ok", {var(1), var(2)}), named("Result", {i64(), str()}), "",
       {{1, i64()}, {2, str()}}, {}},
      {"Ok against Err", named("Ok", {i64(), str()}), named("Err", {i64(), str()}),
       "Type mismatch: expected Ok<i64, str>, found Err<i64, str>", {}, {}},
      {"Some with two arguments", named("Some", {i64(), i64()}), named("Option", {i64()}),
       "Type mismatch: expected Some<i64, i64>, found Option<i64>", {}, {}},
      {"length 0 against any length", array(i64(), 0), array(i64(), 7), "", {}, {}},
      {"length 0 against a slice", array(var(1), 0), Type::slice(i64()), "", {{1, i64()}}, {}},
      {"slice against length 0", Type::slice(i64()), array(i64(), 0), "", {}, {}},
      {"lengths 3 and 4", array(i64(), 3), array(i64(), 4), "Type mismatch: expected [i64; 3], found [i64; 4]", {},
       {}},
      {"length 3 against a slice", array(i64(), 3), Type::slice(i64()),
       "Type mismatch: expected [i64; 3], found [i64]", {}, {}},
      {"named lifetimes differ", ref(i64(), M::Mutable, Lt::named("a")), ref(i64(), M::Mutable, Lt::named("b")),
       "Type mismatch: expected &'a mut i64, found &'b mut i64", {}, {}},
      {"variable lifetime", ref(i64(), M::Mutable, Lt::named("a")), ref(var(1), M::Mutable, Lt::variable(0)), "",
       {{1, i64()}}, {}},
      {"mutability differs", ref(i64(), M::Mutable), ref(i64()),
       "Type mismatch: expected &'static mut i64, found &'static i64", {}, {}},
      {"pointers are compared whole", Type::ptr(var(1), M::Immutable), Type::ptr(i64(), M::Immutable),
       "Type mismatch: expected *const T1, found *const i64", {}, {1}},
      {"equal pointers", Type::ptr(i64(), M::Mutable), Type::ptr(i64(), M::Mutable), "", {}, {}},
      {"errors", prim(TypeTag::Error), prim(TypeTag::Error), "", {}, {}},
      {"simd", prim(TypeTag::I32x4), prim(TypeTag::I32x4), "", {}, {}},
      {"str against identity", str(), identity_of({}), "", {}, {}},
      {"identity narrows", identity_of({identity::CapabilityLevel::Read}),
       identity_of({identity::CapabilityLevel::Read, identity::CapabilityLevel::Write}), "", {}, {}},
      {"named arity", named("Vec", {i64()}), named("Vec"), "Arity mismatch: expected 1 type arguments, got 0", {},
       {}},
      {"vector lanes", Type{Type::Vector{var(1), ArraySize::literal(4)}}, Type{Type::Vector{f32(), ArraySize::literal(4)}},
       "", {{1, f32()}}, {}},
  };
  for (const auto& c : cases) {
    // Starts empty for each row, because the rows reuse the same variable numbers and a leftover
    // binding would change the next result.
    Substitution s;
    // The argument order matters: the first type is reported as expected and the second as found.
    auto got = s.unify(c.expected, c.found);
    if (c.error.empty()) {
      EXPECT_TRUE(got.ok()) << c.name << ": " << got.error().display_name();
    } else if (got.ok()) {
      // Not fatal, so the binding checks below and the remaining rows still run.
      ADD_FAILURE() << c.name << ": succeeded, expected " << c.error;
    } else {
      EXPECT_EQ(got.error().display_name(), c.error) << c.name;
    }
    for (const auto& [v, t] : c.bound_after) {
      // Uses find because operator[] would insert a missing entry and so defeat the checks for
      // unbound variables and an empty map.
      auto it = s.bindings.find(TypeVar{v});
      if (it == s.bindings.end()) {
        ADD_FAILURE() << c.name << ": T" << v << " unbound";
      } else {
        EXPECT_EQ(it->second, t) << c.name << ": T" << v << " is " << it->second.display_name();
      }
    }
    for (uint32_t v : c.unbound_after) EXPECT_EQ(s.bindings.count(TypeVar{v}), 0u) << c.name << ": T" << v;
    // A success that lists no bindings must leave the map empty. For T5 against T5 this rules out
    // storing T5 as its own binding, which would be a cycle.
    if (c.bound_after.empty() && c.error.empty()) EXPECT_TRUE(s.bindings.empty()) << c.name;
  }
}

// A bound variable reaches its type through a chain; unify must follow it
// rather than rebind the chain's last variable.
TEST(Unify, FollowsChainsInsteadOfRebinding) {
  Substitution s;
  s.bindings.emplace(TypeVar{1}, var(2));
  s.bindings.emplace(TypeVar{2}, i64());
  // apply takes one step, from T1 to T2, whereas resolve on the next line goes on to i64, inside
  // arguments as well.
  EXPECT_EQ(s.apply(var(1)), var(2));
  EXPECT_EQ(s.resolve(named("Vec", {var(1)})), named("Vec", {i64()}));

  // T1 leads through T2 to i64, so this compares i64 with bool, and the message names i64 although
  // the caller passed a variable. T2 must keep its binding after the failure.
  auto got = s.unify(var(1), bool_());
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().display_name(), "Cannot use boolean as integer: expected i64, found bool");
  EXPECT_EQ(s.bindings.at(TypeVar{2}), i64());
  EXPECT_TRUE(s.unify(var(1), i64()).ok());

  // A variable reached only through a chain still fails the occurs check.
  Substitution chain;
  // T4 stands for Vec<T5> and T5 for T6, so T6 is hidden inside T4. Binding T6 to T4 would make a
  // type that contains itself.
  chain.bindings.emplace(TypeVar{4}, named("Vec", {var(5)}));
  chain.bindings.emplace(TypeVar{5}, var(6));
  EXPECT_TRUE(chain.occurs_check(TypeVar{6}, var(4)));
  auto occurs = chain.unify(var(6), var(4));
  ASSERT_FALSE(occurs.ok());
  // The message shows T4 replaced by its binding but leaves T5 as it is, so the text does not
  // mention T6 inside the Vec.
  EXPECT_EQ(occurs.error().display_name(), "Occurs check failed: T6 occurs in Vec<T5>");
}

// The bindings form a loop, T1 to T2 to T3 and back to T1. A lookup that followed it without
// noticing would not return, so finishing is the main point here, and the result of the last
// resolve is discarded.
TEST(Unify, HandBuiltCyclesEnd) {
  Substitution s;
  s.bindings.emplace(TypeVar{1}, var(2));
  s.bindings.emplace(TypeVar{2}, var(3));
  s.bindings.emplace(TypeVar{3}, var(1));
  // T9 is outside the loop, so the search must give up and answer false. T3 is on it and must be
  // found.
  EXPECT_FALSE(s.occurs_check(TypeVar{9}, named("Vec", {var(1)})));
  EXPECT_TRUE(s.occurs_check(TypeVar{3}, named("Vec", {var(1)})));
  EXPECT_TRUE(s.unify(var(1), i64()).ok());
  EXPECT_TRUE(s.unify(named("Vec", {var(2)}), named("Vec", {var(3)})).ok());
  (void)s.resolve(Type::tuple({var(1), var(2), var(3)}));
}

// Parameters are visited before the result, and a repeated variable keeps its first position: T2,
// then T1 inside P, then T3. The async function adds nothing, so T7 and T8 are missing from the
// expected list.
TEST(Unify, CollectTypeVarsInFirstAppearanceOrder) {
  TypeVarSet vars;
  Substitution::collect_type_vars(Type::function({var(2), named("P", {var(1), var(2)})}, var(3)), vars);
  Substitution::collect_type_vars(Type{Type::AsyncFunction{{var(7)}, var(8)}}, vars);
  std::vector<uint32_t> ids;
  for (auto v : vars.in_order()) ids.push_back(v.id);
  EXPECT_EQ(ids, (std::vector<uint32_t>{2, 1, 3}));
}

TEST(Bounds, SatisfiesBound) {
  using B = TraitBound::Tag;
  using identity::CapabilityLevel;
  struct Case {
    Type type;
    TraitBound bound;
    bool holds;
  };
  // Some bounds look into arguments: Vec<i64> has Default and Vec<str> does not. Future holds for
  // the type named std::future::Future and for async functions. For identity bounds, Owned covers
  // both Read and Write, while Read alone does not cover Write. An empty capability list still
  // requires an identity type, so str fails it.
  const Case cases[] = {
      {str(), B::Copy, false},
      {ref(i64()), B::Copy, true},
      {ref(i64(), M::Mutable), B::Copy, false},
      {named("Result", {i64(), bool_()}), B::Copy, true},
      {prim(TypeTag::I32x4), B::Copy, false},
      {named("Vec", {str()}), B::Default, false},
      {named("Vec", {i64()}), B::Default, true},
      {ref(i64()), B::Default, false},
      {prim(TypeTag::Error), B::Eq, false},
      {str(), B::Eq, true},
      {char_(), B::Ord, true},
      {str(), B::PartialOrd, false},
      {named("std::future::Future", {i64()}), B::Future, true},
      {Type{Type::AsyncFunction{{}, i64()}}, B::Future, true},
      {identity_of({CapabilityLevel::Owned}), TraitBound::identity({CapabilityLevel::Read, CapabilityLevel::Write}),
       true},
      {identity_of({CapabilityLevel::Read}), TraitBound::identity({CapabilityLevel::Read, CapabilityLevel::Write}),
       false},
      {identity_of({}), TraitBound::identity({}), true},
      {str(), TraitBound::identity({}), false},
  };
  // Can be shared by the rows since none of their types contains a variable.
  Substitution s;
  for (const auto& c : cases) {
    EXPECT_EQ(s.satisfies_bound(c.type, c.bound), c.holds) << c.type.display_name() << " : " << c.bound.display_name();
  }
  // The bound sees the variable's binding.
  s.bindings.emplace(TypeVar{1}, str());
  // T1 now stands for str, which the first row showed is not Copy.
  EXPECT_FALSE(s.satisfies_bound(var(1), B::Copy));

  // Bounds print capabilities capitalised, unlike the lowercase form in an identity type's display
  // name.
  EXPECT_EQ(TraitBound::identity({CapabilityLevel::Read, CapabilityLevel::Write}).display_name(),
            "Identity([Read, Write])");
  UnifyError missing{UnifyError::MissingTraitBound{str(), B::Copy}};
  EXPECT_EQ(missing.display_name(), "Missing trait bound: str doesn't implement Copy");
}

}  // namespace

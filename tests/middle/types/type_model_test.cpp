/*
 * Pins down Type as a value: what makes two types equal, what copying one means, and which debug
 * text, regularity and mathematical properties it reports. The small tests loop over local tables
 * and attach a case's name or debug text to a failure where needed. The closing test builds a
 * chain of nested arrays with one helper, descends it with another, and checks that a write at the
 * bottom of a copy leaves the original alone.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "middle/types/type_test_util.hpp"

namespace {

using namespace kivo::middle::types;
using namespace kivo::middle::types::testing;

// Equality compares the form of a type, not its meaning: a Named type spelled "i64" differs from
// the primitive i64, and Vec without arguments differs from Vec<i64>. Equal pairs must also hash
// alike, or lookups in hash tables would miss them.
TEST(TypeModel, EqualityIsStructuralOverEveryField) {
  struct Case {
    std::string name;
    Type a;
    Type b;
    bool equal;
  };
  // Evaluates to 3, yet as an array length it must stay unequal to the literal length 3, since
  // equality does not evaluate expressions.
  ConstExpr three{ConstExpr::Literal{ConstLiteral{ConstLiteral::UInt{3}}}};
  const Case cases[] = {
      {"lifetime differs", ref(i64()), ref(i64(), M::Immutable, Lt::named("a")), false},
      {"mutability differs", ref(i64()), ref(i64(), M::Mutable), false},
      {"same array", array(i64(), 3), array(i64(), 3), true},
      {"other length", array(i64(), 3), array(i64(), 4), false},
      {"expression worth 3", array(i64(), 3), Type::array(i64(), ArraySize{ArraySize::Expr{three}}), false},
      {"argument count", named("Vec"), named("Vec", {i64()}), false},
      {"no normalisation", named("i64"), i64(), false},
      {"identity flag", identity_of({}), identity_of({}, std::nullopt, true), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.name << ": " << c.a.debug_text() << " vs " << c.b.debug_text();
    if (c.equal) EXPECT_EQ(c.a.hash(), c.b.hash()) << c.name;
  }
  // Hashes of the unequal ones should spread (not required, but a constant
  // hash would make the type-keyed tables quadratic).
  std::unordered_set<size_t> seen;
  for (const auto& c : cases) {
    if (!c.equal) seen.insert(std::hash<Type>{}(c.b));
  }
  // Seven rows are unequal and their right-hand types all differ, so requiring at least five
  // distinct hashes leaves room for two collisions.
  EXPECT_GT(seen.size(), 4u);
}

TEST(TypeModel, CopiesAreDeep) {
  Type original = named("Vec", {array(i64(), 3)});
  Type copy = original;
  // Writes through two nested levels, the argument list and then the array, so a copy that still
  // shared either one would change the original's text too.
  copy.as<Type::Named>()->args[0].as<Type::Array>()->size = ArraySize::literal(9);
  EXPECT_EQ(original.display_name(), "Vec<[i64; 3]>");
  EXPECT_EQ(copy.display_name(), "Vec<[i64; 9]>");
}

TEST(TypeModel, DebugText) {
  struct Case {
    Type type;
    std::string expected;
  };
  const Case cases[] = {
      {array(i64(), 3), "Array(I64, Literal(3))"},
      {Type::unit(), "Tuple([])"},
      {var(7), "Variable(TypeVar(7))"},
      {ref(named("a\"b"), M::Mutable, Lt::named("x")), "Ref(Named(\"a\\\"b\", []), Named(\"x\"), Mutable)"},
      {Type{Type::Constructor{"F", {}, kind::Kind::arrow(kind::Kind::star(), kind::Kind::star())}},
       "Constructor(\"F\", [], Arrow(Star, Star))"},
      {prim(TypeTag::Regular), "Regular"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type.debug_text(), c.expected);
}

TEST(TypeModel, IsRegular) {
  struct Case {
    Type type;
    bool regular;
  };
  // Regularity depends on the parts: Vec<i64> has it and Vec<&mut i64> does not. A bare Map fails
  // by its name alone, and str fails by itself but passes behind an immutable reference.
  const Case cases[] = {
      {named("Vec", {i64()}), true},
      {named("Vec", {ref(i64(), M::Mutable)}), false},
      {named("Map", {str(), i64()}), false},
      {named("Map"), false},
      {str(), false},
      {named("String"), true},
      {ref(str()), true},
      {Type::unit(), true},
      {Type::tuple({i64(), str()}), false},
      {Type::ptr(prim(TypeTag::Error), M::Immutable), true},
      {prim(TypeTag::Char), true},
      {prim(TypeTag::Range), false},
      {var(1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type.is_regular(), c.regular) << c.type.debug_text();
}

TEST(TypeModel, MathematicalProperties) {
  using V = std::vector<std::string>;
  EXPECT_EQ(u8().mathematical_properties(), (V{"commutative", "associative"}));
  // Floating-point rounding makes the result depend on grouping, so associativity is absent here.
  EXPECT_EQ(f64().mathematical_properties(), (V{"commutative"}));
  EXPECT_EQ(bool_().mathematical_properties(), V{});
  EXPECT_EQ(prim(TypeTag::I32x4).mathematical_properties(), V{});
}

}  // namespace

namespace {

// `[[...[i64; 1]...; 1]; 1]`, `depth` arrays deep.
Type nested_arrays(int depth) {
  Type t = i64();
  for (int k = 0; k < depth; ++k) t = Type::array(std::move(t), ArraySize::literal(1));
  return t;
}

// The element `levels` arrays down.
Type& element_at(Type& t, int levels) {
  // A pointer is used because a reference cannot be reseated. The caller must not ask for more
  // levels than there are arrays, as the result of the cast is dereferenced unchecked.
  Type* at = &t;
  for (int k = 0; k < levels; ++k) at = &*at->as<Type::Array>()->element;
  return *at;
}

}  // namespace

// Copies share their nested parts, yet stay values: writing deep inside one
// copy leaves the other as it was. Every walk of a type 200,000 levels deep
// (text, hash, equality, release) finishes without overflowing the stack.
TEST(TypeModel, DeepTypesAreSharedValuesAndWalkedWithoutOverflow) {
  constexpr int kDepth = 200'000;
  Type original = nested_arrays(kDepth);
  Type copy = original;
  EXPECT_EQ(copy, original);
  EXPECT_EQ(copy.hash(), original.hash());

  element_at(copy, kDepth) = bool_();
  EXPECT_NE(copy, original);
  EXPECT_EQ(element_at(original, kDepth), i64());
  EXPECT_EQ(element_at(copy, kDepth), bool_());
  EXPECT_NE(copy.hash(), original.hash());
  // The levels above the write were copied for `copy` alone; the original's
  // chain is whole and equal to a freshly built one.
  EXPECT_EQ(original, nested_arrays(kDepth));

  const std::string shown = original.display_name();
  // Each level adds the five characters of "[; 1]", so the length is 3 + 200,000 * 5 = 1,000,003.
  EXPECT_EQ(shown.size(), std::string("i64").size() + kDepth * std::string("[; 1]").size());
  EXPECT_EQ(shown.substr(0, 3), "[[[");
  EXPECT_EQ(shown.substr(shown.size() - 12), "; 1]; 1]; 1]");
  EXPECT_EQ(original.mangled_name().substr(0, 12), "Array_Array_");
  EXPECT_FALSE(original.contains_vars());
  EXPECT_EQ(original.debug_text().substr(0, 12), "Array(Array(");
}

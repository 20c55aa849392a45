/*
 * Checks the two texts a type produces, the readable display name and the mangled name, side by
 * side in one table, and then whether a type is reported as containing variables. Expected strings
 * are written out in full, so a change to either format shows up as a failing row.
 */
#include <gtest/gtest.h>

#include "middle/types/type_test_util.hpp"

namespace {

using namespace kivo::middle::types;
using namespace kivo::middle::types::testing;
using identity::CapabilityLevel;

TEST(TypeText, DisplayAndMangled) {
  struct Case {
    Type type;
    std::string display;
    std::string mangled;  // empty: not checked
  };
  // A constructor of kind * -> *, used both alone and as the base of a partial application, whose
  // two texts embed those of the constructor.
  Type ctor{Type::Constructor{"F", {}, kind::Kind::arrow(kind::Kind::star(), kind::Kind::star())}};
  // The two formats differ in small ways worth keeping in mind. Mangling keeps "::" in named types
  // and trait results but turns it into "_" in trait objects. An async function without parameters
  // leaves a double underscore, whereas a plain function does not. An identity without a value
  // mangles as Unknown, and the value say "hi" becomes say_hi, while its display keeps the quotes
  // unescaped.
  const Case cases[] = {
      {ref(i64()), "&'static i64", "Ref_static_i64_immut"},
      {ref(i64(), M::Mutable), "&'static mut i64", "Ref_static_i64_mut"},
      {ref(i64(), M::Immutable, Lt::named("a")), "&'a i64", "Ref_a_i64_immut"},
      {Type::tuple({i64(), bool_()}), "(i64, bool)", "Tuple_i64_bool"},
      {Type::unit(), "()", "Tuple"},
      {Type::function({i64(), bool_()}, i64()), "(i64, bool) -> i64", "Fn_i64_bool_to_i64"},
      {Type::function({}, i64()), "() -> i64", "Fn_to_i64"},
      {Type{Type::AsyncFunction{{}, i64()}}, "async () -> i64", "AsyncFunction__i64"},
      {Type{Type::AsyncFunction{{i64(), bool_()}, i64()}}, "async (i64, bool) -> i64", "AsyncFunction_i64_bool_i64"},
      {named("Map", {str(), i64()}), "Map<str, i64>", "Map_str_i64"},
      {named("a::B", {i64()}), "a::B<i64>", "a::B_i64"},
      {Type{Type::TraitObject{"std::fmt::Debug"}}, "dyn std::fmt::Debug", "TraitObject_std_fmt_Debug"},
      {array(i64(), 3), "[i64; 3]", "Array_i64_3"},
      {Type::array(i64(), ArraySize{ArraySize::ConstParam{"N"}}), "[i64; N]", "Array_i64_N"},
      {Type::slice(u8()), "[u8]", "Slice_u8"},
      {Type::dynamic_array(u8()), "[dynamic]u8", "DynamicArray_u8"},
      {Type::ptr(u8(), M::Mutable), "*mut u8", "Ptr_mut_u8"},
      {Type::ptr(u8(), M::Immutable), "*const u8", "Ptr_const_u8"},
      {var(12), "T12", "Var_12"},
      {prim(TypeTag::I32x4), "i32x4", "I32x4"},
      {prim(TypeTag::V4I64), "v4i64", "V4I64"},
      {Type{Type::Vector{f32(), ArraySize::literal(4)}}, "Vector<f32, 4>", "Vector_f32_4"},
      {prim(TypeTag::Error), "<?>", "Error"},
      {prim(TypeTag::Range), "Range", "Range"},
      {prim(TypeTag::Monoid), "Monoid", "Monoid"},
      {Type{Type::TraitResult{"a::Out"}}, "trait::a::Out", "TraitResult_a::Out"},
      {ctor, "F : * -> *", "Constructor_F_kind_Arrow_Star_Star"},
      {Type{Type::Constructor{"F", {i64()}, kind::Kind::star()}}, "F<i64> : *", "Constructor_F_kind_Star_i64"},
      {Type{Type::PartialApplication{ctor, {}}}, "F : * -> *<>", "PartialApp_Constructor_F_kind_Arrow_Star_Star"},
      {identity_of({CapabilityLevel::Read, CapabilityLevel::Write}), "identity[read, write]",
       "Identity_Unknown_read_write"},
      {identity_of({CapabilityLevel::Read, CapabilityLevel::Write}, "a b", true),
       "identity(\"a b\")[read, write]+delegatable", "Identity_a_b_read_write_Delegatable"},
      {identity_of({}, "say \"hi\""), "identity(\"say \"hi\"\")", "Identity_say_hi"},
  };
  for (const auto& c : cases) {
    // Failures print the debug text because the display name is itself under test.
    EXPECT_EQ(c.type.display_name(), c.display) << c.type.debug_text();
    EXPECT_EQ(c.type.mangled_name(), c.mangled) << c.type.debug_text();
  }
}

TEST(TypeText, ContainsVars) {
  struct Case {
    Type type;
    bool expected;
  };
  // A variable of a constant expression, not a type variable, so an array sized by it must still
  // report false.
  ConstExpr n{ConstExpr::Var{"N"}};
  // A lifetime variable is enough to report true, as is a type variable buried in a tuple argument
  // of a partial application. The trait object named "T0" reports false: its name is mere text,
  // even though it looks like a displayed variable.
  const Case cases[] = {
      {ref(i64(), M::Immutable, Lt::variable(2)), true},
      {Type::array(i64(), ArraySize{ArraySize::Expr{n}}), false},
      {named("Vec", {var(1)}), true},
      {Type::function({i64()}, var(3)), true},
      {Type{Type::PartialApplication{named("F"), {Type::tuple({var(0)})}}}, true},
      {Type{Type::TraitObject{"T0"}}, false},
      {named("Vec", {i64()}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.type.contains_vars(), c.expected) << c.type.debug_text();
}

}  // namespace

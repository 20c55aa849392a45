/*
 * Pins down how `string_to_type` reads the type text of a signature. A table pairs texts with the
 * `Type` they must give, built with the helpers `t` and `named`, and one loop compares them by
 * equality. Single capitals have their own test, since a type variable is new on each read and so
 * can't be an expected value in the table. Malformed text yields a `Type` too, and the rows fix
 * which one.
 */
#include <gtest/gtest.h>

#include <string>

#include "middle/resolver/resolver.hpp"

namespace {

using kivo::middle::resolver::string_to_type;
using kivo::middle::types::ArraySize;
using kivo::middle::types::Mutability;
using kivo::middle::types::Type;
using kivo::middle::types::TypeTag;
namespace lifetime = kivo::middle::types::lifetime;
using kivo::middle::types::identity::CapabilityLevel;

Type t(TypeTag tag) { return Type::from_tag(tag); }
Type named(std::string name, std::vector<Type> args = {}) { return Type::named(std::move(name), std::move(args)); }

TEST(SignatureTypes, ReadsEveryShapeAndItsEdges) {
  // Both identity rows expect this value: the second adds spaces and `fly`, which the reader
  // drops. With no known capability left, as in `string[identity:fly]`, the whole text becomes a
  // name instead.
  kivo::middle::types::identity::IdentityType read_owned;
  read_owned.capabilities = {CapabilityLevel::Read, CapabilityLevel::Owned};
  struct Case {
    std::string text;
    Type expected;
  };
  // Text that fits no shape comes back whole as a named type: `[i64; n]` has no literal size, and
  // 99999999999999999999 lies above the 64-bit limit of about 1.8e19. In tuples the empty piece of
  // `(i64,,bool)` vanishes, while the single space in `(i64, , bool)` counts as a piece and
  // becomes `named("")`.
  const Case cases[] = {
      {"  i64 ", t(TypeTag::I64)},
      {"\u00a0u16\u3000", t(TypeTag::U16)},
      {"string", t(TypeTag::Str)},
      {"str", t(TypeTag::Str)},
      {"String", named("String")},
      {"", named("")},
      {"usize", named("usize")},
      {"&mut i64", Type::ref(t(TypeTag::I64), lifetime::Lifetime::static_(), Mutability::Mutable)},
      {"&'a i64", Type::ref(named("'a i64"), lifetime::Lifetime::static_(), Mutability::Immutable)},
      {"[i64; 4]", Type::array(t(TypeTag::I64), ArraySize::literal(4))},
      {"[bool;+2]", Type::array(t(TypeTag::Bool), ArraySize::literal(2))},
      {"[i64]", Type::slice(t(TypeTag::I64))},
      {"[i64; n]", named("[i64; n]")},
      {"[i64; 99999999999999999999]", named("[i64; 99999999999999999999]")},
      {"[dynamic]i64", named("[dynamic]i64")},
      {"()", Type::unit()},
      {"(i64, (bool, str))",
       Type::tuple({t(TypeTag::I64), Type::tuple({t(TypeTag::Bool), t(TypeTag::Str)})})},
      {"(i64,,bool)", Type::tuple({t(TypeTag::I64), t(TypeTag::Bool)})},
      {"(i64, bool,)", Type::tuple({t(TypeTag::I64), t(TypeTag::Bool)})},
      {"(i64, , bool)", Type::tuple({t(TypeTag::I64), named(""), t(TypeTag::Bool)})},
      {"(i64", named("(i64")},
      {"Map<Vec<i64>, str>", named("Map", {named("Vec", {t(TypeTag::I64)}), t(TypeTag::Str)})},
      {"Vec<>", named("Vec")},
      {"Vector<i64, 4>", named("Vector", {t(TypeTag::I64), named("4")})},
      {"i64<T>", named("i64<T>")},
      {"<T>", named("<T>")},
      {"lt(Ref, i64, bool)", named("Ref", {t(TypeTag::I64), t(TypeTag::Bool)})},
      {"T1", named("T1")},
      {"fn(i64) -> i64", named("fn(i64) -> i64")},
      {"*const u8", named("*const u8")},
      {"string[identity:read+owned]", Type::identity(read_owned)},
      {"string[identity: read + fly + owned ]", Type::identity(read_owned)},
      {"string[identity:fly]", named("string[identity:fly]")},
      {"string[identity:]", named("string[identity:]")},
  };
  for (const auto& c : cases) {
    Type got = string_to_type(c.text);
    EXPECT_EQ(got, c.expected) << "input \"" << c.text << "\"\n expected " << c.expected.debug_text()
                               << "\n got " << got.debug_text();
  }
}

// The letter does not link two reads: `T` read twice gives unequal variables, even inside one text
// such as `(T, T)`. `T1` in the table above is a plain name.
TEST(SignatureTypes, EachSingleCapitalIsAFreshVariable) {
  Type a = string_to_type("T");
  Type b = string_to_type("T");
  ASSERT_TRUE(a.is(TypeTag::Variable)) << a.debug_text();
  ASSERT_TRUE(b.is(TypeTag::Variable)) << b.debug_text();
  EXPECT_NE(a, b);
  Type pair = string_to_type("(T, T)");
  const auto* tuple = pair.as<Type::Tuple>();
  ASSERT_NE(tuple, nullptr);
  EXPECT_NE(tuple->elements.at(0), tuple->elements.at(1));
}

}  // namespace

/*
 * Checks how text becomes a Type through Type::from_string, and through types_from_strings for a
 * list. One table pairs inputs, malformed ones included, with the exact type expected, so it also
 * fixes what the reader falls back to when text does not parse. A second test feeds it extremely
 * deep nesting and walks the result to measure where reading stopped.
 */
#include <gtest/gtest.h>

#include "middle/types/type_test_util.hpp"
#include "support/stack_headroom.hpp"

namespace {

using namespace kivo::middle::types;
using namespace kivo::middle::types::testing;
using identity::CapabilityLevel;
using identity::IdentityConstraint;
using identity::IdentityType;

Type trait_object(std::string name) { return Type{Type::TraitObject{std::move(name)}}; }

TEST(TypeReader, ReadsEveryForm) {
  struct Case {
    std::string input;
    Type expected;
  };
  IdentityType token;
  // Expected for "Token<T, 'a, U: bad>": the lifetime is listed like a type parameter, and the
  // unknown constraint on U leaves it without one instead of rejecting the text.
  token.type_params = {{"T", std::nullopt}, {"'a", std::nullopt}, {"U", std::nullopt}};
  IdentityType bounded;
  bounded.type_params = {{"T", IdentityConstraint{IdentityConstraint::MaxLength{8}}}};
  bounded.capabilities = {CapabilityLevel::Write};
  // Several rows record fallbacks. Tuple elements split at commas inside angle brackets, so
  // "(Map<str, i64>, bool)" has three elements, while generic arguments respect nesting. A length
  // that is a name, as in "[i64; N]", reads as 0. An unknown capability is dropped but a repeated
  // one is kept. Text after a closing angle bracket is ignored, and an unclosed "a<b" becomes a
  // plain name.
  const Case cases[] = {
      {"i64", i64()},
      {"usize", prim(TypeTag::Usize)},
      {"v4i64", prim(TypeTag::V4I64)},
      {"String", named("String")},
      {"string", named("string")},
      {"_", named("_")},
      {"&i64", ref(i64())},
      {"&mut Point", ref(named("Point"), M::Mutable)},
      {"&'a i64", ref(named("'a i64"))},
      {"*const u8", Type::ptr(u8(), M::Immutable)},
      {"*mut u8", Type::ptr(u8(), M::Mutable)},
      {"[i64; 3]", array(i64(), 3)},
      {"[i64; N]", array(i64(), 0)},
      {"[i64; +7]", array(i64(), 7)},
      {"[[i64; 2]; 3]", array(array(i64(), 2), 3)},
      {"[i64]", Type::slice(i64())},
      {"[dynamic]i64", Type::dynamic_array(i64())},
      {"()", Type::unit()},
      {"(i64)", Type::tuple({i64()})},
      {"(i64, (bool, char))", Type::tuple({i64(), Type::tuple({bool_(), char_()})})},
      {"(Map<str, i64>, bool)", Type::tuple({named("Map<str"), named("i64>"), bool_()})},
      {"Vector<f32, 4>", Type{Type::Vector{f32(), ArraySize::literal(4)}}},
      {"Vector<f32, N>", named("Vector", {f32(), named("N")})},
      {"dyn Display", trait_object("Display")},
      {"Handle<dyn Display>", named("Handle", {trait_object("Display")})},
      {"Map<str, List<i64>>", named("Map", {str(), named("List", {i64()})})},
      {"F<(a, b), c>", named("F", {Type::tuple({named("a"), named("b")}), named("c")})},
      {"lt(Holder, i64)", named("Holder", {i64()})},
      {"fn(i64) -> bool", named("fn(i64) -> bool")},
      {"fn(List<i64>) -> i64", named("fn(List", {i64()})},
      {"string[identity:read+write]", identity_of({CapabilityLevel::Read, CapabilityLevel::Write})},
      {"string[identity: read + bogus + read]", identity_of({CapabilityLevel::Read, CapabilityLevel::Read})},
      {"identity(\"x\")[read, owned]", identity_of({CapabilityLevel::Read, CapabilityLevel::Owned}, "x")},
      {"identity(Tok<T: length <= 8>)[write]+delegatable", Type::identity(bounded)},
      {"  & i64  ", ref(i64())},
      {"(, i64,)", Type::tuple({i64()})},
      {"( , i64)", Type::tuple({named(""), i64()})},
      {"lt(x)", named("lt(x)")},
      {"Pair<i64>rest", named("Pair", {i64()})},
      {"a<b", named("a<b")},
      {"[]", Type::slice(named(""))},
      {"", named("")},
      {"[dynamic]string[identity:read]", Type::dynamic_array(identity_of({CapabilityLevel::Read}))},
      {"&string[identity:read]", ref(identity_of({CapabilityLevel::Read}))},
      {"(string[identity:read], i64)", identity_of({CapabilityLevel::Read})},
      {"identity(Token<T, 'a, U: bad>)", Type::identity(token)},
      {"identity(\"x\"", identity_of({}, "x")},
      {"identity(\"x\"[read]", identity_of({}, "x")},
  };
  for (const auto& c : cases) {
    Type got = Type::from_string(c.input);
    EXPECT_EQ(got, c.expected) << "input: '" << c.input << "'\n expected: " << c.expected.debug_text()
                               << "\n got:      " << got.debug_text();
  }
}

// Deeply nested text must neither exhaust the stack nor fail to give a type.
TEST(TypeReader, DeepNestingIsCapped) {
  const std::string parens = std::string(100000, '(') + std::string(100000, ')');
  const std::string refs = std::string(100000, '&') + "i64";
  // Reads as V<V<...i64...>> with 50,000 levels, all closed, so the nesting is well formed and
  // depth is the only difficulty.
  const std::string generics = [] {
    std::string s;
    for (int i = 0; i < 50000; ++i) s += "V<";
    return s + "i64" + std::string(50000, '>');
  }();
  for (const auto* text : {&parens, &refs, &generics}) {
    Type t = Type::from_string(*text);
    int depth = 0;
    const Type* cur = &t;
    // Follows the single child of a one-element tuple, a reference or a one-argument named type,
    // counting steps. It is a loop, so the check itself uses no stack per level.
    while (true) {
      if (auto* tu = cur->as<Type::Tuple>(); tu && tu->elements.size() == 1) cur = &tu->elements[0];
      else if (auto* r = cur->as<Type::Ref>()) cur = &*r->referent;
      else if (auto* n = cur->as<Type::Named>(); n && n->args.size() == 1) cur = &n->args[0];
      else break;
      ++depth;
    }
    // The limit is the same 1000 for the three kinds of nesting.
    EXPECT_EQ(depth, 1000) << text->substr(0, 10);
    // What lies beyond the limit is kept as a named type. Reading to the end of the reference text
    // would have produced the primitive i64 instead.
    ASSERT_TRUE(cur->as<Type::Named>()) << cur->debug_text().substr(0, 100);
  }
  // Nor may a small thread stack: the read moves to a fresh stack in time.
  Type on_small_stack;
  // The stack is 128 << 10 = 131,072 bytes. The lambda fills a local by reference, so the
  // comparison below relies on this call returning after the read has finished.
  kivo::support::run_on_fresh_stack([&] { on_small_stack = Type::from_string(generics); }, std::size_t{128} << 10);
  EXPECT_EQ(on_small_stack, Type::from_string(generics));
  // A shallow nest reads fully.
  std::string expected;
  // A reference written without a lifetime is displayed with 'static, so 20 ampersands come back
  // as 20 copies of this prefix, well under the limit of 1000.
  for (int i = 0; i < 20; ++i) expected += "&'static ";
  EXPECT_EQ(Type::from_string(std::string(20, '&') + "i64").display_name(), expected + "i64");
}

TEST(TypeReader, ListKeepsOrder) {
  auto types = types_from_strings({"i64", "&str", "Vec<bool>"});
  // Fatal on purpose: the lines below index three elements and must not run on a shorter list.
  ASSERT_EQ(types.size(), 3u);
  EXPECT_EQ(types[0], i64());
  EXPECT_EQ(types[1], ref(str()));
  EXPECT_EQ(types[2], named("Vec", {bool_()}));
}

}  // namespace

/*
 * Tests the type cache from its key up to the checker that fills it. The key tests fix which parts
 * of a node enter the hash, since nodes with one key share one cached type. The `CachingChecker`
 * test then runs `typecheck` over two calls with a common key and reads the counters and entries
 * of `cache`. Its steps build on each other until `clear`, so their order matters.
 */
#include "middle/resolver/type_cache.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

#include "middle/ast_build.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

using namespace kivo::middle::resolver;
using namespace kivo::testing::build;
using kivo::middle::types::TypeTag;

// Width 18 counts the `0x` prefix and 16 digits, so a 64-bit hash keeps its leading zeros, as in
// 0x04b8a0d70f153f1e.
std::string shown(const AstNodeKey& key) { return fmt::format("{} {:#018x}", key.variant, key.hash); }

// Fixed hash values catch a change in the hashed bytes, which comparing keys with each other would
// not show.
TEST(AstNodeKey, HashesTheVariantNameAndTheKeyedParts) {
  // "Lit", 0xFF, then the value as 8 little-endian bytes.
  EXPECT_EQ(shown(AstNodeKey::from_node(L(1))), "Lit 0x04b8a0d70f153f1e");
  EXPECT_EQ(shown(AstNodeKey::from_node(L(2))), "Lit 0xac77b68bfe8519b4");
}

TEST(AstNodeKey, SharedOnlyByNodesThatAgreeInTheKeyedParts) {
  auto def = [](std::string name, size_t params, Nodes body) {
    kivo::frontend::ast::Params list;
    for (size_t i = 0; i < params; ++i) list.push_back({"p" + std::to_string(i), "i64"});
    return kivo::test::func(std::move(name), std::move(list), "i64", std::move(body));
  };
  struct Case {
    std::string what;
    AstNode a;
    AstNode b;
    bool shared;
  };
  // Sharing is coarser than equality: calls agree by name and argument count, so `f(a, b)` and
  // `f(1, 2)` have one key, and two tuples share theirs whatever they hold.
  const Case cases[] = {
      {"equal literals", L(1), L(1), true},
      {"different literals", L(1), L(2), false},
      {"calls differing only in operands", call("f", {V("a"), V("b")}), call("f", {L(1), L(2)}), true},
      {"calls with another argument count", call("f", {V("a")}), call("f", {V("a"), V("b")}), false},
      {"calls of other functions", call("f", {V("a")}), call("g", {V("a")}), false},
      {"one operator, other operands", bin("+", V("a"), V("b")), bin("+", L(1), L(2)), true},
      {"other operators", bin("+", V("a"), V("b")), bin("-", V("a"), V("b")), false},
      {"variables by name", V("x"), V("y"), false},
      {"functions by name and parameter count", def("f", 1, {}), def("f", 1, {expr_stmt(L(3))}), true},
      {"functions with more parameters", def("f", 1, {}), def("f", 2, {}), false},
      {"untabled variants by variant alone", tuple({L(1)}), tuple({V("a"), V("b")}), true},
      {"different variants", tuple({}), block({}), false},
  };
  for (const Case& c : cases) {
    const AstNodeKey a = AstNodeKey::from_node(c.a), b = AstNodeKey::from_node(c.b);
    EXPECT_EQ(a == b, c.shared) << c.what << ": " << shown(a) << " vs " << shown(b);
  }
}

class CachingChecker : public kivo::test::InTempDir {};

TEST_F(CachingChecker, CountsOneMissThenHitsAndClearResets) {
  auto resolver = std::make_unique<Resolver>();
  // The return type bool differs from the i64 of a literal, so the cached type must come from this
  // signature.
  resolver->register_(kivo::test::func("f", {{"x", "i64"}}, "bool", {}));
  CachingTypeChecker checker = CachingTypeChecker::new_(std::move(resolver));

  // `f(1)` misses and stores its type; `f(y)` has the same key and hits, which leaves one entry.
  const Nodes items = {call("f", {L(1)}), call("f", {V("y")})};
  EXPECT_TRUE(checker.typecheck(items));
  EXPECT_EQ(checker.cache.misses, 1u);
  EXPECT_EQ(checker.cache.hits, 1u);
  EXPECT_EQ(checker.cache.size(), 1u);

  // The cached type is the legacy typing of the first call.
  const auto cached = checker.cache.get(call("f", {L(9)}));
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(*cached, Type::from_tag(TypeTag::Bool));
  EXPECT_FALSE(checker.cache.get(call("g")).has_value());
  EXPECT_EQ(checker.cache.misses, 1u) << "get must leave the counters alone";
  EXPECT_EQ(checker.cache.hits, 1u) << "get must leave the counters alone";

  // Written through `f(1)` and read through `f(2)`: both reach the same entry, so the earlier bool
  // is replaced.
  checker.cache.insert(call("f", {L(1)}), Type::from_tag(TypeTag::Str));
  EXPECT_EQ(checker.cache.get(call("f", {L(2)})), Type::from_tag(TypeTag::Str)) << "insert replaces";

  checker.cache.clear();
  EXPECT_EQ(checker.cache.size(), 0u);
  EXPECT_EQ(checker.cache.misses, 0u);
  EXPECT_EQ(checker.cache.hits, 0u);
  EXPECT_FALSE(checker.cache.get(call("f", {L(1)})).has_value());
}

}  // namespace

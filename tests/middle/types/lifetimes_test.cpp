/*
 * Checks the texts of lifetimes, the solving of outlives constraints and plain unification. Table
 * rows each get a fresh context or substitution, so no binding passes from one row to the next.
 * Within a row bindings do carry over, and the conflict between two names depends on that. The
 * solver's message names the failed constraint and then quotes the mismatch.
 */
#include <gtest/gtest.h>

#include "middle/types/lifetime.hpp"

namespace {

using namespace kivo::middle::types::lifetime;

TEST(Lifetimes, Texts) {
  struct Case {
    Lifetime lt;
    std::string display;
    std::string mangled;
  };
  const Case cases[] = {
      {Lifetime::static_(), "'static", "static"},
      {Lifetime::named("a"), "'a", "a"},
      {Lifetime::variable(3), "'L3", "ltvar_3"},
      {Lifetime::error(), "'?", "Error"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.lt.display_name(), c.display);
    EXPECT_EQ(c.lt.mangled_name(), c.mangled);
  }
}

TEST(Lifetimes, Solve) {
  struct Case {
    std::string name;
    std::vector<std::pair<Lifetime, Lifetime>> constraints;
    std::string error;  // empty: succeeds
  };
  // Two different names pass when compared directly, but not through a variable: L1 takes 'a from
  // the first constraint, and the second then sets 'a against 'b. Direction counts for errors: an
  // error may outlive static, while 'a may not outlive an error.
  const Case cases[] = {
      {"empty", {}, ""},
      {"static outlives a", {{Lifetime::static_(), Lifetime::named("a")}}, ""},
      {"names are not compared", {{Lifetime::named("a"), Lifetime::named("b")}}, ""},
      {"error outlives static", {{Lifetime::error(), Lifetime::static_()}}, ""},
      {"variables stay free", {{Lifetime::variable(1), Lifetime::variable(2)}}, ""},
      {"bound earlier in the same solve",
       {{Lifetime::variable(1), Lifetime::named("a")}, {Lifetime::variable(1), Lifetime::named("b")}},
       "Failed to satisfy lifetime constraint: 'L1 outlives 'b - Lifetime mismatch: 'a vs 'b"},
      {"named outlives error",
       {{Lifetime::named("a"), Lifetime::error()}},
       "Failed to satisfy lifetime constraint: 'a outlives '? - Lifetime mismatch: 'a vs '?"},
  };
  for (const auto& c : cases) {
    LifetimeContext ctx;
    for (const auto& [longer, shorter] : c.constraints) ctx.add_constraint(longer, shorter);
    auto got = ctx.solve();
    if (c.error.empty()) {
      EXPECT_TRUE(got.ok()) << c.name << ": " << got.error();
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error(), c.error) << c.name;
    }
  }
}

TEST(Lifetimes, UnifyTable) {
  using L = Lifetime;
  struct Case {
    L a;
    L b;
    bool ok;
    // The variable that must end up bound, with its value; without one the substitution must stay
    // empty even if unification succeeds.
    std::optional<std::pair<uint32_t, L>> binds;
  };
  // Static unifies with an error, but an error unifies neither with itself nor with a name. Of two
  // variables the left one is bound, so L1 becomes L2. A variable may also be bound to an error.
  const Case cases[] = {
      {L::named("a"), L::named("b"), false, std::nullopt},
      {L::named("a"), L::named("a"), true, std::nullopt},
      {L::static_(), L::error(), true, std::nullopt},
      {L::error(), L::error(), false, std::nullopt},
      {L::error(), L::named("a"), false, std::nullopt},
      {L::static_(), L::variable(4), true, std::pair{4u, L::static_()}},
      {L::variable(1), L::error(), true, std::pair{1u, L::error()}},
      {L::variable(1), L::variable(2), true, std::pair{1u, L::variable(2)}},
      {L::named("x"), L::variable(2), true, std::pair{2u, L::named("x")}},
  };
  for (const auto& c : cases) {
    LifetimeSubstitution s;
    auto got = s.unify(c.a, c.b);
    EXPECT_EQ(got.ok(), c.ok) << c.a.display_name() << " ~ " << c.b.display_name();
    if (c.binds) {
      EXPECT_EQ(s.apply(L::variable(c.binds->first)), c.binds->second) << c.a.display_name();
    } else {
      EXPECT_TRUE(s.bindings().empty()) << c.a.display_name();
    }
  }
  // The rows above compare only success and bindings, so the message is checked here. Unification
  // refuses the two names that the solver lets pass.
  LifetimeSubstitution s;
  auto mismatch = s.unify(L::named("a"), L::named("b"));
  EXPECT_EQ(mismatch.error(), "Lifetime mismatch: 'a vs 'b");
}

}  // namespace

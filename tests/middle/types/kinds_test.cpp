/*
 * Covers kinds and the type expressions they classify. Kinds are tested for their texts, arity,
 * compatibility, application and unification; expressions are then read from strings and given a
 * kind by looking up constructors in a context. Error messages embed the display texts, so a
 * change to those texts shows up in the later tests too. Very deep and very long inputs are
 * included, because reading them must not exhaust the stack.
 */
#include <gtest/gtest.h>

#include "middle/types/kind.hpp"
#include "support/stack_headroom.hpp"

namespace {

using namespace kivo::middle::types::kind;

Kind star() { return Kind::star(); }
Kind arrow(Kind a, Kind b) { return Kind::arrow(std::move(a), std::move(b)); }

TEST(Kinds, Texts) {
  struct Case {
    Kind kind;
    std::string display;
    std::string mangled;
  };
  // Arrows group to the right, so only an arrow on the left side gets parentheses. The mangled
  // name puts Arrow before its two parts and needs none.
  const Case cases[] = {
      {star(), "*", "Star"},
      {arrow(star(), star()), "* -> *", "Arrow_Star_Star"},
      {arrow(star(), arrow(star(), star())), "* -> * -> *", "Arrow_Star_Arrow_Star_Star"},
      {arrow(arrow(star(), star()), star()), "(* -> *) -> *", "Arrow_Arrow_Star_Star_Star"},
      {Kind::variable(5), "K5", "KindVar_5"},
      {Kind::error(), "?", "KindError"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.kind.display_name(), c.display) << c.kind.debug_text();
    EXPECT_EQ(c.kind.mangled_name(), c.mangled) << c.kind.debug_text();
  }
  EXPECT_EQ(star().arity(), 0u);
  EXPECT_EQ(arrow(star(), arrow(star(), star())).arity(), 2u);
  // Arity counts steps along the result side, so this kind takes 1 argument even though that
  // argument is itself an arrow.
  EXPECT_EQ(arrow(arrow(star(), star()), star()).arity(), 1u);
}

TEST(Kinds, CompatibleWith) {
  // A variable matches an error kind, yet two error kinds do not match each other.
  EXPECT_TRUE(Kind::error().compatible_with(Kind::variable(1)));
  EXPECT_FALSE(Kind::error().compatible_with(Kind::error()));
  EXPECT_FALSE(star().compatible_with(arrow(star(), star())));
  EXPECT_TRUE(arrow(Kind::variable(0), star()).compatible_with(arrow(arrow(star(), star()), star())));
}

TEST(Kinds, Apply) {
  struct Case {
    Kind kind;
    std::vector<Kind> args;
    std::optional<Kind> expected;
    std::string message;
  };
  // Application does not solve variables: K1 offered where * is wanted is a mismatch. With no
  // arguments the kind comes back unchanged.
  const Case cases[] = {
      {arrow(star(), star()), {star()}, star(), ""},
      {arrow(star(), star()), {Kind::variable(1)}, std::nullopt,
       "Kind mismatch in application: expected *, got K1"},
      {star(), {star()}, std::nullopt, "Cannot apply non-arrow kind: *"},
      {arrow(star(), star()), {}, arrow(star(), star()), ""},
  };
  for (const auto& c : cases) {
    auto got = c.kind.apply(c.args);
    if (c.expected) {
      ASSERT_TRUE(got.ok()) << c.kind.display_name() << ": " << got.error();
      EXPECT_EQ(*got, *c.expected);
    } else {
      ASSERT_FALSE(got.ok()) << c.kind.display_name();
      EXPECT_EQ(got.error(), c.message);
    }
  }
}

TEST(Kinds, SubstitutionUnify) {
  KindSubstitution s;
  auto both_error = s.unify(Kind::error(), Kind::error());
  ASSERT_FALSE(both_error.ok());
  EXPECT_EQ(both_error.error(), "Kind mismatch: ? vs ?");

  ASSERT_TRUE(s.unify(Kind::variable(1), Kind::variable(1)).ok());
  // Unifying a variable with itself must bind nothing, since K1 bound to K1 would be a loop.
  EXPECT_TRUE(s.bindings().empty());

  // The arrows are unified side by side: K1 takes * -> * from the left, K2 takes * from the right.
  // The bindings stay in `s`, which is why K2 clashes with an arrow afterwards.
  ASSERT_TRUE(s.unify(arrow(Kind::variable(1), star()), arrow(arrow(star(), star()), Kind::variable(2))).ok());
  EXPECT_EQ(s.apply(Kind::variable(1)), arrow(star(), star()));
  EXPECT_EQ(s.apply(Kind::variable(2)), star());
  auto clash = s.unify(Kind::variable(2), arrow(star(), star()));
  ASSERT_FALSE(clash.ok());
  EXPECT_EQ(clash.error(), "Kind mismatch: * vs * -> *");
}

TEST(Kinds, TypeExprFromString) {
  struct Case {
    std::string input;
    std::optional<TypeExpr> expected;
    std::string display_or_error;
  };
  auto var = [](std::string n) { return TypeExpr{TypeExpr::Variable{std::move(n)}}; };
  auto ctor = [](std::string n) { return TypeExpr{TypeExpr::Constructor{std::move(n)}}; };
  auto app = [](TypeExpr f, TypeExpr a) { return TypeExpr{TypeExpr::Application{std::move(f), std::move(a)}}; };
  // T1 and AB2 are read as variables and Vec as a constructor, but the head of an application is a
  // constructor even when it is just F. Several arguments become nested applications of one
  // argument each. In F<G<A, B>> the comma yields the parts `G<A` and `B>`, and applying F to both
  // displays as F<G<A><B>>. An unclosed bracket is no error: the whole text becomes a constructor
  // name.
  const Case cases[] = {
      {"T", var("T"), "T"},
      {"T1", var("T1"), "T1"},
      {" AB2 ", var("AB2"), "AB2"},
      {"Vec", ctor("Vec"), "Vec"},
      {"F<A, B>", app(app(ctor("F"), var("A")), var("B")), "F<A><B>"},
      {"F<G<A, B>>", std::nullopt, "F<G<A><B>>"},  // commas split without nesting
      {"F<A", ctor("F<A"), "F<A"},
      {"forall T. T", var("T. T"), "T. T"},
      {"\xE2\x88\x80X. Y", var("X. Y"), "X. Y"},
      {"F<>", std::nullopt, "Empty type expression"},
      {"   ", std::nullopt, "Empty type expression"},
  };
  for (const auto& c : cases) {
    auto got = TypeExpr::from_string(c.input);
    // A missing `expected` may also mean that only the display text is checked, so the error text,
    // not the optional, picks out the failing rows.
    if (c.display_or_error == "Empty type expression") {
      ASSERT_FALSE(got.ok()) << c.input;
      EXPECT_EQ(got.error(), c.display_or_error);
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.input << ": " << got.error();
    if (c.expected) EXPECT_EQ(*got, *c.expected) << c.input;
    EXPECT_EQ(got->display_name(), c.display_or_error) << c.input;
  }
  // Deep nesting is capped instead of exhausting the stack.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "F<";
  deep += "A" + std::string(100000, '>');
  EXPECT_TRUE(TypeExpr::from_string(deep).ok());
  // Nor may a small thread stack: the read moves to a fresh stack in time.
  std::optional<kivo::support::Result<TypeExpr>> on_small_stack;
  // The stack is 128 << 10 = 131072 bytes. The result goes into an optional outside the lambda,
  // and the check after it proves that the lambda ran.
  kivo::support::run_on_fresh_stack([&] { on_small_stack.emplace(TypeExpr::from_string(deep)); },
                                    std::size_t{128} << 10);
  ASSERT_TRUE(on_small_stack);
  EXPECT_TRUE(on_small_stack->ok());
  // So is a long argument list, which builds a chain of applications.
  std::string wide = "F<A";
  for (int i = 0; i < 200000; ++i) wide += ",A";
  auto read_wide = TypeExpr::from_string(wide + ">");
  ASSERT_TRUE(read_wide.ok());
  // The text comes back with its commas, where the short F<A, B> displays as F<A><B>, so a list
  // this long was not turned into a chain.
  EXPECT_EQ(read_wide->display_name(), wide + ">");
}

TEST(Kinds, InferKind) {
  KindContext ctx;
  ctx.add_kind("Box", arrow(star(), star()));
  ctx.add_kind("Int", star());
  auto box_of_a = TypeExpr::from_string("Box<A>");
  ASSERT_TRUE(box_of_a.ok());
  // The argument A is declared nowhere and still works because it is read as a variable. The
  // equally undeclared Foo below is a constructor and therefore an unknown type.
  auto k = ctx.infer_kind(*box_of_a);
  ASSERT_TRUE(k.ok()) << k.error();
  EXPECT_EQ(*k, star());

  struct Case {
    std::string expr;
    std::string error;
  };
  // These expressions can all be read, and only inference refuses them. Box alone has kind * -> *,
  // so it cannot be its own argument, which must be *.
  const Case failures[] = {
      {"Foo", "Unknown type: Foo"},
      {"Int<A>", "Cannot apply non-arrow kind: *"},
      {"Box<Box>", "Kind mismatch in type application: expected *, got * -> *"},
  };
  for (const auto& c : failures) {
    auto e = TypeExpr::from_string(c.expr);
    ASSERT_TRUE(e.ok());
    auto got = ctx.infer_kind(*e);
    ASSERT_FALSE(got.ok()) << c.expr;
    EXPECT_EQ(got.error(), c.error) << c.expr;
  }
}

}  // namespace

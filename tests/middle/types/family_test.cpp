/*
 * Checks type families, which are functions from types to types given by a list of equations. A
 * context holds the families and a cache. To reduce an application it tries the equations in
 * order, matches the pattern to bind variables, tests the constraints and substitutes the bindings
 * into the right-hand side. Simplify walks a larger type and reduces the applications it finds.
 * The helpers at the top build patterns and families, which must be added to a context before they
 * can be reduced.
 */
#include <gtest/gtest.h>

#include "middle/types/family.hpp"
#include "middle/types/type_test_util.hpp"

namespace {

using namespace kivo::middle::types;
using namespace kivo::middle::types::family;
using namespace kivo::middle::types::testing;
using kivo::middle::types::kind::Kind;
using P = TypeFamilyPattern;
using C = TypeFamilyConstraint;

P app(std::string name, std::vector<P> args) { return P{P::Application{std::move(name), std::move(args)}}; }
P pvar(std::string name) { return P{P::Var{std::move(name)}}; }
P concrete(Type t) { return P{P::Concrete{std::move(t)}}; }
P wildcard() { return P{P::Wildcard{}}; }

// Wraps the star kind n times: 0 gives *, 1 gives * -> *, 2 gives * -> * -> *. The arity that
// reduce checks comes from this kind.
Kind arity_kind(size_t n) {
  Kind k = Kind::star();
  for (size_t i = 0; i < n; ++i) k = Kind::arrow(Kind::star(), std::move(k));
  return k;
}

// The builder's steps consume it, so each result is moved back into b before the next step.
// Equations are added in the order given, which is the order in which they are tried.
TypeFamily family_of(std::string name, size_t arity, std::vector<TypeFamilyEquation> equations, bool closed = false) {
  TypeFamilyBuilder b{TypeFamily{std::move(name), {}, Kind::star(), closed}};
  b = std::move(b).with_kind(arity_kind(arity));
  for (auto& eq : equations) b = std::move(b).with_equation(std::move(eq));
  return std::move(b).family;
}

// Folds success and failure into one string, so a table of cases can state either in the same
// column.
std::string text_of(const kivo::support::Result<Type>& r) {
  return r ? r->display_name() : "error: " + r.error();
}

// F(i64) = bool; F(a) = a.
TypeFamilyContext context_with_f() {
  TypeFamilyContext ctx = TypeFamilyContext::new_();
  // The equation for i64 must come first: the variable a matches i64 too and would answer i64
  // instead of bool. On the right-hand side a variable is written as a named type without
  // arguments, here named("a").
  auto added = ctx.add_family(family_of("F", 1,
                                        {
                                            {app("F", {concrete(i64())}), bool_(), {}},
                                            {app("F", {pvar("a")}), named("a"), {}},
                                        }));
  EXPECT_TRUE(added.ok());
  return ctx;
}

TEST(TypeFamilies, ReduceTriesEquationsInOrder) {
  TypeFamilyContext ctx = context_with_f();
  // G(a, b) with a != b gives a; G(_, _) gives str.
  TypeFamilyEquation distinct =
      TypeFamilyEquationBuilder{{app("G", {pvar("a"), pvar("b")}), named("a"), {}}}
          .with_constraint(C{C::NotEqual{named("a"), named("b")}})
          .equation;
  // G(i64, i64) matches the first equation, but a and b are both i64, so NotEqual rejects it and
  // the wildcards give str. G(i64, bool) passes the constraint and gives a, which is i64.
  ASSERT_TRUE(ctx.add_family(family_of("G", 2, {distinct, {app("G", {wildcard(), wildcard()}), str(), {}}})).ok());
  // Same(a, a) gives bool; nothing else matches, and the family is closed.
  ASSERT_TRUE(ctx.add_family(family_of("Same", 2, {{app("Same", {pvar("a"), pvar("a")}), bool_(), {}}}, true)).ok());
  // A HasBound constraint never blocks, whatever the trait.
  TypeFamilyEquation bounded = TypeFamilyEquationBuilder{{app("B", {pvar("a")}), named("a"), {}}}
                                   .with_constraint(C{C::HasBound{named("a"), "Anything"}})
                                   .with_constraint(C{C::HasKind{named("a"), arity_kind(3)}})
                                   .equation;
  // The HasKind constraint asks for a kind of arity 3, and B applied to char still gives char, so
  // it does not block either.
  ASSERT_TRUE(ctx.add_family(family_of("B", 1, {bounded})).ok());

  struct Case {
    std::string family;
    std::vector<Type> args;
    std::string expected;
  };
  // F(str) skips the i64 equation and binds a to str through the second. The argument count is
  // checked against the family's arity, which is why F with two arguments reports an error instead
  // of a missing match.
  const Case cases[] = {
      {"F", {i64()}, "bool"},
      {"F", {str()}, "str"},
      {"F", {i64(), i64()}, "error: Wrong number of arguments for type family F: expected 1, got 2"},
      {"G", {i64(), i64()}, "str"},
      {"G", {i64(), bool_()}, "i64"},
      {"Same", {i64(), i64()}, "bool"},
      {"Same", {i64(), bool_()}, "error: No equation matches for Same<i64, bool>"},
      {"B", {char_()}, "char"},
      {"X", {i64()}, "error: Type family X not found"},
  };
  for (const auto& c : cases) {
    auto got = ctx.reduce(c.family, c.args);
    EXPECT_EQ(text_of(got), c.expected) << c.family << " over " << c.args.size() << " arguments";
  }
}

TEST(TypeFamilies, WrongArityTriesNoEquation) {
  // Its only equation would match two arguments, yet the arity is 1.
  TypeFamilyContext ctx;
  ASSERT_TRUE(ctx.add_family(family_of("F", 1, {{app("F", {wildcard(), wildcard()}), bool_(), {}}})).ok());
  auto got = ctx.reduce("F", {i64(), i64()});
  EXPECT_EQ(text_of(got), "error: Wrong number of arguments for type family F: expected 1, got 2");
  // The arity error leaves no entry behind.
  EXPECT_TRUE(ctx.cache.empty());
}

TEST(TypeFamilies, AnswersAreMemoisedErrorsAreNot) {
  TypeFamilyContext ctx;
  // Open is not closed, so when no equation matches, the application itself is the answer, and it
  // is cached like any other. H and K are closed, so the same situation is an error for them.
  ASSERT_TRUE(ctx.add_family(family_of("Open", 1, {{app("Open", {concrete(i64())}), bool_(), {}}})).ok());
  ASSERT_TRUE(ctx.add_family(family_of("H", 2, {}, true)).ok());
  ASSERT_TRUE(ctx.add_family(family_of("K", 0, {}, true)).ok());

  EXPECT_EQ(text_of(ctx.reduce("Open", {str()})), "Open<str>");
  auto cached = ctx.cache.find(FamilyApplication{"Open", {str()}});
  ASSERT_NE(cached, ctx.cache.end());
  EXPECT_EQ(cached->second, named("Open", {str()}));

  // The cache is read before anything else: a planted answer wins.
  ctx.cache.insert_or_assign(FamilyApplication{"Open", {str()}}, char_());
  EXPECT_EQ(text_of(ctx.reduce("Open", {str()})), "char");

  EXPECT_EQ(text_of(ctx.reduce("H", {str(), bool_()})), "error: No equation matches for H<str, bool>");
  // With no arguments the message shows the bare name, without angle brackets.
  EXPECT_EQ(text_of(ctx.reduce("K", {})), "error: No equation matches for K");
  // The planted answer took the place of Open<str> under the same key, and the two failures stored
  // nothing.
  EXPECT_EQ(ctx.cache.size(), 1u);
}

TEST(TypeFamilies, AnswerIsNotReducedAgain) {
  TypeFamilyContext ctx = context_with_f();
  // W(a) = F<a>: the answer holds an application of F, left as it is.
  ASSERT_TRUE(ctx.add_family(family_of("W", 1, {{app("W", {pvar("a")}), named("F", {named("a")}), {}}})).ok());
  // Substitution does reach the argument inside F, turning a into i64. The resulting F<i64> is not
  // carried on to bool.
  EXPECT_EQ(text_of(ctx.reduce("W", {i64()})), "F<i64>");
}

TEST(TypeFamilies, AddingAFamilyTwiceFails) {
  TypeFamilyContext ctx = context_with_f();
  // This second F has arity 2, so the arity of 1 read below shows that the rejected family did not
  // overwrite the first.
  auto again = ctx.add_family(family_of("F", 2, {}));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Type family F already defined");
  EXPECT_EQ(ctx.families.at("F").kind.arity(), 1u);
}

TEST(TypeFamilies, Simplify) {
  TypeFamilyContext ctx = context_with_f();
  ASSERT_TRUE(ctx.add_family(family_of("Closed", 1, {}, true)).ok());
  struct Case {
    Type input;
    std::string expected;
  };
  // Tuples, function types, arrays, references and the arguments of ordinary named types are all
  // descended into. In the last case both the parameter and the return type would fail. The error
  // names Closed<i64>, the parameter, so parameters are handled first and the first error is the
  // one returned.
  const Case cases[] = {
      {Type::tuple({i64(), named("F", {str()})}), "(i64, str)"},
      {Type::function({named("F", {i64()})}, array(named("F", {char_()}), 2)), "(bool) -> [char; 2]"},
      {named("Vec", {ref(named("F", {i64()}))}), "Vec<&'static bool>"},
      // The argument of an application goes to reduce unsimplified, so the
      // inner F stays and F's second equation binds it as it is.
      {named("F", {named("F", {i64()})}), "F<i64>"},
      // Ptr is copied without descending.
      {Type::ptr(named("F", {i64()}), Mutability::Immutable), "*const F<i64>"},
      {Type::function({named("Closed", {i64()})}, named("Closed", {bool_()})),
       "error: No equation matches for Closed<i64>"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of(ctx.simplify(c.input)), c.expected) << c.input.display_name();
}

TEST(TypeFamilies, PatternMatching) {
  struct Case {
    P pattern;
    Type type;
    bool matches;
  };
  // A variable used twice must meet equal types, so F(a, a) takes F<i64, i64> but not F<i64,
  // bool>. The family name and the number of arguments must agree as well: one wildcard stands for
  // exactly one argument. A pattern without arguments matches the plain name.
  const Case cases[] = {
      {app("F", {pvar("a"), pvar("a")}), named("F", {i64(), i64()}), true},
      {app("F", {pvar("a"), pvar("a")}), named("F", {i64(), bool_()}), false},
      {app("F", {wildcard()}), named("F", {i64(), bool_()}), false},
      {app("F", {wildcard()}), named("G", {i64()}), false},
      {app("F", {}), named("F"), true},
      {concrete(i64()), i64(), true},
      {concrete(i64()), i32(), false},
      {wildcard(), Type::unit(), true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.pattern.match_type(c.type).has_value(), c.matches)
        << c.pattern.display_name() << " against " << c.type.display_name();
  }

  // Bindings made before a failing sub-pattern remain.
  PatternSubst subst;
  // The variable a is bound to i64 before str is compared with bool and fails. A caller that tries
  // another pattern needs a fresh substitution, or the old binding for a is still there.
  EXPECT_FALSE(app("F", {pvar("a"), concrete(str())}).match_type_with_subst(named("F", {i64(), bool_()}), subst));
  ASSERT_EQ(subst.count("a"), 1u);
  EXPECT_EQ(subst.at("a"), i64());
}

TEST(TypeFamilies, ApplySubstitution) {
  PatternSubst subst{{"a", i64()}};
  struct Case {
    Type input;
    Type expected;
  };
  // Only a name without arguments is treated as a variable, so a<bool> stays as it is, and so does
  // the unbound b. References keep their mutability. A dynamic array is returned unchanged, with
  // the a inside it not replaced.
  const Case cases[] = {
      {named("a"), i64()},
      {named("a", {bool_()}), named("a", {bool_()})},
      {Type::tuple({named("a"), named("b")}), Type::tuple({i64(), named("b")})},
      {ref(named("a"), Mutability::Mutable), ref(i64(), Mutability::Mutable)},
      {Type::dynamic_array(named("a")), Type::dynamic_array(named("a"))},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TypeFamilyContext::apply_substitution(c.input, subst), c.expected) << c.input.display_name();
  }
}

TEST(TypeFamilies, Texts) {
  struct Case {
    std::string got;
    std::string expected;
  };
  // A pattern puts its arguments in parentheses, unlike the angle brackets of types, and drops
  // them when there are none. Equal and HasKind differ in text: "==" compares two types, "::"
  // introduces a kind.
  const Case cases[] = {
      {app("F", {pvar("a"), wildcard()}).display_name(), "F(a, _)"},
      {app("F", {}).display_name(), "F"},
      {concrete(i64()).display_name(), "i64"},
      {C{C::Equal{named("a"), named("b")}}.display_name(), "a == b"},
      {C{C::NotEqual{named("a"), named("b")}}.display_name(), "a != b"},
      {C{C::HasBound{i64(), "Clone"}}.display_name(), "i64: Clone"},
      {C{C::HasKind{i64(), arity_kind(1)}}.display_name(), "i64 :: * -> *"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

}  // namespace

/*
 * Tests the check that returns a `TypeCheckResult`, through `UnifiedTypeChecker` with its modes
 * and through `Resolver::typecheck_unified`, and then `TypeCheckMigrator`, which picks the
 * constraint or the legacy path by a flag. `describe` turns a result into one line, and
 * `filed_codes` shows what reached the thread's reporter, where the legacy checker leaves its
 * codes. Items are registered first and the reporter is emptied before the check runs. Smaller
 * tests cover the type readers, the rendering of types as text and the typing of single
 * expressions.
 */
#include "middle/resolver/unified_typecheck.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "middle/ast_build.hpp"
#include "middle/resolver/resolver_fixture.hpp"
#include "support/text.hpp"

namespace {

using namespace kivo::middle::resolver;
using kivo::diagnostics::Diagnostic;
using kivo::diagnostics::Severity;
using kivo::middle::types::ArraySize;
using kivo::middle::types::Mutability;
using kivo::middle::types::TypeTag;
using kivo::middle::types::TypeVar;
using kivo::middle::types::kind::Kind;
using kivo::middle::types::lifetime::Lifetime;
using kivo::test::parse_items;
using kivo::test::take_filed;

namespace identity = kivo::middle::types::identity;

// "success, N bindings", "failure: [error; error]" or "needs fallback".
std::string describe(const TypeCheckResult& result) {
  // `get_if` gives null when the variant holds another alternative, so the tests run in turn; what
  // is neither success nor failure counts as needing the fallback.
  if (const auto* ok = std::get_if<TypeCheckResult::Success>(&result.v))
    return "success, " + std::to_string(ok->substitution.bindings.size()) + " bindings";
  if (const auto* failed = std::get_if<TypeCheckResult::Failure>(&result.v))
    return "failure: [" +
           kivo::support::join(failed->errors, "; ", [](const auto& e) { return e.display_name(); }) + "]";
  return "needs fallback";
}

// Empties the reporter as it reads, so a call covers one run; a diagnostic without a code shows as
// `-`.
std::string filed_codes() {
  return kivo::support::join(take_filed(), " ", [](const Diagnostic& d) { return d.code.value_or("-"); });
}

constexpr const char* kTupleArity =
    "fn f(p: (i64, i64)) -> i64 { 0 }\n"
    "fn g(q: (i64, bool, i64)) -> i64 { f(q) }\n";
constexpr const char* kMismatch = "fn f(x: i64) -> i64 { x }\nfn main() -> i64 { f(\"a\"); 0 }\n";
// The 2 and 3 are the tuple lengths in `kTupleArity`, though the message speaks of type arguments.
constexpr const char* kArityMessage = "Arity mismatch: expected 2 type arguments, got 3";

class UnifiedCheck : public kivo::test::InTempDirWithReporter {};

TEST_F(UnifiedCheck, AnswersPerModeAndFront) {
  struct Case {
    std::string what;
    std::optional<TypeCheckMode> mode;  // none: the resolver's own check
    std::string source;
    std::string expected;
    std::string filed;
  };
  const std::string arity_failure = std::string("failure: [") + kArityMessage + "]";
  // Arity errors alone set the modes apart. New reports them as a failure, Auto asks the legacy
  // checker, and the resolver's own check returns `needs fallback` and leaves the choice to its
  // caller. When the legacy checker fails as well, Auto keeps the constraint errors in the result
  // while E2007 goes to the reporter. For `kMismatch` the legacy checker would file an argument
  // type error, so the empty codes show that Auto did not run it.
  const Case cases[] = {
      {"legacy: a failing item gives no errors", TypeCheckMode::Legacy, "fn g() -> i64 { while 1 {} 0 }",
       "failure: []", "E2019"},
      {"legacy: passing items", TypeCheckMode::Legacy, kTupleArity, "success, 0 bindings", ""},
      {"auto: arity only, legacy passes", TypeCheckMode::Auto, kTupleArity, "success, 0 bindings", ""},
      {"auto: arity only, legacy fails, constraint errors kept", TypeCheckMode::Auto,
       std::string(kTupleArity) + "fn h(x: i64, y: i64, z: i64) -> i64 { x }\nfn a() -> i64 { h(1, 2); 0 }",
       arity_failure, "E2007"},
      {"auto: a mismatch fails without the legacy checker", TypeCheckMode::Auto, kMismatch,
       "failure: [Cannot use string as integer: expected i64, found str]", ""},
      {"new: arity only fails", TypeCheckMode::New, kTupleArity, arity_failure, ""},
      {"a stored 7 acts as auto", static_cast<TypeCheckMode>(7), kTupleArity, "success, 0 bindings", ""},
      {"resolver: arity only needs the fallback", std::nullopt, kTupleArity, "needs fallback", ""},
      {"resolver: a mismatch fails", std::nullopt, kMismatch,
       "failure: [Cannot use string as integer: expected i64, found str]", ""},
      {"resolver: nothing to check", std::nullopt, "", "success, 0 bindings", ""},
  };
  for (const Case& c : cases) {
    const kivo::frontend::ast::Nodes items = parse_items(c.source);
    std::string got;
    if (c.mode) {
      UnifiedTypeChecker checker = UnifiedTypeChecker::new_(*c.mode);
      for (const auto& item : items) checker.register_(item);
      take_filed();
      got = describe(checker.typecheck_unified(items));
    } else {
      Resolver resolver;
      for (const auto& item : items) resolver.register_(item);
      take_filed();
      got = describe(resolver.typecheck_unified(items));
    }
    EXPECT_EQ(got, c.expected) << c.what << "\n" << c.source;
    EXPECT_EQ(filed_codes(), c.filed) << c.what << "\n" << c.source;
  }
}

TEST_F(UnifiedCheck, AutoIsTheDefaultMode) { EXPECT_EQ(UnifiedTypeChecker::auto_().mode, TypeCheckMode::Auto); }

TEST_F(UnifiedCheck, EachFrontKeepsItsOwnTypeReader) {
  // The resolver's reader keeps text it does not know as one name.
  const auto read = Resolver::parse_type_string("[i64; n]");
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value(), Type::named("[i64; n]"));
  // `[i64; n]` was a plain name to the resolver's reader above; here the same text must come out
  // as `Type::from_string` reads it.
  for (const char* text : {"[i64; n]", "&mut [i64]", "Vec<i64>", "fn(i64) -> bool", "Vector<f32, 4>", "T"}) {
    const auto got = UnifiedTypeChecker::parse_type_string(text);
    ASSERT_TRUE(got) << text;
    EXPECT_EQ(got.value(), Type::from_string(text)) << text << ": " << got.value().debug_text();
  }
}

TEST(UnifiedTypeToString, RendersEveryShape) {
  identity::IdentityType read_a;
  read_a.value = "a";
  read_a.capabilities = {identity::CapabilityLevel::Read};
  // Starts as a copy of `read_a`, then loses the value and gains a capability, so its text has no
  // quoted part: `identity[read, write]`.
  identity::IdentityType read_write = read_a;
  read_write.value.reset();
  read_write.capabilities.push_back(identity::CapabilityLevel::Write);
  const Type i64 = Type::from_tag(TypeTag::I64);
  const Type boolean = Type::from_tag(TypeTag::Bool);
  struct Case {
    Type type;
    std::string expected;
  };
  // References lose their lifetime in the text, so a named and a static one look alike. A
  // constructor prints its brackets even when empty and adds its kind after `::`, as in
  // `F<>::Arrow(Star, Star)`, while a named type without arguments is the bare `P`. A partial
  // application puts its constructor in parentheses before the arguments.
  const Case cases[] = {
      {Type::ref(i64, Lifetime::named("a"), Mutability::Mutable), "&mut i64"},
      {Type::ref(i64, Lifetime::static_(), Mutability::Immutable), "&i64"},
      {Type::named("Vec", {i64}), "Vec<i64>"},
      {Type::named("P"), "P"},
      {Type::identity(read_a), "identity(\"a\")[read]"},
      {Type::identity(read_write), "identity[read, write]"},
      {Type::identity(identity::IdentityType::new_()), "identity"},
      {Type::variable(TypeVar{7}), "_7"},
      {Type::from_tag(TypeTag::Error), "!error"},
      {Type::function({i64, boolean}, Type::from_tag(TypeTag::Str)), "(i64, bool) -> str"},
      {Type{Type::AsyncFunction{{i64}, boolean}}, "async (i64) -> bool"},
      {Type{Type::TraitResult{"x"}}, "trait::x"},
      {Type{Type::Constructor{"F", {i64}, Kind::star()}}, "F<i64>::Star"},
      {Type{Type::PartialApplication{Type{Type::Constructor{"F", {}, Kind::arrow(Kind::star(), Kind::star())}}, {i64}}},
       "(F<>::Arrow(Star, Star))<i64>"},
      {Type::array(i64, ArraySize::literal(3)), "[i64; 3]"},
      {Type::slice(Type::ref(i64, Lifetime::named("b"), Mutability::Immutable)), "[&i64]"},
      {Type::dynamic_array(i64), "[dynamic]i64"},
      {Type::tuple({i64, Type::variable(TypeVar{2})}), "(i64, _2)"},
      {Type::ptr(i64, Mutability::Mutable), "*mut i64"},
      {Type::ptr(boolean, Mutability::Immutable), "*const bool"},
      {Type{Type::Vector{Type::from_tag(TypeTag::F32), ArraySize::literal(4)}}, "Vector<f32, 4>"},
      {Type{Type::TraitObject{"Display"}}, "dyn Display"},
      {Type::from_tag(TypeTag::Range), "Range"},
      {Type::from_tag(TypeTag::V4I64), "v4i64"},
      {Type::from_tag(TypeTag::RandomAccessIterator), "RandomAccessIterator"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UnifiedTypeChecker::type_to_string(c.type), c.expected) << c.type.debug_text();
}

class Migrator : public kivo::test::InTempDirWithReporter {
 protected:
  // Returns a migrator that owns a resolver knowing the items, and leaves the reporter empty, so
  // that what a test finds there comes from its own calls.
  static TypeCheckMigrator migrator(bool use_new, const kivo::frontend::ast::Nodes& items) {
    TypeCheckMigrator m{std::make_unique<Resolver>(), use_new};
    for (const auto& item : items) m.resolver->register_(item);
    take_filed();
    return m;
  }
};

// Two bad calls in one body, so a check that stopped at the first error would be noticed.
constexpr const char* kTwoMismatches = "fn f(x: i64) -> i64 { x }\nfn main() -> i64 { f(\"a\"); f(true); 0 }\n";

TEST_F(Migrator, ConstraintPathFilesEachErrorAsEE2002) {
  const auto items = parse_items(kTwoMismatches);
  TypeCheckMigrator m = migrator(true, items);
  EXPECT_FALSE(m.typecheck(items));
  const std::vector<Diagnostic> filed = take_filed();
  const std::vector<std::string> expected = {
      "Type error: Cannot use string as integer: expected i64, found str",
      "Type error: Cannot use boolean as integer: expected i64, found bool",
  };
  // This check is fatal because the loop below indexes both lists with the same `i`.
  ASSERT_EQ(filed.size(), expected.size());
  for (size_t i = 0; i < filed.size(); ++i) {
    // This path files the error without suggestion or span, unlike the driver, whose E2001 lines
    // carry suggestions.
    EXPECT_EQ(filed[i].code, "EE2002");
    EXPECT_EQ(filed[i].message, expected[i]);
    EXPECT_EQ(filed[i].severity, Severity::Error);
    EXPECT_TRUE(filed[i].suggestions.empty()) << filed[i].message;
    EXPECT_FALSE(filed[i].span.has_value());
  }

  const auto passing = parse_items("fn f(x: i64) -> i64 { x }\nfn main() -> i64 { f(1) }\n");
  TypeCheckMigrator ok = migrator(true, passing);
  EXPECT_TRUE(ok.typecheck(passing));
  EXPECT_EQ(filed_codes(), "");
}

TEST_F(Migrator, LegacyPathIsTheFullDriver) {
  // The sources cover a mismatch, an arity error that the fallback lets pass, and a loop condition
  // that is not a bool.
  for (const char* source : {kTwoMismatches, kTupleArity, "fn w() -> i64 { while 1 {} 0 }"}) {
    const auto items = parse_items(source);
    Resolver plain;
    for (const auto& item : items) plain.register_(item);
    take_filed();
    const bool driver_answer = plain.typecheck(items);
    // Read before `migrator` is called, since that empties the reporter and the driver's codes
    // would be lost.
    const std::string driver_filed = filed_codes();

    TypeCheckMigrator m = migrator(false, items);
    EXPECT_EQ(m.typecheck(items), driver_answer) << source;
    EXPECT_EQ(filed_codes(), driver_filed) << source;
  }
}

TEST_F(Migrator, InfersExpressionTextPerPath) {
  using namespace kivo::testing::build;
  struct Case {
    bool use_new;
    AstNode expr;
    std::string expected;
  };
  // `<?>` is the text the constraint path gives for a macro call. The legacy path answers i64 for
  // `x` although no item or variable of that name is registered.
  const Case cases[] = {
      {true, kivo::frontend::ast::MacroCall{"m", {}}, "<?>"},
      {true, bin("<", L(1), L(2)), "bool"},
      {true, kivo::frontend::ast::StringLit{"s"}, "str"},
      // The legacy typing does not look variables up.
      {false, V("x"), "i64"},
      {false, bin("<", L(1), L(2)), "bool"},
  };
  for (const Case& c : cases) {
    TypeCheckMigrator m = migrator(c.use_new, {});
    EXPECT_EQ(m.infer_type(c.expr), c.expected) << debug_text(c.expr) << " use_new=" << c.use_new;
  }
}

}  // namespace

/*
 * Exercises the rules that judge identity types: merging two of them, checking and inferring
 * operations, following declared subtype names and collecting violations over named variables.
 * Results are compared as display text, with a word standing in for a missing result, so the
 * tables hold plain strings. The inference context first gathers variables, constraints and
 * subtype pairs and judges them when `infer` is called; its errors stay in it between calls. The
 * last test covers a separate table from operation names to the capabilities they need.
 */
#include <gtest/gtest.h>

#include "middle/types/identity/context.hpp"
#include "middle/types/identity/inference.hpp"

namespace {

using namespace kivo::middle::types::identity;
using namespace kivo::middle::types::identity::inference;
using L = CapabilityLevel;
using C = IdentityConstraint;
using Levels = std::vector<L>;

// Type parameters and constraints stay empty; tests that need them add them afterwards. The order
// of the levels matters, because it shows in the display text.
IdentityType identity(Levels levels, std::optional<std::string> value = std::nullopt, bool delegatable = false) {
  IdentityType t;
  t.value = std::move(value);
  t.capabilities = std::move(levels);
  t.delegatable = delegatable;
  return t;
}

// The word for a missing result cannot be mistaken for a type, since the display names expected
// here all begin with `identity`.
std::string text_of(const std::optional<IdentityType>& t) { return t ? t->display_name() : "nothing"; }

// Any rules type serves a caller written against the interface.
template <IdentityInferenceRules R>
std::string delegate_text(const R& rules, const std::vector<IdentityType>& args) {
  // The check comes first and its error wins; inference runs only on arguments that passed. With
  // read alone the result is the error about an owned identity, with owned and read it is
  // identity[read]+delegatable.
  if (auto checked = rules.check_operation(IdentityOp::Delegate, args); !checked) return checked.error();
  return text_of(rules.infer_operation(IdentityOp::Delegate, args));
}

TEST(IdentityContextRules, SubtypingFollowsDeclaredChains) {
  IdentityContext chain = IdentityContext::new_();
  chain.add_subtyping("a", "b");
  chain.add_subtyping("b", "c");
  // The names a and b point at each other, so a search that forgot which names it had visited
  // would not end when looking for z. The name d hangs off the loop and must still be reached.
  IdentityContext cycle;
  cycle.add_subtyping("a", "b");
  cycle.add_subtyping("b", "a");
  cycle.add_subtyping("b", "d");
  struct Case {
    const IdentityContext* ctx;
    std::string sub, super;
    bool expected;
  };
  // A name counts as its own subtype only when declared pairs lead back to it: a <: a is false in
  // the chain, but true in the cycle through b. Pairs hold in one direction, so c is not a subtype
  // of a.
  const Case cases[] = {
      {&chain, "a", "c", true},  {&chain, "a", "b", true},  {&chain, "c", "a", false},
      {&chain, "a", "a", false}, {&cycle, "a", "z", false}, {&cycle, "a", "a", true},
      {&cycle, "a", "d", true},  {&cycle, "d", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.ctx->is_subtype(c.sub, c.super), c.expected) << c.sub << " <: " << c.super;
}

TEST(IdentityContextRules, StoredIdentitiesAreReplacedByName) {
  IdentityContext ctx;
  ctx.add_identity("admin", identity({L::Read}));
  // Storing under a taken name replaces the identity instead of merging the levels, so read is
  // gone. Lookup is case-sensitive.
  ctx.add_identity("admin", identity({L::Owned}));
  EXPECT_EQ(text_of(ctx.get_identity("admin")), "identity[owned]");
  EXPECT_EQ(text_of(ctx.get_identity("Admin")), "nothing");
}

TEST(IdentityContextRules, Unify) {
  IdentityType with_param = identity({});
  with_param.type_params.push_back({"T", std::nullopt});
  IdentityType constrained_a = identity({L::Read});
  constrained_a.constraints = {C{C::MaxLength{3}}};
  IdentityType constrained_b = identity({});
  constrained_b.constraints = {C{C::MaxLength{3}}, C{C::Pattern{"x"}}};
  struct Case {
    std::string name;
    IdentityType a, b;
    std::string expected;
  };
  // Two different values refuse to unify, while a missing value gives way to the one present.
  // Levels are joined in order of first appearance: read and write, then write and owned, give
  // read, write, owned. The delegatable flag survives only when both sides have it.
  const Case cases[] = {
      {"different values", identity({}, "x"), identity({}, "y"), "nothing"},
      {"one value", identity({}, "x"), identity({}), "identity(\"x\")"},
      {"the other value", identity({}), identity({}, "y"), "identity(\"y\")"},
      {"levels of both", identity({L::Read, L::Write}), identity({L::Write, L::Owned}),
       "identity[read, write, owned]"},
      {"delegatable only when both are", identity({}, {}, true), identity({}), "identity"},
      {"both delegatable", identity({}, {}, true), identity({}, {}, true), "identity+delegatable"},
      {"type parameters differ", with_param, identity({}), "nothing"},
      {"equal type parameters", with_param, with_param, "identity<T>"},
  };
  IdentityContext ctx;
  for (const auto& c : cases) EXPECT_EQ(text_of(ctx.unify(c.a, c.b)), c.expected) << c.name;

  // Constraints are appended, not joined like levels, so the equal MaxLength from both sides stays
  // twice. The display text leaves constraints out, hence the direct comparison of the field.
  auto merged = ctx.unify(constrained_a, constrained_b);
  ASSERT_TRUE(merged.has_value());
  EXPECT_EQ(merged->constraints, (std::vector<C>{C{C::MaxLength{3}}, C{C::MaxLength{3}}, C{C::Pattern{"x"}}}));
}

TEST(IdentityContextRules, CheckOperation) {
  struct Case {
    IdentityOp op;
    std::vector<IdentityType> args;
    std::string expected;  // empty: passes
  };
  // Delegate and Revoke need the owned level: read with write is not enough, and for Delegate an
  // empty list gives the same error. Revoke passes with a second identity that lacks owned,
  // because the first holds it. Combine only counts, so two identities without levels pass.
  const Case cases[] = {
      {IdentityOp::Create, {}, ""},
      {IdentityOp::Create, {identity({})}, "Create operation takes no arguments"},
      {IdentityOp::Verify, {}, "Verify operation requires at least one identity"},
      {IdentityOp::Verify, {identity({})}, ""},
      {IdentityOp::Delegate, {identity({L::Read, L::Write})}, "Delegate operation requires owned identity"},
      {IdentityOp::Delegate, {}, "Delegate operation requires owned identity"},
      {IdentityOp::Delegate, {identity({L::Owned})}, ""},
      {IdentityOp::Revoke, {identity({L::Execute})}, "Revoke operation requires owned identity"},
      {IdentityOp::Revoke, {identity({L::Owned}), identity({})}, ""},
      {IdentityOp::Combine, {identity({})}, "Combine operation requires at least two identities"},
      {IdentityOp::Combine, {identity({}), identity({})}, ""},
      {IdentityOp::Split, {}, "Split operation requires at least one identity"},
  };
  IdentityContext ctx;
  for (const auto& c : cases) {
    auto got = ctx.check_operation(c.op, c.args);
    // A passed check has no error to read, so it is mapped to the empty string first.
    EXPECT_EQ(got ? "" : got.error(), c.expected) << display_word(c.op) << " with " << c.args.size();
  }
}

TEST(IdentityContextRules, InferOperation) {
  struct Case {
    IdentityOp op;
    std::vector<IdentityType> args;
    std::string expected;
  };
  // Inference does not repeat the checks: Create is given an argument that check_operation refuses
  // and still yields the four levels. Delegate drops both copies of owned and sets the flag, so
  // owned, read, owned becomes read. Combine folds the list from the left: read, then write and
  // read, then owned and write give read, write, owned, with the value of the one identity that
  // has one.
  const Case cases[] = {
      {IdentityOp::Create, {identity({L::Read})}, "identity[owned, read, write, execute]"},
      {IdentityOp::Verify, {}, "identity[read]"},
      {IdentityOp::Delegate, {}, "nothing"},
      {IdentityOp::Delegate, {identity({L::Owned, L::Read, L::Owned}, "k")}, "identity(\"k\")[read]+delegatable"},
      {IdentityOp::Revoke, {identity({L::Owned})}, "identity"},
      {IdentityOp::Combine, {identity({L::Read})}, "nothing"},
      {IdentityOp::Combine,
       {identity({L::Read}, "a"), identity({L::Write, L::Read}), identity({L::Owned, L::Write})},
       "identity(\"a\")[read, write, owned]"},
      {IdentityOp::Split, {}, "nothing"},
      {IdentityOp::Split, {identity({L::Write}, "s", true)}, "identity(\"s\")[write]+delegatable"},
  };
  IdentityContext ctx;
  for (const auto& c : cases) {
    EXPECT_EQ(text_of(ctx.infer_operation(c.op, c.args)), c.expected) << display_word(c.op);
  }
  EXPECT_EQ(delegate_text(ctx, {identity({L::Read})}), "Delegate operation requires owned identity");
  EXPECT_EQ(delegate_text(ctx, {identity({L::Owned, L::Read})}), "identity[read]+delegatable");
}

TEST(IdentityInference, ReportsEveryViolationEachCall) {
  IdentityInferenceContext ctx = IdentityInferenceContext::new_();
  ctx.add_type_var("u", identity({}, "admin"));
  // This variable has no value, so the length limit does not touch it and the single finding is
  // about u.
  ctx.add_type_var("v", identity({}));
  ctx.add_constraint(C{C::MaxLength{3}});
  auto first = ctx.infer();
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), (std::vector<std::string>{"Identity 'u' length 5 exceeds maximum 3"}));

  // The unknown w adds one finding. The second call keeps the old one, finds the length error
  // again and appends this one, which makes three.
  ctx.add_subtyping("w", "u");
  auto second = ctx.infer();
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), (std::vector<std::string>{"Identity 'u' length 5 exceeds maximum 3",
                                                      "Identity 'u' length 5 exceeds maximum 3",
                                                      "Unknown identity type: w"}));
  // Each call judges everything again on top of what it reported before.
  auto third = ctx.infer();
  ASSERT_FALSE(third.ok());
  // Three findings kept from before plus the two found again make five.
  EXPECT_EQ(third.error().size(), 5u);
}

TEST(IdentityInference, ConstraintsAndSubtyping) {
  IdentityInferenceContext ctx;
  ctx.add_type_var("b_short", identity({L::Read}, "ab"));
  // This one meets all three constraints: root is 4 bytes long, matches the pattern, and owned
  // satisfies the demand for write. It is added second although it sorts first, but having no
  // constraint error it does not appear among them.
  ctx.add_type_var("a_owner", identity({L::Owned}, "root"));
  ctx.add_type_var("c_none", identity({}));
  ctx.add_constraint(C{C::MinLength{3}});
  ctx.add_constraint(C{C::Capability{L::Write}});
  ctx.add_constraint(C{C::Pattern{"r"}});
  // The pair fails because read cannot stand in for owned. An unknown name in the next pair does
  // not stop the run, so the third pair is judged too and fails for want of read.
  ctx.add_subtyping("b_short", "a_owner");
  ctx.add_subtyping("a_owner", "missing");
  ctx.add_subtyping("c_none", "b_short");
  auto got = ctx.infer();
  ASSERT_FALSE(got.ok());
  // Constraints in order, variables by name, then the pairs in order.
  const std::vector<std::string> expected = {
      "Identity 'b_short' length 2 is less than minimum 3",
      "Identity 'b_short' does not have required capability write",
      "Identity 'c_none' does not have required capability write",
      "Identity value 'ab' does not match pattern 'r'",
      "Identity 'b_short' cannot substitute 'a_owner'",
      "Unknown identity type: missing",
      "Identity 'c_none' cannot substitute 'b_short'",
  };
  EXPECT_EQ(got.error(), expected);
}

TEST(IdentityInference, SuccessReturnsTheVariables) {
  IdentityInferenceContext ctx;
  ctx.add_type_var("x", identity({L::Read}, "abc"));
  ctx.add_type_var("y", identity({}));
  // The limit is inclusive: abc is exactly 3 bytes and passes.
  ctx.add_constraint(C{C::MaxLength{3}});
  ctx.add_subtyping("x", "y");
  auto got = ctx.infer();
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->size(), 2u);
  EXPECT_EQ(text_of(ctx.get_type_var("x")), "identity(\"abc\")[read]");

  // An error added from outside makes `infer` fail although the variables, constraints and pairs
  // are still in order.
  ctx.add_error("earlier finding");
  auto after = ctx.infer();
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), (std::vector<std::string>{"earlier finding"}));
}

TEST(IdentityInference, CapabilityInferencer) {
  CapabilityInferencer inferencer = CapabilityInferencer::new_();
  EXPECT_EQ(inferencer.rules().size(), 9u);
  EXPECT_EQ(inferencer.infer_capabilities("execute"), Levels{L::Execute});
  // An unknown operation has no list at all, which differs from an empty one; the check below lets
  // such an operation pass.
  EXPECT_FALSE(inferencer.infer_capabilities("fly").has_value());

  inferencer.add_rule("publish", {L::Read, L::Execute});
  inferencer.add_rule("len", {L::Owned});
  struct Case {
    std::string operation;
    Levels held;
    std::string expected;  // empty: passes
  };
  // The check is plain membership: owned alone is refused for write_file, although it meets a
  // Capability constraint for write. An operation may need several levels, and the message names
  // the one that is lacking: publish needs read and execute, so a holder of read is told about
  // execute.
  const Case cases[] = {
      {"write_file", {L::Owned}, "Operation 'write_file' requires 'write' capability"},
      {"write_file", {L::Write}, ""},
      {"unknown_op", {}, ""},
      {"publish", {L::Read}, "Operation 'publish' requires 'execute' capability"},
      {"len", {L::Read}, "Operation 'len' requires 'owned' capability"},
  };
  for (const auto& c : cases) {
    auto got = inferencer.check_capabilities(c.operation, identity(c.held));
    EXPECT_EQ(got ? "" : got.error(), c.expected) << c.operation;
  }
}

}  // namespace

/*
 * Compares the exact warnings of the identity walk, in order, with hand-built expectations. Each
 * case passes a small tree to verify_identities and flattens the returned and expected lists to
 * text, so order, count and wording must all match. The other tests cover where a long literal is
 * cut and which names count as identity-like.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "middle/ast_build.hpp"
#include "middle/passes/identity_verification.hpp"
#include "support/utf8.hpp"

namespace {

using namespace kivo::testing::build;
using kivo::middle::passes::identity_verification::is_identity_like;
using kivo::middle::passes::identity_verification::verify_identities;

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

AstNode str(std::string s) { return ast::StringLit{std::move(s)}; }
// Takes the literal as it is displayed, so callers pass the already cut form of a long one.
std::string literal_warning(const std::string& shown, const std::string& reason) {
  return "String literal '" + shown + "' appears to be an identity (" + reason + ") - consider using identity type";
}

TEST(IdentityPass, WarnsInWalkOrder) {
  // The tail text would match the 'secret' reason if the walk examined it; the FuncDef form lets
  // the typed parameter be set by hand.
  ast::FuncDef with_param = fn("h", {}, {}, str("secret_in_tail")).as<ast::FuncDef>();
  with_param.params = {{"s", "string[identity:read+write]"}};
  const std::string user_id_warning = "Identifier 'user_id' appears to be an identity - consider using identity type";
  struct Case {
    std::string what;
    AstNode node;
    std::vector<std::string> warnings;
  };
  // The cut falls after 20 bytes: the_secret_is_0123456789x has 25, so it shows 14 + 6 bytes and
  // dots. An identity assignment warns about its value twice, before and after the transfer
  // warning.
  const Case cases[] = {
      {"nothing to find", fn("f", {"a"}, {set("x", bin("+", V("a"), L(1)))}), {}},
      {"first reason wins", str("key_auth"), {literal_warning("key_auth", "contains 'key'")}},
      {"long literal is cut", str("the_secret_is_0123456789x"),
       {literal_warning("the_secret_is_012345...", "contains 'secret'")}},
      {"20 bytes shown whole", str("the_secret_is_012345"), {literal_warning("the_secret_is_012345", "contains 'secret'")}},
      {"capability call in a let", let("n", call("len", {V("user_id")})),
       {"Function 'len' requires capabilities: read",
        "Argument 'user_id' to function 'len' appears to be an identity - ensure it has required capabilities",
        user_id_warning}},
      {"expression statement is not entered", expr_stmt(call("len", {V("user_id")})), {}},
      {"identity assignment", set("session_token", str("abc_token")),
       {"Identifier 'session_token' appears to be an identity - consider using identity type",
        literal_warning("abc_token", "token suffix"),
        "Assignment to identity-like variable 'session_token' - capability transfer may be needed",
        literal_warning("abc_token", "token suffix")}},
      {"identity parameter, tail not examined", with_param,
       {"Potential identity type in parameter s: string[identity:read+write]",
        "Type annotation for parameter s has capability constraints: read+write"}},
  };
  for (const Case& c : cases) {
    auto got = verify_identities(c.node);
    ASSERT_TRUE(got.ok()) << c.what;
    EXPECT_EQ(joined(*got), joined(c.warnings)) << c.what;
  }
}

TEST(IdentityPass, CutLiteralStaysValidText) {
  // "secret" plus 12 ASCII bytes puts the two-byte "é" across byte 20.
  const std::string literal = "secret_0123456789abé_tail";
  auto got = verify_identities(str(literal));
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got->size(), 1u);
  // The first 19 bytes are ASCII and é takes offsets 19 and 20, so keeping 20 bytes would split
  // it; the expected text stops at 19.
  EXPECT_EQ(got->front(), literal_warning("secret_0123456789ab...", "contains 'secret'")) << literal;
  EXPECT_TRUE(kivo::support::is_valid_utf8(got->front()));
}

TEST(IdentityPass, IdentityLikeNames) {
  struct Case {
    std::string name;
    bool like;
  };
  // The underscore decides: identity_ and x_id count, identity, id and identityx do not.
  const Case cases[] = {{"identity_", true},  {"x_id", true}, {"x_token", true},
                        {"identity", false},  {"id", false},  {"identityx", false}};
  for (const Case& c : cases) EXPECT_EQ(is_identity_like(c.name), c.like) << c.name;
}

}  // namespace

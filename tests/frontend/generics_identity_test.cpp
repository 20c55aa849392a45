/*
 * Table tests for the rules that read generic parameters, where clauses, trait bounds and identity
 * annotations. Each table goes through run_table, which applies one rule to every input, checks
 * that the unread rest is a tail of that input, and compares the rendered result with the expected
 * text. The small lambdas next to each table turn that rule's value type into text, so a change in
 * the rendering shows up as a failed row.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/parser/identity_type.hpp"
#include "frontend/parser/parser.hpp"
#include "parse_check.hpp"

namespace kivo::frontend::parser {
namespace {

using test::describe;
using test::is_suffix_view;

// One table row. The input is an owned string because results hold views into it, and those must
// stay valid until the row has been compared.
struct Case {
  std::string input;
  std::string expected;  // `ok <value> rest=<rest>` or the failure text
};

// Takes the rule and its renderer as template parameters, so one loop serves rules with different
// value types. The suffix check also runs for refused inputs, so the position of an error has to
// lie inside the input as well.
template <class Rule, class Show>
void run_table(const char* rule_name, Rule rule, Show show, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto r = rule(std::string_view(c.input));
    EXPECT_TRUE(is_suffix_view(c.input, r.rest()))
        << rule_name << " on " << support::debug_quoted(c.input) << ": rest is not a suffix";
    EXPECT_EQ(describe(r, show), c.expected) << rule_name << " on " << support::debug_quoted(c.input);
  }
}

// Renders a list through the given element renderer, so calls can be nested: a list of predicates
// uses it again for the bounds of each one.
template <class T, class Show> std::string list_of(const std::vector<T>& v, Show show) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + show(v[i]);
  return out + "]";
}
std::string quoted(const std::string& s) { return support::debug_quoted(s); }
std::string quoted_list(const std::vector<std::string>& v) { return list_of(v, quoted); }

TEST(GenericParams, ReadIntoRecords) {
  auto show = [](const ast::Generics& g) { return ast::debug_text(g); };
  // The rule first cuts out the text up to the matching ">", counting nested brackets, and then
  // reads parameters from it. What it can't read inside is dropped: "<T U>" gives T alone with an
  // empty rest. "<a<b>" opens two brackets and closes one, so no end is found and TakeUntil is
  // reported. "<constN>" shows that const must be a whole word to start a const parameter.
  run_table("parse_generic_params_as_enum", parser::parse_generic_params_as_enum, show, {
      {"<'a, T: Display + Clone, const N: usize>",
       R"~(ok [Lifetime { name: "'a" }, Type { name: "T", bounds: ["Display", "Clone"] }, Const { name: "N", ty: "usize" }] rest="")~"},
      {"<constN>", R"~(ok [Type { name: "constN", bounds: [] }] rest="")~"},
      {"<const>", R"~(ok [] rest="")~"},
      {" < > (", R"~(ok [] rest="(")~"},
      {"<T,>", R"~(ok [Type { name: "T", bounds: [] }] rest="")~"},
      {"<T U>", R"~(ok [Type { name: "T", bounds: [] }] rest="")~"},
      {"<T: >", R"~(ok [Type { name: "T", bounds: [] }] rest="")~"},
      // A callable bound reads whole, as the function type it stands for.
      {"<T: Fn() -> i64>", R"~(ok [Type { name: "T", bounds: ["fn() -> i64"] }] rest="")~"},
      {"<F: FnMut(i64, &str) + Copy>", R"~(ok [Type { name: "F", bounds: ["fn(i64, &str) -> ()", "Copy"] }] rest="")~"},
      {"<T: Into<Vec<u8>>>", R"~(ok [Type { name: "T", bounds: ["Into<Vec<u8>>"] }] rest="")~"},
      {"<'static>", R"~(ok [Lifetime { name: "'static" }] rest="")~"},
      {"<' a>", R"~(ok [] rest="")~"},
      {"<a<b>", R"~(Error(Error { input: "a<b>", code: TakeUntil }))~"},
      {"T", R"~(Error(Error { input: "T", code: Tag }))~"},
  });
}

TEST(GenericParams, WhereClausesAndTextForms) {
  auto preds = [](const ast::WhereClauses& w) {
    return list_of(w, [](const auto& p) { return p.first + ":" + quoted_list(p.second); });
  };
  // A predicate counts only when it is complete. In "where T: Clone + {" the bound after "+" is
  // missing, so the whole predicate is given back and the rule succeeds with an empty list.
  run_table("parse_where_clause", parser::parse_where_clause, preds, {
      {"where T: Clone + Debug, U: Eq, {", R"~(ok [T:["Clone", "Debug"], U:["Eq"]] rest="{")~"},
      {"where T: Clone + {", R"~(ok [] rest="T: Clone + {")~"},
      {"where T {", R"~(ok [] rest="T {")~"},
      {" where {", R"~(ok [] rest="{")~"},
      {"wherever", R"~(Error(Error { input: "wherever", code: Tag }))~"},
  });
  auto split = [](const std::pair<std::vector<std::string>, std::vector<std::string>>& p) {
    return "(" + quoted_list(p.first) + ", " + quoted_list(p.second) + ")";
  };
  // Lifetimes go to the first list and everything else to the second, each in source order, so 'a
  // and 'b end up side by side although two parameters stand between them. Unlike the record form
  // above, this rule refuses "<T U>" at "U>".
  run_table("parse_generic_params", parser::parse_generic_params, split, {
      {"<'a, T: A + B, const N: i64, 'b>", R"~(ok (["'a", "'b"], ["T: A + B", "const N: i64"]) rest="")~"},
      {"<T,> x", R"~(ok ([], ["T"]) rest="x")~"},
      {"<T U>", R"~(Error(Error { input: "U>", code: Tag }))~"},
  });
  // A leading "::" is accepted but not kept in the bound's text. After a "+" another bound is
  // required, so ": A +" fails at the end of the input.
  run_table("parse_trait_bounds", parser::parse_trait_bounds, quoted_list, {
      {" : A + ::b::C<i64> {", R"~(ok ["A", "b::C<i64>"] rest="{")~"},
      {": A +", R"~(Error(Error { input: "", code: Tag }))~"},
  });
  // The error for "'let" points behind the quote, because the name is read by the identifier rule,
  // which refuses keywords.
  run_table("parse_lifetime_param", parser::parse_lifetime_param, quoted, {
      {"'a,", R"~(ok "'a" rest=",")~"},
      {"'let", R"~(Error(Error { input: "let", code: Verify }))~"},
  });
}

TEST(IdentityAnnotations, ConstraintsAndParameters) {
  using namespace identity_type;
  auto constraint = [](const IdentityConstraint& c) { return c.debug_text(); };
  // The largest accepted limit is 2^64 - 1. A pattern is a single word between quotes: blanks
  // around it are dropped, but in "matches 'a b'" the closing quote is expected where b stands.
  run_table("parse_constraint", parse_constraint, constraint, {
      {"length<=64", R"~(ok MaxLength(64) rest="")~"},
      {"length >= 8 ,", R"~(ok MinLength(8) rest=",")~"},
      {"length <= 18446744073709551615", R"~(ok MaxLength(18446744073709551615) rest="")~"},
      // Too large for 64 bits: refused, never read as a limit of 0.
      {"length <= 99999999999999999999",
       R"~(Error(Error { input: "length <= 99999999999999999999", code: Tag }))~"},
      {"matches 'abc123'", R"~(ok Pattern("abc123") rest="")~"},
      {"matches ' ab '", R"~(ok Pattern("ab") rest="")~"},
      {"matches 'a b'", R"~(Error(Error { input: "b'", code: Tag }))~"},
      {" read", R"~(ok Capability(Read) rest="")~"},
      {"Owned", R"~(Error(Error { input: "Owned", code: Tag }))~"},
      {"lengthy <= 3", R"~(Error(Error { input: "lengthy <= 3", code: Tag }))~"},
  });
  auto params = [](const std::pair<std::string, std::vector<IdentityTypeParam>>& p) {
    return p.first + list_of(p.second, [](const IdentityTypeParam& t) { return t.debug_text(); });
  };
  // The leading word is returned as written, so Identity and identity are both accepted and remain
  // distinguishable. At least one parameter is required.
  run_table("parse_parametric_identity", parse_parametric_identity, params, {
      {"Identity<T: read, U>",
       R"~(ok Identity[IdentityTypeParam { name: "T", constraint: Some(Capability(Read)) }, IdentityTypeParam { name: "U", constraint: None }] rest="")~"},
      {"identity<K: length <= 64>",
       R"~(ok identity[IdentityTypeParam { name: "K", constraint: Some(MaxLength(64)) }] rest="")~"},
      {"Identity<>", R"~(Error(Error { input: ">", code: Tag }))~"},
      {"identityX<T>", R"~(Error(Error { input: "<T>", code: Tag }))~"},
  });
  // An underscore may start this kind of identifier but not continue it, so "my_key" stops after
  // "my". Blanks on both sides are consumed.
  run_table("parse_identifier", parse_identifier, quoted, {
      {"my_key", R"~(ok "my" rest="_key")~"},
      {" _x9 y", R"~(ok "_x9" rest="y")~"},
      {"9a", R"~(Error(Error { input: "9a", code: Tag }))~"},
  });
  // The opening "[identity:" is matched exactly, so a blank after the bracket is refused, while
  // blanks around the capability names are skipped.
  run_table("parse_identity_annotation", parse_identity_annotation, quoted_list, {
      {"[identity: read + write ] x", R"~(ok ["read", "write"] rest="x")~"},
      {"[ identity:read]", R"~(Error(Error { input: "[ identity:read]", code: Tag }))~"},
  });
}

}  // namespace
}  // namespace kivo::frontend::parser

/*
 * Fixes the canonical text that the type parser produces for each spelling of a type, and where it
 * stops reading. Tables go through one helper, which runs a parser rule, checks that the rest is a
 * view into the end of the input, and compares a one-line description of the outcome. The type
 * comes back as a rewritten string while the rest stays a view into the source, so the two need
 * separate checks. The last test leaves the tables and feeds in nesting thousands of levels deep.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/parser/parser.hpp"
#include "parse_check.hpp"

namespace kivo::frontend::parser::parser {
namespace {

using test::describe;
using test::is_suffix_view;

struct Case {
  // Owned by the row, which has to stay alive while the result is examined, since the rest points
  // into this text.
  std::string input;
  std::string expected;  // `ok <type string> rest=<rest>` or the failure text
};

// Runs `rule` over every row; checks the outcome and that the reported rest
// or failure point lies inside the input.
template <class Rule, class Show>
void run_table(const char* rule_name, Rule rule, Show show, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    auto r = rule(std::string_view(c.input));
    // This looks at where the rest lies, which the comparison of printed text below cannot show: a
    // rule may rewrite the type, but has to hand back the tail of the source it was given.
    EXPECT_TRUE(is_suffix_view(c.input, r.rest()))
        << rule_name << " on " << support::debug_quoted(c.input) << ": rest is not a suffix";
    EXPECT_EQ(describe(r, show), c.expected) << rule_name << " on " << support::debug_quoted(c.input);
  }
}

std::string plain(const std::string& s) { return s; }

// Puts a comma before each item but the first, so `i64` and `bool` give `[i64, bool]` and an empty
// list gives `[]`.
std::string list(const std::vector<std::string>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + v[i];
  return out + "]";
}

// Different spellings meet in one form: `[4]i32` and `[ i32 ;4 ]` both give `[i32; 4]`. `i32x04`
// gives `Vector<i32, 4>` with the zero dropped, whereas an array length keeps its digits, as in
// `[i32; 04]`. With a lane count of 0, `i32x0` stays an ordinary name. One type in parentheses is
// only grouping; `(i64,)` keeps its comma to stay a tuple.
TEST(TypeSyntax, CanonicalStrings) {
  // The raw strings use `~` in their delimiter because expected texts can hold a parenthesis
  // followed by a quote, as in `rest="(Name)"`, which would end a plain raw string early. An
  // argument list that is never closed is left unread and the type before it stands: `Foo<i64`
  // gives `Foo` and leaves `<i64`.
  run_table("parse_type", parse_type, plain, {
      // References.
      {"& mut i64", R"~(ok &mut i64 rest="")~"},
      {"&'a mut i64", R"~(ok &'a mut i64 rest="")~"},
      {"&'static str", R"~(ok &'static str rest="")~"},
      {"&&mut i64", R"~(ok &&mut i64 rest="")~"},
      {"&mut &'a mut [u8]", R"~(ok &mut &'a mut [u8] rest="")~"},
      {"&mut 'a i64", R"~(Error(Error { input: "'a i64", code: Tag }))~"},
      {"&mutable", R"~(ok &mutable rest="")~"},
      {"&i32x4", R"~(ok &Vector<i32, 4> rest="")~"},
      {"&'a i32x4", R"~(ok &'a i32x4 rest="")~"},
      {"&String<T>", R"~(ok &String rest="<T>")~"},
      {"&'a String<T>", R"~(ok &'a String<T> rest="")~"},
      // Tuples and paths.
      {"( i64 ,bool , )", R"~(ok (i64, bool) rest="")~"},
      {"(i64)", R"~(ok i64 rest="")~"},
      {"(i64,)", R"~(ok (i64,) rest="")~"},
      {"((i64, bool))", R"~(ok (i64, bool) rest="")~"},
      {"()", R"~(ok () rest="")~"},
      {"(i64 bool)", R"~(Error(Error { input: "(i64 bool)", code: Tag }))~"},
      {"::std :: Foo", R"~(ok std::Foo rest="")~"},
      {"HashMap <String, i64,>", R"~(ok HashMap<String, i64> rest="")~"},
      {"std::collections::HashMap<String, Vec<i64>>",
       R"~(ok std::collections::HashMap<String, Vec<i64>> rest="")~"},
      {"Foo<>", R"~(ok Foo rest="")~"},
      {"Foo<i64", R"~(ok Foo rest="<i64")~"},
      {"Vec</* element */ i64>", R"~(ok Vec<i64> rest="")~"},
      {"Vec<i64 junk>", R"~(ok Vec<i64> rest="")~"},
      {"Iterator<Item = i64>", R"~(ok Iterator<Item = i64> rest="")~"},
      // The ">" of an arrow closes no argument list.
      {"Wrap<fn(i64) -> i64>", R"~(ok Wrap<fn(i64) -> i64> rest="")~"},
      {"Box<dyn Fn(i64) -> i64>", R"~(ok Box<fn(i64) -> i64> rest="")~"},
      {"Vec<Box<dyn Fn(i64, &str) -> Vec<i64>>>", R"~(ok Vec<Box<fn(i64, &str) -> Vec<i64>>> rest="")~"},
      {"HashMap<String, Box<dyn FnMut() -> bool>> x", R"~(ok HashMap<String, Box<fn() -> bool>> rest="x")~"},
      {"dyn Display + Send", R"~(ok dyn Display + Send rest="")~"},
      {"impl Shape + 'a", R"~(ok impl Shape + 'a rest="")~"},
      {"dynamo", R"~(ok dynamo rest="")~"},
      // Words, numbers and placeholders.
      {"boolean", R"~(ok boolean rest="")~"},
      {"i64::MAX", R"~(ok i64 rest="::MAX")~"},
      {"String<T>", R"~(ok String rest="<T>")~"},
      {"string2", R"~(ok string rest="2")~"},
      {"007", R"~(ok 007 rest="")~"},
      {"_", R"~(ok _ rest="")~"},
      {"_private", R"~(ok _private rest="")~"},
      // Arrays.
      {"[4]i32", R"~(ok [i32; 4] rest="")~"},
      {"[i32; 04]", R"~(ok [i32; 04] rest="")~"},
      {"[ i32 ;4 ]", R"~(ok [i32; 4] rest="")~"},
      {"[i32; N]", R"~(ok [i32; N] rest="")~"},
      {"[dynamic] &str", R"~(ok [dynamic]&str rest="")~"},
      {"[dynamic]", R"~(ok [dynamic] rest="")~"},
      {"[dynamically]i64", R"~(ok [i64; dynamically] rest="")~"},
      {"[u8] i64", R"~(ok [i64; u8] rest="")~"},
      {"[[i32; 2]; 3]", R"~(ok [[i32; 2]; 3] rest="")~"},
      {"[(i64, i64); 2]", R"~(ok [(i64, i64); 2] rest="")~"},
      {"[(i64, &str)]", R"~(ok [(i64, &str)] rest="")~"},
      {"[*const [i32; 4]; 2]", R"~(ok [*const [i32; 4]; 2] rest="")~"},
      {"[Vec<[i32; 2]>; 3]", R"~(ok [Vec<[i32; 2]>; 3] rest="")~"},
      {"[i32; 0x10]", R"~(Error(Error { input: "[i32; 0x10]", code: Tag }))~"},
      {"[i32; -1]", R"~(Error(Error { input: "[i32; -1]", code: Tag }))~"},
      // Function and lt forms.
      {R"(extern "C" fn(i64,) -> i64)", R"~(ok extern "C" fn(i64) -> i64 rest="")~"},
      {"extern fn(i64) -> i64", R"~(Error(Error { input: "extern fn(i64) -> i64", code: Verify }))~"},
      {R"(extern "Rust" fn() -> i64)", R"~(Error(Error { input: "extern \"Rust\" fn() -> i64", code: Verify }))~"},
      {"fn (i64)->i64", R"~(ok fn(i64) -> i64 rest="")~"},
      {"fn(&str) -> Vec<i64>", R"~(ok fn(&str) -> Vec<i64> rest="")~"},
      {"fn(i64)", R"~(ok fn(i64) -> () rest="")~"},
      // Callable traits read as the function type of the same signature.
      {"impl Fn(i64, f64) -> bool", R"~(ok fn(i64, f64) -> bool rest="")~"},
      {"&dyn FnMut(i64)", R"~(ok &fn(i64) -> () rest="")~"},
      {"impl FnOnce() -> String", R"~(ok fn() -> String rest="")~"},
      {"lt(Name,)", R"~(ok Name rest="")~"},
      {"lt(Pair, i64, bool)", R"~(ok Pair<i64, bool> rest="")~"},
      {"lt(Name)", R"~(ok lt rest="(Name)")~"},
      // SIMD vectors.
      {"i32x04", R"~(ok Vector<i32, 4> rest="")~"},
      {"i32x4y", R"~(ok Vector<i32, 4> rest="y")~"},
      {"i32x0", R"~(ok i32x0 rest="")~"},
      {"i32x99999999999999999999", R"~(ok i32x99999999999999999999 rest="")~"},
      {"usizex4", R"~(ok usizex4 rest="")~"},
      {"Vector < i32 , 004 >", R"~(ok Vector<i32, 4> rest="")~"},
      {"Vector<&i64, 2>", R"~(ok Vector<&i64, 2> rest="")~"},
      {"Vector<i32, 0>", R"~(ok Vector<i32, 0> rest="")~"},
      {"Vector<i32, N>", R"~(ok Vector<i32, N> rest="")~"},
      // Pointers.
      {"*mut *const u8", R"~(ok *mut *const u8 rest="")~"},
      {"*constant", R"~(Error(Error { input: "*constant", code: Tag }))~"},
      // Identity strings.
      {"string [identity: write + read ]", R"~(ok string[identity:write+read] rest="")~"},
      {"string[identity:read+read]", R"~(ok string[identity:read+read] rest="")~"},
      {"string[identity:]", R"~(ok string[identity:] rest="")~"},
      {"string[identity:readonly]", R"~(ok string rest="[identity:readonly]")~"},
      {"string[identity:read", R"~(ok string rest="[identity:read")~"},
      // Refusals.
      {"", R"~(Error(Error { input: "", code: Tag }))~"},
      {"fn", R"~(Error(Error { input: "fn", code: Verify }))~"},
      {"let", R"~(Error(Error { input: "let", code: Verify }))~"},
      {"&", R"~(Error(Error { input: "", code: Tag }))~"},
  });
}

// A comma is taken only together with a type after it, so in `i64, bool,)` the last comma stays in
// the rest and the caller has to deal with it. No type at all is a success with an empty list.
TEST(TypeSyntax, TypeListLeavesTrailingComma) {
  // Fixes the separator and the item parser, since the table helper calls a rule with the input
  // alone.
  auto types = [](std::string_view in) { return separated_list0(in, ",", parse_type); };
  run_table("type list", types, list, {
      {"i64, bool,)", R"~(ok [i64, bool] rest=",)")~"},
      {")", R"~(ok [] rest=")")~"},
  });
}

// Input nested too deeply has to end in a hard failure of kind TooDeep, not in the ordinary error
// that the refused rows of the table above produce.
TEST(TypeSyntax, NestingLimitIsUnrecoverable) {
  std::string deep = std::string(5000, '(') + "i32" + std::string(5000, ')');
  auto r = parse_type(deep);
  // Cuts the message to 200 characters, as the description may repeat much of an input of 10003
  // characters. The check is fatal because the next lines read the failure, which a successful
  // result does not have.
  ASSERT_TRUE(r.is_failure()) << describe(r, plain).substr(0, 200);
  EXPECT_EQ(r.failure().kind, ErrorKind::TooDeep);
  EXPECT_TRUE(is_suffix_view(deep, r.failure().input));

  // Builds `V<V<V...>>` with 2000 nested argument lists, so the limit is reached through type
  // arguments and not through parentheses.
  std::string args = "V";
  for (int i = 0; i < 2000; ++i) args += "<V";
  args += std::string(2000, '>');
  auto a = parse_type(args);
  ASSERT_TRUE(a.is_failure());
  EXPECT_TRUE(is_suffix_view(args, a.failure().input)) << "failure found inside <...> points into it";

  // A later, shallow parse on the same thread is unaffected.
  EXPECT_EQ(describe(parse_type("(i64, [u8; 2])"), plain), R"~(ok (i64, [u8; 2]) rest="")~");
}

}  // namespace
}  // namespace kivo::frontend::parser::parser

/*
 * Exercises the text form of debugger values and an expression evaluator that works on a cache of
 * named values. Values enter through update_cache; inspect then formats one by its exact name,
 * while evaluate tries literals, cached names and additions and returns a copy. A helper joins the
 * kind and text of a result, so that Int 5 and Float 5 are told apart although both print as 5. A
 * name that is not in the cache is an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "debugger/inspector.hpp"

namespace {

namespace insp = kivo::debugger::inspector;
using insp::VariableInspector;
using insp::VariableValue;

VariableValue Int(int64_t v) { return {VariableValue::Int{v}}; }
VariableValue Float(double v) { return {VariableValue::Float{v}}; }
VariableValue Bool(bool v) { return {VariableValue::Bool{v}}; }
VariableValue String(std::string v) { return {VariableValue::String{std::move(v)}}; }
VariableValue Pointer(uint64_t v) { return {VariableValue::Pointer{v}}; }
VariableValue Array(std::vector<VariableValue> items) { return {VariableValue::Array{std::move(items)}}; }
VariableValue Struct(std::vector<std::pair<std::string, VariableValue>> fields) {
  return {VariableValue::Struct{std::move(fields)}};
}
VariableValue Enum(std::string name, VariableValue v) { return {VariableValue::Enum{std::move(name), std::move(v)}}; }

// Floats use the shortest digits that read back to the same number, written out without an
// exponent even for 1e21 and 1e-7. NaN loses its sign, while zero keeps it. Strings are quoted but
// not escaped, so a quote inside one looks the same as the closing quote.
TEST(VariableValueFormat, OneTextFormPerKind) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    VariableValue value;
    std::string expected;
  };
  const Case cases[] = {
      {Int(0), "0"},
      {Int(-5), "-5"},
      {Int(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Float(0.1), "0.1"},
      {Float(2.0), "2"},
      {Float(3.14), "3.14"},
      {Float(-0.0), "-0"},
      {Float(kInf), "inf"},
      {Float(-kInf), "-inf"},
      {Float(std::nan("")), "NaN"},
      {Float(-std::nan("")), "NaN"},
      {Float(1e21), "1000000000000000000000"},
      {Float(1e-7), "0.0000001"},
      {Float(0.30000000000000004), "0.30000000000000004"},
      {Bool(true), "true"},
      {Bool(false), "false"},
      {String("hi"), "\"hi\""},
      {String("a\"b\\n"), "\"a\"b\\n\""},
      {String(""), "\"\""},
      {Pointer(0), "0x0"},
      {Pointer(255), "0xff"},
      {Pointer(0x7fff1234), "0x7fff1234"},
      {Array({}), "[]"},
      {Array({Int(1), Bool(false)}), "[1, false]"},
      {Array({String("a")}), "[\"a\"]"},
      {Struct({}), "{}"},
      {Struct({{"x", Int(1)}, {"y", Bool(true)}}), "{x: 1, y: true}"},
      {Enum("Color", Int(2)), "Color::2"},
      {Enum("Shape", Struct({{"r", Float(1.5)}})), "Shape::{r: 1.5}"},
      {Array({Enum("E", Array({VariableValue{VariableValue::Null{}}}))}), "[E::[null]]"},
      {VariableValue{VariableValue::Null{}}, "null"},
      {VariableValue{VariableValue::Unknown{"opaque"}}, "<unknown: opaque>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.format(), c.expected);
}

TEST(VariableValueFormat, SmallestSubnormalIsWrittenInFull) {
  std::string text = Float(std::numeric_limits<double>::denorm_min()).format();
  // The shortest digits for this value are 5e-324, which puts the 5 in decimal place 324, after
  // 323 zeros.
  EXPECT_EQ(text, "0." + std::string(323, '0') + "5");
}

TEST(VariableValue, CopiesAreDeep) {
  VariableValue original = Enum("E", Array({Int(1)}));
  VariableValue copy = original;
  // The change goes through the Enum's inner value, the level at which a shallow copy would make
  // the original show [1, 2] as well.
  std::get<VariableValue::Array>(std::get<VariableValue::Enum>(copy.value).value->value).items.push_back(Int(2));
  EXPECT_EQ(original.format(), "E::[1]");
  EXPECT_EQ(copy.format(), "E::[1, 2]");
}

// "Kind text" of a result, or the displayed error.
std::string evaluated(const VariableInspector& inspector, std::string_view expression) {
  auto r = inspector.evaluate(expression);
  if (!r.ok()) return r.error().display();
  // The names must follow the order of the alternatives in the value's variant, because index()
  // picks the entry. Reordering or adding alternatives needs the same change here, or results get
  // a wrong label or read past the array.
  static constexpr const char* kKinds[] = {"Int",   "Float", "Bool", "String", "Pointer",
                                           "Array", "Struct", "Enum", "Null",   "Unknown"};
  return std::string(kKinds[r->value.index()]) + " " + r->format();
}

// Literals and keywords are tried first, then cached names, then a split at the first +. The order
// decides results: 1e+3 is a float before its + can split it, and true stays Bool although the
// cache holds an Int under that name. Both operands of a split are evaluated by the same rules, so
// 1 + 2.5 + 0.5 becomes Int 1 plus Float 3, and mixing the two kinds fails.
TEST(VariableInspectorEvaluate, FirstFittingRuleDecides) {
  VariableInspector inspector = VariableInspector::new_();
  inspector.update_cache("n", Int(10));
  inspector.update_cache("true", Int(1));
  inspector.update_cache("f", Float(0.5));
  inspector.update_cache("p", Pointer(16));
  inspector.update_cache("a+b", String("cached"));
  // evaluate trims the expression but cache names keep their spaces, so it cannot reach this
  // entry: " spaced " is looked up without them.
  inspector.update_cache(" spaced ", Int(3));
  const std::string fail = "Inspection error: Cannot evaluate expression: ";
  struct Case {
    std::string expression;
    std::string expected;
  };
  const Case cases[] = {
      // Integer literals.
      {"42", "Int 42"},
      {"  -7 ", "Int -7"},
      {"+5", "Int 5"},
      {"007", "Int 7"},
      {"9223372036854775807", "Int 9223372036854775807"},
      {"-9223372036854775808", "Int -9223372036854775808"},
      {"\u00a0\u30001\u2029", "Int 1"},
      // Floating literals, including integers beyond 64 bits.
      {"3.14", "Float 3.14"},
      {"1e3", "Float 1000"},
      {"1e+3", "Float 1000"},
      {"2.5E-1", "Float 0.25"},
      {"5.", "Float 5"},
      {".5", "Float 0.5"},
      {"-.5", "Float -0.5"},
      {"-0.0", "Float -0"},
      {"9223372036854775808", "Float 9223372036854775808"},
      {"-9223372036854775809", "Float -9223372036854775808"},
      {"1e400", "Float inf"},
      {"-1e400", "Float -inf"},
      {"1e-400", "Float 0"},
      {"-1e-400", "Float -0"},
      {"0e99999999999999999999", "Float 0"},
      {"0.000001e99999999999999999999", "Float inf"},
      {"123456e-99999999999999999999", "Float 0"},
      {"NaN", "Float NaN"},
      {"-nan", "Float NaN"},
      {"inf", "Float inf"},
      {"-Infinity", "Float -inf"},
      {"+INF", "Float inf"},
      {"nan(1)", fail + "nan(1)"},
      {"infin", fail + "infin"},
      {".", fail + "."},
      {"1e", fail + "1e"},
      {"1e+", fail + "1e"},
      {"0x10", fail + "0x10"},
      {"1_000", fail + "1_000"},
      {"+-5", fail},
      {"--5", fail + "--5"},
      // Keywords come before the cache; texts are taken as they stand.
      {"true", "Bool true"},
      {"false", "Bool false"},
      {"null", "Null null"},
      {"True", fail + "True"},
      {"\"hi\"", "String \"hi\""},
      {"\"a\\n\"b\"", "String \"a\\n\"b\""},
      {"\"\"", "String \"\""},
      {"\"", fail + "\""},
      {"\"a\"+\"b\"", "String \"a\"+\"b\""},
      // Cached names, matched after trimming.
      {"n", "Int 10"},
      {" p ", "Pointer 0x10"},
      {"a+b", "String \"cached\""},
      {" spaced ", fail + " spaced "},
      // Additions, split at the first "+".
      {"1 + 2", "Int 3"},
      {"1 + 2 + 3", "Int 6"},
      {"1+2+3", "Int 6"},
      {"n + 5", "Int 15"},
      {"1.5 + 2.5", "Float 4"},
      {"f + f + 1e+3", "Float 1001"},
      {"1 + 1e+3", fail + "1 + 1e+3"},
      {"9223372036854775807 + 1", "Int -9223372036854775808"},
      {"-9223372036854775808 + -1", "Int 9223372036854775807"},
      {"1 + 2.5", fail + "1 + 2.5"},
      {"  1 + 2.5  ", fail + "  1 + 2.5  "},
      // A failing operand is named alone, as it was received.
      {"a + 1", fail + "a"},
      {"1 + a", fail + "a"},
      {"1 + 2 +  a ", fail + "a"},
      {"1 + 2 + 2.5", fail + "2 + 2.5"},
      {"1 + 2.5 + 0.5", fail + "1 + 2.5 + 0.5"},
      {"\"a\" + 1", fail + "\"a\" + 1"},
      {"\"a\" + \"b\" + 1", fail + "\"b\" + 1"},
      {"true + true", fail + "true + true"},
      {"1 +", fail + ""},
      {"+ 1", fail + ""},
      {"", fail},
      {"   ", fail + "   "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(evaluated(inspector, c.expression), c.expected) << "expression: [" << c.expression << "]";
  }
}

TEST(VariableInspectorEvaluate, LongSumsNeedNoDeepStack) {
  VariableInspector inspector = VariableInspector::new_();
  inspector.update_cache("one", Int(1));
  std::string sum = "one";
  // The leading term plus i from 1 to 99999 makes 100000. The last i is odd, so the text ends in a
  // literal 1, and appending 1.0 makes "1 + 1.0" the innermost failing sum. Sums group to the
  // right, so one nested call per + would go about 100000 levels deep.
  for (int i = 1; i < 100000; ++i) sum += i % 2 == 0 ? " + one" : " + 1";
  EXPECT_EQ(evaluated(inspector, sum), "Int 100000");
  EXPECT_EQ(evaluated(inspector, sum + " + x"), "Inspection error: Cannot evaluate expression: x");
  EXPECT_EQ(evaluated(inspector, sum + " + 1.0"), "Inspection error: Cannot evaluate expression: 1 + 1.0");
}

TEST(VariableInspectorEvaluate, ResultIsACopyOfTheCachedValue) {
  VariableInspector inspector = VariableInspector::new_();
  inspector.update_cache("s", Struct({{"x", Int(1)}}));
  auto v = inspector.evaluate("s");
  ASSERT_TRUE(v.ok());
  // Emptying the returned struct must leave the cache alone; a shared value would make inspect
  // print {} here.
  std::get<VariableValue::Struct>(v->value).fields.clear();
  EXPECT_EQ(*inspector.inspect("s"), "{x: 1}");
}

TEST(VariableInspector, AnswersOnlyFromTheCache) {
  VariableInspector inspector = VariableInspector::new_();
  EXPECT_TRUE(inspector.get_cached_variables().empty());
  for (std::string name : {"i", "x", "enabled", "ptr", "name", "foo", ""}) {
    auto r = inspector.inspect(name);
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error().display(), "Inspection error: Variable '" + name + "' not found");
  }

  inspector.update_cache("i", Int(7));
  EXPECT_EQ(*inspector.inspect("i"), "7");
  // A second update replaces the value even when its kind changes, so the listing further down
  // holds one entry for i.
  inspector.update_cache("i", String("hi"));
  EXPECT_EQ(*inspector.inspect("i"), "\"hi\"");
  // Unlike evaluate, inspect does not trim, so a trailing space makes it a different name.
  EXPECT_FALSE(inspector.inspect("i ").ok());
  EXPECT_EQ(inspector.get_cached_variables(), (std::vector<std::pair<std::string, std::string>>{{"i", "\"hi\""}}));

  inspector.clear_cache();
  EXPECT_EQ(inspector.inspect("i").error().display(), "Inspection error: Variable 'i' not found");
  EXPECT_TRUE(inspector.get_cached_variables().empty());
}

}  // namespace

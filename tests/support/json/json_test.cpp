/*
 * Pins down the JSON reader, the typed getters built on it and the two writers, mostly through
 * tables that pair an input with the exact text or error expected. Text goes through json::parse
 * into a Value tree that remembers where each node stood; RecordReader and the get_ functions then
 * turn nodes into C++ values, and their messages quote those places. Results are compared as
 * strings, so wording, line and column are all part of what is fixed here. The writer tests also
 * feed nlohmann values through the same write functions, and the last test converts a parsed Value
 * into one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include <nlohmann/json.hpp>

#include "support/json/json.hpp"

namespace {

namespace json = kivo::support::json;
using json::Field;
using json::RecordReader;
using json::Value;

// Reads `text` and writes it back compactly, or gives the reader's message.
std::string reread(std::string_view text) {
  // The result must be tested before it is dereferenced, as a failed parse holds only a message.
  auto v = json::parse(text);
  return v.ok() ? json::write_compact(*v) : "error: " + v.error();
}

TEST(JsonReader, KeepsWhatTheTextSays) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Repeated keys and member order survive, while numbers are rewritten from their parsed value.
  // 18446744073709551615 is the largest u64; one more no longer fits, becomes a double and gains
  // ".0". In the same way -9223372036854775809 rounds to -2^63. Underflow is accepted as zero
  // (1e-400), but overflow is an error (1e400). Columns count bytes from 1, and an early end is
  // placed one past the last byte: the four bytes of "abc without its closing quote fail at column
  // 5.
  const Case cases[] = {
      {R"({"b":1,"a":2,"b":3})", R"({"b":1,"a":2,"b":3})"},
      {" \t\r\n null \n", "null"},
      {"[1,-1,1.0,1e0,2E+2,-0]", "[1,-1,1.0,1.0,200.0,0]"},
      {"[18446744073709551615,18446744073709551616]", "[18446744073709551615,18446744073709551616.0]"},
      {"[-9223372036854775808,-9223372036854775809]", "[-9223372036854775808,-9223372036854775808.0]"},
      {"1e-400", "0.0"},
      {R"("\u00e9\ud83d\ude00\/\b\u0001")", "\"\xC3\xA9\xF0\x9F\x98\x80/\\b\\u0001\""},
      {"\"\xC3\xA9\"", "\"\xC3\xA9\""},
      {"[[],{},[{}]]", "[[],{},[{}]]"},
      {"", "error: EOF while parsing a value at line 1 column 1"},
      {"{} x", "error: trailing characters at line 1 column 4"},
      {"[1,]", "error: trailing comma at line 1 column 4"},
      {R"({"a":1,})", "error: trailing comma at line 1 column 8"},
      {R"({"a" 1})", "error: expected `:` at line 1 column 6"},
      {"{1:2}", "error: key must be a string at line 1 column 2"},
      {"[1 2]", "error: expected `,` or `]` at line 1 column 4"},
      {"[1,\n  2,\n  tru]", "error: expected value at line 3 column 6"},
      {"{\"a\":\n\"x\ny\"}", "error: control character (\\u0000-\\u001F) found while parsing a string at line 2 column 3"},
      {R"("\ud800")", "error: lone leading surrogate in hex escape at line 1 column 8"},
      {R"("\udc00")", "error: lone trailing surrogate in hex escape at line 1 column 8"},
      {R"("\x")", "error: invalid escape at line 1 column 3"},
      {"\"a\xFF\"", "error: invalid UTF-8 in string at line 1 column 3"},
      {"\"\xED\xA0\x80\"", "error: invalid UTF-8 in string at line 1 column 2"},
      {"01", "error: invalid number at line 1 column 2"},
      {"-", "error: invalid number at line 1 column 2"},
      {"1.", "error: invalid number at line 1 column 3"},
      {"1e+", "error: invalid number at line 1 column 4"},
      {"[1e400]", "error: number out of range at line 1 column 2"},
      {R"("abc)", "error: EOF while parsing a string at line 1 column 5"},
      {R"({"a":1)", "error: EOF while parsing an object at line 1 column 7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reread(c.input), c.expected) << "input: " << c.input;
  }
}

// The kind follows the spelling, not the size: 7 is Unsigned, -7 is Signed, and 7.0 is Float
// although it is whole. Places point at the first byte of a node, so in the second line two
// spaces, "n": and [7, -7, fill columns 1 to 15 and 7.0 starts at 16.
TEST(JsonReader, TellsIntegersFromFloatsAndPlacesEveryNode) {
  auto v = json::parse("{\n  \"n\": [7, -7, 7.0],\n  \"s\": \"x\"\n}");
  ASSERT_TRUE(v.ok()) << v.error();
  const Value* n = v->find("n");
  // Stops the test here when the key is not found, since the lines below dereference the pointer.
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->items()[0].kind(), json::Kind::Unsigned);
  EXPECT_EQ(n->items()[1].kind(), json::Kind::Signed);
  EXPECT_EQ(n->items()[2].kind(), json::Kind::Float);
  EXPECT_EQ(n->items()[2].location().line, 2u);
  EXPECT_EQ(n->items()[2].location().column, 16u);
  EXPECT_EQ(v->members()[1].key_at.line, 3u);
  EXPECT_EQ(v->members()[1].key_at.column, 3u);
}

TEST(JsonReader, RefusesNestingPastTheLimit) {
  // Tries the deepest nesting allowed and one level more, so a limit that is off by one in either
  // direction fails.
  for (std::size_t depth : {json::kMaxDepth, json::kMaxDepth + 1}) {
    std::string text = std::string(depth, '[') + std::string(depth, ']');
    auto v = json::parse(text);
    if (depth <= json::kMaxDepth) {
      EXPECT_TRUE(v.ok()) << "depth " << depth << ": " << v.error();
    } else {
      ASSERT_FALSE(v.ok()) << "depth " << depth;
      // The refusal comes at the first bracket past the limit. With a limit of 128 that is the
      // 129th byte, so this text has to change together with kMaxDepth.
      EXPECT_EQ(v.error(), "recursion limit exceeded at line 1 column 129");
    }
  }
  std::string objects;
  // The <= makes one object more than the limit. The next line closes them all around a 1, which
  // leaves the text well formed, so depth is the only ground for refusing it. Objects must count
  // as arrays do.
  for (std::size_t i = 0; i <= json::kMaxDepth; ++i) objects += "{\"a\":";
  objects += "1" + std::string(json::kMaxDepth + 1, '}');
  EXPECT_FALSE(json::parse(objects).ok());
}


// Every value counts against the limit: the root, elements, members.
TEST(JsonReader, RefusesMoreValuesThanTheLimit) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;  // the text written back, or the error
  };
  // In [0,0,0,0] the root is value 1 and the elements are values 2 to 5, so a limit of 4 fails on
  // the last zero, at column 8. Keys are not counted: the nested object case holds three values,
  // the two maps and the 1. The length of a string does not matter either.
  const Case cases[] = {
      {"[0,0,0]", 4, "[0,0,0]"},
      {"[0,0,0,0]", 4, "error: more than 4 values at line 1 column 8"},
      {"{\"a\":{\"b\":1}}", 3, "{\"a\":{\"b\":1}}"},
      {"{\"a\":{\"b\":1}}", 2, "error: more than 2 values at line 1 column 11"},
      {"\"one string of any length\"", 1, "\"one string of any length\""},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.text, json::ReadLimits{c.limit});
    EXPECT_EQ(v.ok() ? json::write_compact(*v) : "error: " + v.error(), c.expected) << c.text;
  }
}
// Target record for the reader tests, with one field for each of the unsigned, signed and optional
// cases.
struct Sample {
  uint32_t a = 0;
  int32_t b = 0;
  std::optional<std::string> note;
};

// Shows the usual shape of a record reader: list the fields, chain one read per field, then check
// once. The true beside "note" lets an object leave that field out. The list order matters as
// well, because an array supplies the fields by position.
kivo::support::Result<Sample> read_sample(const Value& v) {
  static constexpr Field fields[] = {{"a"}, {"b"}, {"note", true}};
  RecordReader r(v, "struct Sample", fields);
  Sample s;
  r.read("a", s.a).read("b", s.b).read("note", s.note);
  // One check after the chain is enough, because a failed read leaves its error in the reader and
  // later reads do not replace it: {"note":"n"} lacks both a and b but reports a. Without this
  // check a half-filled Sample would be returned as a success.
  if (!r.ok()) return kivo::support::fail(r.error());
  return s;
}

TEST(JsonRecordReader, ReadsObjectsAndArraysStrictly) {
  struct Case {
    std::string input;
    std::string expected;  // "a b note" or the message
  };
  // Unknown keys are skipped along with all they contain, so the repeated b inside x is no error,
  // while a repeated known field is. An array must have all three elements, even though an object
  // may omit note. "Invalid type" means the wrong kind of value, and "invalid value" an integer
  // outside the range: 4294967295 fits u32 and 4294967296 does not. A missing field is placed at
  // the start of the object, a duplicate at its second key and a bad value at the value itself.
  const Case cases[] = {
      {R"({"b":-2,"a":1})", "1 -2 -"},
      {R"({"a":1,"b":2,"note":null})", "1 2 -"},
      {R"({"a":1,"b":2,"note":"n","x":{"a":[{"a":"skipped"}],"b":1,"b":2}})", "1 2 n"},
      {R"({"a":4294967295,"b":-2147483648})", "4294967295 -2147483648 -"},
      {R"([1,2,"n"])", "1 2 n"},
      {R"([1,2,null])", "1 2 -"},
      {"[1,2]", "invalid length 2, expected struct Sample with 3 elements at line 1 column 1"},
      {"[1,2,null,4]", "trailing characters at line 1 column 11"},
      {R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 8"},
      {R"({"note":"n","b":1})", "missing field `a` at line 1 column 1"},
      {R"({"note":"n"})", "missing field `a` at line 1 column 1"},
      {R"({"a":1.0,"b":2})", "invalid type: floating point `1.0`, expected u32 at line 1 column 6"},
      {R"({"a":1e0,"b":2})", "invalid type: floating point `1.0`, expected u32 at line 1 column 6"},
      {R"({"a":4294967296,"b":2})", "invalid value: integer `4294967296`, expected u32 at line 1 column 6"},
      {R"({"a":-1,"b":2})", "invalid value: integer `-1`, expected u32 at line 1 column 6"},
      {R"({"a":1,"b":2147483648})", "invalid value: integer `2147483648`, expected i32 at line 1 column 12"},
      {R"({"a":"1","b":2})", "invalid type: string \"1\", expected u32 at line 1 column 6"},
      {R"({"a":null,"b":2})", "invalid type: null, expected u32 at line 1 column 6"},
      {R"({"a":1,"b":2,"note":7})", "invalid type: integer `7`, expected a string at line 1 column 21"},
      {"\"s\"", "invalid type: string \"s\", expected struct Sample at line 1 column 1"},
      {"{\n  \"a\": 1,\n  \"b\": true\n}", "invalid type: boolean `true`, expected i32 at line 3 column 8"},
      {R"({"a":1,"b":2} x)", "trailing characters at line 1 column 15"},
  };
  for (const Case& c : cases) {
    // parse_as covers the whole document, so text after the record is refused too, as the last
    // case shows.
    auto s = json::parse_as(c.input, read_sample);
    std::string got = s.ok() ? std::to_string(s->a) + " " + std::to_string(s->b) + " " + s->note.value_or("-")
                             : s.error();
    EXPECT_EQ(got, c.expected) << "input: " << c.input;
  }
}

// Turns the result of any of the number or boolean getters into text, or gives its error, so that
// one table can hold them all.
template <class R>
std::string shown(const R& r) {
  if (!r.ok()) return r.error();
  // std::to_string would print a double 3 as 3.000000, so doubles go through the JSON writer,
  // which gives 3.0. The reference and const are stripped first, or the comparison with double
  // could miss.
  if constexpr (std::is_same_v<std::remove_cvref_t<decltype(r.value())>, double>) {
    return json::write_compact(Value::floating(r.value()));
  } else {
    return std::to_string(r.value());
  }
}

TEST(JsonRecordReader, GettersKeepExactRanges) {
  using Getter = std::string (*)(const Value&);
  // Lambdas without captures convert to plain function pointers, which lets getters with different
  // result types share one column of the table.
  const Getter u64 = [](const Value& v) { return shown(json::get_u64(v)); };
  const Getter i64 = [](const Value& v) { return shown(json::get_i64(v)); };
  const Getter i32 = [](const Value& v) { return shown(json::get_i32(v)); };
  const Getter f64 = [](const Value& v) { return shown(json::get_f64(v)); };
  const Getter boolean = [](const Value& v) { return shown(json::get_bool(v)); };
  struct Case {
    const char* input;
    Getter get;
    std::string expected;
  };
  // The edges of each range are tried: 9223372036854775808 is 2^63, one above the largest i64, and
  // -2147483649 is one below the smallest i32. An integer is accepted where f64 is wanted, though
  // the record cases above refuse 1.0 for u32.
  const Case cases[] = {
      {"18446744073709551615", u64, "18446744073709551615"},
      {"-1", u64, "invalid value: integer `-1`, expected u64 at line 1 column 1"},
      {"-9223372036854775808", i64, "-9223372036854775808"},
      {"9223372036854775808", i64, "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 1"},
      {"-2147483649", i32, "invalid value: integer `-2147483649`, expected i32 at line 1 column 1"},
      {"3", f64, "3.0"},
      {"[]", boolean, "invalid type: sequence, expected a boolean at line 1 column 1"},
  };
  for (const Case& c : cases) {
    auto v = json::parse(c.input);
    ASSERT_TRUE(v.ok()) << c.input;
    EXPECT_EQ(c.get(*v), c.expected) << "input: " << c.input;
  }
}

TEST(JsonRecordReader, ReadsEnumerationsByName) {
  // The getter answers with a position in this list, so "Full" gives 1. Reordering the names
  // changes the results, and matching is case-sensitive.
  static constexpr std::string_view names[] = {"None", "Full", "Incremental"};
  struct Case {
    const char* input;
    std::string expected;
  };
  const Case cases[] = {
      {R"("Full")", "1"},
      {R"("full")", "unknown variant `full`, expected one of `None`, `Full`, `Incremental` at line 1 column 1"},
      {"1", "invalid type: integer `1`, expected enum Sync at line 1 column 1"},
  };
  for (const Case& c : cases) {
    auto v = json::parse(c.input);
    ASSERT_TRUE(v.ok());
    auto r = json::get_variant(*v, "enum Sync", names);
    EXPECT_EQ(r.ok() ? std::to_string(*r) : r.error(), c.expected) << "input: " << c.input;
  }
}

TEST(JsonRecordReader, ReadsTaggedUnionsByNameOrSingleKey) {
  // The true marks a variant that carries data. "Stop" has none, so it may be written as a bare
  // string or as a key with null.
  static constexpr json::VariantShape variants[] = {{"Stop"}, {"Text", true}};
  struct Case {
    const char* input;
    std::string expected;  // "index:data" or the message
  };
  // Null means two things here: under Stop it stands for no data and gives "-", while under Text
  // it is the data itself and gives "null". A wrong tag inside an object is placed at the key,
  // column 2, and wrong data at the value, column 9 for {"Stop":1}. A map needs exactly one key,
  // so both the empty map and the one with two keys are refused.
  const Case cases[] = {
      {R"("Stop")", "0:-"},
      {R"({"Stop":null})", "0:-"},
      {R"({"Text":"hi"})", "1:\"hi\""},
      {R"({"Text":null})", "1:null"},
      {R"("Text")", "invalid type: unit variant, expected variant with data at line 1 column 1"},
      {R"({"Stop":1})", "invalid type: integer `1`, expected unit variant at line 1 column 9"},
      {R"({"Quit":1})", "unknown variant `Quit`, expected one of `Stop`, `Text` at line 1 column 2"},
      {R"("quit")", "unknown variant `quit`, expected one of `Stop`, `Text` at line 1 column 1"},
      {R"({})", "invalid value: map, expected map with a single key at line 1 column 1"},
      {R"({"Stop":null,"Text":"x"})", "invalid value: map, expected map with a single key at line 1 column 1"},
      {"[5]", "invalid type: sequence, expected enum Message at line 1 column 1"},
  };
  for (const Case& c : cases) {
    auto v = json::parse(c.input);
    ASSERT_TRUE(v.ok()) << c.input;
    auto r = json::get_tagged_variant(*v, "enum Message", variants);
    std::string got = r.ok() ? std::to_string(r->index) + ":" + (r->data ? json::write_compact(*r->data) : "-")
                             : r.error();
    EXPECT_EQ(got, c.expected) << "input: " << c.input;
  }
}

TEST(JsonWriter, WritesRecordsAndValuesByteForByte) {
  // ordered_json keeps insertion order, which is why z is expected before a inside inner. Control
  // bytes are escaped, while valid UTF-8 passes through unchanged.
  nlohmann::ordered_json record;
  record["name"] = "\x01\xC3\xA9";
  record["tags"] = nlohmann::ordered_json::array();
  record["meta"] = nlohmann::ordered_json::object();
  record["inner"]["z"] = 1;
  record["inner"]["a"] = 2.5;
  EXPECT_EQ(json::write_compact(record), "{\"name\":\"\\u0001\xC3\xA9\",\"tags\":[],\"meta\":{},\"inner\":{\"z\":1,\"a\":2.5}}");
  // Empty arrays and objects stay on one line even in the indented form, and no newline follows
  // the last brace.
  EXPECT_EQ(json::write_pretty(record),
            "{\n"
            "  \"name\": \"\\u0001\xC3\xA9\",\n"
            "  \"tags\": [],\n"
            "  \"meta\": {},\n"
            "  \"inner\": {\n"
            "    \"z\": 1,\n"
            "    \"a\": 2.5\n"
            "  }\n"
            "}");

  // The same content as a JSON value lists its keys in byte order.
  nlohmann::json value(record);
  EXPECT_EQ(json::write_compact(value), "{\"inner\":{\"a\":2.5,\"z\":1},\"meta\":{},\"name\":\"\\u0001\xC3\xA9\",\"tags\":[]}");
  EXPECT_EQ(json::write_pretty(nlohmann::json::array({1, nlohmann::json::array({2})})), "[\n  1,\n  [\n    2\n  ]\n]");
  EXPECT_EQ(json::write_pretty(nlohmann::json::object()), "{}");
}

TEST(JsonWriter, EscapesTextAndFormatsNumbers) {
  struct Case {
    nlohmann::json value;
    std::string expected;
  };
  // Broken UTF-8 is replaced by U+FFFD, written EF BF BD: the cut-off sequence E2 82 gives one
  // replacement, not two. NaN and infinity become null, because JSON has no form for them. Some
  // literals are split in two because a hex escape takes every hex digit that follows it, so \xFF
  // directly before b would read as one longer escape.
  const Case cases[] = {
      {"\"\\\b\t\n\f\r\x1f/\x7f", "\"\\\"\\\\\\b\\t\\n\\f\\r\\u001f/\x7f\""},
      {"a\xFF" "b\xC3", "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
      {"\xE2\x82" "x", "\"\xEF\xBF\xBD" "x\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {-0.0, "-0.0"},
      {1e300, "1e+300"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-5, "-5"},
      {18446744073709551615ull, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    // Only the type name is printed, since streaming an nlohmann value that holds invalid UTF-8
    // throws.
    EXPECT_EQ(json::write_compact(c.value), c.expected) << "value of type " << c.value.type_name();
  }
}

TEST(JsonConversion, ValueKeepsKindsAndLastRepeatedKey) {
  auto v = json::parse(R"({"b":1,"a":[1.5,-2,3],"b":"last"})");
  ASSERT_TRUE(v.ok());
  // An nlohmann object holds one entry per key, so the second b replaces the first and the keys
  // come out sorted. The parsed Value keeps both, as the last check shows.
  nlohmann::json j = json::to_nlohmann(*v);
  EXPECT_EQ(json::write_compact(j), R"({"a":[1.5,-2,3],"b":"last"})");
  // is_number_integer() is also true for unsigned numbers, so this stricter question is needed to
  // show that 3 kept its kind.
  EXPECT_TRUE(j["a"][2].is_number_unsigned());
  EXPECT_TRUE(j["a"][1].is_number_integer());
  EXPECT_EQ(json::write_pretty(*v), "{\n  \"b\": 1,\n  \"a\": [\n    1.5,\n    -2,\n    3\n  ],\n  \"b\": \"last\"\n}");
}

}  // namespace

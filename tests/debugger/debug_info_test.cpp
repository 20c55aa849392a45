/*
 * Checks that debug records survive a trip through JSON, that unfit text is refused with an exact
 * message and position, and that lookups follow a fixed order. Small builders make records and
 * documents with one global or one function, which the tables vary piece by piece. A read is
 * boiled down to one string, so a row can state either the parsed values or the error. Map order
 * is not fixed, so full output is compared only for records with at most one map entry.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "debugger/debug_info.hpp"

namespace {

namespace di = kivo::debugger::debug_info;

di::SourceLocation at(std::string file, uint32_t line, uint32_t column) { return {std::move(file), line, column}; }

di::VariableInfo variable(std::string name, std::string type_name, di::VariableScope scope,
                          std::optional<uint64_t> address = std::nullopt) {
  return {std::move(name), std::move(type_name), address, at("a.k", 1, 1), std::move(scope)};
}

di::VariableScope global_scope() { return {di::VariableScope::Global{}}; }
di::VariableScope parameter_scope(uint64_t n) { return {di::VariableScope::Parameter{n}}; }
di::VariableScope local_scope(std::string f, int64_t offset) {
  return {di::VariableScope::Local{std::move(f), offset}};
}

std::string scope_text(const di::VariableScope& s) {
  if (const auto* p = std::get_if<di::VariableScope::Parameter>(&s.value)) return fmt::format("Parameter({})", p->index);
  if (const auto* l = std::get_if<di::VariableScope::Local>(&s.value)) {
    return fmt::format("Local({}, {})", l->function, l->frame_offset);
  }
  return "Global";
}

// Records a test failure when writing fails, but returns an empty string so that the caller can go
// on without dereferencing a failed result.
std::string written(const di::DebugInfo& info) {
  auto text = info.to_json();
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

// Empty lists and maps stay on one line as [] and {}, so the record is two braces plus five
// fields. Comparing the full text also fixes the field order and the indent.
TEST(DebugInfoJson, EmptyRecordIsSevenLinesWithoutFinalNewline) {
  EXPECT_EQ(written(di::DebugInfo::new_("u")),
            "{\n"
            "  \"unit_name\": \"u\",\n"
            "  \"source_files\": [],\n"
            "  \"functions\": {},\n"
            "  \"globals\": {},\n"
            "  \"types\": {}\n"
            "}");
}

// Every kind of record, every scope, and names that need escaping.
di::DebugInfo populated() {
  // The hyphen also ends the \x01 escape: a C++ hex escape takes in every hex digit that follows,
  // so a letter such as c in its place would change the character.
  const std::string odd = "q\"b\\s\x01-\xc3\xa9";  // quote, backslash, U+0001, é
  di::DebugInfo info = di::DebugInfo::new_("unit " + odd);
  info.add_source_file("main.k");
  info.add_source_file(odd + ".k");
  di::FunctionInfo f;
  // Functions and globals are filed by name, so the odd text also becomes a map key, and key
  // escaping is exercised along with value escaping.
  f.name = "f" + odd;
  f.return_type = "i64";
  f.parameters = {variable("p" + odd, "i64", parameter_scope(0), 8), variable("q", "u8", parameter_scope(1))};
  // The negative offset and the largest 64-bit address sit in one record; reading the address as
  // signed or as a double would not keep it.
  f.locals = {variable("l", "[i64; 4]", local_scope(f.name, -16), 0xffffffffffffffffULL)};
  f.definition = at("main.k", 3, 1);
  f.instruction_map = {{0x1000, at("main.k", 4, 5)}, {18446744073709551615ULL, at(odd, 4294967295U, 0)}};
  info.add_function(f);
  info.add_global(variable("g" + odd, "bool", global_scope()));
  di::TypeInfo t{"Point" + odd, 16, 8, {{"x", "i64", 0}, {"y" + odd, "i64", 8}}, {}};
  t.methods.push_back({"norm", f});
  info.add_type(t);
  return info;
}

TEST(DebugInfoJson, ReadsBackWhatItWrites) {
  const di::DebugInfo info = populated();
  const std::string text = written(info);
  auto back = di::DebugInfo::from_json(text);
  ASSERT_TRUE(back.ok()) << back.error() << "\nin:\n" << text;
  // Comparing records instead of text avoids depending on map order. On its own it would also pass
  // if writer and reader agreed on a wrong form, which the text checks below catch.
  EXPECT_EQ(*back, info) << text;

  // Forms a reader of the text relies on, whatever the map order.
  for (std::string_view piece : {R"("address": null)", R"("frame_offset": -16)", R"("Parameter": 1)",
                                 R"("scope": "Global")", R"("18446744073709551615": {)", "\\u0001",
                                 R"(q\"b\\s)", "\xc3\xa9"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << "missing " << piece << " in:\n" << text;
  }
  EXPECT_NE(text.back(), '\n');
}

// With one entry in the only filled map, the output order is fixed and the full text can be
// compared. The Local scope becomes an object whose one key is the variant's name, while a Global
// scope is written as a bare string.
TEST(DebugInfoJson, LocalScopeIsWrittenPretty) {
  di::DebugInfo info = di::DebugInfo::new_("u");
  info.add_global(variable("g", "i64", local_scope("f", -16)));
  EXPECT_EQ(written(info),
            R"({
  "unit_name": "u",
  "source_files": [],
  "functions": {},
  "globals": {
    "g": {
      "name": "g",
      "type_name": "i64",
      "address": null,
      "declaration": {
        "file": "a.k",
        "line": 1,
        "column": 1
      },
      "scope": {
        "Local": {
          "function": "f",
          "frame_offset": -16
        }
      }
    }
  },
  "types": {}
})");
}

// A document with one global "g" whose parts can be replaced.
std::string document(std::string_view scope = R"("Global")", std::string_view declaration = R"({"file":"a.k","line":1,"column":2})",
                     std::string_view address = R"("address":null,)", std::string_view extra = "") {
  // Doubled braces are how fmt writes literal ones. The address piece brings its own trailing
  // comma and the extra piece its own leading comma, so either may be empty and the JSON stays
  // well formed. The address slot can also carry another field: "name":"h", there gives the global
  // a second name and leads to the duplicate field error.
  return fmt::format(R"({{"unit_name":"u","source_files":[],"functions":{{}},"globals":{{"g":{{"name":"g","type_name":"i64",{}"declaration":{},"scope":{}{}}}}},"types":{{}}}})",
                     address, declaration, scope, extra);
}

std::string function_document(std::string_view instruction_map) {
  // The json delimiter is needed because the return type puts a closing parenthesis right before a
  // quote, which would end a plain raw string. The map text is inserted as given, so a row can try
  // a bad key without touching the rest.
  return fmt::format(R"json({{"unit_name":"u","source_files":[],"functions":{{"f":{{"name":"f","return_type":"()","parameters":[],"locals":[],"definition":["a.k",1,1],"instruction_map":{}}}}},"globals":{{}},"types":{{}}}})json",
                     instruction_map);
}

// What a read gives: the global's scope, address and declaration, or the
// message without its position (which must be there).
std::string read_summary(const std::string& text) {
  auto info = di::DebugInfo::from_json(text);
  if (!info.ok()) {
    const std::string& e = info.error();
    // The last " at line " is taken, so the same words inside a value quoted earlier in the
    // message would not cut it short. A message without a position comes back under a different
    // prefix and so fails its row.
    auto cut = e.rfind(" at line ");
    if (cut == std::string::npos || e.find(" column ", cut) == std::string::npos) return "no position: " + e;
    return "error: " + e.substr(0, cut);
  }
  auto g = info->globals.find("g");
  if (g == info->globals.end()) return "ok";
  const di::VariableInfo& v = g->second;
  return fmt::format("ok {} {} {}:{}:{}", scope_text(v.scope), v.address ? std::to_string(*v.address) : "none",
                     v.declaration.file, v.declaration.line, v.declaration.column);
}

// A record may be an object or an array of its fields in order: a short array gives an invalid
// length, a long one trailing characters. Unknown keys are skipped, but a repeated field is an
// error. An absent address reads like null, whereas an absent types is refused. Integers must be
// in range and written as such: 1e0 is refused for a u32 just as 1.0 is. A scope object holds
// exactly one variant key, though the object under Local may carry extra ones.
TEST(DebugInfoJson, ReaderAcceptsAndRefuses) {
  // The brackets nest 100000 deep and are placed under an unknown key. Skipped values need a depth
  // limit too, since recursing through such input could exhaust the call stack.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {document(), "ok Global none a.k:1:2"},
      {R"({"unit_name":"u","source_files":[],"functions":{},"globals":{}})", "error: missing field `types`"},
      {R"({"types":{},"globals":{}})", "error: missing field `unit_name`"},
      {R"(["u",[],{},{},{}])", "ok"},
      {R"(["u",[],{},{}])", "error: invalid length 4, expected struct DebugInfo with 5 elements"},
      {R"(7)", "error: invalid type: integer `7`, expected struct DebugInfo"},
      {R"({"unit_name":"u","source_files":null,"functions":{},"globals":{},"types":{}})",
       "error: invalid type: null, expected a sequence"},
      {R"({"unit_name":null,"source_files":[],"functions":{},"globals":{},"types":{}})",
       "error: invalid type: null, expected a string"},
      {R"({"unit_name":"u","source_files":[],"functions":[],"globals":{},"types":{}})",
       "error: invalid type: sequence, expected a map"},
      // One record's fields.
      {document(R"("Global")", R"({"file":"a.k","line":1,"column":2})", R"("name":"h",)"),
       "error: duplicate field `name`"},
      {document(R"("Global")", R"({"file":"a.k","line":1,"column":2})", ""), "ok Global none a.k:1:2"},
      {document(R"("Global")", R"({"file":"a.k","line":1,"column":2})", R"("address":18446744073709551615,)"),
       "ok Global 18446744073709551615 a.k:1:2"},
      {document(R"("Global")", R"({"file":"a.k","line":1,"column":2})", R"("address":-1,)"),
       "error: invalid value: integer `-1`, expected u64"},
      {document(R"("Global")", R"({"file":"a.k","line":1,"column":2})", R"("address":"1",)"),
       "error: invalid type: string \"1\", expected u64"},
      // Source locations.
      {document(R"("Global")", R"(["a.k",1,2])"), "ok Global none a.k:1:2"},
      {document(R"("Global")", R"(["a.k",1])"),
       "error: invalid length 2, expected struct SourceLocation with 3 elements"},
      {document(R"("Global")", R"(["a.k",1,2,3])"), "error: trailing characters"},
      {document(R"("Global")", R"({"file":"a.k","line":4294967295,"column":0})"), "ok Global none a.k:4294967295:0"},
      {document(R"("Global")", R"({"file":"a.k","line":-1,"column":2})"),
       "error: invalid value: integer `-1`, expected u32"},
      {document(R"("Global")", R"({"file":"a.k","line":4294967296,"column":2})"),
       "error: invalid value: integer `4294967296`, expected u32"},
      {document(R"("Global")", R"({"file":"a.k","line":1.0,"column":2})"),
       "error: invalid type: floating point `1.0`, expected u32"},
      {document(R"("Global")", R"({"file":"a.k","line":1e0,"column":2})"),
       "error: invalid type: floating point `1.0`, expected u32"},
      // Scopes.
      {document(R"({"Global":null})"), "ok Global none a.k:1:2"},
      {document(R"({"Global":1})"), "error: invalid type: integer `1`, expected unit variant"},
      {document(R"({"Parameter":3})"), "ok Parameter(3) none a.k:1:2"},
      {document(R"({"Parameter":-3})"), "error: invalid value: integer `-3`, expected u64"},
      {document(R"({"Local":{"function":"f","frame_offset":-9223372036854775808,"x":[1]}})"),
       "ok Local(f, -9223372036854775808) none a.k:1:2"},
      {document(R"({"Local":["f",-16]})"), "ok Local(f, -16) none a.k:1:2"},
      {document(R"({"Local":["f"]})"),
       "error: invalid length 1, expected struct variant VariableScope::Local with 2 elements"},
      {document(R"({"Local":{"function":"f","frame_offset":9223372036854775808}})"),
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {document(R"({"Local":{"function":"f","frame_offset":-16},"x":1})"), "error: expected value"},
      {document(R"({"Global":null,"Global":null})"), "error: expected value"},
      {document(R"("Local")"), "error: invalid type: unit variant, expected struct variant"},
      {document(R"("Parameter")"), "error: invalid type: unit variant, expected newtype variant"},
      {document(R"("global")"), "error: unknown variant `global`, expected one of `Global`, `Parameter`, `Local`"},
      {document(R"({"Static":1})"), "error: unknown variant `Static`, expected one of `Global`, `Parameter`, `Local`"},
      {document(R"(null)"), "error: expected value"},
      {document(R"(["Global"])"), "error: expected value"},
      {document(R"({})"), "error: expected value"},
      // Keys that name no field, at any depth and however deep they nest.
      {document(R"("Global")", R"({"file":"a.k","x":{"y":[1,2.5,null]},"line":1,"column":2})",
                R"("address":null,)", R"(,"note":"n")"),
       "ok Global none a.k:1:2"},
      {R"({"x":1,"unit_name":"u","source_files":["a"],"functions":{},"globals":{},"types":{},"y":{}})", "ok"},
      {document(R"("Global")", R"({"file":"a.k","line":1,"column":2})", R"("address":null,)", ",\"x\":" + deep),
       "error: recursion limit exceeded"},
      // After the document.
      {document() + " \t\r\n", "ok Global none a.k:1:2"},
      {document() + " x", "error: trailing characters"},
      {document() + "{}", "error: trailing characters"},
      // Address keys.
      {function_document(R"({"4096":["a.k",2,3],"0":["a.k",1,1]})"), "ok"},
      {function_document(R"({"x1":["a.k",2,3]})"), "error: invalid value: expected key to be a number in quotes"},
      {function_document(R"({"-1":["a.k",2,3]})"), "error: invalid value: expected key to be a number in quotes"},
      {function_document(R"({"1.0":["a.k",2,3]})"), "error: invalid value: expected key to be a number in quotes"},
      {function_document(R"({" 1":["a.k",2,3]})"), "error: invalid value: expected key to be a number in quotes"},
      {function_document(R"({"":["a.k",2,3]})"), "error: invalid value: expected key to be a number in quotes"},
      {function_document(R"({"18446744073709551616":["a.k",2,3]})"),
       "error: invalid value: integer `18446744073709551616`, expected u64"},
      {function_document(R"({"1":["a.k",2]})"),
       "error: invalid length 2, expected struct SourceLocation with 3 elements"},
  };
  for (const Case& c : cases) {
    // The input is cut to 300 characters in the failure message because one row is more than
    // 200000 characters long.
    EXPECT_EQ(read_summary(c.input), c.expected) << "input: " << c.input.substr(0, 300);
  }
}

// Lines and columns count from 1. A repeated field is reported at the opening quote of its second
// name, in column 3 after two spaces. An absent field is reported at the record's opening brace,
// in column 2 after one space, and the first absent one in field order is named, here
// source_files.
TEST(DebugInfoJson, ErrorsNameWhereReadingStopped) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"{\n  \"unit_name\": \"u\",\n  \"unit_name\": \"v\"\n}", "duplicate field `unit_name` at line 3 column 3"},
      {"\n\n {\"unit_name\":\"u\"}", "missing field `source_files` at line 3 column 2"},
      {document() + "\n  x", "trailing characters at line 2 column 3"},
  };
  for (const Case& c : cases) {
    auto info = di::DebugInfo::from_json(c.input);
    ASSERT_FALSE(info.ok()) << c.input;
    EXPECT_EQ(info.error(), c.expected) << "input: " << c.input;
  }
}

// Maps and records differ on repeats: a second "g" or "7" replaces the first entry, while a
// repeated field in a record is an error. The second half shows that numeric address keys follow
// the same rule as text keys.
TEST(DebugInfoJson, LaterOfRepeatedMapKeysWins) {
  auto info = di::DebugInfo::from_json(
      R"({"unit_name":"u","source_files":[],"functions":{},"types":{},"globals":{
        "g":{"name":"first","type_name":"i64","declaration":["a.k",1,1],"scope":"Global"},
        "g":{"name":"second","type_name":"i64","declaration":["a.k",1,1],"scope":"Global"}}})");
  ASSERT_TRUE(info.ok()) << info.error();
  ASSERT_EQ(info->globals.size(), 1u);
  EXPECT_EQ(info->globals.at("g").name, "second");

  auto map = di::DebugInfo::from_json(function_document(R"({"7":["a.k",1,1],"7":["b.k",2,2]})"));
  ASSERT_TRUE(map.ok()) << map.error();
  EXPECT_EQ(map->functions.at("f").instruction_map, (std::unordered_map<uint64_t, di::SourceLocation>{{7, at("b.k", 2, 2)}}));
}

// An omitted address and an explicit null both read as an empty optional, so the written form no
// longer tells which one was used.
TEST(DebugInfoJson, AbsentAddressIsWrittenAsNull) {
  for (std::string_view address : {"", R"("address":null,)"}) {
    auto info = di::DebugInfo::from_json(document(R"("Global")", R"(["a.k",1,2])", address));
    ASSERT_TRUE(info.ok()) << info.error();
    EXPECT_FALSE(info->globals.at("g").address.has_value());
    EXPECT_NE(written(*info).find(R"("address": null)"), std::string::npos) << written(*info);
  }
}

TEST(DebugInfoRecords, AddReplacesWholeRecordsAndKeepsRepeatedFiles) {
  di::DebugInfo info = di::DebugInfo::new_("u");
  di::FunctionInfo first;
  first.name = "f";
  first.return_type = "i64";
  first.locals = {variable("x", "i64", local_scope("f", -8))};
  di::FunctionInfo second;
  second.name = "f";
  second.return_type = "bool";
  info.add_function(first);
  info.add_function(second);
  info.add_source_file("a.k");
  info.add_source_file("a.k");
  ASSERT_EQ(info.functions.size(), 1u);
  // The second record has no locals, so equality with it shows that the first one's x was dropped
  // and not merged in. Files, by contrast, are appended even when already listed.
  EXPECT_EQ(info.functions.at("f"), second);
  EXPECT_EQ(info.source_files, (std::vector<std::string>{"a.k", "a.k"}));
}

// A function filed under "key_f" whose record is named "f", with a local x,
// a parameter x and a parameter y; a global filed under "gk" named "gname".
di::DebugInfo lookup_fixture(bool global_x) {
  di::DebugInfo info = di::DebugInfo::new_("u");
  di::FunctionInfo f;
  f.name = "f";
  f.parameters = {variable("x", "param", parameter_scope(0)), variable("y", "param y", parameter_scope(1))};
  f.locals = {variable("x", "local", local_scope("f", -8))};
  f.instruction_map = {{0x1000, at("a.k", 10, 1)}, {0x1008, at("a.k", 11, 1)}};
  // Placed in the map directly because add_function would file it under f, and the lookup tests
  // need the key and the record's name to differ.
  info.functions.emplace("key_f", f);
  // A second record of the same name: the search goes on into it.
  di::FunctionInfo again;
  again.name = "f";
  again.locals = {variable("z", "local z", local_scope("f", -16))};
  info.functions.emplace("key_f2", again);
  info.globals.emplace("gk", variable("gname", "filed global", global_scope()));
  if (global_x) info.add_global(variable("x", "global", global_scope()));
  return info;
}

// A global filed under the name wins, even when the function is unknown. Then come the functions
// whose record name matches, locals before parameters, so x in f gives the global if there is one
// and the local otherwise. Functions match by record name and not by key, which is why key_f finds
// nothing. Globals are the reverse: gk is found and gname is not. Case matters, so X is absent.
TEST(DebugInfoRecords, VariableLookupOrder) {
  struct Case {
    bool global_x;
    std::string name;
    std::string function;
    std::string expected;  // the found variable's type_name, or "absent"
  };
  const Case cases[] = {
      {true, "x", "f", "global"},  {false, "x", "f", "local"},     {false, "y", "f", "param y"},
      {false, "z", "f", "local z"}, {false, "x", "key_f", "absent"}, {true, "x", "nobody", "global"},
      {false, "x", "nobody", "absent"}, {false, "gk", "f", "filed global"}, {false, "gname", "f", "absent"},
      {false, "X", "f", "absent"},
  };
  for (const Case& c : cases) {
    const di::DebugInfo info = lookup_fixture(c.global_x);
    const di::VariableInfo* v = info.get_variable_info(c.name, c.function);
    EXPECT_EQ(v ? v->type_name : "absent", c.expected)
        << "global x: " << c.global_x << ", name: " << c.name << ", function: " << c.function;
  }
}

// Instruction addresses are not treated as ranges: 0x1001 lies between the entries 0x1000 and
// 0x1008 but yields neither a location nor a function. Callers must pass an address that is itself
// a key, and be ready for nullopt or a null pointer.
TEST(DebugInfoRecords, AddressLookupsTakeExactKeysOnly) {
  const di::DebugInfo info = lookup_fixture(false);
  EXPECT_EQ(info.find_source_location(0x1008), at("a.k", 11, 1));
  const di::FunctionInfo* f = info.find_function_by_address(0x1000);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name, "f");
  for (uint64_t address : {0x1001ULL, 0x1009ULL, 0x0fffULL, 0ULL}) {
    EXPECT_EQ(info.find_source_location(address), std::nullopt) << address;
    EXPECT_EQ(info.find_function_by_address(address), nullptr) << address;
  }
}

}  // namespace

// Reading debug-information records from JSON.
// Needs: one JSON text. Guarantees: the whole DebugInfo or the first failure
// met, depth first, as "{} at line L column C"; every record may be an object
// (unknown keys skipped) or an array of its field values.
#include <charconv>

#include <fmt/format.h>

#include "debugger/debug_info.hpp"
#include "support/json/json.hpp"

namespace kivo::debugger::debug_info {

namespace {

namespace json = support::json;
using json::Field;
using json::Kind;
using json::RecordReader;
using json::Value;
using support::fail;
using support::Result;

// The readers below chain their reads without testing in between. The reader's error is looked at
// here, so a record that is only partly filled is dropped and never returned.
template <class T>
Result<T> finish(const RecordReader& r, T value) {
  if (!r.ok()) return fail(r.error());
  return value;
}

// An object with any keys, read by walking its members so that of two equal
// keys the later one wins (Value::find would give the first).
template <class K, class T, class ReadKey, class ReadValue>
Result<std::unordered_map<K, T>> read_map(const Value& v, ReadKey read_key, ReadValue read_value) {
  using R = Result<std::unordered_map<K, T>>;
  // Maps must be objects; the array form that records allow is not accepted here.
  if (v.kind() != Kind::Object) return R(fail(json::invalid_type(v, "a map")));
  std::unordered_map<K, T> out;
  for (const json::Member& m : v.members()) {
    // The key is converted before the value, so when both are bad the key's error is the one
    // reported.
    auto key = read_key(m);
    if (!key.ok()) return R(fail(key.error()));
    auto value = read_value(m.value);
    if (!value.ok()) return R(fail(value.error()));
    // Equality is that of the converted key: in an instruction map "16" and "016" are both address
    // 16, and the later one stays. The earlier value must still have been readable, since each
    // member is read in full before it is stored.
    out.insert_or_assign(std::move(key).value(), std::move(value).value());
  }
  return R(std::move(out));
}

// Cannot fail; it returns a Result only to fit read_map. The key is not compared with the `name`
// inside the record.
Result<std::string> text_key(const json::Member& m) { return m.key; }

// Addresses are object keys, so they travel as decimal digits in quotes.
Result<uint64_t> address_key(const json::Member& m) {
  const std::string& key = m.key;
  // Starting from "not empty" makes an empty key fail as well. Signs, spaces and a "0x" prefix all
  // fail the digit test, so "+16" is refused here although a breakpoint location would take it.
  bool digits = !key.empty();
  for (char c : key) digits = digits && c >= '0' && c <= '9';
  if (!digits) return fail(json::error_at("invalid value: expected key to be a number in quotes", m.key_at));
  uint64_t address = 0;
  auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), address);
  // With digits already assured, only overflow can fail here: 18446744073709551615 passes and
  // 18446744073709551616 does not.
  if (ec != std::errc() || end != key.data() + key.size()) {
    return fail(json::error_at(fmt::format("invalid value: integer `{}`, expected u64", key), m.key_at));
  }
  return address;
}

Result<std::string> read_text(const Value& v) { return json::get_string(v); }

Result<SourceLocation> read_source_location(const Value& v) {
  static constexpr Field fields[] = {{"file"}, {"line"}, {"column"}};
  RecordReader r(v, "struct SourceLocation", fields);
  SourceLocation l;
  r.read("file", l.file).read("line", l.line).read("column", l.column);
  return finish(r, std::move(l));
}

Result<VariableScope::Local> read_local_payload(const Value& v) {
  static constexpr Field fields[] = {{"function"}, {"frame_offset"}};
  RecordReader r(v, "struct variant VariableScope::Local", fields);
  VariableScope::Local l;
  r.read("function", l.function).read("frame_offset", l.frame_offset);
  return finish(r, std::move(l));
}

// The order is a contract with read_scope, which tests the positions as numbers: 0 is Global, 1
// Parameter and 2 Local. Reordering or adding a name means changing the tests and the switch
// there.
constexpr std::string_view kScopeNames[] = {"Global", "Parameter", "Local"};

// The unit variant is a bare string; the variants with data are objects of
// exactly one member named after the variant.
Result<VariableScope> read_scope(const Value& v) {
  if (v.kind() == Kind::String) {
    auto index = json::get_variant(v, "variant identifier", kScopeNames);
    if (!index.ok()) return fail(index.error());
    // A bare "Parameter" or "Local" is a known name but lacks its data, so it is an error and does
    // not become a default index or an empty local.
    if (*index == 1) return fail(json::error_at("invalid type: unit variant, expected newtype variant", v.location()));
    if (*index == 2) return fail(json::error_at("invalid type: unit variant, expected struct variant", v.location()));
    return VariableScope{VariableScope::Global{}};
  }
  if (v.kind() != Kind::Object) return fail(json::error_at("expected value", v.location()));
  const auto& members = v.members();
  // Both counts are checked before the first member is used. An empty object fails at the object
  // itself, while {"Global": null, "Local": {}} fails at the key "Local", before either variant is
  // read.
  if (members.empty()) return fail(json::error_at("expected value", v.location()));
  if (members.size() > 1) return fail(json::error_at("expected value", members[1].key_at));
  const json::Member& variant = members[0];
  // Wrapping the key as a string value, with the key's own position, lets the object form share
  // the name lookup used for the bare string.
  auto index = json::get_variant(Value::string(variant.key, variant.key_at), "variant identifier", kScopeNames);
  if (!index.ok()) return fail(index.error());
  switch (*index) {
    case 0:
      // {"Global": null} is accepted beside the bare "Global" that to_json writes; any other
      // payload is an error.
      if (!variant.value.is_null()) return fail(json::invalid_type(variant.value, "unit variant"));
      return VariableScope{VariableScope::Global{}};
    case 1: {
      auto n = json::get_u64(variant.value);
      if (!n.ok()) return fail(n.error());
      return VariableScope{VariableScope::Parameter{*n}};
    }
    // Position 2, Local, is the only one left. A fourth name in kScopeNames would also land here
    // unless it gets its own case.
    default: {
      auto local = read_local_payload(variant.value);
      if (!local.ok()) return fail(local.error());
      return VariableScope{std::move(local).value()};
    }
  }
}

Result<VariableInfo> read_variable_info(const Value& v) {
  // Only `address` carries the extra flag, and it is the only field here held in an optional;
  // to_json writes null for it when it is not set.
  static constexpr Field fields[] = {{"name"}, {"type_name"}, {"address", true}, {"declaration"}, {"scope"}};
  RecordReader r(v, "struct VariableInfo", fields);
  VariableInfo var;
  r.read("name", var.name).read("type_name", var.type_name).read("address", var.address);
  // Plain fields go through `read`; nested records need `read_with` and the function that reads
  // them.
  r.read_with("declaration", var.declaration, read_source_location).read_with("scope", var.scope, read_scope);
  return finish(r, std::move(var));
}

Result<std::vector<VariableInfo>> read_variables(const Value& v) { return json::get_list(v, read_variable_info); }

Result<FunctionInfo> read_function_info(const Value& v) {
  static constexpr Field fields[] = {{"name"},   {"return_type"}, {"parameters"},
                                     {"locals"}, {"definition"},  {"instruction_map"}};
  RecordReader r(v, "struct FunctionInfo", fields);
  FunctionInfo f;
  r.read("name", f.name).read("return_type", f.return_type);
  r.read_with("parameters", f.parameters, read_variables).read_with("locals", f.locals, read_variables);
  r.read_with("definition", f.definition, read_source_location);
  // The lambda names the key and value types because read_map has them only in its return type,
  // where they cannot be deduced.
  r.read_with("instruction_map", f.instruction_map, [](const Value& map) {
    return read_map<uint64_t, SourceLocation>(map, address_key, read_source_location);
  });
  return finish(r, std::move(f));
}

Result<FieldInfo> read_field_info(const Value& v) {
  static constexpr Field fields[] = {{"name"}, {"type_name"}, {"offset"}};
  RecordReader r(v, "struct FieldInfo", fields);
  FieldInfo f;
  r.read("name", f.name).read("type_name", f.type_name).read("offset", f.offset);
  return finish(r, std::move(f));
}

// A method holds a whole function record, so its variables, scopes and address map are read by the
// same functions as those of a free function.
Result<MethodInfo> read_method_info(const Value& v) {
  static constexpr Field fields[] = {{"name"}, {"function"}};
  RecordReader r(v, "struct MethodInfo", fields);
  MethodInfo m;
  r.read("name", m.name).read_with("function", m.function, read_function_info);
  return finish(r, std::move(m));
}

Result<TypeInfo> read_type_info(const Value& v) {
  static constexpr Field fields[] = {{"name"}, {"size"}, {"alignment"}, {"fields"}, {"methods"}};
  RecordReader r(v, "struct TypeInfo", fields);
  TypeInfo t;
  r.read("name", t.name).read("size", t.size).read("alignment", t.alignment);
  r.read_with("fields", t.fields, [](const Value& list) { return json::get_list(list, read_field_info); });
  r.read_with("methods", t.methods, [](const Value& list) { return json::get_list(list, read_method_info); });
  return finish(r, std::move(t));
}

Result<DebugInfo> read_debug_info(const Value& v) {
  static constexpr Field fields[] = {{"unit_name"}, {"source_files"}, {"functions"}, {"globals"}, {"types"}};
  RecordReader r(v, "struct DebugInfo", fields);
  DebugInfo info;
  r.read("unit_name", info.unit_name);
  r.read_with("source_files", info.source_files, [](const Value& list) { return json::get_list(list, read_text); });
  // Functions are filed under the key as written in the document, even if the record's `name`
  // differs. That is why get_variable_info compares names in the records and does not look up the
  // key.
  r.read_with("functions", info.functions, [](const Value& map) {
    return read_map<std::string, FunctionInfo>(map, text_key, read_function_info);
  });
  r.read_with("globals", info.globals, [](const Value& map) {
    return read_map<std::string, VariableInfo>(map, text_key, read_variable_info);
  });
  r.read_with("types", info.types, [](const Value& map) {
    return read_map<std::string, TypeInfo>(map, text_key, read_type_info);
  });
  return finish(r, std::move(info));
}

}  // namespace

// read_debug_info is the root of the nested readers; an error from any of them is handed up
// through each enclosing reader, so no partial DebugInfo comes out.
Result<DebugInfo> DebugInfo::from_json(std::string_view text) { return json::parse_as(text, read_debug_info); }

}  // namespace kivo::debugger::debug_info

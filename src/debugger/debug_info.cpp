// Building, searching and writing debug-information records.
#include "debugger/debug_info.hpp"

#include <nlohmann/json.hpp>

#include "support/json/json.hpp"

namespace kivo::debugger::debug_info {

namespace {

using Json = nlohmann::ordered_json;

// Keys go in by insertion, so every object below lists its fields in
// declaration order.

Json to_json_value(const SourceLocation& l) {
  Json out = Json::object();
  out["file"] = l.file;
  out["line"] = l.line;
  out["column"] = l.column;
  return out;
}

// The variant's name tags its data: {"Parameter": 2} or {"Local": {"function": ...,
// "frame_offset": ...}}. A global has no data and is a bare string. read_scope takes these same
// shapes, so a change here needs one there.
Json to_json_value(const VariableScope& s) {
  if (const auto* p = std::get_if<VariableScope::Parameter>(&s.value)) {
    Json out = Json::object();
    out["Parameter"] = p->index;
    return out;
  }
  if (const auto* l = std::get_if<VariableScope::Local>(&s.value)) {
    Json payload = Json::object();
    payload["function"] = l->function;
    payload["frame_offset"] = l->frame_offset;
    Json out = Json::object();
    out["Local"] = std::move(payload);
    return out;
  }
  // Global is the one alternative left. It is also the variant's first, so a scope nobody set is
  // written as "Global".
  return "Global";
}

Json to_json_value(const VariableInfo& v) {
  Json out = Json::object();
  out["name"] = v.name;
  out["type_name"] = v.type_name;
  // The key is written even without an address; null keeps "no address" apart from address 0.
  out["address"] = v.address ? Json(*v.address) : Json(nullptr);
  out["declaration"] = to_json_value(v.declaration);
  out["scope"] = to_json_value(v.scope);
  return out;
}

Json to_json_value(const std::vector<VariableInfo>& vars) {
  Json out = Json::array();
  for (const VariableInfo& v : vars) out.push_back(to_json_value(v));
  return out;
}

Json to_json_value(const FunctionInfo& f) {
  Json out = Json::object();
  out["name"] = f.name;
  out["return_type"] = f.return_type;
  out["parameters"] = to_json_value(f.parameters);
  out["locals"] = to_json_value(f.locals);
  out["definition"] = to_json_value(f.definition);
  Json map = Json::object();
  // JSON object keys are strings, so address 4096 is written as "4096", the decimal form that
  // address_key reads back. Members follow the hash map's order, so equal records need not give
  // identical text.
  for (const auto& [address, location] : f.instruction_map) map[std::to_string(address)] = to_json_value(location);
  out["instruction_map"] = std::move(map);
  return out;
}

Json to_json_value(const FieldInfo& f) {
  Json out = Json::object();
  out["name"] = f.name;
  out["type_name"] = f.type_name;
  out["offset"] = f.offset;
  return out;
}

Json to_json_value(const MethodInfo& m) {
  Json out = Json::object();
  out["name"] = m.name;
  out["function"] = to_json_value(m.function);
  return out;
}

Json to_json_value(const TypeInfo& t) {
  Json out = Json::object();
  out["name"] = t.name;
  out["size"] = t.size;
  out["alignment"] = t.alignment;
  // Setting the empty array first makes a type without fields come out with [] instead of lacking
  // the key.
  out["fields"] = Json::array();
  for (const FieldInfo& f : t.fields) out["fields"].push_back(to_json_value(f));
  out["methods"] = Json::array();
  for (const MethodInfo& m : t.methods) out["methods"].push_back(to_json_value(m));
  return out;
}

// Writes the map key as the member name and leaves the record's own `name` inside the record, so a
// pair that differs survives writing and reading.
template <class Record>
Json to_json_value(const std::unordered_map<std::string, Record>& map) {
  Json out = Json::object();
  for (const auto& [key, record] : map) out[key] = to_json_value(record);
  return out;
}

}  // namespace

DebugInfo DebugInfo::new_(std::string_view unit_name) {
  DebugInfo info;
  info.unit_name = std::string(unit_name);
  return info;
}

void DebugInfo::add_source_file(std::string_view file) { source_files.emplace_back(file); }

void DebugInfo::add_function(FunctionInfo function) {
  // The key is a copy taken before the record is moved into the map, since the move takes the
  // record's `name` along.
  std::string key = function.name;
  functions.insert_or_assign(std::move(key), std::move(function));
}

void DebugInfo::add_global(VariableInfo global) {
  std::string key = global.name;
  globals.insert_or_assign(std::move(key), std::move(global));
}

void DebugInfo::add_type(TypeInfo type) {
  std::string key = type.name;
  types.insert_or_assign(std::move(key), std::move(type));
}

const VariableInfo* DebugInfo::get_variable_info(std::string_view name, std::string_view function) const {
  // The map's default hash and comparison take only std::string keys, hence the temporary string.
  if (auto it = globals.find(std::string(name)); it != globals.end()) return &it->second;
  // Records, not keys: a document may file a function under another name.
  for (const auto& [key, record] : functions) {
    // The search does not end at the first record of that name. Several keys may hold records with
    // equal names, and a miss in one goes on to the next.
    if (record.name != function) continue;
    for (const VariableInfo& v : record.locals) {
      if (v.name == name) return &v;
    }
    for (const VariableInfo& v : record.parameters) {
      if (v.name == name) return &v;
    }
  }
  return nullptr;
}

std::optional<SourceLocation> DebugInfo::find_source_location(uint64_t address) const {
  // `at` cannot throw here, because find_function_by_address returns only a record whose map
  // contains the address. The location is returned as a copy, so it outlives later adds, unlike
  // the pointers from the other lookups.
  if (const FunctionInfo* f = find_function_by_address(address)) return f->instruction_map.at(address);
  return std::nullopt;
}

const FunctionInfo* DebugInfo::find_function_by_address(uint64_t address) const {
  // Walks the functions one by one with a hash lookup in each, so the cost grows with the number
  // of functions, not of addresses. If two functions map the same address, the one the hash map
  // visits first is returned.
  for (const auto& [key, record] : functions) {
    if (record.instruction_map.contains(address)) return &record;
  }
  return nullptr;
}

support::Result<std::string> DebugInfo::to_json() const {
  Json out = Json::object();
  out["unit_name"] = unit_name;
  out["source_files"] = Json::array();
  // Source files keep the order in which they were added, unlike the three maps below.
  for (const std::string& file : source_files) out["source_files"].push_back(file);
  out["functions"] = to_json_value(functions);
  out["globals"] = to_json_value(globals);
  out["types"] = to_json_value(types);
  return support::json::write_pretty(out);
}

}  // namespace kivo::debugger::debug_info

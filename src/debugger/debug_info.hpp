// Debug-information records: what a source-level debugger knows of one
// compiled unit (files, functions with their variables and address map,
// globals, types), three lookups over them, and a JSON form.
//
// The records are plain owned data; nothing in the toolchain fills them, a
// producer calls the add operations or hands over a JSON document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "support/result.hpp"

namespace kivo::debugger::debug_info {

struct SourceLocation {
  std::string file;
  uint32_t line = 0;
  uint32_t column = 0;

  bool operator==(const SourceLocation&) const = default;
};

struct VariableScope {
  struct Global {
    bool operator==(const Global&) const = default;
  };
  // The number is the producer's to define (a parameter's position, say).
  struct Parameter {
    uint64_t index = 0;
    bool operator==(const Parameter&) const = default;
  };
  struct Local {
    std::string function;
    int64_t frame_offset = 0;
    bool operator==(const Local&) const = default;
  };

  std::variant<Global, Parameter, Local> value;

  bool operator==(const VariableScope&) const = default;
};

struct VariableInfo {
  std::string name;
  std::string type_name;
  std::optional<uint64_t> address;
  SourceLocation declaration;
  VariableScope scope;

  bool operator==(const VariableInfo&) const = default;
};

struct FunctionInfo {
  std::string name;
  std::string return_type;
  std::vector<VariableInfo> parameters;
  std::vector<VariableInfo> locals;
  SourceLocation definition;
  std::unordered_map<uint64_t, SourceLocation> instruction_map;

  bool operator==(const FunctionInfo&) const = default;
};

struct FieldInfo {
  std::string name;
  std::string type_name;
  uint64_t offset = 0;

  bool operator==(const FieldInfo&) const = default;
};

struct MethodInfo {
  std::string name;
  FunctionInfo function;

  bool operator==(const MethodInfo&) const = default;
};

struct TypeInfo {
  std::string name;
  uint64_t size = 0;
  uint64_t alignment = 0;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;

  bool operator==(const TypeInfo&) const = default;
};

// The add operations key each record by a copy of its own `name`; a document
// read by from_json may break that, and each lookup says which one it uses.
// Maps are hash maps: listing order is unspecified, and pointers handed out
// by the lookups are invalidated by the next add.
struct DebugInfo {
  std::string unit_name;
  std::vector<std::string> source_files;
  std::unordered_map<std::string, FunctionInfo> functions;
  std::unordered_map<std::string, VariableInfo> globals;
  std::unordered_map<std::string, TypeInfo> types;

  static DebugInfo new_(std::string_view unit_name);

  // Appends, repeats included.
  void add_source_file(std::string_view file);
  // Each stores the record under its `name`, replacing any record there whole.
  void add_function(FunctionInfo function);
  void add_global(VariableInfo global);
  void add_type(TypeInfo type);

  // A global by map key first, whatever `function` says; then, in every
  // record whose `name` field is `function`, its locals and then its
  // parameters, first to last. Null when nothing matches.
  const VariableInfo* get_variable_info(std::string_view name, std::string_view function) const;
  // Exact address keys of `instruction_map` only: no nearest-address search.
  std::optional<SourceLocation> find_source_location(uint64_t address) const;
  const FunctionInfo* find_function_by_address(uint64_t address) const;

  // Pretty JSON, every field in declaration order. Never fails; the result
  // keeps the error alternative that JSON writing has in general.
  support::Result<std::string> to_json() const;
  // The whole text as one document: each record as an object or an array of
  // its field values; the error is the reader's "{} at line L column C".
  static support::Result<DebugInfo> from_json(std::string_view json);

  bool operator==(const DebugInfo&) const = default;
};

}  // namespace kivo::debugger::debug_info

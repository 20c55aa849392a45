// The debugger's view of program values: a value model with one text form per
// kind, a cache of named values that the caller fills, and the evaluation of
// small expressions (literals, cached names, additions).
//
// Nothing here reads program memory or debug information: a name is known
// only when the caller has cached it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "debugger/error.hpp"
#include "support/box.hpp"

namespace kivo::debugger::inspector {

// Copies are deep: a value owns everything inside it.
struct VariableValue {
  struct Int {
    int64_t value = 0;
    bool operator==(const Int&) const = default;
  };
  struct Float {
    double value = 0;
    bool operator==(const Float&) const = default;
  };
  struct Bool {
    bool value = false;
    bool operator==(const Bool&) const = default;
  };
  struct String {
    std::string value;
    bool operator==(const String&) const = default;
  };
  struct Pointer {
    uint64_t value = 0;
    bool operator==(const Pointer&) const = default;
  };
  struct Array {
    std::vector<VariableValue> items;
    bool operator==(const Array&) const = default;
  };
  struct Struct {
    std::vector<std::pair<std::string, VariableValue>> fields;
    bool operator==(const Struct&) const = default;
  };
  struct Enum {
    std::string name;
    support::Box<VariableValue> value;
    bool operator==(const Enum&) const = default;
  };
  struct Null {
    bool operator==(const Null&) const = default;
  };
  struct Unknown {
    std::string text;
    bool operator==(const Unknown&) const = default;
  };

  std::variant<Int, Float, Bool, String, Pointer, Array, Struct, Enum, Null, Unknown> value;

  // Int decimal; Float the shortest text that reads back the same, never with
  // an exponent ("3", "-0", "inf", "NaN"); String in double quotes, nothing
  // escaped; Pointer "0x" lower-case hex; Array "[a, b]"; Struct "{x: 1}";
  // Enum "Name::value"; "null"; "<unknown: text>".
  std::string format() const;

  bool operator==(const VariableValue&) const = default;
};

struct VariableInspector {
  std::unordered_map<std::string, VariableValue> cache;

  static VariableInspector new_() { return {}; }

  void clear_cache();
  void update_cache(std::string name, VariableValue value);
  // (name, text form) per cached value, in the map's unspecified order.
  std::vector<std::pair<std::string, std::string>> get_cached_variables() const;

  // The cached value's text form, or "Variable '{}' not found".
  DebuggerResult<std::string> inspect(std::string_view name) const;

  // The first rule that fits the trimmed text: integer literal, floating
  // literal, true/false/null, "text" literal, cached name, and then a + b
  // split at the first "+" (Int sums wrap; Int with Float does not add).
  // Fails with "Cannot evaluate expression: {}" naming the innermost part
  // that failed, as that part was received.
  DebuggerResult<VariableValue> evaluate(std::string_view expression) const;
};

}  // namespace kivo::debugger::inspector

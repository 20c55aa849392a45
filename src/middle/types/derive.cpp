#include "middle/types/derive.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "support/text.hpp"

namespace kivo::middle::types {

namespace {

// Each text is the source of one impl, split where the type name goes; the
// braces in the texts are literal source, never placeholders.
struct DeriveText {
  std::string_view trait;
  std::string_view before_name;
  std::string_view after_name;
  bool names_type;  // false: `after_name` is the whole text
};

constexpr DeriveText kDeriveTexts[] = {
    {"Copy", "impl Copy for ", " {}", true},
    {"Clone", "impl Clone for ",
     " {\n    fn clone(&self) -> Self {\n        *self\n    }\n}", true},
    {"Debug", "impl Debug for ",
     " {\n    fn fmt(&self, f: &mut std::fmt::Formatter) -> std::fmt::Result {\n"
     "        write!(f, \"{:?}\", self)\n    }\n}",
     true},
    {"PartialEq", "impl PartialEq for ",
     " {\n    fn eq(&self, other: &Self) -> bool {\n"
     "        // Default implementation - would need field-by-field comparison\n        true\n    }\n}",
     true},
    {"Eq", "", "// Eq is a marker trait with no methods", false},
    // Ordering and hashing follow the fields in declaration order (variants
    // by position first); lowering compares and hashes such values itself.
    {"PartialOrd", "", "// PartialOrd: compared field by field", false},
    {"Ord", "", "// Ord: compared field by field", false},
    {"Hash", "", "// Hash: hashed by the map from the value's shape", false},
    // Default: built as an impl from the struct's fields where attributes
    // are expanded.
    {"Default", "", "// Default: each field's own default", false},
};

}  // namespace

support::Result<std::vector<std::string>> handle_derive_attribute(std::string_view attribute,
                                                                  std::string_view type_name) {
  constexpr std::string_view kOpen = "derive(";
  if (attribute.size() < kOpen.size() || attribute.substr(0, kOpen.size()) != kOpen || attribute.back() != ')') {
    return support::fail(fmt::format("Not a derive attribute: {}", attribute));
  }
  std::string_view inner = attribute.substr(kOpen.size(), attribute.size() - kOpen.size() - 1);
  std::vector<std::string> texts;
  size_t start = 0;
  while (true) {
    size_t comma = inner.find(',', start);
    std::string_view piece = support::trim_white_space(
        inner.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    const DeriveText* found = nullptr;
    for (const auto& d : kDeriveTexts) {
      if (d.trait == piece) found = &d;
    }
    if (!found) return support::fail(fmt::format("Unsupported derive trait: {}", piece));
    texts.push_back(found->names_type ? fmt::format("{}{}{}", found->before_name, type_name, found->after_name)
                                      : std::string(found->after_name));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return texts;
}

bool derives(const std::vector<std::string>& attrs, std::string_view trait) {
  for (std::string_view attr : attrs) {
    if (!attr.starts_with("derive(") || !attr.ends_with(")")) continue;
    std::string_view names = attr.substr(7, attr.size() - 8);
    while (!names.empty()) {
      const size_t comma = std::min(names.find(','), names.size());
      std::string_view name = support::trim_white_space(names.substr(0, comma));
      // `fmt::Debug` names the trait as `Debug` does.
      if (const size_t colons = name.rfind("::"); colons != std::string_view::npos) name.remove_prefix(colons + 2);
      if (name == trait) return true;
      names.remove_prefix(std::min(names.size(), comma + 1));
    }
  }
  return false;
}

}  // namespace kivo::middle::types

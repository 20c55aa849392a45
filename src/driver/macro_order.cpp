// Where `macro_rules!` macros may be used. A macro is known from its
// definition on, in the order the source reads; the expander instead knows
// every definition before it expands anything, and the last definition of a
// name stands for all of them. A use before any definition of its macro
// names nothing, and a use between two definitions of one name would be
// expanded by the later one: both are refused rather than run.
// Needs: the items as the parser gives them, module bodies inline and no
// macro expanded yet.
#include <fmt/format.h>

#include <map>
#include <string>
#include <vector>

#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "frontend/macro_expand.hpp"
#include "middle/ctfe/visitor.hpp"

namespace kivo::driver {

namespace {

namespace ast = frontend::ast;

// The macros and the uses of each name in source order, as positions in
// one count over both.
struct MacroTimeline {
  std::map<std::string, std::vector<size_t>> definitions;
  std::map<std::string, std::vector<size_t>> uses;
  size_t next = 0;

  void walk(const ast::AstNode& node) {
    if (const auto* def = node.get_if<ast::MacroDef>()) definitions[def->name].push_back(next++);
    if (const auto* call = node.get_if<ast::MacroCall>()) uses[call->name].push_back(next++);
    middle::ctfe::visitor::for_each_child(node, [&](const ast::AstNode& child) { walk(child); });
  }
};

// `vec!` and the formatting macros are the library's whatever the program
// defines.
bool is_library_macro(const std::string& name) {
  return name == "vec" || frontend::macro_expand::expand_formatting_macro(name, {}).has_value();
}

}  // namespace

std::optional<MisplacedStatement> find_misordered_macro(const ast::Nodes& items) {
  MacroTimeline timeline;
  for (const ast::AstNode& item : items) timeline.walk(item);
  for (const auto& [name, uses] : timeline.uses) {
    auto defined = timeline.definitions.find(name);
    if (defined == timeline.definitions.end() || is_library_macro(name)) continue;
    const size_t first = defined->second.front();
    const size_t last = defined->second.back();
    for (size_t use : uses) {
      if (use < first) {
        return MisplacedStatement{"E3001", fmt::format("cannot find macro `{}` in this scope: it is used before "
                                                       "its `macro_rules!` definition; move the definition above "
                                                       "the use",
                                                       name)};
      }
      if (use < last) {
        return MisplacedStatement{"E4004", fmt::format("Unsupported feature: the macro `{}` is defined again "
                                                       "after a use, and every use would take the last "
                                                       "definition; give the two macros different names",
                                                       name)};
      }
    }
  }
  return std::nullopt;
}

std::optional<Error> misordered_macro_fault(const ast::Nodes& items) {
  auto found = find_misordered_macro(items);
  if (!found) return std::nullopt;
  print_diagnostic(error_codes::diagnostic_from_code(found->code, found->message));
  return Error::message(found->message);
}

}  // namespace kivo::driver

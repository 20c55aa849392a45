// An expander for library callers that asks procedural macros first, then
// the built-in macros, then a table of declarative macros, and gives the
// names in procedurally generated code numbered hygienic forms
// ("{name}__{depth}__{counter}"). The counter is shared by all calls, so
// every rename is fresh. Attribute processing never fails: unknown
// attributes file WW5002 in the calling thread's reporter.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "frontend/macro_expand.hpp"
#include "frontend/proc_macro.hpp"
#include "support/result.hpp"

namespace kivo::frontend::macro_expand_advanced {

// Same five token forms as the compile command's expander, so one user
// macro matches and expands alike in both.
using MacroToken = macro_expand::MacroToken;
using MacroTokens = macro_expand::MacroTokens;

struct MacroPattern {
  MacroTokens pattern;
  MacroTokens expansion;
};

struct DeclarativeMacro {
  std::string name;
  std::vector<MacroPattern> rules;
};

class AdvancedMacroExpander {
 public:
  // Registers test and generate_builder as attributes, then the Debug,
  // Clone and Copy derives.
  AdvancedMacroExpander();
  static AdvancedMacroExpander new_() { return {}; }

  void register_proc_macro(proc_macro::ProcMacroDef def);
  void register_declarative_macro(std::string name, DeclarativeMacro macro);

  support::Result<ast::Nodes> expand_macro_call(const std::string& name, const ast::Nodes& args, uint32_t depth);
  ast::Nodes process_attributes(const std::vector<std::string>& attrs, const ast::AstNode& item, uint32_t depth);

  ast::Nodes apply_hygiene(const ast::Nodes& nodes, uint32_t depth);
  ast::AstNode apply_hygiene_to_node(ast::AstNode node, uint32_t depth);

  std::map<std::string, DeclarativeMacro> declarative_macros;
  proc_macro::ProcMacroRegistry proc_macros;
  uint64_t hygiene_counter = 0;
};

// The argument strings of an attribute's parenthesised text: split at
// commas outside quotes and parentheses, trimmed, empty ones dropped.
std::vector<std::string> split_attribute_arguments(std::string_view text);

}  // namespace kivo::frontend::macro_expand_advanced

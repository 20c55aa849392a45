// Procedural macros: plain functions registered under a name in one of three
// kinds (attribute, function-like, derive). The registry turns an invocation's
// input into tokens, gives the macro a fresh context (tokens, a copy of the
// annotated item, empty metadata, a snapshot of the hygiene table) and hands
// its nodes or failure text back unchanged. Invocation never changes the
// registry; only registration and `generate_hygienic_id` do.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "support/result.hpp"

namespace kivo::frontend::proc_macro {

struct ProcMacroToken;
using ProcMacroTokens = std::vector<ProcMacroToken>;

namespace token {
struct Ident {
  std::string text;
  bool operator==(const Ident&) const = default;
};
// Without quotes.
struct Literal {
  std::string text;
  bool operator==(const Literal&) const = default;
};
struct Punct {
  char ch = 0;
  bool operator==(const Punct&) const = default;
};
// `delimiter` is the opening bracket.
struct Group {
  char delimiter = '[';
  ProcMacroTokens tokens;
  bool operator==(const Group&) const;
};
}  // namespace token

struct ProcMacroToken : std::variant<token::Ident, token::Literal, token::Punct, token::Group> {
  using variant::variant;
  using Ident = token::Ident;
  using Literal = token::Literal;
  using Punct = token::Punct;
  using Group = token::Group;
};

// `Ident(a)`, `Literal(5)`, `Punct(,)`, `Group([ ... ])`, joined by " ".
std::string debug_text(const ProcMacroTokens& tokens);

struct AttributeInfo {
  std::string name;
  std::vector<std::string> args;
};
struct FieldInfo {
  std::string name;
  std::string ty;
  std::vector<AttributeInfo> attributes;
};
struct MethodInfo {
  std::string name;
  std::string signature;
  std::vector<AttributeInfo> attributes;
};
struct TypeInfo {
  std::string name;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  std::vector<AttributeInfo> attributes;
};

struct ProcMacroMetadata {
  std::vector<std::string> module_path;
  std::map<std::string, TypeInfo> type_infos;
  std::map<std::string, std::vector<std::string>> named_lists;
};

struct HygienicBinding {
  std::string name;
  std::string hygienic_name;
  int32_t scope = 0;
  bool operator==(const HygienicBinding&) const = default;
};

struct ProcMacroContext {
  ProcMacroTokens tokens;
  ProcMacroMetadata metadata;
  std::optional<ast::AstNode> input;
  std::map<std::string, HygienicBinding> hygienic_bindings;
  uint64_t hygiene_counter = 0;
};

enum class ProcMacroKind : uint8_t { Attribute = 0, FunctionLike = 1, Derive = 2 };

using ProcMacroFn = support::Result<ast::Nodes> (*)(const ProcMacroContext&);

struct ProcMacroDef {
  std::string name;
  ProcMacroKind kind = ProcMacroKind::Attribute;
  ProcMacroFn function = nullptr;
};

class ProcMacroRegistry {
 public:
  static ProcMacroRegistry new_() { return {}; }

  // Replaces an earlier macro of the same kind and name.
  void register_proc_macro(ProcMacroDef def);
  // "{name}__{n}" with n the counter before the call; remembered for `name`.
  std::string generate_hygienic_id(const std::string& name);

  support::Result<ast::Nodes> process_derive_macro(const std::string& name, const ast::AstNode& input) const;
  support::Result<ast::Nodes> process_function_macro(const std::string& name, const ast::Nodes& args) const;
  support::Result<ast::Nodes> process_attribute_macro(const std::string& name, const std::vector<std::string>& args,
                                                      const ast::AstNode& item) const;

  std::map<std::string, ProcMacroDef> attribute_macros;
  std::map<std::string, ProcMacroDef> function_macros;
  std::map<std::string, ProcMacroDef> derive_macros;
  std::map<std::string, HygienicBinding> hygienic_bindings;
  uint64_t hygiene_counter = 0;

 private:
  static ProcMacroMetadata create_metadata();
  static support::Result<ProcMacroTokens> ast_to_proc_macro_tokens(const ast::Nodes& args);
  support::Result<ast::Nodes> invoke(const ProcMacroDef& def, ProcMacroTokens tokens,
                                     std::optional<ast::AstNode> input) const;
};

// The tokens an attribute macro receives for its argument texts.
support::Result<ProcMacroTokens> attribute_argument_tokens(const std::vector<std::string>& args);

}  // namespace kivo::frontend::proc_macro

// The names each module of the tree declares and imports, and how a path
// written in one module finds the item it means (Rust's rules: `crate`,
// `self`, `super`, `use` with `as`, globs and `pub use`, privacy).
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "frontend/modules/module_tree.hpp"

namespace kivo::frontend::modules {

// Rust keeps types (with modules and traits) apart from values.
enum class Space { Type, Value };

struct Entry {
  enum class Kind { Module, Type, Value } kind = Kind::Value;
  std::string flat;   // the name the later stages know the item by
  size_t owner = 0;   // the module that declares (or imports) it
  size_t module = 0;  // Kind::Module: the module itself
  bool pub_ = false;
};

struct ScopeUse {
  ast::Strings path;
  std::string name;  // what it brings in: the alias or the last segment
  bool pub_ = false;
  bool glob = false;
};

struct ModuleScope {
  std::string name;
  std::optional<size_t> parent;
  std::string prefix;  // "a::b::" for module a::b, "" at the top
  std::map<std::string, Entry> types, values;
  std::vector<ScopeUse> uses;
};

// A path resolved: the item and, for a path through a type
// (`shapes::Shape::Circle`), the segments after the type.
struct Resolved {
  Entry entry;
  std::vector<std::string> rest;
  std::string text() const;  // entry.flat and the rest, joined by "::"
};

class ModuleTable {
 public:
  std::vector<ModuleScope> modules;  // [0] is the top level

  // The item `path` names from `from`; nullopt when the path leaves the
  // tree (std, a loaded module, a local type's method) or a fault when it
  // enters a module of the tree and finds nothing there or a private item.
  std::optional<Resolved> resolve(size_t from, const ast::Strings& path, Space space);
  std::optional<ModuleFault> fault;  // the first fault `resolve` met

  // Whether a `use` item's path starts in the tree.
  bool answers(size_t from, const ScopeUse& use);
  std::string display(size_t module) const;

 private:
  // The glob imports (module, index in its uses) whose paths are being
  // resolved.
  std::set<std::pair<size_t, size_t>> globs_in_progress_;

  std::optional<Entry> lookup(size_t module, const std::string& name, Space space, int depth);
  std::optional<Entry> through_use(size_t module, const ScopeUse& use, const std::string& name, Space space,
                                   int depth);
  bool visible(const Entry& e, size_t from) const;
  bool within(size_t inner, size_t outer) const;
  void refuse(std::string code, std::string message);
  std::optional<Resolved> resolve_at(size_t from, const ast::Strings& path, Space space, int depth);
};

}  // namespace kivo::frontend::modules

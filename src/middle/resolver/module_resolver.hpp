// The module loader: turns the path of a `use` item into the items of the
// module it names. Ordinary paths are files beside the compiled input file
// (or under its `src/`), `super` paths start one directory up, and `crate`
// and `kivo` paths start at "kivo_src" in the working directory. Paths into
// the standard library, three known external packages and the package
// tool's API always name a file: a small stub source is written when it is
// missing. The compiler's own API modules and the standard module itself
// are built in memory.
//
// Every module is loaded, parsed and traced once per compilation; a module
// that fails to load is not remembered, so the next `use` tries again. Every
// failure is a message for the caller, who reports it.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "support/result.hpp"

namespace kivo::middle::resolver {

using Segments = std::vector<std::string>;

struct Module {
  std::string name;  // file stem ("mod" for mod.k); "unknown" when it has none
  std::filesystem::path path;  // as `load_module` was given it
  frontend::ast::Nodes items;  // every top-level item, in source order
  // Public functions, enums, structs, type aliases and constants by name;
  // a later item of the same name replaces an earlier one.
  std::map<std::string, frontend::ast::AstNode> public_items;
};

class ModuleResolver {
 public:
  static ModuleResolver new_(std::filesystem::path root);

  // Directory that ordinary and `super` paths start from; empty = the
  // working directory.
  std::filesystem::path root;
  // Loaded modules by the path text they were loaded from. Entries are never
  // replaced or removed, so a module handed out stays valid with the loader.
  std::map<std::string, Module> modules;
  // Public item name -> the qualified path the latest `use` brought it in by.
  std::map<std::string, std::string> imports;

  // The module at `path`, loaded and traced on first request.
  support::Result<const Module*> load_module(const std::filesystem::path& path);
  // Copies of all items of the module a `use` path names (private ones too),
  // plus the items of a sibling file for a matching `pub mod name;`.
  support::Result<frontend::ast::Nodes> process_use_statement(const Segments& segments);
  // The modules a `use` of `segments` reads, loaded and cached as
  // `process_use_statement` loads them: the module itself and the sibling
  // file of a matching `pub mod name;`. One that does not load is left out,
  // for the `use` itself to report.
  std::vector<Module*> modules_of_use(const Segments& segments);
  // Gives a loaded module new items (its macros expanded) and the public
  // items among them.
  static void replace_items(Module& module, frontend::ast::Nodes items);
  // Whether a `use` of `segments` names the built-in standard module, whose
  // functions the runtime supplies.
  bool names_builtin_std(const Segments& segments) const;
  // The qualified path `name` was last brought in by.
  std::optional<std::string> lookup(std::string_view name) const;

  // The file a `use` path names, writing a stub for standard-library,
  // external-package and package-tool paths when it is missing. Refuses a
  // segment that is not a plain name before touching the file system.
  support::Result<std::filesystem::path> resolve_use_path(const Segments& segments) const;

  // Stub writers: the file for the first `count` of `segments`, below
  // "build/stubs/external" and "yole" respectively (stub_sources.cpp).
  static support::Result<std::filesystem::path> create_external_stub(const Segments& segments, size_t count);
  static support::Result<std::filesystem::path> create_yole_package_stub(const Segments& segments, size_t count);

 private:
  // The sibling file a `pub mod name;` of `module` names, where `name` is
  // the last segment of the `use` and the file exists.
  std::optional<std::filesystem::path> used_sibling(const Module& module, const Segments& segments) const;
  // virtual_modules.cpp
  support::Result<const Module*> load_virtual_module(const std::string& path);
  const Module* builtin_std_module();
};

// The standard-library stub for `module_path` (a `use` path without its last
// segment), below "build/stubs" (stub_sources.cpp).
support::Result<std::filesystem::path> create_std_stub(const Segments& module_path);

// `path` with its extension set to "k" ("my.dir" -> "my.k"); a path without
// a last name ("", ".", "..") stays as it is.
std::filesystem::path with_k_extension(std::filesystem::path path);

}  // namespace kivo::middle::resolver

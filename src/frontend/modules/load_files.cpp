// `mod name;` -> the items of its file. The compiled file and each mod.k
// keep their child modules beside themselves; any other module file name.k
// keeps them in the directory name/ beside it, as an inline `mod a { .. }`
// keeps its own in a/ below its parent's.
#include <fmt/format.h>

#include <system_error>

#include "frontend/modules/module_tree.hpp"

namespace kivo::frontend::modules {

namespace {

namespace fs = std::filesystem;

// Deeper than any program's tree; a loop through links ends here.
constexpr int kMaxDepth = 64;

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::optional<ModuleFault> load_in(ast::Nodes& items, const fs::path& dir, const ReadModuleFile& read, int depth);

std::optional<ModuleFault> load_one(ast::ModDef& mod, const fs::path& dir, const ReadModuleFile& read, int depth) {
  if (!mod.file) return load_in(mod.items, dir / mod.name, read, depth + 1);
  const fs::path flat = dir / (mod.name + ".k");
  const fs::path nested = dir / mod.name / "mod.k";
  const bool has_flat = is_file(flat);
  const bool has_nested = is_file(nested);
  if (has_flat && has_nested) {
    return ModuleFault{"E6010", fmt::format("`mod {};` is both {} and {}: keep one", mod.name, flat.string(),
                                            nested.string())};
  }
  if (!has_flat && !has_nested) {
    return ModuleFault{"E6001", fmt::format("`mod {};` has no file: looked for {} and {}", mod.name, flat.string(),
                                            nested.string())};
  }
  std::optional<ast::Nodes> loaded = read(has_flat ? flat : nested);
  if (!loaded) return ModuleFault{"E6009", fmt::format("`mod {};`: its file does not parse", mod.name)};
  mod.items = std::move(*loaded);
  mod.file = false;
  return load_in(mod.items, dir / mod.name, read, depth + 1);
}

std::optional<ModuleFault> load_in(ast::Nodes& items, const fs::path& dir, const ReadModuleFile& read, int depth) {
  for (ast::AstNode& item : items) {
    auto* mod = item.get_if<ast::ModDef>();
    // Test modules are dropped unread, as a build without tests drops them.
    if (!mod || is_test_only(*mod)) continue;
    if (depth > kMaxDepth) return ModuleFault{"E6003", fmt::format("`mod {}` nests too deep", mod->name)};
    if (auto fault = load_one(*mod, dir, read, depth)) return fault;
  }
  return std::nullopt;
}

}  // namespace

bool is_test_only(const ast::ModDef& mod) {
  for (const std::string& attr : mod.attrs)
    if (attr.find("cfg(test)") != std::string::npos) return true;
  return false;
}

std::optional<ModuleFault> load_module_files(ast::Nodes& items, const fs::path& root_file,
                                             const ReadModuleFile& read) {
  return load_in(items, root_file.parent_path(), read, 0);
}

}  // namespace kivo::frontend::modules

// The module loader: `use` path -> file (resolution), file -> items (loading).
// Needs: the loader's root set to the input file's directory; the working
// directory as the home of "kivo_src", "build/stubs" and "yole".
// Guarantees: every module is read, parsed and traced at most once; nothing
// is remembered of a failed load; a path segment that is not a plain name is
// refused before any file is looked at, so a `use` never reaches outside the
// directories its rule starts from.
#include "middle/resolver/module_resolver.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>
#include <utility>

#include "frontend/modules/module_tree.hpp"
#include "frontend/parser/top_level.hpp"
#include "support/debug_text.hpp"
#include "support/file.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::middle::resolver {

namespace {

namespace ast = frontend::ast;
namespace fs = std::filesystem;
using support::fail;

// Paths into the three external packages the compiler knows.
bool is_external_package(std::string_view name) {
  return name == "marso" || name == "fetchly" || name == "marso_json";
}

// A segment the parser could have written: letters (any non-ASCII byte
// belongs to one), digits and "_". Everything that could climb out of a
// directory or name another one ("", ".", "..", "/", "\", NUL) fails this.
bool is_plain_segment(std::string_view segment) {
  if (segment.empty()) return false;
  for (char ch : segment) {
    const auto c = static_cast<unsigned char>(ch);
    const bool ok = c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ok) return false;
  }
  return true;
}

// `base` with segments [from, to) appended, one component each.
fs::path below(fs::path base, const Segments& s, size_t from, size_t to) {
  for (size_t i = from; i < to && i < s.size(); ++i) base /= s[i];
  return base;
}

std::string joined(const Segments& s, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to && i < s.size(); ++i) {
    if (i > from) out += "::";
    out += s[i];
  }
  return out;
}

// The empty path stands for the working directory.
bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p.empty() ? fs::path(".") : p, ec);
}

std::optional<fs::path> first_existing(std::initializer_list<fs::path> candidates) {
  for (const fs::path& p : candidates)
    if (path_exists(p)) return p;
  return std::nullopt;
}

// The directory above `p`: "" for "src", nothing for "" and "/".
std::optional<fs::path> parent_of(const fs::path& p) {
  if (p.empty() || !p.has_relative_path()) return std::nullopt;
  return p.parent_path();
}

std::string text_of(const fs::path& p) { return support::utf8_lossy(p.native()); }

std::string params_text(const ast::Params& params) {
  return support::join(params, ", ", [](const auto& p) { return fmt::format("{}:{}", p.first, p.second); });
}

void print_module_trace(const std::string& key, const ast::Nodes& items) {
  fmt::print(stderr, "LOAD_MODULE: {} -> {} ASTs\n", key, items.size());
  for (const ast::AstNode& item : items) {
    if (const auto* def = item.get_if<ast::FuncDef>()) {
      fmt::print(stderr, "  FD: {} params=[{}]\n", def->name, params_text(def->params));
    } else if (const auto* impl = item.get_if<ast::ImplBlock>()) {
      fmt::print(stderr, "  IB: ty={}\n", impl->ty);
      for (size_t i = 0; i < impl->body.size(); ++i) {
        if (const auto* fn = impl->body[i].get_if<ast::FuncDef>())
          fmt::print(stderr, "    FN[{}]: {} params=[{}]\n", i, fn->name, params_text(fn->params));
      }
    }
  }
}

// Public functions, enums, structs, aliases and constants; the later of two
// items with one name wins.
std::map<std::string, ast::AstNode> public_items_of(const ast::Nodes& items) {
  std::map<std::string, ast::AstNode> out;
  auto add = [&](const auto* def, const ast::AstNode& item) {
    if (def && def->pub_) out.insert_or_assign(def->name, item);
  };
  for (const ast::AstNode& item : items) {
    add(item.get_if<ast::FuncDef>(), item);
    add(item.get_if<ast::EnumDef>(), item);
    add(item.get_if<ast::StructDef>(), item);
    add(item.get_if<ast::TypeAlias>(), item);
    add(item.get_if<ast::ConstDef>(), item);
  }
  return out;
}

bool is_builtin_std_path(std::string_view key) {
  return key.ends_with("build/stubs/std.k") || key.ends_with("build/stubs\\std.k");
}

std::string module_name_of(const fs::path& path) {
  const fs::path file = path.filename();
  if (file.empty() || file == "." || file == "..") return "unknown";
  const std::string stem = path.stem().native();
  if (stem.empty() || !support::is_valid_utf8(stem)) return "unknown";
  return stem;
}

// ---- the rules, one per first segment ---------------------------------------

support::Result<fs::path> resolve_std(const Segments& s, size_t k) {
  const fs::path file = with_k_extension(below("build/stubs", s, 0, k));
  if (path_exists(file)) return file;
  return create_std_stub(Segments(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k)));
}

// The compiler's own modules: a few are built in memory, others may live
// in "kivo_src"; an unknown one is an empty module.
fs::path resolve_kivo(const Segments& s, size_t k) {
  auto is = [&](std::initializer_list<const char*> tail) {
    if (k != tail.size() + 1) return false;
    size_t i = 1;
    for (const char* piece : tail)
      if (s[i++] != piece) return false;
    return true;
  };
  if (is({"middle", "specialization"}) || is({"frontend", "ast"}) || is({"middle", "mir", "mir"}) ||
      is({"middle", "resolver", "resolver"}) || is({"backend", "codegen", "codegen"}) ||
      is({"runtime", "actor", "channel"}) || is({"runtime", "actor", "scheduler"}) ||
      is({"frontend", "parser", "top_level"}))
    return fs::path("kivo_virtual/" + joined(s, 0, k));
  const size_t j = s.size() >= 2 ? s.size() - 2 : 0;
  const fs::path p = below("kivo_src", s, 1, 1 + j);
  if (auto found = first_existing({with_k_extension(p), p / "mod.k"})) return *found;
  return fs::path("kivo_virtual/" + joined(s, 1, 1 + j));
}

// `yole::...` paths the package tool's API answers, or nothing for the
// default rule.
std::optional<support::Result<fs::path>> resolve_yole(const Segments& s) {
  const size_t n = s.size();
  const std::string& api = s[1];
  const size_t c = n < 3 ? 3 : n;
  if (api == "std") {
    const fs::path p = below("yole/std", s, 2, n - 1);
    if (auto found = first_existing({with_k_extension(p), p / "mod.k"})) return support::Result<fs::path>(*found);
    return support::Result<fs::path>(fail("Standard library module not found: " + joined(s, 0, n)));
  }
  if (is_external_package(api)) {
    const fs::path file = with_k_extension(below("build/stubs/external", s, 1, c - 1));
    if (path_exists(file)) return support::Result<fs::path>(file);
    return ModuleResolver::create_external_stub(Segments(s.begin() + 1, s.end()), c - 2);
  }
  if (api == "config" || api == "package" || api == "manifest" || api == "registry" || api == "lockfile" ||
      api == "dependency") {
    const fs::path p = below("yole", s, 0, c - 1);
    if (auto found = first_existing({with_k_extension(p), p / "mod.k"})) return support::Result<fs::path>(*found);
    return ModuleResolver::create_yole_package_stub(s, c - 1);
  }
  return std::nullopt;
}

support::Result<fs::path> resolve_crate(const Segments& s) {
  const size_t n = s.size();
  const fs::path p = below("kivo_src", s, 1, n >= 2 ? n - 1 : 1);
  if (path_exists(with_k_extension(p))) return with_k_extension(p);
  if (path_exists(p / "mod.k")) {
    // A directory module may keep its code in a file named after itself.
    const std::string name = p.filename().native();
    if (support::is_valid_utf8(name) && path_exists(p / (name + ".k"))) return p / (name + ".k");
    return p / "mod.k";
  }
  return fail("Crate module not found: " + joined(s, 0, n));
}

support::Result<fs::path> resolve_super(const fs::path& root, const Segments& s) {
  const size_t n = s.size();
  const size_t m = n >= 3 ? n - 1 : n;  // the module part: all but the item, when there is one
  const fs::path dir = below(parent_of(root).value_or(root), s, 1, m);
  auto up = parent_of(dir);
  const fs::path src = up ? below(*up / "src", s, 1, m) : below(dir, s, 1, m);
  if (auto found = first_existing({with_k_extension(dir), dir / "mod.k", with_k_extension(src), src / "mod.k"}))
    return *found;
  return fail(fmt::format("Super module not found: {} (resolved from {} via {})", joined(s, 0, n),
                          support::debug_quoted(text_of(root)), support::debug_quoted(text_of(dir))));
}

support::Result<fs::path> resolve_default(const fs::path& root, const Segments& s) {
  const size_t n = s.size();
  const size_t m = n - 1;
  const fs::path p = below(root, s, 0, m);
  const fs::path q = below(root / "src", s, 0, m);
  if (auto found = first_existing({with_k_extension(p), p / "mod.k"})) return *found;
  // The whole path, item included: `use util::math;` may name util/math.k.
  if (m > 0) {
    if (fs::path whole = with_k_extension(below(root, s, 0, n)); path_exists(whole)) return whole;
  }
  if (auto found = first_existing({with_k_extension(q), q / "mod.k"})) return *found;
  return fail("Module not found: " + joined(s, 0, n));
}

}  // namespace

fs::path with_k_extension(fs::path path) {
  const fs::path file = path.filename();
  if (file.empty() || file == "." || file == "..") return path;
  return path.replace_extension("k");
}

ModuleResolver ModuleResolver::new_(fs::path root) {
  ModuleResolver r;
  r.root = std::move(root);
  return r;
}

support::Result<fs::path> ModuleResolver::resolve_use_path(const Segments& segments) const {
  if (segments.empty()) return fail("Empty path");
  for (const std::string& segment : segments)
    if (!is_plain_segment(segment)) return fail("Invalid module path segment: " + segment);
  const size_t n = segments.size();
  const size_t k = n == 1 ? 1 : n - 1;  // length of the module part
  const std::string& first = segments[0];
  if (first == "std") return resolve_std(segments, k);
  if (first == "kivo") return resolve_kivo(segments, k);
  if (first == "yole" && n >= 2) {
    if (auto answered = resolve_yole(segments)) return std::move(*answered);
  } else if (is_external_package(first)) {
    const fs::path file = with_k_extension(below("build/stubs/external", segments, 0, k));
    if (path_exists(file)) return file;
    return create_external_stub(segments, k);
  } else if (first == "crate") {
    return resolve_crate(segments);
  } else if (first == "super") {
    return resolve_super(root, segments);
  }
  return resolve_default(root, segments);
}

support::Result<const Module*> ModuleResolver::load_module(const fs::path& path) {
  const std::string key = text_of(path);
  if (auto it = modules.find(key); it != modules.end()) return &it->second;
  if (key.starts_with("kivo_virtual/")) return load_virtual_module(key);
  // Whatever a std.k stub holds, the standard module is the built-in one.
  if (is_builtin_std_path(key)) return builtin_std_module();

  auto text = support::read_file(path.empty() ? fs::path(".") : path);
  if (!text) return fail(fmt::format("Failed to read module file {}: {}", key, text.error().message()));
  if (!support::is_valid_utf8(*text))
    return fail(fmt::format("Failed to read module file {}: stream did not contain valid UTF-8", key));
  auto parsed = frontend::parser::top_level::parse_kivo(*text);
  if (!parsed) return fail(fmt::format("Failed to parse module {}: {}", key, parsed.failure().debug_text()));
  if (!parsed.rest().empty()) return fail(fmt::format("Incomplete parse in module {}: {}", key, parsed.rest()));

  Module module;
  module.items = std::move(parsed).value();
  if (auto fault = frontend::modules::settle_body_items(module.items)) {
    return fail(fmt::format("Failed to parse module {}: {}", key, fault->message));
  }
  print_module_trace(key, module.items);
  module.public_items = public_items_of(module.items);
  module.name = module_name_of(path);
  module.path = path;
  return &modules.emplace(key, std::move(module)).first->second;
}

support::Result<ast::Nodes> ModuleResolver::process_use_statement(const Segments& segments) {
  auto path = resolve_use_path(segments);
  if (!path) return fail(path.error());
  auto loaded = load_module(*path);
  if (!loaded) return fail(loaded.error());
  // Loading the sibling below may add to `modules`; the map keeps this
  // module where it is.
  const Module& module = **loaded;

  const std::string prefix = support::join(segments, "::");
  for (const auto& [name, item] : module.public_items) imports.insert_or_assign(name, prefix + "::" + name);

  ast::Nodes result = module.items;
  // `pub mod m;` named by the path's last segment brings in m.k beside the
  // module file; its functions come both bare and as m::name.
  if (auto file = used_sibling(module, segments)) {
    auto sibling = load_module(*file);
    if (!sibling) return result;  // the `use` itself succeeded; the sibling is a bonus
    for (const ast::AstNode& inner : (*sibling)->items) {
      result.push_back(inner);
      if (const auto* fn = inner.get_if<ast::FuncDef>()) {
        ast::AstNode qualified = inner;
        qualified.as<ast::FuncDef>().name = segments.back() + "::" + fn->name;
        result.push_back(std::move(qualified));
      }
    }
  }
  return result;
}

std::optional<fs::path> ModuleResolver::used_sibling(const Module& module, const Segments& segments) const {
  const fs::path dir = module.path.parent_path();
  for (const ast::AstNode& item : module.items) {
    const auto* decl = item.get_if<ast::ModDef>();
    if (!decl || !decl->pub_ || !decl->items.empty() || decl->name != segments.back()) continue;
    const fs::path file = dir / (decl->name + ".k");
    if (path_exists(file)) return file;
  }
  return std::nullopt;
}

std::vector<Module*> ModuleResolver::modules_of_use(const Segments& segments) {
  std::vector<Module*> found;
  auto path = resolve_use_path(segments);
  if (!path) return found;
  auto loaded = load_module(*path);
  if (!loaded) return found;
  // The loader owns its modules; it hands them out read-only to everyone else.
  found.push_back(const_cast<Module*>(*loaded));
  if (auto file = used_sibling(**loaded, segments)) {
    if (auto sibling = load_module(*file)) found.push_back(const_cast<Module*>(*sibling));
  }
  return found;
}

void ModuleResolver::replace_items(Module& module, ast::Nodes items) {
  module.items = std::move(items);
  module.public_items = public_items_of(module.items);
}

bool ModuleResolver::names_builtin_std(const Segments& segments) const {
  auto path = resolve_use_path(segments);
  return path && is_builtin_std_path(text_of(*path));
}

std::optional<std::string> ModuleResolver::lookup(std::string_view name) const {
  auto it = imports.find(std::string(name));
  if (it == imports.end()) return std::nullopt;
  return it->second;
}

}  // namespace kivo::middle::resolver

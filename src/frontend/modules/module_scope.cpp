// Path resolution over the module tree. A path that never enters a module of
// the tree is not this table's business (nullopt): `std::..`, `Vec::new`,
// `Self::X` and names of loaded modules are answered later. A path that
// does enter one must end at an item the writer may see.
#include <fmt/format.h>

#include "frontend/modules/module_scope.hpp"
#include "support/text.hpp"

namespace kivo::frontend::modules {

namespace {

// Imports that import each other (`use a::*` in b, `use b::*` in a) end here.
constexpr int kMaxDepth = 32;

}  // namespace

std::string Resolved::text() const {
  std::string out = entry.flat;
  for (const std::string& segment : rest) out += "::" + segment;
  return out;
}

std::string ModuleTable::display(size_t module) const {
  const std::string& prefix = modules[module].prefix;
  return prefix.empty() ? "crate" : prefix.substr(0, prefix.size() - 2);
}

void ModuleTable::refuse(std::string code, std::string message) {
  if (!fault) fault = ModuleFault{std::move(code), std::move(message)};
}

bool ModuleTable::within(size_t inner, size_t outer) const {
  for (std::optional<size_t> m = inner; m; m = modules[*m].parent)
    if (*m == outer) return true;
  return false;
}

// A private item is seen in its own module and the modules inside it.
bool ModuleTable::visible(const Entry& e, size_t from) const { return e.pub_ || within(from, e.owner); }

std::optional<Entry> ModuleTable::through_use(size_t module, const ScopeUse& use, const std::string& name,
                                              Space space, int depth) {
  std::optional<Resolved> target;
  if (use.glob) {
    target = resolve_at(module, use.path, Space::Type, depth + 1);
    if (!target || target->entry.kind != Entry::Kind::Module || !target->rest.empty()) return std::nullopt;
    std::optional<Entry> e = lookup(target->entry.module, name, space, depth + 1);
    if (!e || !visible(*e, module)) return std::nullopt;
    return e;
  }
  if (use.name != name) return std::nullopt;
  target = resolve_at(module, use.path, space, depth + 1);
  if (!target) return std::nullopt;
  if (target->rest.empty()) return target->entry;
  // `use shapes::Shape::Circle;` brings in a variant: a value the later
  // stages know by its enum's name.
  if (space != Space::Value) return std::nullopt;
  return Entry{Entry::Kind::Value, target->text(), target->entry.owner, 0, true};
}

std::optional<Entry> ModuleTable::lookup(size_t module, const std::string& name, Space space, int depth) {
  if (depth > kMaxDepth) return std::nullopt;
  const ModuleScope& scope = modules[module];
  const auto& own = space == Space::Type ? scope.types : scope.values;
  if (auto it = own.find(name); it != own.end()) return it->second;
  // A tuple or unit struct is a value too: its constructor.
  if (space == Space::Value) {
    if (auto it = scope.types.find(name); it != scope.types.end() && it->second.kind == Entry::Kind::Type)
      return it->second;
  }
  // Named imports before globs, as in Rust; the vector may grow meanwhile
  // only through a later module's build, never through a lookup.
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < modules[module].uses.size(); ++k) {
      const ScopeUse use = modules[module].uses[k];
      if (use.glob != (pass == 1)) continue;
      // A glob read while its own path is being resolved adds nothing, and
      // reading it again would try every glob once more on each level: two
      // globs of the library (`use std::a::*; use std::b::*;`) took 2^32 steps.
      if (use.glob && !globs_in_progress_.emplace(module, k).second) continue;
      std::optional<Entry> e = through_use(module, use, name, space, depth);
      if (use.glob) globs_in_progress_.erase({module, k});
      if (e) {
        e->owner = module;
        e->pub_ = use.pub_;
        return e;
      }
    }
  }
  return std::nullopt;
}

std::optional<Resolved> ModuleTable::resolve(size_t from, const ast::Strings& path, Space space) {
  return resolve_at(from, path, space, 0);
}

std::optional<Resolved> ModuleTable::resolve_at(size_t from, const ast::Strings& path, Space space, int depth) {
  const size_t n = path.size();
  if (n == 0 || depth > kMaxDepth) return std::nullopt;
  size_t cur = from;
  size_t i = 0;
  bool entered = false;  // whether the path has reached into a module by name
  if (path[0] == "crate") {
    cur = 0;
    i = 1;
  } else if (path[0] == "self") {
    i = 1;
    entered = from != 0;
  } else if (path[0] == "super") {
    // Above the top level lies the module loader's directory rule.
    for (; i < n && path[i] == "super"; ++i) {
      if (!modules[cur].parent) return std::nullopt;
      cur = *modules[cur].parent;
    }
    entered = true;
  }
  const auto where = [&] { return display(cur); };
  // False (after refusing E6012) when `e` is private to a module `from`
  // is not inside.
  const auto reachable = [&](const Entry& e, const std::string& name) {
    if (visible(e, from)) return true;
    refuse("E6012", fmt::format("`{}` is private to module `{}` (path `{}`)", name, display(e.owner),
                                support::join(path, "::")));
    return false;
  };
  for (; i + 1 < n; ++i) {
    std::optional<Entry> e = lookup(cur, path[i], Space::Type, depth);
    // A module of the top level is reached from anywhere, as `crate::m` is.
    if (!e && i == 0 && cur != 0) e = lookup(0, path[i], Space::Type, depth);
    if (!e) {
      if (entered) refuse("E6001", fmt::format("no module or type `{}` in module `{}` (path `{}`)", path[i], where(),
                                               support::join(path, "::")));
      return std::nullopt;
    }
    if (!reachable(*e, path[i])) return std::nullopt;
    if (e->kind == Entry::Kind::Type) return Resolved{*e, std::vector<std::string>(path.begin() + i + 1, path.end())};
    if (e->kind != Entry::Kind::Module) return std::nullopt;
    cur = e->module;
    entered = true;
  }
  if (i >= n) return Resolved{Entry{Entry::Kind::Module, "", cur, cur, true}, {}};
  std::optional<Entry> e = lookup(cur, path[i], space, depth);
  if (!e) {
    const Space other = space == Space::Type ? Space::Value : Space::Type;
    if (entered && !lookup(cur, path[i], other, depth))
      refuse(space == Space::Value ? "E2006" : "E2010", fmt::format("nothing named `{}` in module `{}` (path `{}`)", path[i], where(),
                                  support::join(path, "::")));
    return std::nullopt;
  }
  if (!reachable(*e, path[i])) return std::nullopt;
  return Resolved{*e, {}};
}

bool ModuleTable::answers(size_t from, const ScopeUse& use) {
  if (use.glob) {
    auto target = resolve(from, use.path, Space::Type);
    return target && target->entry.kind == Entry::Kind::Module;
  }
  return resolve(from, use.path, Space::Type) || resolve(from, use.path, Space::Value);
}

}  // namespace kivo::frontend::modules

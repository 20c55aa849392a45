// Registration of `use` items: the module loader turns the path into the
// whole module's items, and these enter the tables much as the program's own
// items do. Loaded modules are not evaluated first; the macro walk has
// expanded them already.
// Needs: the loader rooted at the input file's directory.
// Guarantees: a module that cannot be loaded files WW2002 and enters
// nothing; registration of later items goes on. A use of the built-in
// standard module enters only its import names. Only functions, constants,
// impl blocks and enums of a module enter anything: its externs, concepts,
// macros, nested `use`s and modules are dropped.
#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <utility>

#include "diagnostics/reporter.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

namespace {

// A constructor signature per variant: the fields become parameters named
// "0", "1", ... and the result is the enum over its type parameters.
ast::Nodes variant_constructors(const ast::EnumDef& def) {
  std::vector<std::string> type_params;
  for (const ast::GenericParam& g : def.generics)
    if (std::holds_alternative<ast::GenericParam::Type>(g)) type_params.push_back(g.name());
  const std::string ret =
      type_params.empty() ? def.name : fmt::format("{}<{}>", def.name, support::join(type_params, ", "));
  ast::Nodes out;
  for (const auto& [variant, fields] : def.variants) {
    ast::FuncDef fn;
    fn.name = def.name + "::" + variant;
    fn.generics = def.generics;
    fn.lifetimes = def.lifetimes;
    for (size_t i = 0; i < fields.size(); ++i) fn.params.emplace_back(std::to_string(i), fields[i]);
    fn.ret = ret;
    fn.pub_ = true;
    out.push_back(std::move(fn));
  }
  return out;
}

}  // namespace

void Resolver::register_use(const ast::Use& use) {
  auto items = module_resolver.process_use_statement(use.path);
  if (!items) {
    diagnostics::emit(diagnostics::Diagnostic::warning(
        "WW2002", fmt::format("Failed to process use statement {}: {}", support::join(use.path, "::"), items.error())));
    return;
  }
  // The built-in standard module only declares what the runtime supplies
  // (`print`, `malloc`, ...): registering its body-less functions would
  // replace the runtime's with ones that do nothing.
  if (module_resolver.names_builtin_std(use.path)) return;
  for (ast::AstNode& item : items.value()) register_used_item(std::move(item));
}

void Resolver::register_used_item(ast::AstNode item) {
  if (item.is<ast::FuncDef>() || item.is<ast::ConstDef>() || item.is<ast::StructDef>() || item.is<ast::TypeAlias>()) {
    // A library's struct is not the program's own: what it derives is not
    // known from its stub.
    const auto* st = item.get_if<ast::StructDef>();
    const std::string name = st ? st->name : std::string();
    register_(std::move(item));
    if (!name.empty()) own_type_attrs_.erase(name);
  } else if (auto* impl = item.get_if<ast::ImplBlock>()) {
    impls.insert_or_assign({impl->concept_, impl->ty}, impl->body);
    for (ast::AstNode& node : impl->body) {
      if (const auto* def = node.get_if<ast::FuncDef>()) {
        std::string key = impl->ty + "::" + def->name;
        fmt::print(stderr, "REG_IB: {} -> {} params={}\n", def->name, key, def->params.size());
        enter_signature(key, def->params, def->ret, def->async_);
        self_types_.insert_or_assign(key, impl->ty);
        method_owners_[def->name].insert(impl->ty);
        // The program's own definition under this name, if it came first,
        // is the one that stays.
        if (!functions.contains(key)) {
          ast::AstNode renamed = node;
          renamed.as<ast::FuncDef>().name = key;
          functions.insert_or_assign(std::move(key), std::move(renamed));
        }
        continue;
      }
      register_(std::move(node));
    }
  } else if (const auto* en = item.get_if<ast::EnumDef>()) {
    // Variants are values lowering builds itself, like the program's own;
    // the checkers see each as a constructor with its fields.
    const ast::Nodes constructors = variant_constructors(*en);
    const std::string name = en->name;
    register_(std::move(item));
    own_type_attrs_.erase(name);
    for (const ast::AstNode& node : constructors) {
      const auto& fn = node.as<ast::FuncDef>();
      enter_signature(fn.name, fn.params, fn.ret, false);
    }
  }
}

}  // namespace kivo::middle::resolver

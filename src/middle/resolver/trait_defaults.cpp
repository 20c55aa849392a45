// Default methods of traits, written into the impls that take them.
// Needs: expanded items; a trait and its impls in one list (the top level or
// one module body, which also sees the top level's traits).
// Guarantees: an impl that writes a method keeps its own; every other method
// of the trait with a body becomes a method of the impl's type, so calls,
// instances and trait objects find it as they find a written one.
#include <map>
#include <set>
#include <string>

#include "frontend/parser/top_level.hpp"
#include "middle/resolver/resolver.hpp"

namespace kivo::middle::resolver {

namespace {

using Traits = std::map<std::string, const ast::ConceptDef*>;

// The trait's default method as the impl's own: `Self` in it is then the
// impl's type, as registration gives every method of an impl.
ast::AstNode method_from_default(const ast::Method& m) {
  ast::FuncDef def;
  def.name = m.name;
  def.generics = m.generics;
  def.lifetimes = m.lifetimes;
  def.params = m.params;
  def.ret = m.ret;
  def.body = *m.body;
  def.attrs = m.attrs;
  def.where_clauses = m.where_clauses;
  frontend::parser::top_level::split_trailing_value(def);
  return ast::AstNode(std::move(def));
}

void add_defaults(ast::ImplBlock& impl, const ast::ConceptDef& trait) {
  std::set<std::string> written;
  for (const ast::AstNode& node : impl.body)
    if (const auto* def = node.get_if<ast::FuncDef>()) written.insert(def->name);
  for (const ast::AstNode& node : trait.methods) {
    const auto* m = node.get_if<ast::Method>();
    if (m && m->body && !written.count(m->name)) impl.body.push_back(method_from_default(*m));
  }
}

void fill_impls(ast::Nodes& items, Traits traits) {
  for (const ast::AstNode& item : items)
    if (const auto* trait = item.get_if<ast::ConceptDef>()) traits[trait->name] = trait;
  for (ast::AstNode& item : items) {
    if (auto* impl = item.get_if<ast::ImplBlock>(); impl && !impl->concept_.empty()) {
      if (auto found = traits.find(impl->concept_); found != traits.end()) add_defaults(*impl, *found->second);
    } else if (auto* mod = item.get_if<ast::ModDef>()) {
      fill_impls(mod->items, traits);
    }
  }
}

}  // namespace

ast::Nodes with_default_methods(ast::Nodes items) {
  fill_impls(items, {});
  return items;
}

}  // namespace kivo::middle::resolver

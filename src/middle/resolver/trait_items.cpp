// What traits give functions before expansion: default methods written into
// the impls that take them, and parameters of a trait the program does not
// declare (`impl Display`, `&dyn Debug`) made type parameters.
// Needs: a trait and its impls in one list (the top level or one module
// body, which also sees the top level's traits).
// Guarantees: an impl that writes a method keeps its own; every other method
// of the trait with a body becomes a method of the impl's type, so calls,
// instances and trait objects find it as they find a written one. A trait
// object is made only of the program's traits, whose impls lowering knows.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <fmt/format.h>

#include "frontend/parser/top_level.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/text.hpp"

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
    if (!m || !m->body || written.count(m->name)) continue;
    ast::AstNode method = method_from_default(*m);
    auto& def = method.as<ast::FuncDef>();
    for (const auto& [name, type] : impl.associated_types) {
      def.ret = frontend::parser::top_level::with_associated_type(std::move(def.ret), name, type);
      for (auto& param : def.params)
        param.second = frontend::parser::top_level::with_associated_type(std::move(param.second), name, type);
    }
    impl.body.push_back(std::move(method));
  }
}

// `impl Display` or `&dyn Debug` as the text of a type parameter named
// `name` (keeping the borrow); none for a text of a program's trait or a
// callable, which lowering reads itself.
std::optional<std::pair<std::string, std::string>> foreign_bound(std::string_view text, const Traits& traits,
                                                                  const std::string& name) {
  std::string_view t = support::trim_white_space(text);
  std::string borrow;
  for (std::string_view b : {"&mut ", "&"}) {
    if (t.starts_with(b)) {
      borrow = std::string(b);
      t = support::trim_white_space(t.substr(b.size()));
      break;
    }
  }
  if (t.starts_with("Box<") && t.ends_with(">")) t = support::trim_white_space(t.substr(4, t.size() - 5));
  std::string_view bounds;
  if (t.starts_with("impl ")) bounds = t.substr(5);
  else if (t.starts_with("dyn ")) bounds = t.substr(4);
  else return std::nullopt;
  std::string_view first = support::trim_white_space(bounds.substr(0, std::min(bounds.find('+'), bounds.size())));
  if (traits.count(std::string(first)) || first.starts_with("Fn")) return std::nullopt;
  return std::pair{borrow + name, std::string(support::trim_white_space(bounds))};
}

void generic_parameters(ast::FuncDef& def, const Traits& traits) {
  size_t made = 0;
  for (auto& [param, text] : def.params) {
    const std::string name = fmt::format("ImplArg{}", made);
    auto bound = foreign_bound(text, traits, name);
    if (!bound) continue;
    ++made;
    text = bound->first;
    def.generics.push_back(ast::GenericParam(ast::generic::Type{name, {bound->second}}));
  }
}

// The trait's constants with a value that the impl does not give, as
// constants of the impl's type (`Owner::NAME`), where the impl's own were
// put when it was read.
void add_default_consts(const ast::ImplBlock& impl, const ast::ConceptDef& trait, std::set<std::string>& consts,
                        ast::Nodes& out) {
  const std::string owner = impl.ty.substr(0, impl.ty.find('<'));
  for (const ast::AstNode& node : trait.associated_types) {
    const auto* constant = node.get_if<ast::ConstDef>();
    if (!constant) continue;
    ast::ConstDef copy = *constant;
    copy.name = owner + "::" + constant->name;
    if (consts.insert(copy.name).second) out.push_back(ast::AstNode(std::move(copy)));
  }
}

void fill_impls(ast::Nodes& items, Traits traits) {
  std::set<std::string> consts;
  for (const ast::AstNode& item : items) {
    if (const auto* trait = item.get_if<ast::ConceptDef>()) traits[trait->name] = trait;
    if (const auto* constant = item.get_if<ast::ConstDef>()) consts.insert(constant->name);
  }
  ast::Nodes defaulted;
  for (ast::AstNode& item : items) {
    if (auto* def = item.get_if<ast::FuncDef>()) {
      generic_parameters(*def, traits);
    } else if (auto* impl = item.get_if<ast::ImplBlock>()) {
      if (auto found = traits.find(impl->concept_); found != traits.end()) {
        add_defaults(*impl, *found->second);
        add_default_consts(*impl, *found->second, consts, defaulted);
      }
      for (ast::AstNode& node : impl->body)
        if (auto* method = node.get_if<ast::FuncDef>()) generic_parameters(*method, traits);
    } else if (auto* mod = item.get_if<ast::ModDef>()) {
      fill_impls(mod->items, traits);
    }
  }
  // Before the impls, as an impl's own constants are.
  items.insert(items.begin(), std::make_move_iterator(defaulted.begin()), std::make_move_iterator(defaulted.end()));
}

}  // namespace

ast::Nodes with_default_methods(ast::Nodes items) {
  fill_impls(items, {});
  return items;
}

}  // namespace kivo::middle::resolver

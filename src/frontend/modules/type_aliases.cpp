// `type Name = T;` read as T wherever a type is written. The later stages
// know types by their text, so an alias left in place would be a type they
// cannot see: a float parameter of an alias type was read as an integer
// and a String one printed as its address. Aliases are written out after
// the module tree is brought to one list, when every alias and every use
// of one has its bare name. Standard paths written in full in a type
// (`std::collections::HashMap<K, V>`) are brought to their bare names in
// the same walk.
#include <fmt/format.h>

#include <cctype>
#include <map>
#include <set>

#include "frontend/ast/children.hpp"
#include "frontend/modules/module_tree.hpp"
#include "support/text.hpp"

namespace kivo::frontend::modules {

namespace {

using Aliases = std::map<std::string, std::string, std::less<>>;

// A bare identifier: the only alias target that may also stand where a
// type's name starts a path or a struct literal (`P::new()`, `P { .. }`).
bool is_bare_name(std::string_view text) {
  if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  for (char c : text)
    if (!support::is_word_char(c)) return false;
  return true;
}

// `text` with every whole-word alias name outside a path (`m::Name` is
// another item) replaced by its type, except the names in `hidden` (a
// function's own type parameters).
std::string written_out(const std::string& text, const Aliases& aliases, const std::set<std::string>& hidden) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (!support::is_word_char(text[i])) {
      out += text[i++];
      continue;
    }
    size_t j = i;
    while (j < text.size() && support::is_word_char(text[j])) ++j;
    const std::string_view word(text.data() + i, j - i);
    const bool in_path = (i >= 2 && text.compare(i - 2, 2, "::") == 0) || text.compare(j, 2, "::") == 0;
    auto alias = aliases.find(word);
    if (alias != aliases.end() && !in_path && !hidden.contains(std::string(word))) {
      out += alias->second;
    } else {
      out += word;
    }
    i = j;
  }
  return out;
}

// The standard modules whose types the later stages know by their bare
// name: `std::collections::HashMap<K, V>` is the `HashMap<K, V>` that
// `use std::collections::HashMap;` brings in. `std::fmt::Result` and
// `std::io::Result` stay whole, as they are not the plain `Result`.
constexpr std::string_view kStandardPaths[] = {
    "std::collections::", "std::vec::", "std::string::", "std::rc::",     "std::cell::",
    "std::boxed::",       "std::option::", "std::result::", "std::cmp::",
};

std::string without_standard_paths(std::string text) {
  for (std::string_view path : kStandardPaths) {
    for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at)) {
      if (at > 0 && (support::is_word_char(text[at - 1]) || text[at - 1] == ':')) {
        at += path.size();
        continue;
      }
      text.erase(at, path.size());
    }
  }
  return text;
}

class AliasWriter {
 public:
  explicit AliasWriter(const Aliases& aliases) : aliases_(aliases) {}

  void visit(ast::AstNode& node) {
    const std::set<std::string> outer = hidden_;
    if (auto* f = node.get_if<ast::FuncDef>()) {
      hide(f->generics);
      params(f->params);
      type(f->ret);
    } else if (auto* m = node.get_if<ast::Method>()) {
      hide(m->generics);
      params(m->params);
      type(m->ret);
    } else if (auto* e = node.get_if<ast::ExternFunc>()) {
      params(e->params);
      type(e->ret);
    } else if (auto* s = node.get_if<ast::StructDef>()) {
      hide(s->generics);
      params(s->fields);
    } else if (auto* en = node.get_if<ast::EnumDef>()) {
      hide(en->generics);
      for (auto& variant : en->variants)
        for (std::string& field : variant.second) type(field);
    } else if (auto* impl = node.get_if<ast::ImplBlock>()) {
      hide(impl->generics);
      type(impl->ty);
    } else if (auto* c = node.get_if<ast::ConstDef>()) {
      type(c->ty);
    } else if (auto* let = node.get_if<ast::Let>()) {
      if (let->ty) type(*let->ty);
    } else if (auto* cast = node.get_if<ast::Cast>()) {
      type(cast->ty);
    } else if (auto* annotated = node.get_if<ast::TypeAnnotatedPattern>()) {
      type(annotated->ty);
    } else if (auto* array = node.get_if<ast::DynamicArrayLit>()) {
      type(array->elem_type);
    } else if (auto* closure = node.get_if<ast::Closure>()) {
      for (std::string& p : closure->params) {
        if (const size_t colon = p.find(':'); colon != std::string::npos) {
          std::string written = p.substr(colon + 1);
          type(written);
          p = p.substr(0, colon + 1) + written;
        }
      }
    } else if (auto* call = node.get_if<ast::Call>()) {
      for (std::string& t : call->type_args) type(t);
      // `trait::is_integer<Count>` asks about the type `Count` names.
      if (call->method.starts_with("trait::")) {
        for (ast::AstNode& arg : call->args) {
          if (auto* text = arg.get_if<ast::StringLit>()) type(text->value);
        }
      }
    } else if (auto* path_call = node.get_if<ast::PathCall>()) {
      for (std::string& t : path_call->type_args) type(t);
      if (path_call->path.size() == 1) path_head(path_call->path[0]);
    } else if (auto* lit = node.get_if<ast::StructLit>()) {
      path_head(lit->variant);
    }
    ast::for_each_child_mut(node, {[&](ast::AstNode& child) { visit(child); }, {}});
    hidden_ = outer;
  }

 private:
  const Aliases& aliases_;
  std::set<std::string> hidden_;

  void hide(const ast::Generics& generics) {
    for (const ast::GenericParam& g : generics) hidden_.insert(g.name());
  }
  void type(std::string& text) { text = written_out(without_standard_paths(std::move(text)), aliases_, hidden_); }
  void params(ast::Params& list) {
    for (auto& param : list) type(param.second);
  }
  // `P::new()` and `P { .. }` of `type P = Point;` name Point.
  void path_head(std::string& name) {
    auto alias = aliases_.find(name);
    if (alias != aliases_.end() && !hidden_.contains(name) && is_bare_name(alias->second)) name = alias->second;
  }
};

}  // namespace

std::optional<ModuleFault> expand_type_aliases(ast::Nodes& items) {
  Aliases aliases;
  for (const ast::AstNode& item : items) {
    if (const auto* a = item.get_if<ast::TypeAlias>()) aliases.insert_or_assign(a->name, a->ty);
  }
  // An alias may name another: each is written out until none is left, and
  // one that still names an alias after as many rounds as there are aliases
  // names itself through them.
  for (size_t round = 0; round <= aliases.size(); ++round) {
    bool changed = false;
    for (auto& [name, ty] : aliases) {
      std::string next = written_out(ty, aliases, {});
      changed = changed || next != ty;
      ty = std::move(next);
    }
    if (!changed) break;
    if (round == aliases.size()) {
      for (const auto& [name, ty] : aliases) {
        if (written_out(ty, aliases, {}) != ty)
          return ModuleFault{"E2001", fmt::format("type alias `{}` names itself", name)};
      }
    }
  }
  AliasWriter writer(aliases);
  for (ast::AstNode& item : items) {
    if (auto* a = item.get_if<ast::TypeAlias>()) {
      a->ty = aliases.find(a->name)->second;
      continue;
    }
    writer.visit(item);
  }
  return std::nullopt;
}

}  // namespace kivo::frontend::modules

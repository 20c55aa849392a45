// Items written inside function bodies, settled over the whole module tree
// before it is flattened. Names are resolved per module, not per block: a
// `use`, type, trait or impl written in a body moves out to its module's
// item list, and a function declared in a body is compiled as a function of
// the program, under a name of its own where its name is taken elsewhere.
// Needs: items as parsed, `mod` files loaded. Gives: no body holds a type,
// trait, impl or `use`; no two functions share a name; a fault (E6004)
// where one level defines a name twice or two bodies declare one type name.
#include <fmt/format.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/ast/children.hpp"
#include "frontend/modules/module_tree.hpp"
#include "support/text.hpp"

namespace kivo::frontend::modules {

namespace {

using ast::AstNode;

// A body's function whose name is taken elsewhere is named "{name}{mark}{n}":
// no identifier holds the mark, so the name is the program's alone.
constexpr std::string_view kBodyMark = ".in_body";

// ---- items moved out of bodies -------------------------------------------------

const std::string* declared_type_name(const AstNode& node) {
  if (const auto* s = node.get_if<ast::StructDef>()) return &s->name;
  if (const auto* e = node.get_if<ast::EnumDef>()) return &e->name;
  if (const auto* c = node.get_if<ast::ConceptDef>()) return &c->name;
  if (const auto* a = node.get_if<ast::TypeAlias>()) return &a->name;
  return nullptr;
}

// A body item with the function whose body held it.
struct BodyItem {
  AstNode item;
  std::string function;
};

// The kind word of a definition in the value or the type namespace, or
// nothing for other nodes.
struct Definition {
  std::string_view kind;
  const std::string* name;
  bool type;
};

std::optional<Definition> definition_of(const AstNode& node) {
  if (const auto* f = node.get_if<ast::FuncDef>()) return Definition{"fn", &f->name, false};
  if (const auto* c = node.get_if<ast::ConstDef>()) return Definition{"const", &c->name, false};
  if (const auto* s = node.get_if<ast::StructDef>()) return Definition{"struct", &s->name, true};
  if (const auto* e = node.get_if<ast::EnumDef>()) return Definition{"enum", &e->name, true};
  if (const auto* t = node.get_if<ast::ConceptDef>()) return Definition{"trait", &t->name, true};
  if (const auto* a = node.get_if<ast::TypeAlias>()) return Definition{"type", &a->name, true};
  return std::nullopt;
}

// The names a module's own items declare, which a `use` in one of its
// bodies must not hide.
std::set<std::string> declared_names(const ast::Nodes& items) {
  std::set<std::string> out;
  for (const AstNode& item : items) {
    if (const auto* m = item.get_if<ast::ModDef>()) out.insert(m->name);
    else if (auto definition = definition_of(item)) out.insert(*definition->name);
  }
  return out;
}

// What a function body may declare for its whole module. A `use` that
// would hide an item the module declares stays in its body, where lowering
// refuses it: serving the whole module, it would change what every other
// body means by that name.
class BodyItems {
 public:
  BodyItems(const ast::Nodes& items, bool top) : declared_(declared_names(items)), top_(top) {}

  std::vector<BodyItem> found;

  void below(AstNode& node, const std::string& function) {
    const auto* def = node.get_if<ast::FuncDef>();
    const std::string& within = def ? def->name : function;
    ast::for_each_child_mut(node, {[&](AstNode& child) { below(child, within); },
                                   [&](ast::Nodes& list) { take(list, within); }});
  }

 private:
  void take(ast::Nodes& list, const std::string& function) {
    for (auto it = list.begin(); it != list.end();) {
      if (moves(*it)) {
        // An impl inside the moved item (in a method's body) moves too.
        below(*it, function);
        found.push_back({std::move(*it), function});
        it = list.erase(it);
        continue;
      }
      below(*it, function);
      ++it;
    }
  }
  bool moves(const AstNode& node) const {
    if (const auto* use = node.get_if<ast::Use>()) return !hides_item(*use);
    return node.is<ast::StructDef>() || node.is<ast::EnumDef>() || node.is<ast::ImplBlock>() ||
           node.is<ast::ConceptDef>();
  }
  bool hides_item(const ast::Use& use) const {
    if (use.glob || use.path.empty()) return false;
    const std::string& name = use.alias.empty() ? use.path.back() : use.alias;
    if (!declared_.contains(name)) return false;
    // `use self::f;` (or `crate::f` at the top) names the item itself.
    const bool itself = use.path.size() == 2 && use.path.back() == name &&
                        (use.path[0] == "self" || (top_ && use.path[0] == "crate"));
    return !itself;
  }

  std::set<std::string> declared_;
  bool top_;
};

// Moves the body items of `items` (and of their modules', into those) to
// the end of the list. One type name declared in two bodies, or in a body
// and outside, is refused: one of the two would be read as the other.
std::optional<ModuleFault> hoist_body_items(ast::Nodes& items, bool top = true) {
  BodyItems taken(items, top);
  // Where each type name is declared: "" outside any body.
  std::map<std::string, std::string> declared;
  for (AstNode& item : items) {
    if (auto* mod = item.get_if<ast::ModDef>()) {
      if (auto fault = hoist_body_items(mod->items, false)) return fault;
      continue;
    }
    if (const std::string* name = declared_type_name(item)) declared.try_emplace(*name, "");
    taken.below(item, "");
  }
  for (BodyItem& body_item : taken.found) {
    const std::string* name = declared_type_name(body_item.item);
    if (name) {
      auto [at, fresh] = declared.try_emplace(*name, body_item.function);
      if (!fresh) {
        const std::string& other = at->second;
        const std::string what =
            other.empty() ? fmt::format("the function `{}` declares a type or trait `{}` that is also declared "
                                        "outside it",
                                        body_item.function, *name)
            : other == body_item.function
                ? fmt::format("the function `{}` declares a type or trait `{}` twice", other, *name)
                : fmt::format("the functions `{}` and `{}` both declare a type or trait `{}`", other,
                              body_item.function, *name);
        return ModuleFault{"E6004", what + ": kivo keeps one namespace of types, so rename one"};
      }
    }
    items.push_back(std::move(body_item.item));
  }
  return std::nullopt;
}

// ---- one name defined twice at one level ----------------------------------------

std::optional<ModuleFault> refuse_twice_defined(const ast::Nodes& list, const std::string& where) {
  std::map<std::pair<bool, std::string>, std::string_view> seen;
  for (const AstNode& node : list) {
    const std::optional<Definition> d = definition_of(node);
    if (!d) continue;
    auto [at, fresh] = seen.try_emplace({d->type, *d->name}, d->kind);
    if (fresh) continue;
    return ModuleFault{"E6004", fmt::format("the name `{0}` is defined twice {1}, as `{2} {0}` and as `{3} {0}`: "
                                            "rename one",
                                            *d->name, where, at->second, d->kind)};
  }
  return std::nullopt;
}

// Every level of the tree: the item lists of the program and its modules,
// the members of each impl, and each statement list of a body.
class TwiceDefined {
 public:
  std::optional<ModuleFault> fault;

  void items(const ast::Nodes& list, const std::string& where) {
    check(list, where);
    for (const AstNode& item : list) {
      if (fault) return;
      if (const auto* mod = item.get_if<ast::ModDef>()) {
        items(mod->items, fmt::format("in module `{}`", mod->name));
      } else if (const auto* impl = item.get_if<ast::ImplBlock>()) {
        const std::string block = impl->concept_.empty() ? fmt::format("in `impl {}`", impl->ty)
                                                         : fmt::format("in `impl {} for {}`", impl->concept_, impl->ty);
        check(impl->body, block);
        for (const AstNode& member : impl->body) below(member);
      } else {
        below(item);
      }
    }
  }

 private:
  void check(const ast::Nodes& list, const std::string& where) {
    if (!fault) fault = refuse_twice_defined(list, where);
  }
  void below(const AstNode& node) {
    const auto* def = node.get_if<ast::FuncDef>();
    AstNode& open = const_cast<AstNode&>(node);
    ast::for_each_child_mut(open, {[&](AstNode& child) { below(child); },
                                   [&](ast::Nodes& list) {
                                     if (def) check(list, fmt::format("in the body of `{}`", def->name));
                                     for (const AstNode& n : list) below(n);
                                   }});
  }
};

// ---- functions declared in bodies ------------------------------------------------

// Whether a parameter written `name` or `name: type` (`mut` dropped) binds
// `name`.
bool parameter_binds(std::string_view param, const std::string& name) {
  param = support::trim_white_space(param.substr(0, param.find(':')));
  if (param.starts_with("mut ")) param = support::trim_white_space(param.substr(4));
  return param == name;
}

// Whether a pattern binds `name` anywhere in it.
bool pattern_binds(AstNode& pattern, const std::string& name) {
  if (const auto* var = pattern.get_if<ast::Var>(); var && var->name == name) return true;
  if (const auto* bind = pattern.get_if<ast::BindPattern>(); bind && bind->name == name) return true;
  if (const auto* slice = pattern.get_if<ast::SlicePattern>(); slice && slice->rest_name == name) return true;
  bool found = false;
  ast::for_each_child_mut(pattern, {[&](AstNode& child) { found = found || pattern_binds(child, name); }, {}});
  return found;
}

// Renames the uses of a body's function that see it: every call and name
// below a statement list, except where a binding of the same name (a
// parameter, a closure's parameter, a `let`, a pattern or a loop's
// variable) hides the function, in that binding's scope.
class FunctionUses {
 public:
  FunctionUses(const std::string& old, const std::string& fresh) : old_(old), fresh_(fresh) {}

  // The statements in order, then `last` (a body's trailing value); a
  // `let` binding the name hides it from what follows.
  void list(ast::Nodes& statements, AstNode* last) {
    for (AstNode& statement : statements) {
      node(statement);
      auto* let = statement.get_if<ast::Let>();
      if (let && pattern_binds(*let->pattern, old_)) return;
    }
    if (last) node(*last);
  }

  void node(AstNode& n) {
    if (auto* var = n.get_if<ast::Var>()) {
      if (var->name == old_) var->name = fresh_;
      return;
    }
    if (auto* call = n.get_if<ast::Call>(); call && !call->receiver && call->method == old_) call->method = fresh_;
    if (auto* closure = n.get_if<ast::Closure>()) {
      for (const std::string& param : closure->params)
        if (parameter_binds(param, old_)) return;
      node(*closure->body);
      return;
    }
    if (auto* def = n.get_if<ast::FuncDef>()) {
      for (const auto& param : def->params)
        if (parameter_binds(param.first, old_)) return;
      list(def->body, def->ret_expr ? &**def->ret_expr : nullptr);
      return;
    }
    if (auto* let = n.get_if<ast::Let>()) {
      node(*let->expr);
      return;
    }
    if (auto* loop = n.get_if<ast::For>()) {
      node(*loop->expr);
      if (!pattern_binds(*loop->pattern, old_)) list(loop->body, nullptr);
      return;
    }
    if (auto* if_let = n.get_if<ast::IfLet>()) {
      node(*if_let->expr);
      if (!pattern_binds(*if_let->pattern, old_)) list(if_let->then, nullptr);
      list(if_let->else_, nullptr);
      return;
    }
    if (auto* match = n.get_if<ast::Match>()) {
      node(*match->scrutinee);
      for (ast::MatchArm& arm : match->arms) {
        if (pattern_binds(*arm.pattern, old_)) continue;
        if (arm.guard) node(**arm.guard);
        node(*arm.body);
      }
      return;
    }
    ast::for_each_child_mut(n, {[&](AstNode& child) { node(child); },
                                [&](ast::Nodes& statements) { list(statements, nullptr); }});
  }

 private:
  const std::string& old_;
  const std::string& fresh_;
};

// Where two bodies declare one function name, or a body declares the name
// of a function or method outside any body, each one declared in a body
// takes a name of its own, and the uses in the block that sees it follow.
// Blocks are renamed innermost first, so a function redeclared in an inner
// block keeps its own calls.
class BodyFunctionNames {
 public:
  explicit BodyFunctionNames(ast::Nodes& items) {
    each_item(items, [&](AstNode& item) { count_item(item); });
    for (const auto& [name, count] : in_bodies_) {
      if (count > 1 || at_items_.contains(name)) clashing_.insert(name);
    }
    if (!clashing_.empty()) each_item(items, [&](AstNode& item) { visit(item); });
  }

 private:
  // Each item outside a body: those of modules, and the members of impl
  // blocks and traits, in place of the blocks.
  template <class Each>
  static void each_item(ast::Nodes& items, const Each& each) {
    for (AstNode& item : items) {
      if (auto* mod = item.get_if<ast::ModDef>()) {
        each_item(mod->items, each);
      } else if (auto* impl = item.get_if<ast::ImplBlock>()) {
        for (AstNode& member : impl->body) each(member);
      } else if (auto* concept_ = item.get_if<ast::ConceptDef>()) {
        for (AstNode& member : concept_->methods) each(member);
      } else {
        each(item);
      }
    }
  }
  void count_item(AstNode& item) {
    if (const auto* def = item.get_if<ast::FuncDef>()) at_items_.insert(def->name);
    if (const auto* method = item.get_if<ast::Method>()) at_items_.insert(method->name);
    count_below(item);
  }
  void count_below(AstNode& node) {
    ast::for_each_child_mut(node, {[&](AstNode& child) {
                                     if (const auto* def = child.get_if<ast::FuncDef>()) ++in_bodies_[def->name];
                                     count_below(child);
                                   },
                                   {}});
  }
  void visit(AstNode& node) {
    // A function's last expression is seen by the functions of its body.
    auto* def = node.get_if<ast::FuncDef>();
    AstNode* last = def && def->ret_expr ? &**def->ret_expr : nullptr;
    ast::for_each_child_mut(node, {[&](AstNode& child) { visit(child); },
                                   [&](ast::Nodes& list) { block(list, def && &list == &def->body ? last : nullptr); }});
  }
  void block(ast::Nodes& list, AstNode* last) {
    for (AstNode& node : list) visit(node);
    for (AstNode& node : list) {
      auto* def = node.get_if<ast::FuncDef>();
      if (!def || !clashing_.contains(def->name)) continue;
      const std::string old = def->name;
      const std::string fresh = fmt::format("{}{}{}", old, kBodyMark, ++renamed_);
      def->name = fresh;
      FunctionUses(old, fresh).list(list, last);
    }
  }

  std::set<std::string> at_items_;
  std::map<std::string, int> in_bodies_;
  std::set<std::string> clashing_;
  int renamed_ = 0;
};

}  // namespace

std::optional<ModuleFault> settle_body_items(ast::Nodes& items) {
  if (auto fault = hoist_body_items(items)) return fault;
  TwiceDefined twice;
  twice.items(items, "at the top level");
  if (twice.fault) return twice.fault;
  BodyFunctionNames{items};
  return std::nullopt;
}

std::string written_names(std::string_view text) {
  std::string out;
  size_t from = 0;
  for (size_t at = text.find(kBodyMark); at != std::string_view::npos; at = text.find(kBodyMark, from)) {
    size_t end = at + kBodyMark.size();
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    out.append(text.substr(from, at - from));
    if (end == at + kBodyMark.size()) out.append(kBodyMark);
    from = end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace kivo::frontend::modules

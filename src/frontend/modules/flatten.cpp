// The module tree brought to one list. Names are entered first, for the
// whole tree, so a path may name an item declared further down; then each
// module's items are rewritten in that module's scope and moved out.
// A bare name bound by a pattern, parameter or closure parameter anywhere in
// a function stays the local's, never the module item's of that name.
#include <fmt/format.h>

#include <cctype>
#include <set>

#include "frontend/ast/children.hpp"
#include "frontend/modules/module_scope.hpp"
#include "support/text.hpp"

namespace kivo::frontend::modules {

namespace {

// Always gives at least one segment, so callers may take back() at once: "a::b::f" gives a, b, f,
// a bare "f" gives just f, and empty text gives one empty segment.
ast::Strings split_path(std::string_view text) {
  ast::Strings out;
  for (size_t at = 0;;) {
    const size_t next = text.find("::", at);
    out.emplace_back(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
    if (next == std::string_view::npos) return out;
    at = next + 2;
  }
}

// The names a parameter list or closure parameter text binds.
void add_words(std::string_view text, std::set<std::string>& out) {
  // Takes each run of word characters, whatever stands between them: "(a, b)" gives a and b. A
  // keyword such as `mut` lands in the set as well.
  for (size_t i = 0; i < text.size();) {
    if (!support::is_word_char(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && support::is_word_char(text[j])) ++j;
    out.emplace(text.substr(i, j - i));
    i = j;
  }
}

// Every bare name a pattern binds.
void add_bindings(ast::AstNode& pattern, std::set<std::string>& out) {
  if (const auto* v = pattern.get_if<ast::Var>()) {
    // A name with "::" in a pattern, such as `Color::Red`, refers to an item and binds nothing.
    if (v->name.find("::") == std::string::npos) out.insert(v->name);
    return;
  }
  // There is no return here: the walk below goes on into the children, where a nested pattern may
  // bind further names.
  if (const auto* b = pattern.get_if<ast::BindPattern>()) out.insert(b->name);
  ast::for_each_child_mut(pattern, {[&](ast::AstNode& child) { add_bindings(child, out); }, {}});
}

// The set is flat, with no notion of blocks: a name bound in one arm or loop counts for the whole
// function, before and after that point too.
void collect_locals(ast::AstNode& node, std::set<std::string>& out) {
  if (auto* let = node.get_if<ast::Let>()) add_bindings(*let->pattern, out);
  else if (auto* loop = node.get_if<ast::For>()) add_bindings(*loop->pattern, out);
  else if (auto* if_let = node.get_if<ast::IfLet>()) add_bindings(*if_let->pattern, out);
  else if (auto* match = node.get_if<ast::Match>()) {
    for (ast::MatchArm& arm : match->arms) add_bindings(*arm.pattern, out);
  } else if (const auto* closure = node.get_if<ast::Closure>()) {
    // Cut at the colon so that the type's words do not become locals: "x: Point" gives x. Without
    // a colon, find gives npos and the whole text is taken.
    for (const std::string& p : closure->params) add_words(p.substr(0, p.find(':')), out);
  }
  ast::for_each_child_mut(node, {[&](ast::AstNode& child) { collect_locals(child, out); }, {}});
}

// Gathers names at any depth the child walk reaches. They change no path; they only keep
// refuse_unreached_function from reporting a call that means a function of the body.
void collect_functions(ast::AstNode& node, std::set<std::string>& out) {
  if (const auto* def = node.get_if<ast::FuncDef>()) out.insert(def->name);
  ast::for_each_child_mut(node, {[&](ast::AstNode& child) { collect_functions(child, out); }, {}});
}

class Flattener {
 public:
  // Meant for one call per object, since the table, the output list and the module counter start
  // fresh and are not reset. A fault from build leaves `items` as it was; a fault seen after emit
  // leaves it with items already moved out, so the caller must not go on with the list then.
  std::optional<ModuleFault> run(ast::Nodes& items) {
    table_.modules.push_back(ModuleScope{});
    build(items, 0);
    if (fault_) return fault_;
    emit(items, 0);
    // Neither kind of fault stops emit, so both are read here. A path that failed to resolve is
    // reported ahead of an unreached function, whichever came first in the source.
    if (table_.fault) return table_.fault;
    if (fault_) return fault_;
    items = std::move(out_);
    return std::nullopt;
  }

 private:
  ModuleTable table_;
  ast::Nodes out_;
  // Bare type name to the module that first declared it, over the whole tree. Modules are not
  // entered, so a::util and b::util may both exist.
  std::map<std::string, size_t> type_owner_;
  std::optional<ModuleFault> fault_;
  // The function being rewritten: its module and its locals.
  size_t module_ = 0;
  // Must be refilled for each function and emptied for a constant, or names left from the item
  // before would hide module items.
  std::set<std::string> locals_;
  // The functions its body declares, which its calls may name.
  std::set<std::string> body_functions_;

  // A second declaration in the same module passes here; one in another module is the fault,
  // because types keep their bare names and two would become one. The first clash found is the one
  // kept.
  void enter_type(const std::string& name, bool pub_, size_t module) {
    auto [it, fresh] = type_owner_.try_emplace(name, module);
    if (!fresh && it->second != module && !fault_) {
      fault_ = ModuleFault{"E6004", fmt::format("modules `{}` and `{}` both declare a type or trait `{}`: kivo keeps "
                                                "one namespace of types, so rename one",
                                                table_.display(it->second), table_.display(module), name)};
    }
    table_.modules[module].types.insert_or_assign(name, Entry{Entry::Kind::Type, name, module, 0, pub_});
  }

  // The flat name is the module's prefix and the name: f in module a::b is entered as "a::b::f",
  // at the top level as plain "f".
  void enter_value(const std::string& name, bool pub_, size_t module) {
    const std::string flat = table_.modules[module].prefix + name;
    table_.modules[module].values.insert_or_assign(name, Entry{Entry::Kind::Value, flat, module, 0, pub_});
  }

  // Changes no item, it only fills the table. Impl blocks are not entered, as their functions are
  // reached through the type.
  void build(ast::Nodes& items, size_t module) {
    for (ast::AstNode& item : items) {
      if (const auto* f = item.get_if<ast::FuncDef>()) enter_value(f->name, f->pub_, module);
      else if (const auto* c = item.get_if<ast::ConstDef>()) {
        // `Point::LIMIT` came out of an impl: it belongs to its type.
        if (c->name.find("::") == std::string::npos) enter_value(c->name, c->pub_, module);
      } else if (const auto* s = item.get_if<ast::StructDef>()) enter_type(s->name, s->pub_, module);
      else if (const auto* e = item.get_if<ast::EnumDef>()) enter_type(e->name, e->pub_, module);
      else if (const auto* a = item.get_if<ast::TypeAlias>()) enter_type(a->name, a->pub_, module);
      else if (const auto* t = item.get_if<ast::ConceptDef>()) enter_type(t->name, t->pub_, module);
      else if (const auto* u = item.get_if<ast::Use>()) {
        // The name the import brings in: `use a::f as g` gives g, `use a::f` gives f. For a glob
        // the name is not consulted in lookups.
        std::string name = u->alias.empty() && !u->path.empty() ? u->path.back() : u->alias;
        table_.modules[module].uses.push_back(ScopeUse{u->path, std::move(name), u->pub_, u->glob});
      } else if (auto* m = item.get_if<ast::ModDef>()) {
        // Skipped before an index is given. emit must skip the same modules, or each later one
        // would be rewritten in another module's scope.
        if (is_test_only(*m)) continue;
        // The index is the size before the push, and a module comes before its children: for `mod
        // a { mod b {} } mod c {}` a is 1, b is 2, c is 3. Scopes are reached by index throughout,
        // since a push may move the vector's storage.
        const size_t inner = table_.modules.size();
        table_.modules.push_back(
            ModuleScope{m->name, module, table_.modules[module].prefix + m->name + "::", {}, {}, {}});
        table_.modules[module].types.insert_or_assign(m->name,
                                                      Entry{Entry::Kind::Module, m->name, module, inner, m->pub_});
        build(m->items, inner);
      }
    }
  }

  // Module indices are handed out in `build`'s order, which `emit` repeats.
  size_t next_module_ = 1;

  // A module's items take the place of its `mod`, in source order: `fn x`, `mod m { fn y }`, `fn
  // z` come out as x, m::y, z.
  void emit(ast::Nodes& items, size_t module) {
    for (ast::AstNode& item : items) {
      if (auto* m = item.get_if<ast::ModDef>()) {
        if (is_test_only(*m)) continue;
        // The counter is raised before the call is entered, so the children take the numbers after
        // their parent's, as they did in build.
        emit(m->items, next_module_++);
        continue;
      }
      if (auto* u = item.get_if<ast::Use>()) {
        // The name stays empty because answers looks at just the path and the glob flag. A `use`
        // answered in the tree is dropped: the paths that went through it are rewritten to the
        // full name.
        ScopeUse use{u->path, "", u->pub_, u->glob};
        // What the tree does not answer is the module loader's.
        if (!table_.answers(module, use)) out_.push_back(std::move(item));
        continue;
      }
      rewrite_item(item, module);
      out_.push_back(std::move(item));
    }
  }

  void rewrite_item(ast::AstNode& item, size_t module) {
    module_ = module;
    // The reference stays valid through the rewriting, since modules are added in build alone.
    const std::string& prefix = table_.modules[module].prefix;
    if (auto* f = item.get_if<ast::FuncDef>()) {
      rewrite_function(*f);
      f->name = prefix + f->name;
    } else if (auto* c = item.get_if<ast::ConstDef>()) {
      locals_.clear();
      c->ty = rewrite_type(c->ty);
      rewrite(*c->value);
      // A constant out of an impl, such as `Point::LIMIT`, keeps its name, because its type keeps
      // its bare name too.
      if (c->name.find("::") == std::string::npos) c->name = prefix + c->name;
    } else if (auto* s = item.get_if<ast::StructDef>()) {
      for (auto& field : s->fields) field.second = rewrite_type(field.second);
    } else if (auto* e = item.get_if<ast::EnumDef>()) {
      for (auto& variant : e->variants)
        for (std::string& field : variant.second) field = rewrite_type(field);
    } else if (auto* a = item.get_if<ast::TypeAlias>()) {
      a->ty = rewrite_type(a->ty);
    } else if (auto* impl = item.get_if<ast::ImplBlock>()) {
      impl->ty = rewrite_type(impl->ty);
      for (ast::AstNode& member : impl->body) {
        // Methods get no prefix: they are known by their type, whose name is unique over the tree.
        if (auto* f = member.get_if<ast::FuncDef>()) rewrite_function(*f);
      }
    } else if (auto* t = item.get_if<ast::ConceptDef>()) {
      for (ast::AstNode& member : t->methods) {
        if (auto* f = member.get_if<ast::FuncDef>()) rewrite_function(*f);
      }
    }
  }

  // All locals must be known before the first statement is rewritten, since a name bound near the
  // end hides the module's item from the start of the body.
  void rewrite_function(ast::FuncDef& f) {
    locals_.clear();
    for (auto& [name, type] : f.params) {
      add_words(name, locals_);
      type = rewrite_type(type);
    }
    f.ret = rewrite_type(f.ret);
    for (ast::GenericParam& g : f.generics) {
      if (auto* t = std::get_if<ast::GenericParam::Type>(&g))
        for (std::string& bound : t->bounds) bound = rewrite_type(bound);
    }
    body_functions_.clear();
    for (ast::AstNode& stmt : f.body) {
      collect_locals(stmt, locals_);
      collect_functions(stmt, body_functions_);
    }
    if (f.ret_expr) collect_locals(**f.ret_expr, locals_);
    // A pattern's capitalised name that a constant or static answers is
    // that item, as in Rust, not a new binding.
    std::erase_if(locals_, [&](const std::string& name) {
      if (!std::isupper(static_cast<unsigned char>(name[0]))) return false;
      // Asks the table directly: the resolve of this class would answer nullopt for the name,
      // which is still in locals_. With `const LIMIT` in module a, a pattern's LIMIT leaves the
      // set and can become `a::LIMIT`, while a tuple struct's name resolves to a type and stays.
      std::optional<Resolved> r = table_.resolve(module_, {name}, Space::Value);
      return r && r->entry.kind == Entry::Kind::Value;
    });
    for (ast::AstNode& stmt : f.body) rewrite(stmt);
    if (f.ret_expr) rewrite(**f.ret_expr);
  }

  // A bare call in a module of a function only the top level declares:
  // later stages, which know one namespace, would find it, Rust does not.
  void refuse_unreached_function(const std::string& name) {
    // At the top level the bare name is in scope anyway, and a local or a function of the body may
    // be what is called.
    if (module_ == 0 || fault_ || locals_.contains(name) || body_functions_.contains(name)) return;
    // A `use` of the library (`use std::mem::swap;`, `use std::mem::*;`)
    // may be what the name means.
    for (const ScopeUse& use : table_.modules[module_].uses)
      if (use.glob || use.name == name) return;
    const auto& top = table_.modules[0].values;
    auto it = top.find(name);
    // A name the top level does not declare either is left as written, without a fault.
    if (it == top.end() || it->second.kind != Entry::Kind::Value) return;
    fault_ = ModuleFault{"E3004", fmt::format("Undefined name: `{}` is not in scope in module `{}`: the function is "
                                              "declared at the top level, so call it as `super::{}` or `crate::{}`, "
                                              "or bring it in with `use`",
                                              name, table_.display(module_), name, name)};
  }

  std::optional<Resolved> resolve(const ast::Strings& path, Space space) {
    // A local hides a path of one segment only: with a local `m`, `m::f` is still looked up as a
    // path.
    if (path.size() == 1 && locals_.contains(path[0])) return std::nullopt;
    return table_.resolve(module_, path, space);
  }

  // A value's path as the later stages know it, or nullopt to leave it.
  std::optional<std::string> value_name(const ast::Strings& path) {
    std::optional<Resolved> r = resolve(path, Space::Value);
    // A type is let through, because a tuple struct's name is also its constructor:
    // `shapes::Point` becomes `Point`, and `shapes::Shape::Circle` becomes `Shape::Circle`. A path
    // that ends at a module, such as `super` alone, names no value.
    if (!r || r->entry.kind == Entry::Kind::Module) return std::nullopt;
    return r->text();
  }

  std::optional<std::string> type_name(const ast::Strings& path) {
    std::optional<Resolved> r = resolve(path, Space::Type);
    if (!r || r->entry.kind != Entry::Kind::Type) return std::nullopt;
    return r->text();
  }

  // The node is rewritten first and its children after, so arguments moved into a new node are
  // still visited.
  void rewrite(ast::AstNode& node) {
    if (auto* call = node.get_if<ast::Call>(); call && !call->receiver) {
      for (std::string& t : call->type_args) t = rewrite_type(t);
      std::optional<std::string> name = value_name({call->method});
      // In module a::b a call `f()` of its own function resolves to "a::b::f" and becomes a path
      // call with path a, b and method f. A top-level function resolves to its own name and stays
      // a plain call.
      if (name && *name != call->method) {
        ast::Strings path = split_path(*name);
        std::string method = path.back();
        path.pop_back();
        ast::PathCall qualified{std::move(path), std::move(method), std::move(call->args),
                                std::move(call->type_args)};
        // The arguments are moved out before this line because the assignment destroys the old
        // call; `call` must not be used after it.
        node = std::move(qualified);
      } else if (!name) {
        refuse_unreached_function(call->method);
      }
    } else if (auto* path_call = node.get_if<ast::PathCall>()) {
      for (std::string& t : path_call->type_args) t = rewrite_type(t);
      ast::Strings path = path_call->path;
      // The method is joined to the path to be resolved as one: `super::f()` in a::b is looked up
      // as super, f, resolves to "a::f" and is split again into path a and method f. If the target
      // is at the top level, the path ends up empty.
      path.push_back(path_call->method);
      if (auto name = value_name(path)) {
        path = split_path(*name);
        path_call->method = path.back();
        path.pop_back();
        path_call->path = std::move(path);
      }
    } else if (auto* var = node.get_if<ast::Var>()) {
      if (auto name = value_name(split_path(var->name))) var->name = *name;
    } else if (auto* lit = node.get_if<ast::StructLit>()) {
      if (auto name = type_name(split_path(lit->variant))) lit->variant = *name;
    } else if (auto* pattern = node.get_if<ast::StructPattern>()) {
      const ast::Strings path = split_path(pattern->variant);
      // Values are tried first because a variant brought in by `use shapes::Shape::Circle;` is
      // found in that space alone; `Circle { .. }` then becomes `Shape::Circle { .. }`.
      if (auto name = value_name(path)) pattern->variant = *name;
      else if (auto type = type_name(path)) pattern->variant = *type;
    } else if (auto* let = node.get_if<ast::Let>()) {
      if (let->ty) let->ty = rewrite_type(*let->ty);
    } else if (auto* cast = node.get_if<ast::Cast>()) {
      cast->ty = rewrite_type(cast->ty);
    } else if (auto* annotated = node.get_if<ast::TypeAnnotatedPattern>()) {
      annotated->ty = rewrite_type(annotated->ty);
    } else if (auto* closure = node.get_if<ast::Closure>()) {
      for (std::string& p : closure->params) {
        // The type is trimmed and one space put back, so "x: a::T" becomes "x: T". A parameter
        // without a type stays as it is.
        if (size_t colon = p.find(':'); colon != std::string::npos)
          p = p.substr(0, colon + 1) + " " + rewrite_type(std::string(support::trim_white_space(p.substr(colon + 1))));
      }
    }
    ast::for_each_child_mut(node, {[&](ast::AstNode& child) { rewrite(child); }, {}});
  }

  // Leaves locals_ out of account, unlike type_name: a word in a type's text cannot mean a
  // variable.
  std::optional<std::string> type_name_in_text(const ast::Strings& path) {
    std::optional<Resolved> r = table_.resolve(module_, path, Space::Type);
    if (!r || r->entry.kind != Entry::Kind::Type) return std::nullopt;
    return r->text();
  }

  // Each `a::b::T` (or an imported `P`) in a type's text, written as the
  // bare type it names.
  std::string rewrite_type(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
      if (!support::is_word_char(text[i]) || (i > 0 && support::is_word_char(text[i - 1]))) {
        out += text[i++];
        continue;
      }
      size_t j = i;
      for (;;) {
        while (j < text.size() && support::is_word_char(text[j])) ++j;
        // "::" continues the path only when a word follows: in "Vec::<a::T>" the first path ends
        // at Vec, the "::<" is copied, and a::T is a path of its own. The length test keeps j + 2
        // in range.
        if (j + 2 < text.size() && text.compare(j, 2, "::") == 0 && support::is_word_char(text[j + 2])) {
          j += 2;
          continue;
        }
        break;
      }
      const std::string written = text.substr(i, j - i);
      std::optional<std::string> name;
      // A number, such as the length in "[a::T; 4]", is no name and is copied unasked.
      if (!std::isdigit(static_cast<unsigned char>(written[0])))
        name = type_name_in_text(split_path(written));
      // What is no type of the tree stays as written: "Vec<a::b::T>" becomes "Vec<T>", with Vec
      // unresolved.
      out += name ? *name : written;
      i = j;
    }
    return out;
  }
};

}  // namespace

std::optional<ModuleFault> flatten_modules(ast::Nodes& items) {
  bool has_modules = false;
  for (const ast::AstNode& item : items) {
    const auto* use = item.get_if<ast::Use>();
    // A plain private `use` gives no reason to run, as it brings in its last segment unchanged. A
    // test-only module does count, since it is emit that drops it from the list.
    has_modules = has_modules || item.is<ast::ModDef>() || (use && (use->glob || !use->alias.empty() || use->pub_));
  }
  // A program of one module has nothing to bring together.
  if (!has_modules) return std::nullopt;
  return Flattener{}.run(items);
}

}  // namespace kivo::frontend::modules

// Names a program reaches that Rust gives it no way to reach: a library
// name no `use` brings in, an impl of a type nobody declares, a `self`
// parameter on a free function, and a `main` written inside another
// function. Later stages know these names anyway (the library's types are
// known everywhere, and an impl registers its type), so the program would
// run although Rust refuses it.
// Needs: the items as parsed, module files loaded, nothing moved yet.
// Guarantees: nothing is changed; the first such name is the fault.
// Imports are read loosely: a name any `use` of the program brings in, in
// any module, counts as imported everywhere, so only a program with no such
// `use` at all is refused.
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>
#include <string_view>

#include "frontend/ast/children.hpp"
#include "frontend/modules/module_tree.hpp"
#include "support/text.hpp"

namespace kivo::frontend::modules {

namespace {

// A library name outside Rust's prelude. A module (`fmt`) is only a name
// at the head of a longer path (`fmt::Display`); a type or trait is a name
// wherever it stands.
struct LibraryName {
  std::string_view name;
  std::string_view home;       // the module a `use` takes it from
  std::string_view other_home;  // a second module that has it, or empty
  bool module = false;
};

constexpr std::array kLibraryNames = {
    LibraryName{"HashMap", "std::collections", ""},
    LibraryName{"HashSet", "std::collections", ""},
    LibraryName{"BTreeMap", "std::collections", ""},
    LibraryName{"BTreeSet", "std::collections", ""},
    LibraryName{"VecDeque", "std::collections", ""},
    LibraryName{"BinaryHeap", "std::collections", ""},
    LibraryName{"LinkedList", "std::collections", ""},
    LibraryName{"Entry", "std::collections::hash_map", "std::collections::btree_map"},
    LibraryName{"Ordering", "std::cmp", ""},
    LibraryName{"Reverse", "std::cmp", ""},
    LibraryName{"Rc", "std::rc", ""},
    LibraryName{"Weak", "std::rc", "std::sync"},
    LibraryName{"RefCell", "std::cell", ""},
    LibraryName{"Cell", "std::cell", ""},
    LibraryName{"Arc", "std::sync", ""},
    LibraryName{"Mutex", "std::sync", ""},
    LibraryName{"RwLock", "std::sync", ""},
    LibraryName{"Sender", "std::sync::mpsc", ""},
    LibraryName{"Receiver", "std::sync::mpsc", ""},
    LibraryName{"JoinHandle", "std::thread", ""},
    LibraryName{"Display", "std::fmt", ""},
    LibraryName{"Debug", "std::fmt", ""},
    LibraryName{"Formatter", "std::fmt", ""},
    LibraryName{"Write", "std::io", "std::fmt"},
    LibraryName{"Read", "std::io", ""},
    LibraryName{"BufRead", "std::io", ""},
    LibraryName{"FromStr", "std::str", ""},
    LibraryName{"ParseIntError", "std::num", ""},
    LibraryName{"ParseFloatError", "std::num", ""},
    LibraryName{"Wrapping", "std::num", ""},
    LibraryName{"Add", "std::ops", ""},
    LibraryName{"Sub", "std::ops", ""},
    LibraryName{"Mul", "std::ops", ""},
    LibraryName{"Div", "std::ops", ""},
    LibraryName{"Rem", "std::ops", ""},
    LibraryName{"Neg", "std::ops", ""},
    LibraryName{"Not", "std::ops", ""},
    LibraryName{"AddAssign", "std::ops", ""},
    LibraryName{"SubAssign", "std::ops", ""},
    LibraryName{"MulAssign", "std::ops", ""},
    LibraryName{"DivAssign", "std::ops", ""},
    LibraryName{"RemAssign", "std::ops", ""},
    LibraryName{"BitAnd", "std::ops", ""},
    LibraryName{"BitOr", "std::ops", ""},
    LibraryName{"BitXor", "std::ops", ""},
    LibraryName{"Shl", "std::ops", ""},
    LibraryName{"Shr", "std::ops", ""},
    LibraryName{"Index", "std::ops", ""},
    LibraryName{"IndexMut", "std::ops", ""},
    LibraryName{"Deref", "std::ops", ""},
    LibraryName{"DerefMut", "std::ops", ""},
    LibraryName{"Hash", "std::hash", ""},
    LibraryName{"Hasher", "std::hash", ""},
    LibraryName{"Error", "std::error", ""},
    LibraryName{"Instant", "std::time", ""},
    LibraryName{"Duration", "std::time", ""},
    LibraryName{"Peekable", "std::iter", ""},
    LibraryName{"PhantomData", "std::marker", ""},
    LibraryName{"Cow", "std::borrow", ""},
    LibraryName{"Any", "std::any", ""},
    LibraryName{"fmt", "std", "", true},
    LibraryName{"io", "std", "", true},
    LibraryName{"mem", "std", "", true},
    LibraryName{"cmp", "std", "", true},
    LibraryName{"collections", "std", "", true},
    LibraryName{"hash_map", "std::collections", "", true},
    LibraryName{"btree_map", "std::collections", "", true},
    LibraryName{"rc", "std", "", true},
    LibraryName{"cell", "std", "", true},
    LibraryName{"sync", "std", "", true},
    LibraryName{"mpsc", "std::sync", "", true},
    LibraryName{"thread", "std", "", true},
    LibraryName{"ops", "std", "", true},
    LibraryName{"num", "std", "", true},
    LibraryName{"hash", "std", "", true},
    LibraryName{"iter", "std", "", true},
    LibraryName{"time", "std", "", true},
    LibraryName{"process", "std", "", true},
    LibraryName{"env", "std", "", true},
    LibraryName{"error", "std", "", true},
    LibraryName{"convert", "std", "", true},
    LibraryName{"ptr", "std", "", true},
    LibraryName{"marker", "std", "", true},
    LibraryName{"borrow", "std", "", true},
    LibraryName{"any", "std", "", true},
    LibraryName{"fs", "std", "", true},
};

const LibraryName* library_name(std::string_view name) {
  for (const LibraryName& entry : kLibraryNames)
    if (entry.name == name) return &entry;
  return nullptr;
}

bool is_receiver(std::string_view param) {
  return param == "self" || param == "&self" || param == "&mut self" || param == "mut self";
}

bool is_capitalised(std::string_view name) {
  return !name.empty() && std::isupper(static_cast<unsigned char>(name[0]));
}

std::string_view path_head(std::string_view path) { return path.substr(0, path.find("::")); }

class NameCheck {
 public:
  std::optional<ModuleFault> run(ast::Nodes& items) {
    for (ast::AstNode& item : items) gather(item);
    if (auto fault = misplaced_main(items)) return fault;
    for (ast::AstNode& item : items) {
      check_free_functions(item);
      check(item);
      if (fault_) return fault_;
    }
    return fault_;
  }

 private:
  std::set<std::string, std::less<>> own_, imported_;
  bool macros_ = false;
  // The functions around the node at hand, outermost first.
  std::vector<const ast::FuncDef*> functions_;
  // Types declared outside every function, and those declared in a body
  // with the functions whose bodies declare them.
  std::set<std::string, std::less<>> outer_types_;
  std::map<std::string, std::set<const ast::FuncDef*>, std::less<>> body_types_;
  // Generic parameters and enum variants: names that may mean something
  // else than a body's type of the same name.
  std::set<std::string, std::less<>> other_meanings_;
  std::optional<ModuleFault> fault_;

  void refuse(std::string code, std::string message) {
    if (!fault_) fault_ = ModuleFault{std::move(code), std::move(message)};
  }

  void own_generics(const ast::Generics& generics) {
    for (const ast::GenericParam& g : generics) {
      own_.insert(g.name());
      other_meanings_.insert(g.name());
    }
  }

  void import(const ast::Use& use) {
    if (!use.glob) {
      if (!use.alias.empty()) own_.insert(use.alias);
      else if (!use.path.empty()) imported_.insert(use.path.back());
      return;
    }
    std::string module = support::join(use.path, "::");
    if (module == "std::io::prelude") module = "std::io";
    for (const LibraryName& entry : kLibraryNames)
      if (entry.home == module || entry.other_home == module) imported_.insert(std::string(entry.name));
  }

  void declare_type(const std::string& name) {
    own_.insert(name);
    if (functions_.empty()) outer_types_.insert(name);
    else body_types_[name].insert(functions_.back());
  }

  // Every name of a type, trait, module or variant the program declares or
  // imports, in any module or body. Functions and constants are values,
  // which no library type or module name can mean (a method `fmt` leaves
  // `fmt::Formatter` needing its `use`).
  void gather(ast::AstNode& node) {
    if (const auto* mod = node.get_if<ast::ModDef>()) {
      if (is_test_only(*mod)) return;
      own_.insert(mod->name);
    } else if (const auto* use = node.get_if<ast::Use>()) {
      import(*use);
    } else if (const auto* s = node.get_if<ast::StructDef>()) {
      declare_type(s->name);
      own_generics(s->generics);
    } else if (const auto* e = node.get_if<ast::EnumDef>()) {
      declare_type(e->name);
      own_generics(e->generics);
      for (const auto& variant : e->variants) {
        own_.insert(variant.first);
        other_meanings_.insert(variant.first);
      }
    } else if (const auto* a = node.get_if<ast::TypeAlias>()) {
      declare_type(a->name);
    } else if (const auto* t = node.get_if<ast::ConceptDef>()) {
      declare_type(t->name);
      own_generics(t->generics);
    } else if (const auto* f = node.get_if<ast::FuncDef>()) {
      own_generics(f->generics);
    } else if (const auto* m = node.get_if<ast::Method>()) {
      own_generics(m->generics);
    } else if (const auto* impl = node.get_if<ast::ImplBlock>()) {
      own_generics(impl->generics);
      for (const auto& associated : impl->associated_types) own_.insert(associated.first);
    } else if (const auto* associated = node.get_if<ast::AssociatedType>()) {
      own_.insert(associated->name);
    } else if (node.is<ast::MacroDef>()) {
      // Its expansions may declare types.
      macros_ = true;
    }
    const auto* function = node.get_if<ast::FuncDef>();
    if (function != nullptr) functions_.push_back(function);
    ast::for_each_child_mut(node, {[&](ast::AstNode& child) { gather(child); }, {}});
    if (function != nullptr) functions_.pop_back();
  }

  // A `fn main` written only inside another function is no program's entry.
  std::optional<ModuleFault> misplaced_main(ast::Nodes& items) {
    for (const ast::AstNode& item : items) {
      const auto* def = item.get_if<ast::FuncDef>();
      if (def != nullptr && def->name == "main") return std::nullopt;
      // Items a macro writes are not known yet: one of them may be `main`.
      if (item.is<ast::MacroCall>() || item.is<ast::ExprStmt>()) return std::nullopt;
    }
    for (ast::AstNode& item : items) {
      auto* def = item.get_if<ast::FuncDef>();
      if (def == nullptr) continue;
      bool found = false;
      for (ast::AstNode& stmt : def->body) found = found || defines_main(stmt);
      if (def->ret_expr) found = found || defines_main(**def->ret_expr);
      if (found) {
        return ModuleFault{"E4001", fmt::format("No main function found: `main` is written inside the body of `{}`, "
                                                "and only a `main` at the top level of the program runs",
                                                def->name)};
      }
    }
    return std::nullopt;
  }

  static bool defines_main(ast::AstNode& node) {
    if (const auto* def = node.get_if<ast::FuncDef>(); def != nullptr && def->name == "main") return true;
    bool found = false;
    ast::for_each_child_mut(node, {[&](ast::AstNode& child) { found = found || defines_main(child); }, {}});
    return found;
  }

  // Functions outside impls and traits take no `self`.
  void check_free_functions(ast::AstNode& node) {
    if (node.is<ast::ImplBlock>() || node.is<ast::ConceptDef>()) return;
    if (const auto* mod = node.get_if<ast::ModDef>(); mod != nullptr && is_test_only(*mod)) return;
    if (const auto* def = node.get_if<ast::FuncDef>(); def != nullptr && !def->params.empty() &&
                                                       is_receiver(def->params.front().first)) {
      refuse("E1001", fmt::format("Parse error: `fn {}` takes `{}`, but only a function of an impl or a trait "
                                  "has a `self` parameter",
                                  def->name, def->params.front().first));
      return;
    }
    ast::for_each_child_mut(node, {[&](ast::AstNode& child) { check_free_functions(child); }, {}});
  }

  bool in_scope(std::string_view name) const { return own_.contains(name) || imported_.contains(name); }

  // A type a function's body declares is a name in that body alone.
  void check_body_type(std::string_view name) {
    auto declared = body_types_.find(name);
    if (declared == body_types_.end() || outer_types_.contains(name) || other_meanings_.contains(name)) return;
    for (const ast::FuncDef* function : functions_)
      if (declared->second.contains(function)) return;
    const ast::FuncDef* owner = *declared->second.begin();
    refuse("E3004", fmt::format("Undefined name: `{}` is declared inside the body of `{}` and is not in scope "
                                "outside it",
                                name, owner->name));
  }

  // `head` stands first in a path; `more`: more segments follow it.
  void check_head(std::string_view head, bool more) {
    check_body_type(head);
    const LibraryName* entry = library_name(head);
    if (entry == nullptr || (entry->module && !more) || in_scope(head)) return;
    std::string use = fmt::format("use {}::{};", entry->home, entry->name);
    if (!entry->other_home.empty()) use += fmt::format("` or `use {}::{};", entry->other_home, entry->name);
    refuse("E3004", fmt::format("Undefined name: `{}` is not in scope: add `{}` or write its whole path", head, use));
  }

  void check_path(std::string_view path) {
    if (!path.empty()) check_head(path_head(path), path.find("::") != std::string_view::npos);
  }

  // Each path that starts in a type's text (not the segments after `::`,
  // nor a lifetime).
  void check_type(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
      if (!support::is_word_char(text[i])) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j < text.size() && support::is_word_char(text[j])) ++j;
      const bool after_path = i >= 2 && text.substr(i - 2, 2) == "::";
      const bool lifetime = i >= 1 && text[i - 1] == '\'';
      const bool digits = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
      if (!after_path && !lifetime && !digits) check_head(text.substr(i, j - i), text.substr(j, 2) == "::");
      i = j;
    }
  }

  // An impl of a type the program does not declare, and the library does
  // not have, would declare the type itself.
  void check_impl_target(std::string_view ty) {
    static constexpr std::array<std::string_view, 5> kPreludeTypes = {"Vec", "Option", "Result", "Box", "String"};
    size_t end = 0;
    while (end < ty.size() && support::is_word_char(ty[end])) ++end;
    const std::string_view name = ty.substr(0, end);
    if (macros_ || !is_capitalised(name) || ty.substr(end, 2) == "::" || in_scope(name) || library_name(name) ||
        std::ranges::find(kPreludeTypes, name) != kPreludeTypes.end()) {
      return;
    }
    refuse("E2010", fmt::format("Undefined type: `impl` for `{}`, which the program does not declare", name));
  }

  void check_generics(const ast::Generics& generics) {
    for (const ast::GenericParam& g : generics) {
      if (const auto* t = std::get_if<ast::GenericParam::Type>(&g))
        for (const std::string& bound : t->bounds) check_type(bound);
      else if (const auto* c = std::get_if<ast::GenericParam::Const>(&g)) check_type(c->ty);
    }
  }

  void check_where(const ast::WhereClauses& clauses) {
    for (const auto& [ty, bounds] : clauses) {
      check_type(ty);
      for (const std::string& bound : bounds) check_type(bound);
    }
  }

  void check_signature(const ast::Params& params, const std::string& ret) {
    for (const auto& param : params) check_type(param.second);
    check_type(ret);
  }

  void check(ast::AstNode& node) {
    if (fault_) return;
    if (const auto* mod = node.get_if<ast::ModDef>(); mod != nullptr && is_test_only(*mod)) return;
    if (const auto* f = node.get_if<ast::FuncDef>()) {
      check_signature(f->params, f->ret);
      check_generics(f->generics);
      check_where(f->where_clauses);
    } else if (const auto* m = node.get_if<ast::Method>()) {
      check_signature(m->params, m->ret);
      check_generics(m->generics);
      check_where(m->where_clauses);
    } else if (const auto* x = node.get_if<ast::ExternFunc>()) {
      check_signature(x->params, x->ret);
    } else if (const auto* s = node.get_if<ast::StructDef>()) {
      for (const auto& field : s->fields) check_type(field.second);
      check_generics(s->generics);
      check_where(s->where_clauses);
    } else if (const auto* e = node.get_if<ast::EnumDef>()) {
      for (const auto& variant : e->variants)
        for (const std::string& field : variant.second) check_type(field);
      check_generics(e->generics);
      check_where(e->where_clauses);
    } else if (const auto* a = node.get_if<ast::TypeAlias>()) {
      check_type(a->ty);
    } else if (const auto* t = node.get_if<ast::ConceptDef>()) {
      for (const std::string& super : t->supertraits) check_type(super);
      check_generics(t->generics);
      check_where(t->where_clauses);
    } else if (const auto* impl = node.get_if<ast::ImplBlock>()) {
      check_type(impl->written_concept);
      check_type(impl->ty);
      check_impl_target(impl->ty);
      check_generics(impl->generics);
      check_where(impl->where_clauses);
      for (const auto& associated : impl->associated_types) check_type(associated.second);
    } else if (const auto* associated = node.get_if<ast::AssociatedType>()) {
      for (const std::string& bound : associated->bounds) check_type(bound);
      if (associated->default_) check_type(*associated->default_);
    } else if (const auto* c = node.get_if<ast::ConstDef>()) {
      check_type(c->ty);
    } else if (const auto* call = node.get_if<ast::Call>()) {
      for (const std::string& t : call->type_args) check_type(t);
      // `Reverse(x)`: a library tuple struct built by its bare name.
      if (!call->receiver && is_capitalised(call->method)) check_path(call->method);
    } else if (const auto* path_call = node.get_if<ast::PathCall>()) {
      for (const std::string& t : path_call->type_args) check_type(t);
      if (!path_call->path.empty()) check_head(path_call->path.front(), true);
    } else if (const auto* var = node.get_if<ast::Var>()) {
      if (var->name.find("::") != std::string::npos) check_path(var->name);
    } else if (const auto* lit = node.get_if<ast::StructLit>()) {
      check_path(lit->variant);
    } else if (const auto* pattern = node.get_if<ast::StructPattern>()) {
      check_path(pattern->variant);
    } else if (const auto* let = node.get_if<ast::Let>()) {
      if (let->ty) check_type(*let->ty);
    } else if (const auto* cast = node.get_if<ast::Cast>()) {
      check_type(cast->ty);
    } else if (const auto* annotated = node.get_if<ast::TypeAnnotatedPattern>()) {
      check_type(annotated->ty);
    } else if (const auto* closure = node.get_if<ast::Closure>()) {
      for (const std::string& p : closure->params)
        if (size_t colon = p.find(':'); colon != std::string::npos) check_type(std::string_view(p).substr(colon + 1));
      check_type(closure->ret);
    } else if (const auto* array = node.get_if<ast::DynamicArrayLit>()) {
      check_type(array->elem_type);
    }
    const auto* function = node.get_if<ast::FuncDef>();
    if (function != nullptr) functions_.push_back(function);
    ast::for_each_child_mut(node, {[&](ast::AstNode& child) { check(child); }, {}});
    if (function != nullptr) functions_.pop_back();
  }
};

}  // namespace

std::optional<ModuleFault> refuse_names_out_of_scope(ast::Nodes& items) { return NameCheck{}.run(items); }

}  // namespace kivo::frontend::modules

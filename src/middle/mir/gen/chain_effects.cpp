// Whether an adapter's closure does something the rest of the program can
// see. A chain whose closures only compute may be walked ahead of the code
// that asks for its elements (gathered where it is made, returned or held);
// one whose closures print, stop the program or change a value they do not
// own must run them in Rust's order or be refused.
#include <cctype>
#include <set>
#include <string_view>

#include "frontend/ast/children.hpp"
#include "frontend/macro_expand.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/text.hpp"

namespace kivo::middle::mir::gen {

namespace {

// The identifiers of a parameter or pattern text (`mut n`, `&(a, b): &(i32, i32)`).
void words_of(std::string_view text, std::set<std::string>& out) {
  text = text.substr(0, text.find(':'));
  std::string word;
  for (char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else {
      if (!word.empty() && word != "mut" && word != "ref") out.insert(word);
      word.clear();
    }
  }
  if (!word.empty() && word != "mut" && word != "ref") out.insert(word);
}

// The variable a place is rooted in; empty for a place written through a
// dereference (`*r = ..`), which reaches a value the closure does not own.
std::string place_root(const ast::AstNode& place) {
  const ast::AstNode* at = &place;
  for (;;) {
    if (const auto* field = at->get_if<ast::FieldAccess>()) {
      at = &*field->base;
    } else if (const auto* sub = at->get_if<ast::Subscript>()) {
      at = &*sub->base;
    } else if (const auto* var = at->get_if<ast::Var>()) {
      return var->name;
    } else {
      return {};
    }
  }
}

// The receiver a method call changes is rooted in, as `place_root`; also
// through calls (`m.entry(k).or_insert(0)`).
std::string receiver_root(const ast::AstNode& receiver) {
  const ast::AstNode* at = &receiver;
  while (const auto* inner = at->get_if<ast::Call>()) {
    if (!inner->receiver) return {};
    at = &**inner->receiver;
  }
  return place_root(*at);
}

bool changes_its_receiver(std::string_view m) {
  static const std::set<std::string_view> kChanging = {
      "push", "push_str", "push_back", "push_front", "pop", "pop_back", "pop_front", "insert", "remove",
      "extend", "extend_from_slice", "append", "clear", "truncate", "retain", "dedup", "sort", "sort_by",
      "sort_by_key", "sort_unstable", "reverse", "swap", "drain", "entry", "get_mut", "resize", "fill",
      "swap_remove", "split_off", "take", "replace", "get_or_insert", "get_or_insert_with", "or_insert",
      "or_insert_with", "or_default", "next", "next_back", "nth", "by_ref", "set", "borrow_mut", "send",
      "recv", "lock", "write", "flush", "read_line", "fetch_add", "fetch_sub", "store", "and_modify",
      "iter_mut", "values_mut", "last_mut", "first_mut", "make_ascii_uppercase", "make_ascii_lowercase"};
  return kChanging.count(m) != 0;
}

class Effects {
 public:
  explicit Effects(const Declarations* declarations) : declarations_(declarations) {}

  bool of_callable(const ast::AstNode& node) {
    if (const auto* closure = node.get_if<ast::Closure>()) {
      std::set<std::string> owned;
      for (const std::string& p : closure->params) words_of(p, owned);
      return of(*closure->body, owned);
    }
    // `map(step)`: the program's function named as the closure.
    if (const auto* var = node.get_if<ast::Var>()) {
      if (declarations_ == nullptr) return true;
      if (const ast::FuncDef* def = declarations_->definition_of(var->name)) return of_function(*def);
      // A closure kept in a variable: its code is not at hand here.
      return true;
    }
    return false;
  }

 private:
  const Declarations* declarations_;
  std::set<const ast::FuncDef*> followed_;

  bool of_function(const ast::FuncDef& def) {
    if (!followed_.insert(&def).second) return false;
    // What the function changes through its `&mut self` is the caller's
    // to judge (the receiver of the call); a write through any other
    // reference counts here.
    std::set<std::string> owned;
    for (const auto& param : def.params) words_of(param.first, owned);
    for (const ast::AstNode& s : def.body)
      if (of(s, owned)) return true;
    return def.ret_expr && of(**def.ret_expr, owned);
  }

  bool of_named(const std::string& name) {
    if (declarations_ == nullptr) return true;
    if (const ast::FuncDef* def = declarations_->definition_of(name)) return of_function(*def);
    return false;
  }

  bool of(const ast::AstNode& node, std::set<std::string>& owned) {
    if (const auto* let = node.get_if<ast::Let>()) {
      if (of(*let->expr, owned)) return true;
      std::set<std::string> bound;
      collect_pattern_names(*let->pattern, bound);
      owned.insert(bound.begin(), bound.end());
      return false;
    }
    if (const auto* macro = node.get_if<ast::MacroCall>()) {
      if (macro->name != "format" && macro->name != "vec" && macro->name != "matches") return true;
    }
    if (const auto* assign = node.get_if<ast::Assign>()) {
      const std::string root = place_root(*assign->target);
      if (root.empty() || owned.count(root) == 0) return true;
    }
    if (const auto* assign = node.get_if<ast::AssignOp>()) {
      const std::string root = place_root(*assign->target);
      if (root.empty() || owned.count(root) == 0) return true;
    }
    if (const auto* borrow = node.get_if<ast::UnaryOp>(); borrow && borrow->op == "&mut") {
      const std::string root = place_root(*borrow->expr);
      if (root.empty() || owned.count(root) == 0) return true;
    }
    if (const auto* call = node.get_if<ast::Call>()) {
      if (!call->receiver) {
        const std::string& name = call->method;
        if (name == frontend::macro_expand::kTextByType || name == frontend::macro_expand::kVectorRepeat) {
          // formatting and `vec![x; n]` compute a value
        } else if (name.starts_with("__") || name == "panic" || name == "print" || name == "println" ||
                   name == "eprint" || name == "eprintln" || name == "drop" || name == "exit") {
          return true;
        } else if (of_named(name)) {
          return true;
        }
      } else {
        bool changing = changes_its_receiver(call->method);
        if (declarations_ != nullptr) {
          for (const std::string& owner : declarations_->method_owners(call->method)) {
            const ast::FuncDef* def = declarations_->definition_of(owner + "::" + call->method);
            if (def == nullptr) continue;
            if (!def->params.empty() && def->params.front().first == "&mut self") changing = true;
            if (of_function(*def)) return true;
          }
        }
        if (changing) {
          const std::string root = receiver_root(**call->receiver);
          if (root.empty() || owned.count(root) == 0) return true;
        }
      }
    }
    if (const auto* path = node.get_if<ast::PathCall>()) {
      const std::string owner = support::join(path->path, "::");
      if (owner.ends_with("mem") || owner.ends_with("process") || owner.ends_with("io") || owner.ends_with("thread"))
        return true;
      if (of_named(owner + "::" + path->method)) return true;
    }
    bool acts = false;
    ast::ChildRewriter walk;
    walk.node = [&](ast::AstNode& child) { acts = acts || of(child, owned); };
    walk.statements = [&](ast::Nodes& list) {
      for (ast::AstNode& child : list) acts = acts || of(child, owned);
    };
    ast::for_each_child_mut(const_cast<ast::AstNode&>(node), walk);
    return acts;
  }

  static void collect_pattern_names(const ast::AstNode& pattern, std::set<std::string>& out) {
    if (const auto* var = pattern.get_if<ast::Var>()) out.insert(var->name);
    ast::ChildRewriter walk;
    walk.node = [&](ast::AstNode& child) { collect_pattern_names(child, out); };
    ast::for_each_child_mut(const_cast<ast::AstNode&>(pattern), walk);
  }
};

}  // namespace

bool may_act(const ast::AstNode& callable, const Declarations* declarations) {
  Effects effects(declarations);
  return effects.of_callable(callable);
}

}  // namespace kivo::middle::mir::gen

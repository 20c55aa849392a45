// Generic instances: finding the type-argument lists a program calls its
// generic functions with, specialising a definition to one list, and
// recording the lowered instance.
// Needs: items as registered; `monomorphize` gets the generic's FuncDef.
// Guarantees: every call with explicit type arguments (or with a receiver)
// anywhere in the items is found, one list per call site in walk order;
// instances are named by `MonoKey::mangle`, the name the back end looks for.
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <map>
#include <unordered_map>
#include <utility>
#include <variant>

#include "middle/resolver/resolver.hpp"
#include "frontend/ast/children.hpp"
#include "middle/mir/gen/gen_types.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

namespace {

// Calls `f` on every child node of `node`, in field order. Nested items
// (impl bodies, modules) count as children: an instance used only inside a
// method or a module must be found too.
template <class F>
void for_each_child(const ast::AstNode& node, F&& f) {
  auto each = [&](const ast::Nodes& nodes) {
    for (const ast::AstNode& n : nodes) f(n);
  };
  auto maybe = [&](const ast::OptNode& n) {
    if (n) f(**n);
  };
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, ast::Program>) each(v.items);
        else if constexpr (std::is_same_v<V, ast::ConceptDef>) {
          each(v.methods);
          each(v.associated_types);
        } else if constexpr (std::is_same_v<V, ast::ImplBlock>) each(v.body);
        else if constexpr (std::is_same_v<V, ast::Method>) {
          if (v.body) each(*v.body);
        } else if constexpr (std::is_same_v<V, ast::FuncDef>) {
          each(v.body);
          maybe(v.ret_expr);
        } else if constexpr (std::is_same_v<V, ast::Call>) {
          maybe(v.receiver);
          each(v.args);
        } else if constexpr (std::is_same_v<V, ast::PathCall> || std::is_same_v<V, ast::Spawn> ||
                             std::is_same_v<V, ast::MacroCall>) {
          each(v.args);
        } else if constexpr (std::is_same_v<V, ast::FString>) each(v.parts);
        else if constexpr (std::is_same_v<V, ast::Assign> || std::is_same_v<V, ast::AssignOp>) {
          f(*v.target);
          f(*v.value);
        } else if constexpr (std::is_same_v<V, ast::BinaryOp>) {
          f(*v.left);
          f(*v.right);
        } else if constexpr (std::is_same_v<V, ast::Range> || std::is_same_v<V, ast::RangePattern>) {
          f(*v.start);
          f(*v.end);
        } else if constexpr (std::is_same_v<V, ast::TimingOwned>) f(*v.inner);
        else if constexpr (std::is_same_v<V, ast::Defer>) f(*v.stmt);
        else if constexpr (std::is_same_v<V, ast::TryProp> || std::is_same_v<V, ast::ExprStmt> ||
                           std::is_same_v<V, ast::UnaryOp> || std::is_same_v<V, ast::Cast> ||
                           std::is_same_v<V, ast::Await>) {
          f(*v.expr);
        } else if constexpr (std::is_same_v<V, ast::DictLit>) {
          for (const auto& [key, value] : v.entries) {
            f(key);
            f(value);
          }
        } else if constexpr (std::is_same_v<V, ast::Subscript>) {
          f(*v.base);
          f(*v.index);
        } else if constexpr (std::is_same_v<V, ast::FieldAccess>) f(*v.base);
        else if constexpr (std::is_same_v<V, ast::Return>) f(*v.value);
        else if constexpr (std::is_same_v<V, ast::If>) {
          f(*v.cond);
          each(v.then);
          each(v.else_);
        } else if constexpr (std::is_same_v<V, ast::Closure>) f(*v.body);
        else if constexpr (std::is_same_v<V, ast::Block> || std::is_same_v<V, ast::Loop> ||
                           std::is_same_v<V, ast::Unsafe> || std::is_same_v<V, ast::ComptimeBlock>) {
          each(v.body);
        } else if constexpr (std::is_same_v<V, ast::IfLet>) {
          f(*v.pattern);
          f(*v.expr);
          each(v.then);
          each(v.else_);
        } else if constexpr (std::is_same_v<V, ast::Tuple> || std::is_same_v<V, ast::ArrayLit> ||
                             std::is_same_v<V, ast::DynamicArrayLit>) {
          each(v.elements);
        } else if constexpr (std::is_same_v<V, ast::StructPattern> || std::is_same_v<V, ast::StructLit>) {
          for (const auto& field : v.fields) f(field.second);
        } else if constexpr (std::is_same_v<V, ast::Let>) {
          f(*v.pattern);
          f(*v.expr);
        } else if constexpr (std::is_same_v<V, ast::For>) {
          f(*v.pattern);
          f(*v.expr);
          each(v.body);
        } else if constexpr (std::is_same_v<V, ast::While>) {
          f(*v.cond);
          each(v.body);
        } else if constexpr (std::is_same_v<V, ast::Break> || std::is_same_v<V, ast::Continue>) {
          maybe(v.value);
        } else if constexpr (std::is_same_v<V, ast::ArrayRepeat>) {
          f(*v.value);
          f(*v.size);
        } else if constexpr (std::is_same_v<V, ast::ConstDef>) f(*v.value);
        else if constexpr (std::is_same_v<V, ast::Match>) {
          f(*v.scrutinee);
          for (const ast::MatchArm& arm : v.arms) {
            f(*arm.pattern);
            if (arm.guard) f(**arm.guard);
            f(*arm.body);
          }
        } else if constexpr (std::is_same_v<V, ast::ModDef>) each(v.items);
        else if constexpr (std::is_same_v<V, ast::BindPattern> || std::is_same_v<V, ast::TypeAnnotatedPattern>) {
          f(*v.pattern);
        } else if constexpr (std::is_same_v<V, ast::OrPattern>) each(v.alternatives);
        else if constexpr (std::is_same_v<V, ast::SlicePattern>) {
          each(v.before);
          each(v.after);
        }
        // Every other kind (names, literals, type declarations, `use`, macro
        // definitions, `_`) holds no child node.
      },
      node.variant());
}

struct UsageWalk {
  const Resolver& resolver;
  UsedSpecializations& found;

  void operator()(const ast::AstNode& node) {
    // Long operator chains nest as deep as they are long.
    if (support::stack_is_low()) {
      support::run_on_fresh_stack([&] { visit(node); });
      return;
    }
    visit(node);
  }

  void visit(const ast::AstNode& node) {
    if (const auto* call = node.get_if<ast::Call>()) {
      std::vector<std::string> args = call->type_args;
      if (call->receiver && args.empty()) args = {resolver.infer_type(**call->receiver).display_name()};
      if (!args.empty()) found[call->method].push_back(std::move(args));
    } else if (const auto* call = node.get_if<ast::PathCall>()) {
      if (!call->type_args.empty()) {
        std::string key;
        for (const std::string& segment : call->path) key += segment + "::";
        key += call->method;
        found[key].push_back(call->type_args);
      }
    }
    for_each_child(node, *this);
  }
};

using TypeMap = std::map<std::string, std::string, std::less<>>;

// The value of a constant argument written as a plain number (`::<4>`).
std::optional<int64_t> constant_argument(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void replace_words(std::string& text, const TypeMap& map) { text = support::replace_words(text, map); }

// Rewrites every type the body writes down: the signature, `let` and
// pattern annotations, casts, explicit type arguments, closure parameters,
// paths (`T::default()`) and element types of vector literals. A call's `::<T>`
// becomes the instance's own argument, so the call asks for the matching
// instance.
void substitute(ast::AstNode& node, const TypeMap& map) {
  if (support::stack_is_low()) {
    support::run_on_fresh_stack([&] { substitute(node, map); });
    return;
  }
  // A constant parameter read as a value is the number the instance was
  // asked for with.
  if (const auto* var = node.get_if<ast::Var>()) {
    if (auto found = map.find(var->name); found != map.end()) {
      if (auto value = constant_argument(found->second)) {
        node = ast::Lit{*value};
        return;
      }
    }
  }
  std::visit(
      [&](auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, ast::FuncDef>) {
          // Constant parameters without a value stay declared: the body's
          // uses of them must still name something.
          std::erase_if(v.generics, [&](const ast::GenericParam& g) {
            return !std::holds_alternative<ast::GenericParam::Const>(g) || map.contains(g.name());
          });
          for (auto& param : v.params) replace_words(param.second, map);
          replace_words(v.ret, map);
        } else if constexpr (std::is_same_v<V, ast::Call> || std::is_same_v<V, ast::PathCall>) {
          for (std::string& arg : v.type_args) replace_words(arg, map);
          if constexpr (std::is_same_v<V, ast::PathCall>) {
            // `Self::new()` is read through the impl's own type.
            for (std::string& segment : v.path)
              if (segment != "Self") replace_words(segment, map);
          }
        } else if constexpr (std::is_same_v<V, ast::Var>) {
          // `T::LIMIT`, the associated constant of the type `T` stands for.
          if (const size_t colons = v.name.find("::"); colons != std::string::npos) {
            std::string head = v.name.substr(0, colons);
            if (head != "Self" && map.contains(head)) {
              replace_words(head, map);
              v.name = head.substr(0, head.find('<')) + v.name.substr(colons);
            }
          }
        } else if constexpr (std::is_same_v<V, ast::Let>) {
          if (v.ty) replace_words(*v.ty, map);
        } else if constexpr (std::is_same_v<V, ast::TypeAnnotatedPattern> || std::is_same_v<V, ast::Cast> ||
                             std::is_same_v<V, ast::TimingOwned>) {
          replace_words(v.ty, map);
        } else if constexpr (std::is_same_v<V, ast::Closure>) {
          for (std::string& param : v.params) replace_words(param, map);
        } else if constexpr (std::is_same_v<V, ast::DynamicArrayLit>) {
          replace_words(v.elem_type, map);
        }
      },
      node.variant());
  ast::for_each_child_mut(node, {.node = [&](ast::AstNode& child) { substitute(child, map); }, .statements = {}});
}

}  // namespace

UsedSpecializations Resolver::collect_used_specializations(const ast::Nodes& items) const {
  UsedSpecializations found;
  UsageWalk walk{*this, found};
  for (const ast::AstNode& item : items) walk(item);
  return found;
}

ast::AstNode Resolver::monomorphize(MonoKey key, const ast::AstNode& definition) const {
  ast::AstNode copy = definition;
  TypeMap map;
  if (const auto* def = definition.get_if<ast::FuncDef>()) {
    size_t next_arg = 0;
    // A method of a generic impl (`impl<T> Pair<T>`), asked for by its
    // whole name, takes the impl's parameters first, then its own; `Self`
    // is the impl's type with them filled in.
    auto self = key.name == def->name ? self_types_.find(def->name) : self_types_.end();
    if (self != self_types_.end()) {
      const std::vector<std::string> params = mir::gen::ty::argument_texts(self->second);
      if (!params.empty() && params.size() <= key.type_args.size()) {
        for (const std::string& param : params) map[param] = key.type_args[next_arg++];
        map["Self"] = support::replace_words(self->second, map);
      }
    }
    for (const ast::GenericParam& param : def->generics) {
      if (next_arg == key.type_args.size()) break;
      if (const auto* type_param = std::get_if<ast::GenericParam::Type>(&param)) {
        map[type_param->name] = key.type_args[next_arg++];
      } else if (const auto* constant = std::get_if<ast::GenericParam::Const>(&param)) {
        // A constant's argument is a number; anything else leaves it unbound.
        if (constant_argument(key.type_args[next_arg])) map[constant->name] = key.type_args[next_arg];
        ++next_arg;
      }
    }
  }
  // An instance asked for by a receiver (`recv.m()`) has that receiver's
  // type as its one argument.
  if (!key.type_args.empty() && !map.contains("Self")) map["Self"] = key.type_args.front();
  substitute(copy, map);
  // `Self::new()` or `Grid::new()` in a method of `impl<T> Grid<T>` runs
  // the instance of the same type arguments: lowering reads them here.
  if (auto* def = copy.get_if<ast::FuncDef>(); def && map.contains("Self") && self_types_.contains(def->name) &&
                                              !mir::gen::ty::argument_texts(self_types_.find(def->name)->second).empty())
    def->attrs.push_back(std::string(mir::gen::kInstanceOfAttr) + map["Self"]);
  return copy;
}

void Resolver::record_mono(MonoKey key, Mir mir) {
  std::string name = key.mangle();
  mir.name = name;
  const bool cache_safe = is_abi_stable(key);
  mono_mirs.insert_or_assign(key, std::move(mir));
  specialization::record_specialization(std::move(key), {std::move(name), cache_safe});
}

}  // namespace kivo::middle::resolver

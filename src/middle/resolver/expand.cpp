// The macro-expansion walk, run over the program's items before they are
// registered.
// Needs: items as parsed or as constant evaluation left them, so a macro
// call in statement position may stand bare or inside an `ExprStmt`.
// Guarantees: a new item list (the input is only read, or consumed when
// given up) in which no macro
// call is left: calls are expanded in every statement list and expression
// slot, their arguments first, their results again; top-level items get the
// items their attributes generate right after them, except that a `#[test]`
// function is left out with its copy. The modules the items
// `use` are expanded in the loader's cache. The first failure is the whole
// answer.
#include <fmt/format.h>

#include <algorithm>

#include "frontend/ast/children.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::middle::resolver {

namespace {

namespace mx = frontend::macro_expand;
using ast::AstNode;
using ast::Nodes;
using support::fail;
using support::Status;

const ast::MacroCall* as_macro_call(const AstNode& node) {
  if (const auto* call = node.get_if<ast::MacroCall>()) return call;
  if (const auto* stmt = node.get_if<ast::ExprStmt>()) return stmt->expr->get_if<ast::MacroCall>();
  return nullptr;
}

// What an expansion gives where one expression stands: its one node (a
// lone statement wrapper dropped), else a block whose value is the last.
AstNode as_expression(Nodes nodes) {
  if (nodes.size() == 1) {
    if (auto* stmt = nodes.front().get_if<ast::ExprStmt>()) {
      AstNode value = std::move(*stmt->expr);
      return value;
    }
    return std::move(nodes.front());
  }
  return ast::Block{std::move(nodes)};
}

const ast::Strings* generating_attributes(const AstNode& item) {
  if (const auto* c = item.get_if<ast::ConceptDef>()) return &c->attrs;
  if (const auto* i = item.get_if<ast::ImplBlock>()) return &i->attrs;
  if (const auto* e = item.get_if<ast::EnumDef>()) return &e->attrs;
  if (const auto* s = item.get_if<ast::StructDef>()) return &s->attrs;
  return nullptr;
}

// `depth` counts expansions within expansions: a call found in the result
// of another is one level deeper than it.
class Walk {
 public:
  explicit Walk(const MacroExpander& expander) : expander_(expander) {}

  support::Result<Nodes> item(const AstNode& node) {
    if (const auto* call = as_macro_call(node)) return expand(*call, 0);
    if (const auto* program = node.get_if<ast::Program>()) {
      Nodes all;
      for (const AstNode& child : program->items) {
        auto expanded = item(child);
        if (!expanded) return expanded;
        for (AstNode& n : expanded.value()) all.push_back(std::move(n));
      }
      return Nodes{ast::Program{std::move(all)}};
    }
    AstNode copy = node;
    Nodes out;
    if (auto* def = copy.get_if<ast::FuncDef>()) {
      if (auto s = function(*def, 0); !s) return fail(s.error());
      // The attributes see the function as written.
      auto generated = mx::process_attributes(node.as<ast::FuncDef>().attrs, node);
      if (!generated) return fail(generated.error());
      // A test and its copy are not part of the program that runs: a
      // function of the program named like the copy stays its own.
      if (mx::is_test_function(node)) return Nodes{};
      out = std::move(generated).value();
    } else if (const ast::Strings* attrs = generating_attributes(node)) {
      auto generated = mx::process_attributes(*attrs, node);
      if (!generated) return fail(generated.error());
      out = std::move(generated).value();
      if (auto s = inside(copy, 0); !s) return fail(s.error());
    } else if (auto s = inside(copy, 0); !s) {
      return fail(s.error());
    }
    // A test copy is made from the unexpanded function: expand its calls too.
    for (AstNode& generated : out) {
      if (auto s = inside(generated, 0); !s) return fail(s.error());
    }
    out.insert(out.begin(), std::move(copy));
    return out;
  }

  // The same for a node the caller gives up: expanded where it lies, so a
  // large function is never held twice, unless attributes must see it as
  // written (a test copy is made from the unexpanded function).
  support::Result<Nodes> item(AstNode&& node) {
    const ast::Strings* attrs =
        node.is<ast::FuncDef>() ? &node.as<ast::FuncDef>().attrs : generating_attributes(node);
    if (as_macro_call(node) != nullptr || node.is<ast::Program>() || (attrs != nullptr && !attrs->empty())) {
      auto out = item(static_cast<const AstNode&>(node));
      node = AstNode();
      return out;
    }
    AstNode own = std::move(node);
    Status status = own.is<ast::FuncDef>() ? function(own.as<ast::FuncDef>(), 0) : inside(own, 0);
    if (!status) return fail(status.error());
    Nodes out;
    out.push_back(std::move(own));
    return out;
  }

 private:
  // Calls standing as statements are replaced by all the nodes they give.
  Status statements(Nodes& list, int depth) {
    Nodes out;
    out.reserve(list.size());
    for (AstNode& node : list) {
      if (const auto* call = as_macro_call(node)) {
        auto expanded = expand(*call, depth);
        if (!expanded) return fail(expanded.error());
        for (AstNode& n : expanded.value()) out.push_back(std::move(n));
      } else {
        if (auto s = inside(node, depth); !s) return s;
        out.push_back(std::move(node));
      }
    }
    list = std::move(out);
    return support::ok_status();
  }

  Status slot(AstNode& node, int depth) {
    if (const auto* call = node.get_if<ast::MacroCall>()) {
      auto expanded = expand(*call, depth);
      if (!expanded) return fail(expanded.error());
      node = as_expression(std::move(expanded).value());
      return support::ok_status();
    }
    return inside(node, depth);
  }

  Status inside(AstNode& node, int depth) {
    if (support::stack_is_low()) return support::with_stack_headroom([&] { return inside(node, depth); });
    if (auto* def = node.get_if<ast::FuncDef>()) return function(*def, depth);
    Status status = support::ok_status();
    ast::for_each_child_mut(node, {[&](AstNode& child) {
                                     if (status) status = slot(child, depth);
                                   },
                                   [&](Nodes& list) {
                                     if (status) status = statements(list, depth);
                                   }});
    return status;
  }

  // The trailing value's expansion splits like a block: statements and
  // `let`s join the body, the last other node is the new trailing value.
  Status function(ast::FuncDef& def, int depth) {
    if (auto s = statements(def.body, depth); !s) return s;
    if (!def.ret_expr) return support::ok_status();
    const ast::MacroCall* call = as_macro_call(**def.ret_expr);
    if (!call) return slot(**def.ret_expr, depth);
    auto expanded = expand(*call, depth);
    if (!expanded) return fail(expanded.error());
    std::optional<AstNode> value;
    for (AstNode& n : expanded.value()) {
      if (n.is<ast::ExprStmt>() || n.is<ast::Let>()) def.body.push_back(std::move(n));
      else value = std::move(n);
    }
    if (value) def.ret_expr = ast::NodeBox(std::move(*value));
    else def.ret_expr.reset();
    return support::ok_status();
  }

  // The call's nodes, with the calls in its arguments and in what it gave
  // expanded as well.
  support::Result<Nodes> expand(const ast::MacroCall& call, int depth) {
    if (depth >= mx::kMaxExpansionDepth) {
      return fail(fmt::format("Macro expansion nested deeper than {} in {}", mx::kMaxExpansionDepth, call.name));
    }
    Nodes args = call.args;
    for (AstNode& arg : args) {
      if (auto s = slot(arg, depth); !s) return fail(s.error());
    }
    auto expanded = expander_.expand_macro_call(call.name, args);
    if (!expanded) return expanded;
    if (auto s = statements(expanded.value(), depth + 1); !s) return fail(s.error());
    return expanded;
  }

  const MacroExpander& expander_;
};

// Definitions of the program itself, top level and in module bodies, so
// calls before registration find them. Ones that do not read are left for
// registration to report.
void enter_macro_definitions(const Nodes& items, MacroExpander& expander) {
  for (const AstNode& item : items) {
    if (const auto* def = item.get_if<ast::MacroDef>()) {
      if (auto macro = read_macro_def(*def)) expander.register_declarative_macro(def->name, std::move(macro).value());
    } else if (const auto* mod = item.get_if<ast::ModDef>()) {
      enter_macro_definitions(mod->items, expander);
    } else if (const auto* program = item.get_if<ast::Program>()) {
      enter_macro_definitions(program->items, expander);
    }
  }
}

// Every `use` that registration will follow: top level and in module bodies.
template <class F>
void for_each_use(const Nodes& items, F&& f) {
  for (const AstNode& item : items) {
    if (const auto* use = item.get_if<ast::Use>()) f(*use);
    else if (const auto* mod = item.get_if<ast::ModDef>()) for_each_use(mod->items, f);
    else if (const auto* program = item.get_if<ast::Program>()) for_each_use(program->items, f);
  }
}

}  // namespace

support::Result<frontend::macro_expand::DeclarativeMacro> read_macro_def(const ast::MacroDef& def) {
  return mx::parse_macro_rules("macro_rules! " + def.name + " {" + def.patterns + "}");
}

namespace {

// Expands the modules the items use, then each item through `expand_item`
// (item index -> its nodes).
template <class ExpandItem>
support::Result<ast::Nodes> expand_program(const Nodes& items, const MacroExpander& macro_expander,
                                           ModuleResolver& module_resolver, ExpandItem&& expand_item) {
  // The walk sees the program's own definitions without changing this
  // resolver: registration still files them, and reports the bad ones.
  MacroExpander expander = macro_expander;
  enter_macro_definitions(items, expander);
  // The modules the program uses are expanded where the loader keeps them,
  // so registration takes their items expanded; their macros serve the
  // program too.
  std::vector<Module*> used;
  for_each_use(items, [&](const ast::Use& use) {
    for (Module* module : module_resolver.modules_of_use(use.path)) {
      if (std::find(used.begin(), used.end(), module) == used.end()) used.push_back(module);
    }
  });
  for (const Module* module : used) enter_macro_definitions(module->items, expander);
  Walk walk(expander);
  for (Module* module : used) {
    Nodes expanded;
    for (const AstNode& item : module->items) {
      auto out = walk.item(item);
      if (!out) return fail(fmt::format("{} (in module {})", out.error(), module->path.string()));
      for (AstNode& n : out.value()) expanded.push_back(std::move(n));
    }
    ModuleResolver::replace_items(*module, std::move(expanded));
  }
  Nodes out;
  for (size_t k = 0; k < items.size(); ++k) {
    auto expanded = expand_item(walk, k);
    if (!expanded) return expanded;
    for (AstNode& n : expanded.value()) out.push_back(std::move(n));
  }
  return out;
}

}  // namespace

// The default methods are copied into the impls before the walk, which
// expands the macros in the copies as in any method.
support::Result<ast::Nodes> Resolver::expand_macros(const ast::Nodes& items) {
  return expand_macros(with_result_main(with_default_methods(items)));
}

support::Result<ast::Nodes> Resolver::expand_macros(ast::Nodes&& items) {
  ast::Nodes own = with_result_main(with_default_methods(std::move(items)));
  return expand_program(own, macro_expander, module_resolver,
                        [&](Walk& walk, size_t k) { return walk.item(std::move(own[k])); });
}

support::Result<ast::Nodes> Resolver::expand_macros_in_node(const ast::AstNode& node) const {
  return Walk(macro_expander).item(node);
}

}  // namespace kivo::middle::resolver

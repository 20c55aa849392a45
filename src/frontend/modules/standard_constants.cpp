// `use std::f64::consts::PI;` brings the constant in under its last name
// (or the `as` name); `use std::f64::consts;` lets `consts::PI` name it.
// The later stages know the standard float constants by their paths
// ("f64::consts::PI"), so the names such a `use` brings in are written out
// to those paths wherever the program reads them. `use std::mem::swap;`
// (and `replace`, `take`) likewise makes a call of the bare name one of
// the path.
#include <map>
#include <string>

#include "frontend/ast/children.hpp"
#include "frontend/modules/module_tree.hpp"

namespace kivo::frontend::modules {

namespace {

using Names = std::map<std::string, std::string, std::less<>>;

// "f64::consts" of `std::f64::consts::..` or `core::f32::consts::..`; empty
// for any other path.
std::string constants_module(const ast::Strings& path, size_t length) {
  if (length < 3 || (path[0] != "std" && path[0] != "core")) return {};
  if ((path[1] != "f64" && path[1] != "f32") || path[2] != "consts") return {};
  return path[1] + "::consts";
}

// "std::mem::swap" for `std::mem::swap` or `core::mem::swap`, and likewise
// `replace` and `take`; empty for any other path.
std::string exchange_function(const ast::Strings& path) {
  if (path.size() != 3 || (path[0] != "std" && path[0] != "core") || path[1] != "mem") return {};
  if (path[2] != "swap" && path[2] != "replace" && path[2] != "take") return {};
  return "std::mem::" + path[2];
}

Names imported_names(const ast::Nodes& items) {
  Names names;
  for (const ast::AstNode& item : items) {
    const auto* use = item.get_if<ast::Use>();
    if (!use) continue;
    const ast::Strings& path = use->path;
    if (use->glob) continue;
    if (std::string function = exchange_function(path); !function.empty()) {
      names[use->alias.empty() ? path[2] : use->alias] = std::move(function);
      continue;
    }
    if (path.size() == 4 && !constants_module(path, 4).empty()) {
      names[use->alias.empty() ? path[3] : use->alias] = constants_module(path, 4) + "::" + path[3];
    } else if (path.size() == 3 && !constants_module(path, 3).empty()) {
      names[use->alias.empty() ? "consts" : use->alias] = constants_module(path, 3);
    }
  }
  return names;
}

void write_out(ast::AstNode& node, const Names& names) {
  // `swap(&mut a, &mut b)` after `use std::mem::swap;` is the standard
  // function, never a built-in of the same name.
  if (auto* call = node.get_if<ast::Call>(); call && !call->receiver) {
    if (auto found = names.find(call->method); found != names.end() && found->second.starts_with("std::mem::")) {
      ast::PathCall path{{"std", "mem"}, found->second.substr(10), std::move(call->args), std::move(call->type_args)};
      node = std::move(path);
    }
  }
  if (auto* var = node.get_if<ast::Var>()) {
    const size_t head_end = var->name.find("::");
    const std::string_view head = std::string_view(var->name).substr(0, head_end);
    auto found = names.find(head);
    // A bare name is the constant itself; a path's head is the module.
    const bool is_constant = found != names.end() && found->second.find("consts::") != std::string::npos;
    if (found != names.end() && (head_end == std::string::npos) == is_constant)
      var->name = found->second + var->name.substr(head.size());
  }
  ast::for_each_child_mut(node, {[&](ast::AstNode& child) { write_out(child, names); }, {}});
}

}  // namespace

void name_standard_constants(ast::Nodes& items) {
  const Names names = imported_names(items);
  if (names.empty()) return;
  for (ast::AstNode& item : items) write_out(item, names);
}

}  // namespace kivo::frontend::modules

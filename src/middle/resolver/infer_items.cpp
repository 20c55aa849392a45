// Inference rules of item declarations: they enter names into the
// environments so later items can use them, open a generic scope for the
// item's parameters (closed again on every path), and relate function bodies
// to their declared return types. Every item rule gives the unit type.
#include <fmt/format.h>

#include "diagnostics/reporter.hpp"
#include "middle/resolver/new_resolver.hpp"
#include "support/fatal.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

using support::fail;
using types::Type;
using types::TypeVar;

namespace {

using TypeResult = support::Result<Type>;

// The text `parse_generic_params` reads for one parameter of an item.
std::string generic_param_text(const ast::GenericParam& param) {
  return std::visit(support::Overloaded{
                        [](const ast::GenericParam::Type& t) {
                          if (t.bounds.empty()) return t.name;
                          return fmt::format("{}: {}", t.name, support::join(t.bounds, " + "));
                        },
                        [](const ast::GenericParam::Lifetime& l) { return l.name; },
                        [](const ast::GenericParam::Const& c) { return fmt::format("const {}: {}", c.name, c.ty); },
                    },
                    static_cast<const ast::GenericParam::variant&>(param));
}

bool is_receiver(std::string_view name) { return name == "self" || name == "&self" || name == "&mut self"; }

}  // namespace

support::Status InferContext::enter_item_scope(const ast::Generics& generics) {
  std::vector<types::TypeParam> params;
  if (!generics.empty()) {
    std::vector<std::string> texts;
    for (const ast::GenericParam& g : generics) texts.push_back(generic_param_text(g));
    auto read = parse_generic_params(texts);
    if (!read) return fail(read.error());
    params = std::move(*read);
  }
  enter_generic_scope(std::move(params));
  return support::ok_status();
}

support::Result<Type> InferContext::infer_item(const ast::AstNode& item) {
  return std::visit(
      support::Overloaded{
          [&](const ast::FuncDef& def) { return infer_func_def(def); },
          [&](const ast::ImplBlock& block) { return infer_impl_block(block); },
          [&](const ast::EnumDef& def) { return infer_enum_def(def); },
          [&](const ast::StructDef& def) { return infer_struct_def(def); },
          [&](const ast::TypeAlias& alias) -> TypeResult {
            auto t = parse_type_string(alias.ty);
            if (!t) return t;
            set_type_constructor(alias.name, std::move(*t));
            return Type::unit();
          },
          [&](const ast::ConstDef& def) -> TypeResult {
            auto declared = parse_type_string(def.ty);
            if (!declared) return declared;
            auto v = infer(*def.value);
            if (!v) return v;
            constrain_eq(std::move(*v), *declared);
            declare(def.name, std::move(*declared));
            return Type::unit();
          },
          [&](const auto&) -> TypeResult {
            support::fatal(fmt::format("internal error: {} is not an item", item.kind_name()));
          },
      },
      item.variant());
}

support::Result<Type> InferContext::infer_func_def(const ast::FuncDef& def) {
  if (auto scope = enter_item_scope(def.generics); !scope) return fail(scope.error());
  // Every failure from here on leaves the scope as it found it.
  auto body_rule = [&]() -> TypeResult {
    auto ret = parse_type_string(def.ret);
    if (!ret) return ret;
    if (def.comptime_) {
      diagnostics::emit(diagnostics::Diagnostic::warning(
          "WW3001", fmt::format("Comptime function '{}' - compile-time evaluation not fully implemented yet",
                                def.name)));
    }
    std::vector<Type> params;
    for (const auto& [name, ty] : def.params) {
      auto t = parse_type_string(ty);
      if (!t) return t;
      params.push_back(std::move(*t));
    }
    if (def.async_) {
      add_function(def.name, Type{Type::AsyncFunction{std::move(params), *ret}});
    } else {
      add_function(def.name, Type::function(std::move(params), *ret));
    }
    // A second reading: a parameter letter is a new variable each time.
    for (const auto& [name, ty] : def.params) {
      auto t = parse_type_string(ty);
      if (!t) return t;
      declare(name, std::move(*t));
    }
    auto body_type = infer_statements(def.body);
    if (!body_type) return body_type;
    if (def.ret_expr) {
      auto r = infer(**def.ret_expr);
      if (!r) return r;
      constrain_eq(std::move(*r), *ret);
    } else if (!def.body.empty()) {
      const ast::AstNode& last = def.body.back();
      if (const auto* r = last.get_if<ast::Return>()) {
        auto v = infer(*r->value);
        if (!v) return v;
        constrain_eq(std::move(*v), *ret);
      } else if (const auto* s = last.get_if<ast::ExprStmt>()) {
        auto v = infer(*s->expr);
        if (!v) return v;
        constrain_eq(std::move(*v), *ret);
      } else {
        constrain_eq(std::move(*body_type), *ret);
      }
    }
    return Type::unit();
  };
  auto result = body_rule();
  exit_generic_scope();
  return result;
}

support::Result<Type> InferContext::infer_impl_block(const ast::ImplBlock& block) {
  for (const ast::AstNode& item : block.body) {
    const auto* def = item.get_if<ast::FuncDef>();
    const auto* method = item.get_if<ast::Method>();
    if (def == nullptr && method == nullptr) {
      if (auto t = infer(item); !t) return t;
      continue;
    }
    const std::string& name = def ? def->name : method->name;
    const ast::Params& params = def ? def->params : method->params;
    auto ret = parse_type_string(def ? def->ret : method->ret);
    if (!ret) return ret;
    std::vector<Type> param_types;
    for (const auto& [param_name, ty] : params) {
      auto t = parse_type_string(ty);
      if (!t) return t;
      param_types.push_back(std::move(*t));
    }
    // Methods with a receiver are typed and dropped: only associated
    // functions are callable by their qualified name.
    if (!params.empty() && is_receiver(params.front().first)) continue;
    Type entry = std::move(*ret);
    if (!param_types.empty()) {
      entry = def && def->async_ ? Type{Type::AsyncFunction{std::move(param_types), std::move(entry)}}
                                 : Type::function(std::move(param_types), std::move(entry));
    }
    add_function(fmt::format("{}::{}", block.ty, name), std::move(entry));
  }
  return Type::unit();
}

support::Result<Type> InferContext::infer_enum_def(const ast::EnumDef& def) {
  if (auto scope = enter_item_scope(def.generics); !scope) return fail(scope.error());
  std::vector<Type> vars;
  for (size_t i = 0; i < def.generics.size(); ++i) vars.push_back(Type::variable(TypeVar::fresh()));
  Type self = Type::named(def.name, vars);
  set_type_constructor(def.name, self);
  for (const auto& [variant, field_texts] : def.variants) {
    std::string key = fmt::format("{}::{}", def.name, variant);
    if (field_texts.empty()) {
      add_function(std::move(key), self);
      continue;
    }
    std::vector<Type> fields;
    for (const std::string& text : field_texts) {
      auto t = parse_type_string(text);
      // An unreadable field type only loses precision.
      fields.push_back(t ? std::move(*t) : Type::variable(TypeVar::fresh()));
    }
    add_function(std::move(key), Type::function(std::move(fields), self));
  }
  exit_generic_scope();
  return Type::unit();
}

support::Result<Type> InferContext::infer_struct_def(const ast::StructDef& def) {
  if (auto scope = enter_item_scope(def.generics); !scope) return fail(scope.error());
  std::vector<Type> vars;
  for (size_t i = 0; i < def.generics.size(); ++i) vars.push_back(Type::variable(TypeVar::fresh()));
  set_type_constructor(def.name, Type::named(def.name, std::move(vars)));
  for (const auto& [field, text] : def.fields) {
    if (auto t = parse_type_string(text); !t) {
      exit_generic_scope();
      return t;
    }
  }
  exit_generic_scope();
  return Type::unit();
}

}  // namespace kivo::middle::resolver

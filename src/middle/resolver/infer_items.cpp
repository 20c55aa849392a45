// Inference rules of item declarations: they enter names into the
// environments so later items can use them, open a generic scope for the
// item's parameters (closed again on every path), and relate function bodies
// to their declared return types. Every item rule gives the unit type.
#include <fmt/format.h>

#include <algorithm>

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

// Whether a function's body ends without a value: it is empty, its last
// expression is closed by `;`, its last statement is no expression, or it
// ends in a `loop` that a `break` without a value leaves (`while let` too).
bool gives_no_value(const ast::FuncDef& def) {
  if (def.ret_closed) return true;
  if (def.ret_expr) return false;
  if (def.body.empty()) return true;
  const ast::AstNode& last = def.body.back();
  if (const auto* loop = last.get_if<ast::Loop>()) return left_without_value(*loop);
  return last.is<ast::Let>() || last.is<ast::While>() || last.is<ast::For>() || last.is<ast::Assign>() ||
         last.is<ast::AssignOp>() || last.is<ast::FuncDef>() || last.is<ast::StructDef>() ||
         last.is<ast::EnumDef>() || last.is<ast::ImplBlock>() || last.is<ast::TypeAlias>() ||
         last.is<ast::ConstDef>() || last.is<ast::Use>() || last.is<ast::MacroDef>();
}

}  // namespace

support::Status InferContext::enter_item_scope(const ast::Generics& generics) {
  std::vector<types::TypeParam> params;
  if (!generics.empty()) {
    std::vector<std::string> texts;
    for (const ast::GenericParam& g : generics) {
      // A bound this check does not model (a closure trait, a trait of the
      // program) still declares the parameter; it only goes unchecked.
      auto read = parse_generic_params({generic_param_text(g)});
      if (read) {
        params.push_back(std::move(read->front()));
      } else {
        types::TypeParam bare;
        bare.name = g.name();
        params.push_back(std::move(bare));
      }
    }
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
            const uint32_t outer_item = enter_item(def.name);
            auto v = infer(*def.value);
            // Constant folding leaves a bool's value as the number 0 or 1.
            const auto* folded = def.value->get_if<ast::Lit>();
            const bool folded_bool = folded && declared->is(types::TypeTag::Bool) && (folded->value | 1) == 1;
            if (v && !folded_bool) relate(*declared, *v);
            leave_item(outer_item);
            if (!v) return v;
            declare(def.name, std::move(*declared));
            return Type::unit();
          },
          [&](const auto&) -> TypeResult {
            support::fatal(fmt::format("internal error: {} is not an item", item.kind_name()));
          },
      },
      item.variant());
}

bool never_returns(const ast::FuncDef& def) {
  return std::find(def.attrs.begin(), def.attrs.end(), ast::kNeverReturns) != def.attrs.end();
}

Type call_result(const ast::FuncDef& def, Type declared) {
  return never_returns(def) ? Type::variable(types::TypeVar::fresh()) : std::move(declared);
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
    if (never_returns(def)) know_never_returns(def.name);
    if (def.async_) {
      add_function(def.name, Type{Type::AsyncFunction{std::move(params), *ret}});
    } else {
      add_function(def.name, Type::function(std::move(params), call_result(def, *ret)));
    }
    // A second reading: a parameter letter is a new variable each time.
    enter_scope();
    for (const auto& [name, ty] : def.params) {
      auto t = parse_type_string(ty);
      if (!t) {
        exit_scope();
        return t;
      }
      declare(name, std::move(*t));
    }
    auto related = infer_body(def, *ret, def.name == "main");
    exit_scope();
    if (!related) return related;
    return Type::unit();
  };
  const uint32_t outer_item = enter_item(def.name);
  auto result = body_rule();
  leave_item(outer_item);
  exit_generic_scope();
  return result;
}

// The body's value is the function's result unless the result is the unit
// type (the value of a last call is then thrown away). A `return` anywhere
// relates its value to the result. A body that gives no value (empty, or
// ending in a statement that does not leave the function) has the unit
// type, which a declared result must then be, unless no path reaches its
// end. `main` is no exception: a `main` declared to give an i64 and
// running off its end has no status to give.
support::Result<Type> InferContext::infer_body(const ast::FuncDef& def, const Type& ret, bool main) {
  const ast::AstNode* ret_expr = def.ret_expr ? &**def.ret_expr : nullptr;
  const bool unit = now(ret) == Type::unit();
  const std::string_view written = support::trim_white_space(def.ret);
  const bool no_value = !unit && gives_no_value(def);
  const bool ends_elsewhere = no_value && (diverges(def.body) || (ret_expr != nullptr && diverges(*ret_expr)));
  // Any type fits an opaque result's bounds as far as this check knows.
  const bool opaque = written.starts_with("impl ");
  // Told by the body's shape alone, so it stands when inferring the body
  // fails further on, and when the result is a generic parameter: that is
  // a variable here, which the unit type would fit.
  auto refuse_no_value = [&] {
    certain(fmt::format("Type mismatch: expected {}, found (): the body ends without a value", written));
  };
  return_types_.push_back(ret);
  // A closing `expr;` that macro expansion turned into statements gives
  // nothing either.
  auto tail = infer_block(def.body, !unit && ret_expr == nullptr && !def.ret_closed);
  if (tail && ret_expr != nullptr) tail = def.ret_closed ? infer_discarded(*ret_expr) : infer(*ret_expr);
  if (tail && def.ret_closed) tail = Type::unit();
  return_types_.pop_back();
  if (!tail) {
    if (no_value && !ends_elsewhere && !opaque) refuse_no_value();
    return tail;
  }
  if (unit && ret_expr != nullptr && !def.ret_closed && !never_returns(def)) {
    keep_open_tail(*ret_expr, *tail, fmt::format("the body of `{}`, which gives nothing,", def.name));
  }
  if (unit || ends_elsewhere || opaque) return Type::unit();
  if (generic_context.find_type_param(written) != nullptr) {
    if (no_value) {
      refuse_no_value();
    } else if (now(*tail) == Type::unit()) {
      certain(fmt::format("Type mismatch: expected {}, found ()", written));
    }
    return Type::unit();
  }
  // `main` giving an i64 may end in a call of a function that gives
  // nothing: its status is then 0.
  if (main && !no_value && now(*tail) == Type::unit()) return Type::unit();
  relate(ret, *tail);
  return Type::unit();
}

// A method's body with `self` as the implementing type.
support::Result<Type> InferContext::infer_method_body(const ast::AstNode& item, const std::string& self_type) {
  const auto* def = item.get_if<ast::FuncDef>();
  if (def == nullptr) return Type::unit();
  if (auto scope = enter_item_scope(def->generics); !scope) return fail(scope.error());
  const uint32_t outer_item = enter_item(fmt::format("{}::{}", self_type, def->name));
  enter_scope();
  auto result = [&]() -> TypeResult {
    auto ret = parse_type_string(def->ret);
    if (!ret) return ret;
    for (const auto& [name, ty] : def->params) {
      if (is_receiver(name)) {
        auto self = parse_type_string(self_type);
        if (!self) return self;
        declare("self", std::move(*self));
        continue;
      }
      auto t = parse_type_string(ty);
      if (!t) return t;
      declare(name, std::move(*t));
    }
    return infer_body(*def, *ret, false);
  }();
  exit_scope();
  leave_item(outer_item);
  exit_generic_scope();
  return result;
}

support::Result<Type> InferContext::infer_impl_block(const ast::ImplBlock& block) {
  const std::string outer_self = self_type_;
  self_type_ = block.ty;
  if (auto scope = enter_item_scope(block.generics); !scope) {
    self_type_ = outer_self;
    return fail(scope.error());
  }
  auto result = infer_impl_items(block);
  exit_generic_scope();
  self_type_ = outer_self;
  return result;
}

support::Result<Type> InferContext::infer_impl_items(const ast::ImplBlock& block) {
  const std::string base = block.ty.substr(0, block.ty.find('<'));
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
    // Methods with a receiver are called on a value of the type.
    // Called by the qualified name, the receiver is the first argument.
    if (def != nullptr) *ret = call_result(*def, std::move(*ret));
    if (!params.empty() && is_receiver(params.front().first)) {
      auto self = parse_type_string(block.ty);
      if (!self) return self;
      param_types.front() = std::move(*self);
      add_function(fmt::format("{}::{}", base, name), Type::function(param_types, *ret));
      param_types.erase(param_types.begin());
      methods_[fmt::format("{}::{}", base, name)] = Type::function(std::move(param_types), std::move(*ret));
      continue;
    }
    Type entry = std::move(*ret);
    if (!param_types.empty()) {
      entry = def && def->async_ ? Type{Type::AsyncFunction{std::move(param_types), std::move(entry)}}
                                 : Type::function(std::move(param_types), std::move(entry));
    }
    add_function(fmt::format("{}::{}", base, name), std::move(entry));
  }
  // Bodies once every method is known, so they may call each other.
  for (const ast::AstNode& item : block.body) {
    if (auto t = infer_method_body(item, block.ty); !t) return t;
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
    auto [bare, added] = bare_variants_.try_emplace(variant, key);
    if (!added && bare->second != key) bare->second.clear();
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
  if (def.generics.empty()) struct_fields_[def.name] = def.fields;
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

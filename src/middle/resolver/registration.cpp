// Registration: how one top-level item enters the resolver's tables.
// Needs: items as the parser wrote them (type annotations as type strings).
// Guarantees: only adds rows or replaces rows under the same key, the later
// item winning; never fails. Signatures are read with `string_to_type`.
// Kinds without a rule here (structs, aliases, statements, expressions)
// enter nothing. A `use` item enters the module it names
// (use_registration.cpp). A macro definition that does not read files WW2003.
#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "diagnostics/reporter.hpp"
#include "frontend/macro_expand.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/ctfe/visitor.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/types/derive.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

namespace {

std::string qualified(std::string_view outer, std::string_view name) {
  std::string key(outer);
  key += "::";
  key += name;
  return key;
}

// `Named(enum, [Variable(i)...])`: one argument per type parameter, numbered
// by its position among all generic parameters (lifetimes and constants count
// but get no argument).
Type enum_result_type(const ast::EnumDef& def) {
  std::vector<Type> args;
  for (size_t i = 0; i < def.generics.size(); ++i)
    if (std::holds_alternative<ast::GenericParam::Type>(def.generics[i]))
      args.push_back(Type::variable(types::TypeVar{static_cast<uint32_t>(i)}));
  return Type::named(def.name, std::move(args));
}

// A computed constant together with the number of scalars it holds (an empty
// array counts as one), so repetitions can be refused before they are built.
struct SizedValue {
  ConstValue value;
  uint64_t weight = 1;
};

std::optional<SizedValue> sized_const_value(const ast::AstNode& node) {
  if (support::stack_is_low())
    return support::with_stack_headroom([&] { return sized_const_value(node); });
  if (const auto* lit = node.get_if<ast::Lit>()) return SizedValue{ConstValue::i64(lit->value), 1};
  if (const auto* b = node.get_if<ast::Bool>()) return SizedValue{ConstValue::boolean(b->value), 1};
  if (const auto* list = node.get_if<ast::ArrayLit>()) {
    ConstValue::Array elements;
    uint64_t weight = 0;
    for (const ast::AstNode& e : list->elements) {
      auto v = sized_const_value(e);
      if (!v) return std::nullopt;
      weight += v->weight;
      if (weight > kMaxConstElements) return std::nullopt;
      elements.push_back(std::move(v->value));
    }
    return SizedValue{ConstValue::array(std::move(elements)), weight == 0 ? 1 : weight};
  }
  if (const auto* rep = node.get_if<ast::ArrayRepeat>()) {
    const auto* count = rep->size->get_if<ast::Lit>();
    if (!count || count->value < 0) return std::nullopt;
    auto v = sized_const_value(*rep->value);
    if (!v) return std::nullopt;
    const uint64_t n = static_cast<uint64_t>(count->value);
    if (n != 0 && v->weight > kMaxConstElements / n) return std::nullopt;
    ConstValue::Array elements(n, v->value);
    return SizedValue{ConstValue::array(std::move(elements)), n == 0 ? 1 : n * v->weight};
  }
  return std::nullopt;
}

// Whether an enum has a variant with fields.
bool has_payload(const ast::EnumDef& def) {
  for (const auto& v : def.variants)
    if (!v.second.empty()) return true;
  return false;
}

// Variant `k` of `def` written with each field as `each(i)` gives it:
// `E::V`, `E::V(x0, x1)` or `E::V { a: x0, b: x1 }`.
std::string variant_text(const ast::EnumDef& def, size_t k, const std::function<std::string(size_t)>& each) {
  const auto& [variant, fields] = def.variants[k];
  std::string text = def.name + "::" + variant;
  if (fields.empty()) return text;
  const ast::Strings* names = k < def.variant_fields.size() ? &def.variant_fields[k] : nullptr;
  std::vector<std::string> parts;
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string field = names && i < names->size() ? (*names)[i] + ": " : "";
    parts.push_back(field + each(i));
  }
  const bool braces = names && !names->empty();
  return text + (braces ? " { " : "(") + support::join(parts, ", ") + (braces ? " }" : ")");
}

// The one function `text` declares, named `name`; none when it does not parse.
std::optional<ast::AstNode> generated_function(const std::string& text, std::string name) {
  auto parsed = frontend::parser::top_level::parse_kivo(text);
  if (!parsed || parsed.value().size() != 1 || !parsed.value().front().is<ast::FuncDef>()) return std::nullopt;
  ast::AstNode fn = std::move(parsed.value().front());
  fn.as<ast::FuncDef>().name = std::move(name);
  return fn;
}

// `==` on an enum with fields: same variant, then each field by its own
// `==`. Written as a function so an enum whose fields hold the enum again
// compares to any depth. Empty for enums without fields (their values are
// their tags) and for generic enums (their fields have no type to go by).
std::optional<ast::AstNode> enum_equality(const ast::EnumDef& def) {
  if (!def.generics.empty() || !has_payload(def)) return std::nullopt;
  std::string arms;
  for (size_t k = 0; k < def.variants.size(); ++k) {
    std::vector<std::string> tests;
    for (size_t i = 0; i < def.variants[k].second.size(); ++i) tests.push_back(fmt::format("a{0} == b{0}", i));
    const std::string same = tests.empty() ? "true" : support::join(tests, " && ");
    arms += fmt::format("{} => match b {{ {} => {}, _ => false }},\n",
                        variant_text(def, k, [](size_t i) { return fmt::format("a{}", i); }),
                        variant_text(def, k, [](size_t i) { return fmt::format("b{}", i); }), same);
  }
  return generated_function(fmt::format("fn __enum_eq(a: {0}, b: {0}) -> bool {{ match a {{\n{1}}} }}", def.name, arms),
                            def.name + "::__eq");
}

// `clone` of `#[derive(Clone)]` on an enum with fields: the same variant
// holding each field's clone, in a block of its own, so a write through a
// `&mut` binding into the copy leaves the original as it was. A function,
// so an enum whose fields hold it again is copied to any depth.
std::optional<ast::AstNode> enum_clone(const ast::EnumDef& def) {
  if (!def.generics.empty() || !types::derives(def.attrs, "Clone") || !has_payload(def)) return std::nullopt;
  std::string arms;
  for (size_t k = 0; k < def.variants.size(); ++k) {
    arms += fmt::format("{} => {},\n", variant_text(def, k, [](size_t i) { return fmt::format("a{}", i); }),
                        variant_text(def, k, [](size_t i) { return fmt::format("a{}.clone()", i); }));
  }
  return generated_function(fmt::format("fn __enum_clone(a: {0}) -> {0} {{ match a {{\n{1}}} }}", def.name, arms),
                            def.name + "::__clone");
}

// Whether a field's type text names the struct `name` (`Option<Box<Node>>`
// in `Node`).
bool holds_itself(const std::string& name, const ast::Params& fields) {
  for (const auto& [field, text] : fields) {
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      const size_t end = at + name.size();
      if ((at == 0 || !support::is_word_char(text[at - 1])) && (end == text.size() || !support::is_word_char(text[end]))) return true;
    }
  }
  return false;
}

// The `fmt` of `#[derive(Debug)]` on a type without type parameters, named
// as an `impl Debug`'s is; empty for other types (a generic type's `{:?}`
// is lowered where its instance is known). A function, so a type that holds
// itself (through a `Box` or an option) shows to any depth.
std::optional<ast::AstNode> derived_debug(const std::string& name, const ast::Generics& generics,
                                          const ast::Strings& attrs) {
  if (!generics.empty() || !types::derives(attrs, "Debug")) return std::nullopt;
  const std::string text = fmt::format("fn __debug(value: {}, f: &mut fmt::Formatter) -> fmt::Result {{ {}(value, f) }}",
                                       name, frontend::macro_expand::kDerivedDebug);
  auto parsed = frontend::parser::top_level::parse_kivo(text);
  if (!parsed || parsed.value().size() != 1 || !parsed.value().front().is<ast::FuncDef>()) return std::nullopt;
  ast::AstNode fn = std::move(parsed.value().front());
  fn.as<ast::FuncDef>().name = fmt::format("{}::{}", name, ast::kDebugFmt);
  return fn;
}

// `clone` of `#[derive(Clone)]` on a struct whose fields name it again: each
// field's clone in a function of its own, so a list or a tree is copied to
// any depth by calls instead of a few levels unfolded inline (the rest
// shared with the original).
std::optional<ast::AstNode> self_holding_struct_clone(const ast::StructDef& def) {
  if (!def.generics.empty() || !types::derives(def.attrs, "Clone") || !holds_itself(def.name, def.fields)) {
    return std::nullopt;
  }
  const bool tuple = !def.fields.empty() && std::all_of(def.fields.begin(), def.fields.end(), [](const auto& field) {
    return !field.first.empty() && std::isdigit(static_cast<unsigned char>(field.first[0]));
  });
  std::vector<std::string> parts;
  for (const auto& [field, text] : def.fields) {
    parts.push_back(tuple ? fmt::format("a.{}.clone()", field) : fmt::format("{0}: a.{0}.clone()", field));
  }
  const std::string joined = support::join(parts, ", ");
  const std::string made = tuple ? fmt::format("{}({})", def.name, joined) : fmt::format("{} {{ {} }}", def.name, joined);
  return generated_function(fmt::format("fn __struct_clone(a: {0}) -> {0} {{ {1} }}", def.name, made),
                            def.name + "::__clone");
}

// `==` on a struct whose fields name it again (`Option<Box<Node>>`,
// `Vec<Tree>`): field by field in a function of its own, as an enum's, so
// the comparison reaches the inner values by a call instead of unfolding
// the type into itself. Other structs compare inline where `==` stands.
std::optional<ast::AstNode> self_holding_struct_equality(const ast::StructDef& def) {
  if (!def.generics.empty() || !holds_itself(def.name, def.fields)) return std::nullopt;
  std::vector<std::string> tests;
  for (const auto& [field, text] : def.fields) tests.push_back(fmt::format("a.{0} == b.{0}", field));
  const std::string same = tests.empty() ? "true" : support::join(tests, " && ");
  return generated_function(fmt::format("fn __struct_eq(a: {0}, b: {0}) -> bool {{ {1} }}", def.name, same),
                            def.name + "::__eq");
}

}  // namespace

void Resolver::register_derived_debug(const std::string& name, const ast::Generics& generics,
                                      const ast::Strings& attrs) {
  auto debug = derived_debug(name, generics, attrs);
  if (!debug) return;
  // An `impl Debug` the program writes itself wins, before or after.
  std::string key = debug->as<ast::FuncDef>().name;
  if (functions.find(key)) return;
  enter_signature(key, debug->as<ast::FuncDef>().params, "fmt::Result", false);
  functions.insert_or_assign(std::move(key), std::move(*debug));
}

std::optional<ConstValue> ast_to_const_value(const ast::AstNode& node) {
  auto v = sized_const_value(node);
  if (!v) return std::nullopt;
  return std::move(v->value);
}

void Resolver::enter_signature(std::string key, const ast::Params& params, std::string_view ret, bool flag) {
  Signature sig;
  for (const auto& [name, type_text] : params) sig.params.emplace_back(name, string_to_type(type_text));
  sig.ret = string_to_type(ret);
  sig.flag = flag;
  result_texts_.insert_or_assign(key, std::string(ret));
  signatures.insert_or_assign(std::move(key), std::move(sig));
}

// Function definitions written inside a function body, at any depth. They
// are compiled as functions of their own; lowering the enclosing function
// skips them.
static ast::Nodes nested_functions(const ast::FuncDef& def) {
  ast::Nodes found;
  std::vector<const ast::AstNode*> pending;
  for (const auto& stmt : def.body) pending.push_back(&stmt);
  if (def.ret_expr) pending.push_back(&**def.ret_expr);
  while (!pending.empty()) {
    const ast::AstNode* n = pending.back();
    pending.pop_back();
    if (n->is<ast::FuncDef>()) found.push_back(*n);
    ctfe::visitor::for_each_child(*n, [&](const ast::AstNode& c) { pending.push_back(&c); });
  }
  return found;
}

void Resolver::register_nested_functions(const ast::FuncDef& def) {
  for (ast::AstNode& nested : nested_functions(def)) {
    // Each carries its own nested ones, which the walk has found already.
    auto& inner = nested.as<ast::FuncDef>();
    enter_signature(inner.name, inner.params, inner.ret, inner.async_);
    std::string key = inner.name;
    functions.insert_or_assign(std::move(key), std::move(nested));
  }
}

void Resolver::register_(ast::AstNode item) {
  if (auto* def = item.get_if<ast::FuncDef>()) {
    register_nested_functions(*def);
    enter_signature(def->name, def->params, def->ret, def->async_);
    host_declared_.erase(def->name);
    std::string key = def->name;
    functions.insert_or_assign(std::move(key), std::move(item));
  } else if (const auto* method = item.get_if<ast::Method>()) {
    enter_signature(method->name, method->params, method->ret, false);
  } else if (const auto* ext = item.get_if<ast::ExternFunc>()) {
    enter_signature(ext->name, ext->params, ext->ret, true);
  } else if (auto* concept_ = item.get_if<ast::ConceptDef>()) {
    traits_.insert_or_assign(concept_->name, *concept_);
    for (ast::AstNode& m : concept_->methods) register_(std::move(m));
  } else if (auto* impl = item.get_if<ast::ImplBlock>()) {
    impls.insert_or_assign({impl->concept_, impl->ty}, impl->body);
    for (ast::AstNode& node : impl->body) {
      if (const auto* def = node.get_if<ast::FuncDef>()) {
        // A helper written inside a method is a function of its own, as
        // one inside a free function is.
        register_nested_functions(*def);
        // Calls through the type ("Circle::size") find the renamed copy; the
        // node itself is registered too, because method calls are lowered to
        // the bare name.
        // A method is known by its type only: `recv.m()` is lowered to the
        // receiver type's `m`, so methods of one name on several types and a
        // free function of that name all stay callable.
        std::string key = qualified(impl->ty, def->name);
        enter_signature(key, def->params, def->ret, false);
        self_types_.insert_or_assign(key, impl->ty);
        method_owners_[def->name].insert(impl->ty);
        // The checkers look methods up by their bare name; a free function
        // of the name keeps its own signature.
        if (!functions.find(def->name)) enter_signature(def->name, def->params, def->ret, def->async_);
        ast::AstNode renamed = node;
        renamed.as<ast::FuncDef>().name = key;
        functions.insert_or_assign(std::move(key), std::move(renamed));
        continue;
      }
      register_(std::move(node));
    }
  } else if (const auto* en = item.get_if<ast::EnumDef>()) {
    const Type result = enum_result_type(*en);
    item_names_.insert(en->name);
    enums_.insert_or_assign(en->name, *en);
    own_type_attrs_.insert_or_assign(en->name, en->attrs);
    register_derived_debug(en->name, en->generics, en->attrs);
    if (auto eq = enum_equality(*en)) {
      std::string key = en->name + "::__eq";
      enter_signature(key, eq->as<ast::FuncDef>().params, "bool", false);
      functions.insert_or_assign(std::move(key), std::move(*eq));
    }
    if (auto copy = enum_clone(*en)) {
      std::string key = en->name + "::__clone";
      enter_signature(key, copy->as<ast::FuncDef>().params, en->name, false);
      functions.insert_or_assign(std::move(key), std::move(*copy));
    }
    for (const auto& variant : en->variants) {
      item_names_.insert(variant.first);
      Signature sig;
      sig.ret = result;
      signatures.insert_or_assign(qualified(en->name, variant.first), std::move(sig));
    }
  } else if (const auto* st = item.get_if<ast::StructDef>()) {
    item_names_.insert(st->name);
    own_type_attrs_.insert_or_assign(st->name, st->attrs);
    // A struct's `{:?}` is lowered inline where it is shown, which costs no
    // function; only one whose fields name it again needs its derived fmt.
    if (holds_itself(st->name, st->fields)) register_derived_debug(st->name, st->generics, st->attrs);
    if (auto eq = self_holding_struct_equality(*st)) {
      std::string key = st->name + "::__eq";
      enter_signature(key, eq->as<ast::FuncDef>().params, "bool", false);
      functions.insert_or_assign(std::move(key), std::move(*eq));
    }
    if (auto copy = self_holding_struct_clone(*st)) {
      std::string key = st->name + "::__clone";
      enter_signature(key, copy->as<ast::FuncDef>().params, st->name, false);
      functions.insert_or_assign(std::move(key), std::move(*copy));
    }
    struct_fields_.insert_or_assign(st->name, st->fields);
    std::vector<std::string> params;
    for (const ast::GenericParam& g : st->generics)
      if (std::holds_alternative<ast::GenericParam::Type>(g)) params.push_back(g.name());
    if (params.empty()) {
      struct_type_params_.erase(st->name);
    } else {
      struct_type_params_.insert_or_assign(st->name, std::move(params));
    }
    for (const auto& [field, type_text] : st->fields) {
      auto [it, fresh] = field_types_.try_emplace(field, type_text);
      if (!fresh && it->second != type_text) it->second.reset();
    }
  } else if (auto* c = item.get_if<ast::ConstDef>()) {
    if (auto value = ast_to_const_value(*c->value)) {
      consts.insert_or_assign(c->name, ctfe::as_declared(c->ty, std::move(*value)));
      if (auto* pending = const_exprs.find(c->name)) pending->reset();
    } else if (support::trim_white_space(c->ty) == "f32") {
      // Computed where it is used: as an f32 it is rounded to single precision.
      const_exprs.insert_or_assign(c->name, ast::AstNode(ast::Cast{*c->value, "f32"}));
    } else {
      const_exprs.insert_or_assign(c->name, *c->value);
    }
    enter_signature(c->name, {}, c->ty, false);
  } else if (const auto* macro = item.get_if<ast::MacroDef>()) {
    auto read = read_macro_def(*macro);
    if (read) {
      macro_expander.register_declarative_macro(macro->name, std::move(read).value());
    } else {
      diagnostics::emit(diagnostics::Diagnostic::warning(
          "WW2003", fmt::format("Failed to parse macro {}: {}", macro->name, read.error())));
    }
  } else if (auto* mod = item.get_if<ast::ModDef>()) {
    // Only the innermost module's name prefixes an item: a nested module's
    // items are keyed "inner::name".
    for (ast::AstNode& inner : mod->items) {
      if (auto* f = inner.get_if<ast::FuncDef>()) f->name = qualified(mod->name, f->name);
      else if (auto* e = inner.get_if<ast::EnumDef>()) e->name = qualified(mod->name, e->name);
      else if (auto* k = inner.get_if<ast::ConstDef>()) k->name = qualified(mod->name, k->name);
      register_(std::move(inner));
    }
  } else if (const auto* use = item.get_if<ast::Use>()) {
    register_use(*use);
  }
}

}  // namespace kivo::middle::resolver

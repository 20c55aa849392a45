// Attributes that give items their effect: `test` generates a copy of a
// function to run as a test, `derive` checks its trait list, a few known
// ones pass silently, and any other is filed as WW5001 and passed over.
// Needs: attribute texts as the parser keeps them (trimmed, without "#[]").
// Gives: the generated items; the first failing attribute ends the call,
// with the warnings filed before it kept.
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "diagnostics/reporter.hpp"
#include "frontend/macro_expand.hpp"
#include "middle/types/derive.hpp"

namespace kivo::frontend::macro_expand {

namespace {

using support::fail;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The derive failures, told apart from other expansion failures by their
// text (as handle_derive_attribute words the first).
constexpr std::string_view kUnsupportedDerive = "Unsupported derive trait: ";
constexpr std::string_view kDeriveOnOther = "derive attribute can only be used on struct or enum";

// Attributes that mean something elsewhere or nothing at all here.
// The attribute the parser gives an enum for its `#[default]` variant.
constexpr std::string_view kDefaultVariantAttr = "default_variant=";

bool is_passive(std::string_view attr) {
  if (starts_with(attr, kDefaultVariantAttr)) return true;
  static constexpr std::array<std::string_view, 5> kPrefixes = {"cfg(", "allow(", "deny(", "warn(", "repr("};
  if (attr == "inline" || attr == "must_use") return true;
  for (std::string_view prefix : kPrefixes) {
    if (starts_with(attr, prefix)) return true;
  }
  return false;
}

// The default of a field of the declared type `text`, as an expression:
// numbers are 0, text and collections empty, options None, and the
// program's own types their `default()`.
support::Result<ast::AstNode> default_of(std::string_view text) {
  static constexpr std::array<std::string_view, 13> kNumbers = {"i8",  "i16", "i32", "i64",  "i128",  "isize", "u8",
                                                                "u16", "u32", "u64", "u128", "usize", "char"};
  static constexpr std::array<std::string_view, 8> kEmpty = {"String",   "Vec",      "HashMap",  "HashSet",
                                                             "BTreeMap", "BTreeSet", "VecDeque", "BinaryHeap"};
  const std::string_view head = text.substr(0, text.find('<'));
  for (std::string_view n : kNumbers) {
    if (text == n) return ast::AstNode(ast::Lit{0});
  }
  if (text == "f32" || text == "f64") return ast::AstNode(ast::FloatLit{"0.0"});
  if (text == "bool") return ast::AstNode(ast::Bool{false});
  if (text == "&str" || text == "&'static str") return ast::AstNode(ast::StringLit{""});
  if (head == "Option") return ast::AstNode(ast::Var{"None"});
  for (std::string_view e : kEmpty) {
    if (head == e) return ast::AstNode(ast::PathCall{{std::string(e)}, "new", {}, {}});
  }
  const bool named = !head.empty() && head == text && head.find_first_of("[(&*: ") == std::string_view::npos;
  if (!named) {
    return fail(fmt::format("{}Default, for a field of type `{}` (give the struct an `impl Default`)",
                            kUnsupportedDerive, text));
  }
  return ast::AstNode(ast::PathCall{{std::string(head)}, "default", {}, {}});
}

// `impl Default for T { fn default() -> T { value } }`.
ast::AstNode default_impl(const std::string& type, ast::AstNode value) {
  ast::FuncDef function;
  function.name = "default";
  function.ret = type;
  function.body.push_back(ast::Return{std::move(value)});
  ast::ImplBlock impl;
  impl.concept_ = "Default";
  impl.ty = type;
  impl.body.push_back(std::move(function));
  return ast::AstNode(std::move(impl));
}

// An enum's default is its unit variant marked `#[default]`.
support::Result<ast::AstNode> derived_enum_default(const ast::EnumDef& e) {
  auto marked = std::find_if(e.attrs.begin(), e.attrs.end(),
                             [](const std::string& attr) { return starts_with(attr, kDefaultVariantAttr); });
  if (marked == e.attrs.end() || !e.generics.empty()) {
    return fail(fmt::format("{}Default, on the {}enum `{}`{} (mark a unit variant `#[default]`, or write "
                            "`impl Default`)",
                            kUnsupportedDerive, e.generics.empty() ? "" : "generic ", e.name,
                            e.generics.empty() ? ", which marks no variant `#[default]`" : ""));
  }
  const std::string variant = marked->substr(kDefaultVariantAttr.size());
  for (const auto& [name, payload] : e.variants) {
    if (name == variant && !payload.empty()) {
      return fail(fmt::format("{}Default, with `#[default]` on `{}::{}`, which holds values (only a unit variant "
                              "can be the default)",
                              kUnsupportedDerive, e.name, variant));
    }
  }
  return default_impl(e.name, ast::AstNode(ast::Var{e.name + "::" + variant}));
}

// A struct's default holds each field's own.
support::Result<ast::AstNode> derived_default(const ast::AstNode& item) {
  if (const auto* e = item.get_if<ast::EnumDef>()) return derived_enum_default(*e);
  const auto* s = item.get_if<ast::StructDef>();
  if (!s || !s->generics.empty()) {
    return fail(fmt::format("{}Default, on a generic struct (write `impl Default` by hand)", kUnsupportedDerive));
  }
  ast::StructLit value{s->name, {}};
  for (const auto& [field, text] : s->fields) {
    auto v = default_of(text);
    if (!v) return fail(v.error());
    value.fields.emplace_back(field, std::move(v).value());
  }
  return default_impl(s->name, ast::AstNode(std::move(value)));
}

const std::string* type_name(const ast::AstNode& item) {
  if (const auto* s = item.get_if<ast::StructDef>()) return &s->name;
  if (const auto* e = item.get_if<ast::EnumDef>()) return &e->name;
  return nullptr;
}

}  // namespace

support::Result<ast::Nodes> process_attributes(const ast::Strings& attrs, const ast::AstNode& item) {
  ast::Nodes generated;
  for (const std::string& attr : attrs) {
    if (starts_with(attr, "derive(")) {
      const std::string* name = type_name(item);
      if (!name) return fail(std::string(kDeriveOnOther));
      // Only the check matters: the implementation texts are not compiled.
      if (auto impls = middle::types::handle_derive_attribute(attr, *name); !impls) return fail(impls.error());
      if (middle::types::derives({attr}, "Default")) {
        auto impl = derived_default(item);
        if (!impl) return fail(impl.error());
        generated.push_back(std::move(impl).value());
      }
    } else if (attr == "test" || starts_with(attr, "test(")) {
      auto test = create_test_function(item);
      if (!test) return fail(test.error());
      generated.push_back(std::move(test).value());
    } else if (!is_passive(attr)) {
      diagnostics::emit(diagnostics::Diagnostic::warning("WW5001", fmt::format("Unknown attribute: {}", attr)));
    }
  }
  return generated;
}

bool is_test_function(const ast::AstNode& item) {
  const auto* def = item.get_if<ast::FuncDef>();
  return def && std::ranges::any_of(def->attrs, [](const std::string& attr) {
           return attr == "test" || starts_with(attr, "test(");
         });
}

std::string_view expansion_error_code(std::string_view message) {
  return starts_with(message, kUnsupportedDerive) || starts_with(message, kDeriveOnOther) ? "E3002" : "E3001";
}

support::Result<ast::AstNode> create_test_function(const ast::AstNode& item) {
  const auto* def = item.get_if<ast::FuncDef>();
  if (!def) return fail("#[test] can only be used on functions");
  ast::FuncDef test;
  test.name = "test_" + def->name;
  test.params = def->params;
  test.ret = def->ret;
  test.body = def->body;
  test.doc = "Test for " + def->name;
  test.async_ = def->async_;
  test.const_ = def->const_;
  return ast::AstNode(std::move(test));
}

}  // namespace kivo::frontend::macro_expand

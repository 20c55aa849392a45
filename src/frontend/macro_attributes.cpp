// Attributes that give items their effect: `test` generates a copy of a
// function to run as a test, `derive` checks its trait list, a few known
// ones pass silently, and any other is filed as WW5001 and passed over.
// Needs: attribute texts as the parser keeps them (trimmed, without "#[]").
// Gives: the generated items; the first failing attribute ends the call,
// with the warnings filed before it kept.
#include <fmt/format.h>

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
bool is_passive(std::string_view attr) {
  static constexpr std::array<std::string_view, 5> kPrefixes = {"cfg(", "allow(", "deny(", "warn(", "repr("};
  if (attr == "inline" || attr == "must_use") return true;
  for (std::string_view prefix : kPrefixes) {
    if (starts_with(attr, prefix)) return true;
  }
  return false;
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

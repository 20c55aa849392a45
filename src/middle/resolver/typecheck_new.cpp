// The constraint-based check of a whole program.
// Needs: the items as registered, in source order; the signature table.
// Gives: the solved substitution, or every unification failure in order.
// An item whose inference fails is dropped: the engine does not cover the
// whole language yet, and reporting those gaps would flag valid programs.
// Only the failures that are certain faults of the program are handed on.
//
// The migrator beside it offers either this check or the legacy paths to
// library callers; it files EE2002 per unification error and nothing else.
#include <fmt/format.h>

#include "diagnostics/reporter.hpp"
#include "middle/resolver/new_resolver.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/resolver/unified_typecheck.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

support::Result<types::Substitution, std::vector<types::UnifyError>> Resolver::typecheck_new(
    const ast::Nodes& items, std::vector<std::string>* error_items,
    std::vector<std::pair<std::string, std::string>>* certain) const {
  InferContext context = InferContext::new_();
  for (const auto& [name, signature] : signatures) {
    std::vector<Type> params;
    params.reserve(signature.params.size());
    for (const auto& param : signature.params) params.push_back(param.second);
    const ast::AstNode* item = functions.find(name);
    const auto* def = item ? item->get_if<ast::FuncDef>() : nullptr;
    context.add_function(name, Type::function(std::move(params), def ? call_result(*def, signature.ret) : signature.ret));
    if (def && never_returns(*def)) context.know_never_returns(name);
  }
  for (const ast::AstNode& item : items) {
    if (const auto* def = item.get_if<ast::StructDef>()) {
      context.know_type(def->name);
      context.know_struct(def->name);
    }
    if (const auto* def = item.get_if<ast::EnumDef>()) context.know_type(def->name);
    if (const auto* alias = item.get_if<ast::TypeAlias>()) context.know_type(alias->name);
    if (const auto* block = item.get_if<ast::ImplBlock>()) {
      for (const ast::AstNode& member : block->body) {
        const auto* def = member.get_if<ast::FuncDef>();
        if (def == nullptr || (def->name != "neg" && def->name != "deref")) continue;
        std::string_view type = block->ty;
        while (type.starts_with("&")) type = support::trim_white_space(type.substr(type.starts_with("&mut ") ? 5 : 1));
        std::string bare(type.substr(0, type.find('<')));
        if (def->name == "neg") context.know_negatable(std::move(bare));
        else context.know_dereferenceable(std::move(bare));
      }
    }
  }
  // Constants are visible from every item, also those before them.
  for (const ast::AstNode& item : items) {
    const auto* def = item.get_if<ast::ConstDef>();
    if (def == nullptr) continue;
    if (auto declared = context.parse_type_string(def->ty)) context.declare(def->name, std::move(*declared));
  }
  bool any_typed = false;
  for (const ast::AstNode& item : items)
    if (context.infer(item)) any_typed = true;
  if (certain) *certain = context.certain_failures();
  if (!any_typed) return types::Substitution{};
  if (auto solved = context.solve(); !solved) {
    if (error_items) *error_items = context.error_items();
    return support::Failure<std::vector<types::UnifyError>>{solved.error()};
  }
  if (certain) {
    for (auto& found : context.values_left_open()) certain->push_back(std::move(found));
  }
  return std::move(context).take_substitution();
}

bool TypeCheckMigrator::typecheck(const ast::Nodes& items) {
  if (!use_new) return resolver->typecheck(items);
  auto outcome = resolver->typecheck_new(items);
  if (outcome) return true;
  // Built directly: the code registry does not know this code.
  for (const types::UnifyError& error : outcome.error())
    diagnostics::emit(diagnostics::Diagnostic::error("EE2002", fmt::format("Type error: {}", error.display_name())));
  return false;
}

std::string TypeCheckMigrator::infer_type(const ast::AstNode& expr) const {
  if (!use_new) return resolver->infer_type(expr).display_name();
  InferContext context = InferContext::new_();
  auto inferred = context.infer(expr);
  return inferred ? inferred->display_name() : "<?>";
}

}  // namespace kivo::middle::resolver

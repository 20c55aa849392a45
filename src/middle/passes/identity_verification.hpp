// An advisory lint run after a passing type check: it flags string literals and
// names that look like identities or secrets, calls of operations that need
// capabilities, and annotations that carry identity types.
// Needs: one syntax-tree node (usually a top-level item); the parser's
// canonical type strings in annotations.
// Gives: warning texts in the order found. It files nothing itself and
// changes nothing; the error list exists for callers but no rule fills it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/types/identity/inference.hpp"
#include "support/result.hpp"

namespace kivo::middle::passes::identity_verification {

namespace ast = frontend::ast;
using types::identity::inference::CapabilityInferencer;
using types::identity::inference::IdentityInferenceContext;

using Findings = support::Result<std::vector<std::string>, std::vector<std::string>>;

class IdentityVerificationPass {
 public:
  IdentityInferenceContext identity_context;
  CapabilityInferencer capability_inferencer;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;

  static IdentityVerificationPass new_();

  void clear();
  // Warnings keep growing across calls until `clear`.
  support::Result<std::monostate, std::vector<std::string>> verify(const ast::AstNode& node);

  void visit_ast(const ast::AstNode& node);
  void visit_children(const ast::AstNode& node);
  void check_literal_for_identity(std::string_view text);
  void check_type_string_for_identity(std::string_view type_text, std::string_view context);

 private:
  void visit_call(const ast::Call& call);
};

// A name starting "identity_" or ending "_id" or "_token".
bool is_identity_like(std::string_view name);

// The findings of a fresh pass over one node: the warnings, or the errors.
Findings verify_identities(const ast::AstNode& node);

}  // namespace kivo::middle::passes::identity_verification

/*
 * Walks one syntax tree and turns suspicious names, string literals, type annotations and
 * capability-bound calls into warning texts. `visit_ast` is the recursive centre: it applies the
 * rule for the node at hand, then descends itself or through `visit_children`, while `visit_call`
 * handles calls and comes back to it for receiver and arguments. The rules append to the shared
 * `warnings` list, so the texts stand in the order of the walk. `verify` leaves them in the pass
 * for its caller to read, whereas `verify_identities` runs a pass of its own and hands them back.
 */
#include "middle/passes/identity_verification.hpp"

#include <fmt/format.h>

#include <utility>

#include "support/stack_headroom.hpp"
#include "support/utf8.hpp"

namespace kivo::middle::passes::identity_verification {

namespace {

constexpr std::size_t kShownLiteralBytes = 20;

// At most the first 20 bytes, cut before a character that would cross that
// point so the shown text stays valid UTF-8, then "...".
std::string shown_literal(std::string_view text) {
  if (text.size() <= kShownLiteralBytes) return std::string(text);
  std::size_t cut = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t next = pos;
    support::decode_utf8(text, next);
    // With 19 ASCII bytes and then a two-byte character, `next` becomes 21, the loop ends and
    // `cut` stays 19.
    if (next > kShownLiteralBytes) break;
    cut = pos = next;
  }
  return fmt::format("{}...", text.substr(0, cut));
}

struct LiteralReason {
  std::string_view needle;
  std::string_view reason;
};
// The first needle found gives the reason.
constexpr LiteralReason kLiteralReasons[] = {
    {"id_", "ID prefix"},
    {"_token", "token suffix"},
    {"secret", "contains 'secret'"},
    {"key", "contains 'key'"},
    {"password", "contains 'password'"},
    {"auth", "contains 'auth'"},
};

}  // namespace

// Case-sensitive, and the underscore is part of the match: `user_id` and `identity_x` qualify,
// `id` and `userId` do not.
bool is_identity_like(std::string_view name) {
  return name.starts_with("identity_") || name.ends_with("_id") || name.ends_with("_token");
}

IdentityVerificationPass IdentityVerificationPass::new_() {
  return IdentityVerificationPass{IdentityInferenceContext::new_(), CapabilityInferencer::new_(), {}, {}};
}

void IdentityVerificationPass::clear() {
  warnings.clear();
  errors.clear();
  identity_context = IdentityInferenceContext::new_();
}

// Success says nothing about warnings; it only means `errors` is empty. The list is copied out,
// not emptied, so an entry in it fails later calls too until `clear`.
support::Result<std::monostate, std::vector<std::string>> IdentityVerificationPass::verify(const ast::AstNode& node) {
  visit_ast(node);
  if (!errors.empty()) return support::Failure<std::vector<std::string>>{errors};
  return std::monostate{};
}

void IdentityVerificationPass::visit_ast(const ast::AstNode& node) {
  // Each level of nesting costs another call, so the recursion runs under the stack helper; the 0
  // returned at the end is discarded.
  support::with_stack_headroom([&] {
    if (const auto* let = node.get_if<ast::Let>()) {
      if (let->ty) check_type_string_for_identity(*let->ty, "variable");
      visit_ast(*let->expr);
    } else if (const auto* program = node.get_if<ast::Program>()) {
      for (const ast::AstNode& item : program->items) visit_ast(item);
    } else if (const auto* def = node.get_if<ast::FuncDef>()) {
      for (const auto& [name, ty] : def->params) check_type_string_for_identity(ty, fmt::format("parameter {}", name));
      check_type_string_for_identity(def->ret, "return type");
      for (const ast::AstNode& stmt : def->body) visit_ast(stmt);
    } else if (const auto* call = node.get_if<ast::Call>()) {
      visit_call(*call);
    } else if (const auto* lit = node.get_if<ast::StringLit>()) {
      check_literal_for_identity(lit->value);
    } else if (const auto* var = node.get_if<ast::Var>()) {
      if (is_identity_like(var->name))
        warnings.push_back(
            fmt::format("Identifier '{}' appears to be an identity - consider using identity type", var->name));
    } else if (const auto* assign = node.get_if<ast::Assign>()) {
      // For `user_id = x` the target's visit warns about the identifier first, then come the
      // value's findings, then the assignment warning below.
      visit_ast(*assign->target);
      visit_ast(*assign->value);
      const auto* target = assign->target->get_if<ast::Var>();
      if (target && is_identity_like(target->name))
        warnings.push_back(
            fmt::format("Assignment to identity-like variable '{}' - capability transfer may be needed", target->name));
      if (const auto* value = assign->value->get_if<ast::StringLit>()) check_literal_for_identity(value->value);
    } else {
      visit_children(node);
    }
    return 0;
  });
}

// The capability warning comes first, then one for each identity-like argument, then whatever the
// walk finds in receiver and arguments. An argument `user_id` to such a call is therefore named
// twice, here and again as an identifier by `visit_ast`.
void IdentityVerificationPass::visit_call(const ast::Call& call) {
  if (auto required = capability_inferencer.infer_capabilities(call.method)) {
    std::vector<std::string_view> words;
    for (auto level : *required) words.push_back(types::identity::display_word(level));
    warnings.push_back(fmt::format("Function '{}' requires capabilities: {}", call.method, fmt::join(words, ", ")));
    for (const ast::AstNode& arg : call.args) {
      const auto* var = arg.get_if<ast::Var>();
      if (var && is_identity_like(var->name))
        warnings.push_back(fmt::format(
            "Argument '{}' to function '{}' appears to be an identity - ensure it has required capabilities",
            var->name, call.method));
    }
  }
  if (call.receiver) visit_ast(**call.receiver);
  for (const ast::AstNode& arg : call.args) visit_ast(arg);
}

// Descends without applying the node's own rule: called directly on a function, it walks the body
// but does not check parameter or return types. A kind with no branch here ends the walk, so a new
// node kind with children needs one unless `visit_ast` handles it.
void IdentityVerificationPass::visit_children(const ast::AstNode& node) {
  auto visit_all = [&](const ast::Nodes& nodes) {
    for (const ast::AstNode& n : nodes) visit_ast(n);
  };
  if (const auto* program = node.get_if<ast::Program>()) {
    visit_all(program->items);
  } else if (const auto* def = node.get_if<ast::FuncDef>()) {
    visit_all(def->body);
  } else if (const auto* call = node.get_if<ast::Call>()) {
    if (call->receiver) visit_ast(**call->receiver);
    visit_all(call->args);
  } else if (const auto* assign = node.get_if<ast::Assign>()) {
    visit_ast(*assign->target);
    visit_ast(*assign->value);
  } else if (const auto* sub = node.get_if<ast::Subscript>()) {
    visit_ast(*sub->base);
    visit_ast(*sub->index);
  } else if (const auto* bin = node.get_if<ast::BinaryOp>()) {
    visit_ast(*bin->left);
    visit_ast(*bin->right);
  } else if (const auto* field = node.get_if<ast::FieldAccess>()) {
    visit_ast(*field->base);
  } else if (const auto* ret = node.get_if<ast::Return>()) {
    visit_ast(*ret->value);
  } else if (const auto* if_ = node.get_if<ast::If>()) {
    visit_ast(*if_->cond);
    visit_all(if_->then);
    visit_all(if_->else_);
  } else if (const auto* block = node.get_if<ast::Block>()) {
    visit_all(block->body);
  } else if (const auto* for_ = node.get_if<ast::For>()) {
    visit_ast(*for_->expr);
    visit_all(for_->body);
  } else if (const auto* while_ = node.get_if<ast::While>()) {
    visit_ast(*while_->cond);
    visit_all(while_->body);
  } else if (const auto* let = node.get_if<ast::Let>()) {
    visit_ast(*let->expr);
  }
}

// A case-sensitive search anywhere in the text, with at most one warning per call: `my_key_token`
// meets the `_token` row before the `key` row and is reported with that reason.
void IdentityVerificationPass::check_literal_for_identity(std::string_view text) {
  for (const LiteralReason& row : kLiteralReasons) {
    if (text.find(row.needle) == std::string_view::npos) continue;
    warnings.push_back(fmt::format("String literal '{}' appears to be an identity ({}) - consider using identity type",
                                   shown_literal(text), row.reason));
    return;
  }
}

// The three tests are independent, and one text may pass them all. `[identity:read]` fails the
// first, passes the second, and for the third gives open 0, start 10 and close 14, so `read` is
// quoted. Without a closing bracket the third stays silent.
void IdentityVerificationPass::check_type_string_for_identity(std::string_view type_text, std::string_view context) {
  if (type_text.starts_with("identity"))
    warnings.push_back(fmt::format("Identity type found in {} - will be verified at compile time", context));
  if (type_text.find("identity") != std::string_view::npos)
    warnings.push_back(fmt::format("Potential identity type in {}: {}", context, type_text));
  constexpr std::string_view kOpen = "[identity:";
  if (auto open = type_text.find(kOpen); open != std::string_view::npos) {
    std::size_t start = open + kOpen.size();
    if (auto close = type_text.find(']', start); close != std::string_view::npos)
      warnings.push_back(fmt::format("Type annotation for {} has capability constraints: {}", context,
                                     type_text.substr(start, close - start)));
  }
}

Findings verify_identities(const ast::AstNode& node) {
  IdentityVerificationPass pass = IdentityVerificationPass::new_();
  pass.visit_ast(node);
  // An error hides the warnings, since the result holds one list or the other.
  if (!pass.errors.empty()) return support::Failure<std::vector<std::string>>{pass.errors};
  return pass.warnings;
}

}  // namespace kivo::middle::passes::identity_verification

// Library front doors to the type checks: one check with a three-way answer,
// offered by the `Resolver` itself and by `UnifiedTypeChecker` (a resolver
// plus a chosen mode), and `TypeCheckMigrator`, which switches a resolver
// between the legacy and the constraint-based checks. The compile command
// uses none of them. None runs the move checker or the identity lint, and
// nothing here files a diagnostic except the migrator's EE2002 errors (the
// legacy checker files its own).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "frontend/ast/ast.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/types/substitution.hpp"
#include "middle/types/type.hpp"
#include "support/result.hpp"

namespace kivo::middle::resolver {

struct TypeCheckResult {
  struct Success {
    types::Substitution substitution;
  };
  // The list may be empty: the legacy checker reports through diagnostics.
  struct Failure {
    std::vector<types::UnifyError> errors;
  };
  // The constraint check failed without a mismatch; the legacy checker decides.
  struct NeedsFallback {};

  std::variant<Success, Failure, NeedsFallback> v;
};

// The `Resolver`'s side is `Resolver::typecheck_unified`,
// `Resolver::parse_type_string` and the free `type_to_string`, as for the
// constraint check's own type-string operations.

// Values above `Auto` act as `Auto`: a mode may come from a stored number.
enum class TypeCheckMode : uint8_t { New = 0, Legacy = 1, Auto = 2 };

class UnifiedTypeChecker {
 public:
  explicit UnifiedTypeChecker(TypeCheckMode mode) : mode(mode), resolver_(std::make_unique<Resolver>()) {}
  static UnifiedTypeChecker new_(TypeCheckMode mode) { return UnifiedTypeChecker(mode); }
  static UnifiedTypeChecker auto_() { return UnifiedTypeChecker(TypeCheckMode::Auto); }

  void register_(ast::AstNode item) { resolver_->register_(std::move(item)); }

  // New: the constraint check alone. Legacy: the legacy checker on every item,
  // failing with an empty list. Auto: the constraint check, with the legacy
  // checker deciding when no error is a mismatch; its errors are dropped when
  // the legacy checker passes and kept when it fails.
  TypeCheckResult typecheck_unified(const ast::Nodes& items) const;

  // `Type::from_string`, unchanged; never fails.
  static support::Result<Type> parse_type_string(std::string_view text);
  // Like the display text, but lifetimes hidden, variables as "_7", errors as
  // "!error" and constructors with their kind's debug form.
  static std::string type_to_string(const Type& type);

  Resolver& resolver() { return *resolver_; }
  const Resolver& resolver() const { return *resolver_; }

  TypeCheckMode mode;

 private:
  std::unique_ptr<Resolver> resolver_;
};

// Built by the caller from a resolver and the flag (typecheck_new.cpp).
struct TypeCheckMigrator {
  std::unique_ptr<Resolver> resolver;
  // Set: the constraint-based paths; clear: the legacy ones.
  bool use_new = false;

  // Clear: the full driver `Resolver::typecheck`. Set: the constraint check,
  // each error filed as EE2002 "Type error: {}".
  bool typecheck(const ast::Nodes& items);
  // The expression's display text; "<?>" when constraint inference fails.
  std::string infer_type(const ast::AstNode& expr) const;
};

}  // namespace kivo::middle::resolver

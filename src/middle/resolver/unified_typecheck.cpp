// The three-way type check for library callers, on the resolver and on a
// checker with a chosen mode, and that checker's own type text.
// Needs: the items registered in the resolver before they are checked.
// Gives: a `TypeCheckResult`; files nothing itself.
#include "middle/resolver/unified_typecheck.hpp"

#include <fmt/format.h>

#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

namespace {

using Outcome = support::Result<types::Substitution, std::vector<types::UnifyError>>;

// One mismatch anywhere is enough, whatever stands beside it. An empty list gives false and so
// counts as undecided.
bool has_mismatch(const std::vector<types::UnifyError>& errors) {
  for (const types::UnifyError& error : errors)
    if (std::holds_alternative<types::UnifyError::Mismatch>(error.v)) return true;
  return false;
}

// Every item is checked, also after a failure: each files its own findings.
bool legacy_check_passes(const Resolver& resolver, const ast::Nodes& items) {
  bool passed = true;
  // The call stands left of `&&`: with the operands swapped, the first failure would short-circuit
  // the later calls. An empty list passes.
  for (const ast::AstNode& item : items) passed = resolver.check_node(item) && passed;
  return passed;
}

// Gives Success or Failure but never NeedsFallback, so a caller that wants a fallback must ask
// `has_mismatch` before coming here.
TypeCheckResult from_outcome(Outcome outcome) {
  if (outcome) return {TypeCheckResult::Success{std::move(outcome).value()}};
  return {TypeCheckResult::Failure{std::move(outcome).error()}};
}

// Goes back through `type_to_string` for each element, so nested types keep this text form too. No
// elements give an empty text: the empty tuple prints as "()".
std::string text_list(const std::vector<Type>& types) {
  return support::join(types, ", ", [](const Type& t) { return UnifiedTypeChecker::type_to_string(t); });
}

std::string capability_text(const types::identity::IdentityType& id) {
  if (id.capabilities.empty()) return "";
  return "[" + support::join(id.capabilities, ", ", [](auto level) { return types::identity::display_word(level); }) +
         "]";
}

}  // namespace

// Does not run the legacy checker itself: NeedsFallback drops the error list and leaves the next
// step to the caller. One mismatch among three errors returns Failure with all three. Success need
// not mean that each item was inferred, since `typecheck_new` leaves out those whose inference
// fails.
TypeCheckResult Resolver::typecheck_unified(const ast::Nodes& items) const {
  Outcome outcome = typecheck_new(items);
  if (!outcome && !has_mismatch(outcome.error())) return {TypeCheckResult::NeedsFallback{}};
  return from_outcome(std::move(outcome));
}

support::Result<Type> Resolver::parse_type_string(std::string_view text) { return string_to_type(text); }

TypeCheckResult UnifiedTypeChecker::typecheck_unified(const ast::Nodes& items) const {
  switch (mode) {
    case TypeCheckMode::New:
      return from_outcome(resolver_->typecheck_new(items));
    case TypeCheckMode::Legacy:
      // Only a bool comes back from the legacy checker, so Success carries a default substitution
      // here.
      if (legacy_check_passes(*resolver_, items)) return {TypeCheckResult::Success{}};
      return {TypeCheckResult::Failure{}};
    case TypeCheckMode::Auto:
    default:
      break;
  }
  Outcome outcome = resolver_->typecheck_new(items);
  // A solved program or a mismatch ends here, before the legacy checker could file findings of its
  // own.
  if (outcome || has_mismatch(outcome.error())) return from_outcome(std::move(outcome));
  if (legacy_check_passes(*resolver_, items)) return {TypeCheckResult::Success{}};
  // `outcome` is still whole, as the only earlier move sits on a path that returned. The caller
  // gets the constraint errors, none of them a mismatch.
  return from_outcome(std::move(outcome));
}

support::Result<Type> UnifiedTypeChecker::parse_type_string(std::string_view text) { return Type::from_string(text); }

// The typed lambdas win over the generic one at the end, which takes what is left. A new kind of
// type without its own lambda would thus compile and print its display text, nested types
// included. A mutable reference to a tuple of variable 7 and an error gives "&mut (_7, !error)".
std::string UnifiedTypeChecker::type_to_string(const Type& type) {
  using types::Mutability;
  // `std::visit` needs the same return type from each lambda, hence the spelled-out `std::string`
  // where a bare literal is returned.
  return std::visit(
      support::Overloaded{
          [](const Type::Error&) -> std::string { return "!error"; },
          [](const Type::Array& a) { return fmt::format("[{}; {}]", type_to_string(*a.element), a.size.display_name()); },
          [](const Type::Slice& s) { return fmt::format("[{}]", type_to_string(*s.element)); },
          [](const Type::DynamicArray& d) { return fmt::format("[dynamic]{}", type_to_string(*d.element)); },
          [](const Type::Tuple& t) { return fmt::format("({})", text_list(t.elements)); },
          [](const Type::Ptr& p) {
            return (p.mutability == Mutability::Mutable ? "*mut " : "*const ") + type_to_string(*p.pointee);
          },
          [](const Type::Ref& r) {
            return (r.mutability == Mutability::Mutable ? "&mut " : "&") + type_to_string(*r.referent);
          },
          [](const Type::Named& n) {
            if (n.args.empty()) return n.name;
            return fmt::format("{}<{}>", n.name, text_list(n.args));
          },
          [](const Type::TraitObject& t) { return "dyn " + t.name; },
          [](const Type::Function& f) {
            return fmt::format("({}) -> {}", text_list(f.params), type_to_string(*f.result));
          },
          [](const Type::AsyncFunction& f) {
            return fmt::format("async ({}) -> {}", text_list(f.params), type_to_string(*f.result));
          },
          [](const Type::Variable& var) { return fmt::format("_{}", var.var.id); },
          [](const Type::Vector& vec) {
            return fmt::format("Vector<{}, {}>", type_to_string(*vec.element), vec.lanes.display_name());
          },
          [](const Type::Constructor& c) {
            // Unlike a named type, a constructor keeps its angle brackets when it has no
            // arguments: "Name<>::" and then the kind.
            return fmt::format("{}<{}>::{}", c.name, text_list(c.args), c.kind.debug_text());
          },
          [](const Type::PartialApplication& p) {
            return fmt::format("({})<{}>", type_to_string(*p.constructor), text_list(p.args));
          },
          [](const Type::TraitResult& t) { return "trait::" + t.name; },
          [](const Type::Identity& i) {
            const types::identity::IdentityType& id = *i.identity;
            // Without a value the parentheses go too: "identity" plus any capabilities, against
            // "identity("x")" for the value x.
            if (!id.value) return "identity" + capability_text(id);
            return fmt::format("identity(\"{}\"){}", *id.value, capability_text(id));
          },
          // Primitives, Range and the concept markers read as in display text.
          [&type](const auto&) { return type.display_name(); },
      },
      type.v);
}

}  // namespace kivo::middle::resolver

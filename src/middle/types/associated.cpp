/*
 * Describes, prints and stores associated types. The value types render themselves as source-like
 * text, calling one another for nested parameters, bounds and type arguments. The rvalue-only
 * builder methods fill in a declaration or projection step by step, each moving the whole object
 * on to the next call. The context keeps declarations and implementations in two hash tables that
 * are not checked against each other, so either may be filled first.
 */
#include "middle/types/associated.hpp"

#include <fmt/format.h>

#include "middle/types/text_util.hpp"
#include "support/overloaded.hpp"
#include "support/text.hpp"

namespace kivo::middle::types::associated {

using support::Overloaded;

namespace {

std::string lifetime_text(std::string_view name) { return fmt::format("'{}", name); }

std::string type_list(const std::vector<Type>& types) {
  return support::join(types, ", ", [](const Type& t) { return t.display_name(); });
}

}  // namespace

// Defined here, where both records are complete.
bool GenericParam::TypeParameter::operator==(const TypeParameter& other) const {
  // Written out by hand, so a field added to TypeParameter has to be added here too, or parameters
  // differing only in it would compare equal.
  return name == other.name && bounds == other.bounds && kind == other.kind;
}

bool AssocTraitBound::HigherRanked::operator==(const HigherRanked& other) const {
  return params == other.params && bound == other.bound;
}

std::string GenericParam::display_name() const {
  // A type parameter's bounds and kind are left out, so two unequal parameters can print the same.
  return std::visit(Overloaded{
                        [](const TypeParameter& p) { return p.name; },
                        [](const LifetimeParameter& p) { return lifetime_text(p.name); },
                    },
                    v);
}

std::string AssocTraitBound::display_name() const {
  return std::visit(Overloaded{
                        [](const Trait& t) {
                          if (t.type_args.empty()) return t.name;
                          return fmt::format("{}<{}>", t.name, type_list(t.type_args));
                        },
                        [](const LifetimeBound& l) { return lifetime_text(l.name); },
                        [](const HigherRanked& h) {
                          // The inner bound prints itself, so higher-ranked bounds nest, as in
                          // "for<'a> for<'b> Clone".
                          return fmt::format("for<{}> {}",
                                             support::join(h.params, ", ",
                                                           [](const GenericParam& p) { return p.display_name(); }),
                                             h.bound->display_name());
                        },
                    },
                    v);
}

// ---- projections ---------------------------------------------------------------

AssociatedTypeProjection AssociatedTypeProjection::with_type_arg(Type arg) && {
  // The object is moved out into the result, so a named projection needs std::move to call this
  // and is left moved-from.
  type_args.push_back(std::move(arg));
  return std::move(*this);
}

AssociatedTypeProjection AssociatedTypeProjection::with_lifetime_arg(std::string lifetime) && {
  lifetime_args.push_back(std::move(lifetime));
  return std::move(*this);
}

std::string AssociatedTypeProjection::display_name() const {
  std::string text = fmt::format("{}::{}", base.display_name(), name);
  if (type_args.empty() && lifetime_args.empty()) return text;
  std::vector<std::string> args;
  for (const std::string& lt : lifetime_args) args.push_back(lifetime_text(lt));
  for (const Type& t : type_args) args.push_back(t.display_name());
  return fmt::format("{}<{}>", text, support::join(args, ", "));
}

// ---- the builder ---------------------------------------------------------------

AssociatedTypeBuilder AssociatedTypeBuilder::with_bound(AssocTraitBound bound) && {
  associated_type.bounds.push_back(std::move(bound));
  return std::move(*this);
}

AssociatedTypeBuilder AssociatedTypeBuilder::with_default(Type type) && {
  // A second call replaces the default, whereas bounds and parameters add up.
  associated_type.default_ = std::move(type);
  return std::move(*this);
}

AssociatedTypeBuilder AssociatedTypeBuilder::with_type_param(std::string name, kind::Kind kind) && {
  // The parameter starts with no bounds. Type and lifetime parameters share one list, so they stay
  // in the order of the calls.
  associated_type.params.push_back(GenericParam{GenericParam::TypeParameter{std::move(name), {}, std::move(kind)}});
  return std::move(*this);
}

AssociatedTypeBuilder AssociatedTypeBuilder::with_lifetime_param(std::string name) && {
  associated_type.params.push_back(GenericParam{GenericParam::LifetimeParameter{std::move(name)}});
  return std::move(*this);
}

AssociatedTypeBuilder AssociatedTypeBuilder::with_kind(kind::Kind kind) && {
  associated_type.kind = std::move(kind);
  return std::move(*this);
}

// ---- the context -----------------------------------------------------------------

size_t AssociatedKeyHash::operator()(const DefinitionKey& key) const {
  // Feeds just the fields that the key's equality compares; anything equality ignores would let
  // equal keys hash apart and lookups miss.
  detail::HashFeed h;
  h.feed(key.trait_name);
  h.feed(key.name);
  return h.value();
}

size_t AssociatedKeyHash::operator()(const ImplementationKey& key) const {
  detail::HashFeed h;
  // The type's own hash has to agree with type equality, or a lookup with a separately built but
  // equal type would miss.
  h.feed(static_cast<uint64_t>(key.implementing_type.hash()));
  h.feed(key.trait_name);
  h.feed(key.name);
  return h.value();
}

void AssociatedTypeContext::add_definition(std::string trait_name, AssociatedType associated_type) {
  // The key takes a copy of the name, because the stored declaration keeps its own.
  DefinitionKey key{std::move(trait_name), associated_type.name};
  definitions.insert_or_assign(std::move(key), std::move(associated_type));
}

std::optional<AssociatedType> AssociatedTypeContext::get_definition(std::string_view trait_name,
                                                                    std::string_view name) const {
  auto it = definitions.find(DefinitionKey{std::string(trait_name), std::string(name)});
  if (it == definitions.end()) return std::nullopt;
  // Returns a copy, so later additions do not disturb it and changing it does not touch the table.
  return it->second;
}

void AssociatedTypeContext::add_implementation(Type implementing_type, std::string trait_name, std::string name,
                                               Type given) {
  ImplementationKey key{std::move(implementing_type), std::move(trait_name), std::move(name)};
  implementations.insert_or_assign(std::move(key), std::move(given));
}

std::optional<Type> AssociatedTypeContext::get_implementation(const Type& implementing_type,
                                                              std::string_view trait_name,
                                                              std::string_view name) const {
  auto it = implementations.find(ImplementationKey{implementing_type, std::string(trait_name), std::string(name)});
  // A missing entry gives nothing even when the trait's declaration has a default; that has to be
  // read through get_definition.
  if (it == implementations.end()) return std::nullopt;
  return it->second;
}

Type AssociatedTypeContext::normalize_projection(const AssociatedTypeProjection& projection) const {
  // The base survives only as text in the name: "i64::Item<'a, bool>" becomes a Named type called
  // "i64::Item" with the single argument bool. Projections that differ only in lifetimes therefore
  // give equal types.
  return Type::named(fmt::format("{}::{}", projection.base.display_name(), projection.name), projection.type_args);
}

support::Status AssociatedTypeContext::check_bound(const Type&, const AssocTraitBound&) const {
  return support::ok_status();
}

}  // namespace kivo::middle::types::associated

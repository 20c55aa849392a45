// The inference context: environments, generic scopes, generic-parameter
// texts and the two small entry points built on the rules.
#include <fmt/format.h>

#include "middle/resolver/new_resolver.hpp"
#include "support/text.hpp"

namespace kivo::middle::resolver {

using support::fail;
using types::TraitBound;
using types::Type;
using types::TypeParam;
using types::TypeVar;

namespace {

// Splits at every occurrence of `separator` and trims each piece.
std::vector<std::string_view> split_trimmed(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t at = text.find(separator, start);
    pieces.push_back(support::trim_white_space(text.substr(start, at - start)));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return pieces;
}

// Splits a bound list at the "+" between bounds, not those inside an
// identity bound's "<...>" (the capability list is joined by "+" as well).
std::vector<std::string_view> split_bounds(std::string_view text) {
  std::vector<std::string_view> pieces;
  long depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      ++depth;
    } else if (text[i] == '>') {
      --depth;
    } else if (text[i] == '+' && depth <= 0) {
      pieces.push_back(support::trim_white_space(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  pieces.push_back(support::trim_white_space(text.substr(start)));
  return pieces;
}

support::Result<TraitBound> read_bound(std::string_view piece) {
  using Tag = TraitBound::Tag;
  struct Word {
    std::string_view text;
    Tag tag;
  };
  static constexpr Word kWords[] = {
      {"Clone", Tag::Clone}, {"Copy", Tag::Copy},   {"Debug", Tag::Debug},           {"Default", Tag::Default},
      {"PartialEq", Tag::PartialEq}, {"Eq", Tag::Eq}, {"PartialOrd", Tag::PartialOrd}, {"Ord", Tag::Ord},
      {"Hash", Tag::Hash},   {"Future", Tag::Future},
  };
  for (const Word& w : kWords) {
    if (piece == w.text) return TraitBound(w.tag);
  }
  constexpr std::string_view kIdentity = "Identity<";
  if (piece.size() >= 10 && piece.starts_with(kIdentity) && piece.ends_with('>')) {
    std::string_view caps = piece.substr(kIdentity.size(), piece.size() - kIdentity.size() - 1);
    auto levels = InferContext::read_capability_words(caps);
    if (!levels) return fail(fmt::format("Invalid identity constraint: {}", levels.error()));
    return TraitBound::identity(std::move(*levels));
  }
  return fail(fmt::format("Unknown trait bound: {}", piece));
}

}  // namespace

support::Result<std::vector<types::identity::CapabilityLevel>> InferContext::read_capability_words(
    std::string_view text) {
  using types::identity::CapabilityLevel;
  static constexpr std::string_view kWords[] = {"immutable", "read", "write", "execute", "owned"};
  std::vector<CapabilityLevel> levels;
  for (std::string_view piece : split_trimmed(text, '+')) {
    std::string lower = support::to_lower(piece);
    bool known = false;
    for (size_t i = 0; i < std::size(kWords); ++i) {
      if (lower == kWords[i]) {
        levels.push_back(static_cast<CapabilityLevel>(i));
        known = true;
        break;
      }
    }
    if (!known) return fail(fmt::format("Unknown capability: {}", piece));
  }
  return levels;
}

// ---- creation and environments ---------------------------------------------------

InferContext::InferContext() { register_builtin_generics(); }

void InferContext::register_builtin_generics() {
  Type a = Type::variable(TypeVar::fresh());
  Type vec = Type::named("Vec", {a});
  Type option = Type::named("Option", {a});
  Type b = Type::variable(TypeVar::fresh());
  Type result = Type::named("Result", {a, b});
  add_function("Vec", vec);
  add_function("Option", option);
  add_function("Result", result);
  set_type_constructor("Vec", std::move(vec));
  set_type_constructor("Option", std::move(option));
  set_type_constructor("Result", std::move(result));
}

InferContext::Env& InferContext::env(EnvKind kind) {
  switch (kind) {
    case EnvKind::Variables: return variables;
    case EnvKind::Functions: return functions;
    case EnvKind::TypeConstructors: break;
  }
  return type_constructors;
}

// Inside a closure every change is journaled, so the closure's work can be
// taken back as if it had been done on a copy of the context.
void InferContext::set_entry(EnvKind kind, std::string name, Type type) {
  Env& target = env(kind);
  if (!open_closure_marks_.empty()) {
    auto it = target.find(name);
    journal_.push_back(EnvChange{kind, name, it == target.end() ? std::nullopt : std::optional<Type>(it->second)});
  }
  target.insert_or_assign(std::move(name), std::move(type));
}

void InferContext::declare(std::string name, Type type) { set_entry(EnvKind::Variables, std::move(name), std::move(type)); }

void InferContext::add_function(std::string name, Type type) {
  set_entry(EnvKind::Functions, std::move(name), std::move(type));
}

void InferContext::set_type_constructor(std::string name, Type type) {
  set_entry(EnvKind::TypeConstructors, std::move(name), std::move(type));
}

std::optional<Type> InferContext::lookup(std::string_view name) const {
  auto it = variables.find(std::string(name));
  if (it == variables.end()) return std::nullopt;
  return substitution_.resolve(it->second);
}

void InferContext::constrain(Constraint constraint) { constraints_.push_back(std::move(constraint)); }

void InferContext::constrain_eq(Type first, Type second) {
  constraints_.push_back(Constraint{Constraint::Equal{std::move(first), std::move(second)}});
}

// ---- generic scopes ----------------------------------------------------------------

void InferContext::enter_generic_scope(std::vector<TypeParam> params) {
  types::GenericContext inner;
  inner.type_params = std::move(params);
  inner.parent.emplace(std::move(generic_context));
  generic_context = std::move(inner);
}

void InferContext::exit_generic_scope() {
  if (!generic_context.parent) return;
  types::GenericContext outer = std::move(**generic_context.parent);
  generic_context = std::move(outer);
}

support::Result<std::vector<TypeParam>> InferContext::parse_generic_params(const std::vector<std::string>& texts) {
  std::vector<TypeParam> params;
  for (const std::string& text : texts) {
    std::vector<std::string_view> parts = split_trimmed(text, ':');
    TypeParam param;
    param.name = std::string(parts[0]);
    if (parts.size() > 1) {
      for (std::string_view piece : split_bounds(parts[1])) {
        auto bound = read_bound(piece);
        if (!bound) return fail(bound.error());
        param.bounds.push_back(std::move(*bound));
      }
    }
    params.push_back(std::move(param));
  }
  return params;
}

// ---- entry points built on the rules -------------------------------------------------

types::Substitution InferContext::take_substitution() && { return std::move(substitution_); }

std::optional<Type> InferContext::final_type(const ast::AstNode& node) const {
  InferContext copy = *this;
  auto t = copy.infer(node);
  if (!t) return std::nullopt;
  return substitution_.resolve(*t);
}

support::Status type_check(const ast::Nodes& items) {
  InferContext ctx;
  for (const ast::AstNode& item : items) {
    auto t = ctx.infer(item);
    if (!t) return fail(fmt::format("Type inference error: {}", t.error()));
  }
  auto solved = ctx.solve();
  if (!solved) {
    return fail(fmt::format("Type errors:\n{}", support::join(solved.error(), "\n", [](const types::UnifyError& e) {
                              return e.display_name();
                            })));
  }
  return support::ok_status();
}

}  // namespace kivo::middle::resolver

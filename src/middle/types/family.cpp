/*
 * Evaluates type families, which are functions from types to types given by equations tried in
 * order. reduce turns a name and arguments into a Named type, matches it against each equation's
 * pattern, checks the constraints under the bindings found and substitutes those into the
 * equation's result. Answers are cached by name and arguments, which relies on a registered family
 * not being redefined. simplify walks a type and hands the family applications it meets to reduce.
 * Families have to be added before types that use them are simplified; until then their names pass
 * for ordinary types.
 */
#include "middle/types/family.hpp"

#include <fmt/format.h>

#include "middle/types/text_util.hpp"
#include "support/overloaded.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo::middle::types::family {

using support::fail;
using support::Overloaded;

namespace {

std::vector<Type> substitute_all(const std::vector<Type>& types, const PatternSubst& subst) {
  std::vector<Type> out;
  out.reserve(types.size());
  for (const Type& t : types) out.push_back(TypeFamilyContext::apply_substitution(t, subst));
  return out;
}

// Handles one level and sends each child back through apply_substitution. Sizes, lanes, lifetimes
// and mutability carry over unchanged, and a kind of type not listed comes back as a copy.
Type apply_substitution_here(const Type& t, const PatternSubst& subst) {
  return std::visit(
      Overloaded{
          [&](const Type::Array& a) -> Type {
            return Type{Type::Array{TypeFamilyContext::apply_substitution(*a.element, subst), a.size}};
          },
          [&](const Type::Slice& s) -> Type {
            return Type{Type::Slice{TypeFamilyContext::apply_substitution(*s.element, subst)}};
          },
          [&](const Type::Ref& r) -> Type {
            return Type{
                Type::Ref{TypeFamilyContext::apply_substitution(*r.referent, subst), r.lifetime, r.mutability}};
          },
          [&](const Type::Vector& vec) -> Type {
            return Type{Type::Vector{TypeFamilyContext::apply_substitution(*vec.element, subst), vec.lanes}};
          },
          [&](const Type::Tuple& tup) -> Type { return Type::tuple(substitute_all(tup.elements, subst)); },
          [&](const Type::Function& f) -> Type {
            auto params = substitute_all(f.params, subst);
            return Type::function(std::move(params), TypeFamilyContext::apply_substitution(*f.result, subst));
          },
          [&](const Type::Named& n) -> Type {
            // Only a bare name can be a variable. With T bound to i64, List<T> becomes List<i64>,
            // but T<bool> keeps its head. The bound type is not substituted again, so binding T to
            // List<T> replaces it once and ends.
            if (n.args.empty()) {
              if (auto it = subst.find(n.name); it != subst.end()) return it->second;
            }
            return Type::named(n.name, substitute_all(n.args, subst));
          },
          [&](const auto&) -> Type { return t; },
      },
      t.v);
}

bool constraint_holds(const TypeFamilyConstraint& c, const PatternSubst& subst) {
  return std::visit(Overloaded{
                        [&](const TypeFamilyConstraint::Equal& e) {
                          // Both sides are compared as they stand after substitution, without
                          // reducing any family in them: with a bound to i64, the constraint a ==
                          // i64 holds.
                          return TypeFamilyContext::apply_substitution(e.left, subst) ==
                                 TypeFamilyContext::apply_substitution(e.right, subst);
                        },
                        [&](const TypeFamilyConstraint::NotEqual& e) {
                          return !(TypeFamilyContext::apply_substitution(e.left, subst) ==
                                   TypeFamilyContext::apply_substitution(e.right, subst));
                        },
                        [](const TypeFamilyConstraint::HasBound&) { return true; },
                        [](const TypeFamilyConstraint::HasKind&) { return true; },
                    },
                    c.v);
}

// "F<str, bool>", or just "F" for an application without arguments.
std::string application_text(std::string_view name, const std::vector<Type>& args) {
  std::string text(name);
  if (!args.empty()) {
    text += '<';
    text += support::join(args, ", ", [](const Type& t) { return t.display_name(); });
    text += '>';
  }
  return text;
}

}  // namespace

// ---- patterns and constraints ------------------------------------------------

bool TypeFamilyPattern::match_type_with_subst(const Type& t, PatternSubst& subst) const {
  // Adds bindings to subst as it goes, and sibling arguments share them. On failure the bindings
  // made so far stay in subst, so the caller must throw it away.
  return std::visit(Overloaded{
                        [&](const Application& app) {
                          const auto* named = t.as<Type::Named>();
                          if (named == nullptr || named->name != app.name || named->args.size() != app.args.size())
                            return false;
                          for (size_t i = 0; i < app.args.size(); ++i) {
                            if (!app.args[i].match_type_with_subst(named->args[i], subst)) return false;
                          }
                          return true;
                        },
                        [&](const Var& var) {
                          // A repeated variable must meet equal types. The pattern F(a, a) against
                          // F<i64, i64> binds a to i64 and then finds it equal; against F<i64,
                          // bool> the second a fails.
                          if (auto it = subst.find(var.name); it != subst.end()) return it->second == t;
                          subst.emplace(var.name, t);
                          return true;
                        },
                        [](const Wildcard&) { return true; },
                        [&](const Concrete& c) { return c.type == t; },
                    },
                    v);
}

std::optional<PatternSubst> TypeFamilyPattern::match_type(const Type& t) const {
  PatternSubst subst;
  // A match that binds no variable gives an empty map, which is distinct from no match.
  if (!match_type_with_subst(t, subst)) return std::nullopt;
  return subst;
}

std::string TypeFamilyPattern::display_name() const {
  return std::visit(Overloaded{
                        [](const Application& app) {
                          if (app.args.empty()) return app.name;
                          return fmt::format("{}({})", app.name,
                                             support::join(app.args, ", ", [](const TypeFamilyPattern& p) {
                                               return p.display_name();
                                             }));
                        },
                        [](const Var& var) { return var.name; },
                        [](const Wildcard&) { return std::string("_"); },
                        [](const Concrete& c) { return c.type.display_name(); },
                    },
                    v);
}

std::string TypeFamilyConstraint::display_name() const {
  return std::visit(
      Overloaded{
          [](const Equal& e) { return fmt::format("{} == {}", e.left.display_name(), e.right.display_name()); },
          [](const NotEqual& e) { return fmt::format("{} != {}", e.left.display_name(), e.right.display_name()); },
          [](const HasBound& b) { return fmt::format("{}: {}", b.type.display_name(), b.trait_name); },
          [](const HasKind& k) { return fmt::format("{} :: {}", k.type.display_name(), k.kind.display_name()); },
      },
      v);
}

// ---- builders ----------------------------------------------------------------

TypeFamilyBuilder TypeFamilyBuilder::with_equation(TypeFamilyEquation equation) && {
  // Order matters: reduce takes the first equation that fits, so a specific one such as F(i64) has
  // to come before a general F(a).
  family.equations.push_back(std::move(equation));
  return std::move(*this);
}

TypeFamilyBuilder TypeFamilyBuilder::with_kind(kind::Kind kind) && {
  // The kind's arity is the number of arguments reduce insists on, so it has to agree with the
  // equations' patterns.
  family.kind = std::move(kind);
  return std::move(*this);
}

TypeFamilyEquationBuilder TypeFamilyEquationBuilder::with_constraint(TypeFamilyConstraint constraint) && {
  equation.constraints.push_back(std::move(constraint));
  return std::move(*this);
}

// ---- the registry ------------------------------------------------------------

size_t FamilyApplicationHash::operator()(const FamilyApplication& key) const {
  detail::HashFeed h;
  h.feed(key.name);
  h.feed(static_cast<uint64_t>(key.args.size()));
  for (const Type& t : key.args) h.feed(static_cast<uint64_t>(t.hash()));
  return h.value();
}

support::Status TypeFamilyContext::add_family(TypeFamily family) {
  // The first definition stays. Replacing it would leave reduce's cache answering from the old
  // equations.
  if (families.count(family.name) != 0) return fail(fmt::format("Type family {} already defined", family.name));
  // Copied first, because the move below takes the family's own name along with it.
  std::string name = family.name;
  families.emplace(std::move(name), std::move(family));
  return support::ok_status();
}

Type TypeFamilyContext::make_application(std::string_view name, const std::vector<Type>& args) {
  return Type::named(std::string(name), args);
}

Type TypeFamilyContext::apply_substitution(const Type& t, const PatternSubst& subst) {
  // Children of a nested type come back through here, so each level of the recursion runs under
  // with_stack_headroom; calling apply_substitution_here directly for a child would skip that.
  return support::with_stack_headroom([&] { return apply_substitution_here(t, subst); });
}

support::Result<Type> TypeFamilyContext::reduce(std::string_view name, const std::vector<Type>& args) {
  FamilyApplication key{std::string(name), args};
  // The cache can be asked before the checks below because only applications that passed them are
  // stored. Errors are not stored, so a name that failed can succeed once its family is added.
  if (auto it = cache.find(key); it != cache.end()) return it->second;

  auto family = families.find(key.name);
  if (family == families.end()) return fail(fmt::format("Type family {} not found", name));
  const TypeFamily& f = family->second;
  size_t arity = f.kind.arity();
  if (args.size() != arity) {
    return fail(fmt::format("Wrong number of arguments for type family {}: expected {}, got {}", name, arity,
                            args.size()));
  }

  // Patterns are matched against the whole application, so an Application pattern has to carry the
  // family's own name and one pattern for each argument.
  Type application = make_application(name, args);
  for (const TypeFamilyEquation& eq : f.equations) {
    // Fresh for each equation, since a failed match can leave bindings behind that would distort
    // the next one.
    PatternSubst subst;
    if (!eq.pattern.match_type_with_subst(application, subst)) continue;
    bool all_hold = true;
    for (const TypeFamilyConstraint& c : eq.constraints) {
      if (!constraint_holds(c, subst)) {
        all_hold = false;
        break;
      }
    }
    // A failed constraint rules out only this equation; later ones still get their turn.
    if (!all_hold) continue;
    // For an equation from F(a) to List<a>, the application F<i64> binds a to i64 and answers
    // List<i64>. The result is substituted but not reduced, so a family application inside it is
    // returned as it stands.
    Type answer = apply_substitution(eq.result, subst);
    cache.emplace(std::move(key), answer);
    return answer;
  }

  // A closed family has to be covered by its equations. An open one yields the application itself,
  // and since that is cached, the same call later returns it without trying the equations again.
  if (f.closed) return fail(fmt::format("No equation matches for {}", application_text(name, args)));
  cache.emplace(std::move(key), application);
  return application;
}

support::Result<Type> TypeFamilyContext::simplify(const Type& t) {
  return support::with_stack_headroom([&]() -> support::Result<Type> {
    auto simplify_all = [&](const std::vector<Type>& types) -> support::Result<std::vector<Type>> {
      std::vector<Type> out;
      out.reserve(types.size());
      for (const Type& each : types) {
        auto s = simplify(each);
        if (!s) return fail(s.error());
        out.push_back(std::move(*s));
      }
      return out;
    };
    // Rebuilds a one-element wrapper around its simplified element.
    auto rewrap = [&](const Type& element, auto make) -> support::Result<Type> {
      auto s = simplify(element);
      if (!s) return fail(s.error());
      return make(std::move(*s));
    };
    return std::visit(
        Overloaded{
            [&](const Type::Array& a) {
              return rewrap(*a.element, [&](Type e) { return Type{Type::Array{std::move(e), a.size}}; });
            },
            [&](const Type::Slice& s) {
              return rewrap(*s.element, [](Type e) { return Type{Type::Slice{std::move(e)}}; });
            },
            [&](const Type::Ref& r) {
              return rewrap(*r.referent,
                            [&](Type e) { return Type{Type::Ref{std::move(e), r.lifetime, r.mutability}}; });
            },
            [&](const Type::Vector& vec) {
              return rewrap(*vec.element, [&](Type e) { return Type{Type::Vector{std::move(e), vec.lanes}}; });
            },
            [&](const Type::Tuple& tup) -> support::Result<Type> {
              auto elements = simplify_all(tup.elements);
              if (!elements) return fail(elements.error());
              return Type::tuple(std::move(*elements));
            },
            [&](const Type::Function& f) -> support::Result<Type> {
              // Parameters go before the result, so when both would fail the parameters' error is
              // reported.
              auto params = simplify_all(f.params);
              if (!params) return fail(params.error());
              auto result = simplify(*f.result);
              if (!result) return fail(result.error());
              return Type::function(std::move(*params), std::move(*result));
            },
            [&](const Type::Named& n) -> support::Result<Type> {
              // A family application goes to reduce with its arguments as written. Any other name
              // is kept and its arguments are simplified: with F a family, List<F<i64>> keeps List
              // and reduces the F<i64> inside.
              if (families.count(n.name) != 0) return reduce(n.name, n.args);
              auto args = simplify_all(n.args);
              if (!args) return fail(args.error());
              return Type::named(n.name, std::move(*args));
            },
            [&](const auto&) -> support::Result<Type> { return t; },
        },
        t.v);
  });
}

}  // namespace kivo::middle::types::family

// Type families: type-level functions defined by ordered equations. A
// registry reduces an application of a family to the result of its first
// matching equation and memoises every answer, so a repeated application
// costs one lookup.
//
// An application is written as a `Named` type whose name is the family's;
// pattern variables appear in an equation's result as `Named` types without
// arguments. Offered to library callers; the compiler builds no family.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "middle/types/kind.hpp"
#include "middle/types/type.hpp"
#include "support/result.hpp"

namespace kivo::middle::types::family {

// Pattern variable name -> the type it matched.
using PatternSubst = std::unordered_map<std::string, Type>;

struct TypeFamilyPattern {
  // A `Named` type of exactly this name and as many arguments, each matched
  // by the sub-pattern at its position.
  struct Application {
    std::string name;
    std::vector<TypeFamilyPattern> args;
    bool operator==(const Application&) const = default;
  };
  // Binds the name where first met; where already bound, matches only a type
  // equal to the binding, so F(a, a) needs two equal arguments.
  struct Var {
    std::string name;
    bool operator==(const Var&) const = default;
  };
  struct Wildcard {
    bool operator==(const Wildcard&) const = default;
  };
  struct Concrete {
    Type type;
    bool operator==(const Concrete&) const = default;
  };

  std::variant<Application, Var, Wildcard, Concrete> v;

  // Extends `subst`; bindings made before a failing sub-pattern remain.
  bool match_type_with_subst(const Type& t, PatternSubst& subst) const;
  // The bindings of a match that starts from none.
  std::optional<PatternSubst> match_type(const Type& t) const;

  // "F(a, _)", "F" without sub-patterns, "a", "_", or the type's display.
  std::string display_name() const;
  bool operator==(const TypeFamilyPattern&) const = default;
};

struct TypeFamilyConstraint {
  struct Equal {
    Type left;
    Type right;
    bool operator==(const Equal&) const = default;
  };
  struct NotEqual {
    Type left;
    Type right;
    bool operator==(const NotEqual&) const = default;
  };
  // Never blocks an equation: no trait table is consulted.
  struct HasBound {
    Type type;
    std::string trait_name;
    bool operator==(const HasBound&) const = default;
  };
  // Never blocks an equation: no kind is inferred.
  struct HasKind {
    Type type;
    kind::Kind kind;
    bool operator==(const HasKind&) const = default;
  };

  std::variant<Equal, NotEqual, HasBound, HasKind> v;

  // "a == b", "a != b", "i64: Clone", "i64 :: * -> *".
  std::string display_name() const;
  bool operator==(const TypeFamilyConstraint&) const = default;
};

struct TypeFamilyEquation {
  TypeFamilyPattern pattern;
  // Names bound by the pattern appear here as `Named` types without arguments.
  Type result;
  // Tested in order after the pattern matched.
  std::vector<TypeFamilyConstraint> constraints;
};

struct TypeFamily {
  std::string name;
  // Tried in order; the first match wins.
  std::vector<TypeFamilyEquation> equations;
  // Its arity is the number of arrows along the right spine.
  kind::Kind kind = kind::Kind::star();
  // Closed: an application no equation matches is an error. Open: it stays
  // an unreduced application.
  bool closed = false;
};

struct TypeFamilyBuilder {
  TypeFamily family;

  TypeFamilyBuilder with_equation(TypeFamilyEquation equation) &&;
  TypeFamilyBuilder with_kind(kind::Kind kind) &&;
};

struct TypeFamilyEquationBuilder {
  TypeFamilyEquation equation;

  TypeFamilyEquationBuilder with_constraint(TypeFamilyConstraint constraint) &&;
};

// The memo key of one application: the family's name and its arguments.
struct FamilyApplication {
  std::string name;
  std::vector<Type> args;
  bool operator==(const FamilyApplication&) const = default;
};

struct FamilyApplicationHash {
  size_t operator()(const FamilyApplication& key) const;
};

struct TypeFamilyContext {
  std::unordered_map<std::string, TypeFamily> families;
  // Every answer of `reduce`, unreduced applications of open families
  // included; failures are never stored.
  std::unordered_map<FamilyApplication, Type, FamilyApplicationHash> cache;

  static TypeFamilyContext new_() { return {}; }

  // A family cannot be replaced: a second one of a name is refused.
  support::Status add_family(TypeFamily family);
  // The application `Named` (name, args).
  static Type make_application(std::string_view name, const std::vector<Type>& args);
  // Replaces pattern variables (argument-less `Named` types bound in
  // `subst`) inside arrays, slices, references, vectors, tuples, functions
  // and named types; every other variant is copied unchanged.
  static Type apply_substitution(const Type& t, const PatternSubst& subst);
  // The cache first, then the equations in order. An answer is not reduced
  // again, so a family application inside it stays as it is.
  support::Result<Type> reduce(std::string_view name, const std::vector<Type>& args);
  // Reduces every family application met while descending the structure of
  // `t`; the arguments of an application go to `reduce` as they are. The
  // first error met is returned.
  support::Result<Type> simplify(const Type& t);
};

}  // namespace kivo::middle::types::family

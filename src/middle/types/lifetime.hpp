// Lifetimes of reference types, and a small outlives-constraint solver that
// unifies lifetime variables.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "support/result.hpp"

namespace kivo::middle::types::lifetime {

struct LifetimeVar {
  uint32_t id = 0;
  bool operator==(const LifetimeVar&) const = default;
};

struct Lifetime {
  struct Static {
    bool operator==(const Static&) const = default;
  };
  struct Named {
    std::string name;
    bool operator==(const Named&) const = default;
  };
  struct Variable {
    LifetimeVar var;
    bool operator==(const Variable&) const = default;
  };
  struct Error {
    bool operator==(const Error&) const = default;
  };

  std::variant<Static, Named, Variable, Error> v;

  static Lifetime static_() { return Lifetime{Static{}}; }
  static Lifetime named(std::string name) { return Lifetime{Named{std::move(name)}}; }
  static Lifetime variable(uint32_t id) { return Lifetime{Variable{LifetimeVar{id}}}; }
  static Lifetime error() { return Lifetime{Error{}}; }

  bool is_static() const { return std::holds_alternative<Static>(v); }
  bool is_error() const { return std::holds_alternative<Error>(v); }
  const Named* as_named() const { return std::get_if<Named>(&v); }
  const Variable* as_variable() const { return std::get_if<Variable>(&v); }

  // "'static", "'a", "'L3", "'?".
  std::string display_name() const;
  // "static", "a", "ltvar_3", "Error".
  std::string mangled_name() const;
  // Static, Named("a"), Variable(LifetimeVar(3)), Error.
  std::string debug_text() const;

  size_t hash() const;
  bool operator==(const Lifetime&) const = default;
};

// `longer` must outlive `shorter`.
struct LifetimeConstraint {
  Lifetime longer;
  Lifetime shorter;
};

class LifetimeSubstitution {
 public:
  static LifetimeSubstitution new_() { return {}; }
  // Replaces a bound variable by its binding as stored, one level deep.
  Lifetime apply(const Lifetime& lt) const;
  support::Status unify(const Lifetime& first, const Lifetime& second);

  const std::unordered_map<uint32_t, Lifetime>& bindings() const { return bindings_; }

 private:
  std::unordered_map<uint32_t, Lifetime> bindings_;
};

class LifetimeContext {
 public:
  static LifetimeContext new_() { return {}; }
  void add_constraint(Lifetime longer, Lifetime shorter);
  // Checks every constraint in order, binding variables as it goes; the
  // constraints stay, so solving again examines them again.
  support::Status solve();

  std::vector<LifetimeConstraint> constraints;
  LifetimeSubstitution substitution;
};

}  // namespace kivo::middle::types::lifetime

// Kinds of type constructors ("*", "* -> *", ...), a small kind checker over
// type expressions, and a substitution that unifies kind variables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "middle/types/box.hpp"
#include "support/result.hpp"

namespace kivo::middle::types::kind {

struct KindVar {
  uint32_t id = 0;
  bool operator==(const KindVar&) const = default;
};

struct Kind {
  struct Star {
    bool operator==(const Star&) const = default;
  };
  struct Arrow {
    Box<Kind> param;
    Box<Kind> result;
    bool operator==(const Arrow&) const = default;
  };
  struct Variable {
    KindVar var;
    bool operator==(const Variable&) const = default;
  };
  struct Error {
    bool operator==(const Error&) const = default;
  };

  std::variant<Star, Arrow, Variable, Error> v;

  static Kind star() { return Kind{Star{}}; }
  static Kind arrow(Kind param, Kind result) { return Kind{Arrow{std::move(param), std::move(result)}}; }
  static Kind variable(uint32_t id) { return Kind{Variable{KindVar{id}}}; }
  static Kind error() { return Kind{Error{}}; }

  bool is_star() const { return std::holds_alternative<Star>(v); }
  const Arrow* as_arrow() const { return std::get_if<Arrow>(&v); }
  const Variable* as_variable() const { return std::get_if<Variable>(&v); }

  // "*", "P -> R" (P parenthesised when itself an arrow), "K3", "?".
  std::string display_name() const;
  // "Star", "Arrow_P_R", "KindVar_3", "KindError".
  std::string mangled_name() const;
  // Star, Arrow(Star, Star), Variable(KindVar(3)), Error.
  std::string debug_text() const;

  bool compatible_with(const Kind& other) const;
  // Applies the kind to argument kinds one by one; parameters must equal the
  // arguments exactly, so a kind variable is refused as an argument.
  support::Result<Kind> apply(const std::vector<Kind>& args) const;
  // Arrows along the chain of result kinds.
  size_t arity() const;

  size_t hash() const;
  bool operator==(const Kind&) const = default;
};

// A tiny type-expression language for the kind checker.
struct TypeExpr {
  struct Constructor {
    std::string name;
    bool operator==(const Constructor&) const = default;
  };
  struct Application {
    Box<TypeExpr> function;
    Box<TypeExpr> argument;
    bool operator==(const Application&) const = default;
  };
  struct Variable {
    std::string name;
    bool operator==(const Variable&) const = default;
  };
  struct Forall {
    std::string var;
    Box<TypeExpr> body;
    bool operator==(const Forall&) const = default;
  };

  std::variant<Constructor, Application, Variable, Forall> v;

  // Reads "T", "Vec", "F<A, B>" (an application per argument) and drops a
  // leading quantifier. Stops descending after a fixed nesting depth and takes
  // the rest as a constructor name, so no input can exhaust the stack.
  static support::Result<TypeExpr> from_string(std::string_view text);
  // Constructor and variable names, "F<A>" per application, "∀x. body".
  std::string display_name() const;
  bool operator==(const TypeExpr&) const = default;
};

class KindContext {
 public:
  static KindContext new_() { return {}; }
  void add_kind(std::string name, Kind kind);
  std::optional<Kind> get_kind(std::string_view name) const;
  support::Result<Kind> infer_kind(const TypeExpr& expr) const;

 private:
  std::unordered_map<std::string, Kind> kinds_;
};

class KindSubstitution {
 public:
  static KindSubstitution new_() { return {}; }
  // Replaces bound variables by their binding as stored, one level deep.
  Kind apply(const Kind& kind) const;
  // Binds variables to make the two kinds equal; no occurrence check.
  support::Status unify(const Kind& first, const Kind& second);

  const std::unordered_map<uint32_t, Kind>& bindings() const { return bindings_; }

 private:
  std::unordered_map<uint32_t, Kind> bindings_;
};

}  // namespace kivo::middle::types::kind

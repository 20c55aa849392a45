/*
 * Builds the errors of compile-time evaluation and turns them into message text. A factory starts
 * from an error with an empty payload and fills just the fields its kind uses; `to_string` then
 * picks the wording by kind and reads those same fields back. Nothing but this convention ties the
 * two sides, so a change to what a factory stores needs the matching change in `to_string`.
 */
#include "middle/ctfe/error.hpp"

#include <fmt/format.h>

namespace kivo::middle::ctfe {

namespace {
// `text2`, `other_type` and the two numbers keep their defaults here; a factory with more to say
// fills them afterwards.
CtfeError with_text(CtfeError::Kind kind, std::string text) {
  CtfeError e = CtfeError::of(kind);
  e.text = std::move(text);
  return e;
}
}  // namespace

CtfeError CtfeError::unknown_variable(std::string name) {
  return with_text(Kind::UnknownVariable, std::move(name));
}
CtfeError CtfeError::unsupported_expression(std::string detail) {
  return with_text(Kind::UnsupportedExpression, std::move(detail));
}
// Leaving out `other_type` selects the one-type wording, which the evaluator uses for unary
// operators; binary ones pass both operand types.
CtfeError CtfeError::invalid_operation(std::string op, std::string type_name,
                                       std::optional<std::string> other_type) {
  CtfeError e = with_text(Kind::InvalidOperation, std::move(op));
  e.text2 = std::move(type_name);
  e.other_type = std::move(other_type);
  return e;
}
CtfeError CtfeError::undefined_variable(std::string name) {
  return with_text(Kind::UndefinedVariable, std::move(name));
}
// The order matters, as both are plain counts: `abs` called with two arguments passes (1, 2) and
// reads "expected 1 arguments, found 2".
CtfeError CtfeError::argument_count_mismatch(uint64_t expected, uint64_t found) {
  CtfeError e = of(Kind::ArgumentCountMismatch);
  e.n1 = expected;
  e.n2 = found;
  return e;
}
CtfeError CtfeError::type_mismatch(std::string expected, std::string found) {
  CtfeError e = with_text(Kind::TypeMismatch, std::move(expected));
  e.text2 = std::move(found);
  return e;
}
CtfeError CtfeError::function_not_found(std::string name) {
  return with_text(Kind::FunctionNotFound, std::move(name));
}
CtfeError CtfeError::call_failed(std::string detail) {
  return with_text(Kind::CallFailed, std::move(detail));
}
CtfeError CtfeError::unsupported_operation(std::string detail) {
  return with_text(Kind::UnsupportedOperation, std::move(detail));
}
CtfeError CtfeError::scope_error(std::string detail) {
  return with_text(Kind::ScopeError, std::move(detail));
}
CtfeError CtfeError::budget_exceeded(std::string detail) {
  return with_text(Kind::BudgetExceeded, std::move(detail));
}
// `constant` may be empty: a nested check or cast does not know the name, and `eval_constant`
// rebuilds the error with it, keeping a type already given.
CtfeError CtfeError::out_of_type(std::string constant, std::string type) {
  CtfeError e = with_text(Kind::OutOfType, std::move(constant));
  e.text2 = std::move(type);
  return e;
}
CtfeError CtfeError::index_out_of_bounds(uint64_t index, uint64_t length) {
  CtfeError e = of(Kind::IndexOutOfBounds);
  e.n1 = index;
  e.n2 = length;
  return e;
}

std::string CtfeError::to_string() const {
  switch (kind) {
    case Kind::NotConstant: return "expression is not constant";
    case Kind::DivisionByZero: return "division by zero";
    case Kind::Overflow: return "arithmetic overflow";
    case Kind::UnknownVariable: return fmt::format("unknown variable: {}", text);
    case Kind::UnsupportedExpression: return fmt::format("unsupported expression: {}", text);
    case Kind::InvalidOperation:
      // An empty optional must not be dereferenced, so the two-type message is chosen only when
      // the second type is present.
      if (other_type) {
        return fmt::format("invalid operation '{}' for types {} and {}", text, text2, *other_type);
      }
      return fmt::format("invalid operation '{}' for type {}", text, text2);
    case Kind::UndefinedVariable: return fmt::format("undefined variable: {}", text);
    case Kind::ArgumentCountMismatch: return fmt::format("expected {} arguments, found {}", n1, n2);
    case Kind::TypeMismatch: return fmt::format("type mismatch: expected {}, found {}", text, text2);
    case Kind::FunctionNotFound: return fmt::format("function not found: {}", text);
    case Kind::CallFailed: return fmt::format("function call failed: {}", text);
    case Kind::UnsupportedOperation: return fmt::format("unsupported operation: {}", text);
    case Kind::ScopeError: return fmt::format("scope error: {}", text);
    // Loops draw on the step budget that calls also use, so a loop can end this way after few
    // iterations of its own.
    case Kind::LoopLimitExceeded: return "loop exceeded maximum allowed iterations";
    case Kind::IndexOutOfBounds:
      return fmt::format("index out of bounds: index {}, length {}", n1, n2);
    case Kind::BudgetExceeded: return fmt::format("compile-time evaluation budget exceeded: {}", text);
    case Kind::OutOfType: return fmt::format("computing constant `{}` overflows its type {}", text, text2);
  }
  // Reached only if `kind` holds a value outside the enumerators, since each listed case returns.
  return "expression is not constant";
}

}  // namespace kivo::middle::ctfe

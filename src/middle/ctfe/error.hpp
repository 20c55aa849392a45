// Errors of compile-time evaluation: one kind per way an evaluation can fail,
// each with a fixed message text. Evaluation reports them as values
// (`CtfeResult`, the project's Result with this error), never by throwing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "support/result.hpp"

namespace kivo::middle::ctfe {

struct CtfeError {
  // The order is part of the interface: callers may switch on it.
  enum class Kind : uint8_t {
    NotConstant,
    DivisionByZero,
    Overflow,
    UnknownVariable,
    UnsupportedExpression,
    InvalidOperation,
    UndefinedVariable,
    ArgumentCountMismatch,
    TypeMismatch,
    FunctionNotFound,
    CallFailed,
    UnsupportedOperation,
    ScopeError,
    LoopLimitExceeded,
    IndexOutOfBounds,
    BudgetExceeded,
    OutOfType,
  };

  Kind kind = Kind::NotConstant;
  // Meaning by kind: the name or detail (UnknownVariable, UndefinedVariable,
  // FunctionNotFound, UnsupportedExpression, CallFailed, UnsupportedOperation,
  // ScopeError, BudgetExceeded); `op` (InvalidOperation); `expected` (TypeMismatch);
  // the constant's name (OutOfType).
  std::string text;
  // `type_name` (InvalidOperation); `found` (TypeMismatch); the declared type (OutOfType).
  std::string text2;
  // `other_type` of InvalidOperation.
  std::optional<std::string> other_type;
  // expected/found counts (ArgumentCountMismatch); index/length (IndexOutOfBounds).
  uint64_t n1 = 0;
  uint64_t n2 = 0;

  static CtfeError not_constant() { return of(Kind::NotConstant); }
  static CtfeError division_by_zero() { return of(Kind::DivisionByZero); }
  static CtfeError overflow() { return of(Kind::Overflow); }
  static CtfeError unknown_variable(std::string name);
  static CtfeError unsupported_expression(std::string detail);
  static CtfeError invalid_operation(std::string op, std::string type_name,
                                     std::optional<std::string> other_type = std::nullopt);
  static CtfeError undefined_variable(std::string name);
  static CtfeError argument_count_mismatch(uint64_t expected, uint64_t found);
  static CtfeError type_mismatch(std::string expected, std::string found);
  static CtfeError function_not_found(std::string name);
  static CtfeError call_failed(std::string detail);
  static CtfeError unsupported_operation(std::string detail);
  static CtfeError scope_error(std::string detail);
  static CtfeError loop_limit_exceeded() { return of(Kind::LoopLimitExceeded); }
  static CtfeError index_out_of_bounds(uint64_t index, uint64_t length);
  // The compile's evaluation budget is spent; `detail` names what it ran out of.
  static CtfeError budget_exceeded(std::string detail);
  // A constant whose value, or a step of computing it, leaves its declared
  // integer type. Unlike the other kinds this one is the program's fault:
  // it stops the compile, where the others only move the computation to
  // run time.
  static CtfeError out_of_type(std::string constant, std::string type);

  // The message text, e.g. "type mismatch: expected array, found bool".
  std::string to_string() const;

  // An error of `kind` with empty payload.
  static CtfeError of(Kind kind) {
    CtfeError e;
    e.kind = kind;
    return e;
  }
};

}  // namespace kivo::middle::ctfe

namespace kivo::support {
template <>
inline constexpr bool kErrorStandsForFailure<middle::ctfe::CtfeError> = true;
}  // namespace kivo::support

namespace kivo::middle::ctfe {

// A value or the error that prevented it; `return CtfeError::...` fails.
template <class T>
using CtfeResult = support::Result<T, CtfeError>;

// Success without a value.
struct Done {};
using CtfeStatus = CtfeResult<Done>;
inline CtfeStatus ok_status() { return Done{}; }

}  // namespace kivo::middle::ctfe

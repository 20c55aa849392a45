// Result: a value or the message of a recoverable failure. Failures are values
// in kivo; exceptions never cross module boundaries.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace kivo::support {

template <class E>
struct Failure {
  E error;
};

// fail("message") builds the failing side of any Result<T>.
inline Failure<std::string> fail(std::string message) { return {std::move(message)}; }

// A structured error type may stand for a failure by itself, so that
// `return SomeError{...}` fails without fail(...). Only for types that are
// never also a value: a plain string must always be wrapped.
template <class E>
inline constexpr bool kErrorStandsForFailure = false;

template <class T, class E = std::string>
class [[nodiscard]] Result {
  template <class U>
  static constexpr bool kIsError = kErrorStandsForFailure<E> && std::is_same_v<std::remove_cvref_t<U>, E>;

 public:
  template <class U = T>
    requires std::is_constructible_v<T, U&&> &&
             (!std::is_same_v<std::remove_cvref_t<U>, Result>) &&
             (!std::is_same_v<std::remove_cvref_t<U>, Failure<E>>) && (!kIsError<U>)
  Result(U&& value) : state_(std::in_place_index<0>, std::forward<U>(value)) {}
  Result(Failure<E> failure) : state_(std::in_place_index<1>, std::move(failure)) {}
  template <class U>
    requires kIsError<U>
  Result(U&& error) : state_(std::in_place_index<1>, Failure<E>{std::forward<U>(error)}) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(checked_value()); }
  const T& value() const& { return std::get<0>(checked_value()); }
  T&& value() && { return std::move(std::get<0>(checked_value())); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const& {
    if (ok()) {
      std::fputs("internal error: Result::error() called on a success\n", stderr);
      std::abort();
    }
    return std::get<1>(state_).error;
  }

 private:
  auto& checked_value() const {
    if (!ok()) {
      std::fputs("internal error: Result::value() called on a failure\n", stderr);
      std::abort();
    }
    return state_;
  }
  auto& checked_value() {
    if (!ok()) {
      std::fputs("internal error: Result::value() called on a failure\n", stderr);
      std::abort();
    }
    return state_;
  }

  std::variant<T, Failure<E>> state_;
};

// A result that carries no value on success.
using Status = Result<std::monostate>;
inline Status ok_status() { return std::monostate{}; }

// The failure for the exception being handled, for a `catch (...)` at a module
// boundary: the exception's what() text, or a fixed text when it has none.
Failure<std::string> failure_of_current_exception();

}  // namespace kivo::support

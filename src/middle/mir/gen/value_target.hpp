// What the place the value being lowered goes to declares: its type, which
// a `parse()`, `collect()` or `into()` with no type of its own reads (a
// `let`'s, a field's, a parameter's, the function's result), and the call
// that is the whole value there; for a `let`, what its annotation says
// beyond the type. Never reset: each place aims it while its value is
// lowered and then restores what it replaced.
#pragma once

#include <optional>
#include <utility>

#include "frontend/ast/ast.hpp"
#include "middle/types/type.hpp"

namespace kivo::middle::mir::gen {

class ValueTarget {
 public:
  // The type the place declares; none when it declares none.
  const std::optional<types::Type>& type() const { return type_; }
  // Whether `call` is the whole value of the place.
  bool is_whole_value(const frontend::ast::Call& call) const { return call_ == &call; }

  // What aiming replaced, for `restore`.
  struct Saved {
    std::optional<types::Type> type;
    const frontend::ast::Call* call = nullptr;
  };
  Saved save() const { return {type_, call_}; }
  // The value lowered next goes where `type` is declared, and `call` (null:
  // no call) is its whole value.
  Saved aim(std::optional<types::Type> type, const frontend::ast::Call* call) {
    Saved outer{std::exchange(type_, std::move(type)), call_};
    call_ = call;
    return outer;
  }
  // The same, the call kept: a value inside the one aimed at takes `type`.
  Saved aim_type(std::optional<types::Type> type) { return {std::exchange(type_, std::move(type)), call_}; }
  void restore(Saved outer) {
    type_ = std::move(outer.type);
    call_ = outer.call;
  }
  // What the code of a closure made while this is aimed starts with: the
  // type alone.
  ValueTarget closure_target() const {
    ValueTarget code;
    code.type_ = type_;
    return code;
  }

  // What a `let`'s annotation says of the name it binds beyond its type:
  // `Box<T>`, a shared borrow of a scalar, a `_` argument (`Vec<_>`), a
  // `VecDeque` (held as a vector, but its `remove` gives an option).
  // Carried from the annotated pattern to the name, which takes it.
  struct Annotation {
    bool boxed = false;
    bool borrow = false;
    bool placeholder = false;
    bool deque = false;
  };
  void annotate(Annotation annotation) { annotation_ = annotation; }
  Annotation take_annotation() { return std::exchange(annotation_, Annotation{}); }

  // Float literals lower as f32 values: set while a value made of float
  // literals alone is lowered for an f32 binding.
  bool single_literals() const { return single_literals_; }
  void set_single_literals(bool single) { single_literals_ = single; }

 private:
  std::optional<types::Type> type_;
  const frontend::ast::Call* call_ = nullptr;
  Annotation annotation_;
  bool single_literals_ = false;
};

}  // namespace kivo::middle::mir::gen

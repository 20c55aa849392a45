// Values of compile-time evaluation: signed and unsigned 64-bit integers,
// booleans, arrays of any values, arrays of signed integers, and unit. Copies
// are deep. Every operation is pure and reports failure as a `CtfeError`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "middle/ctfe/error.hpp"

namespace kivo::middle::ctfe {

// The order is part of the interface (it is the tag of a value).
enum class ConstKind : uint8_t { I64, U64, Bool, Array, IntArray, Unit };

// The name messages use for a kind: "i64", "u64", "bool", "array",
// "int_array", "unit".
const char* kind_name(ConstKind kind);

class ConstValue {
 public:
  using Array = std::vector<ConstValue>;
  using IntArray = std::vector<int64_t>;
  struct UnitTag {
    bool operator==(const UnitTag&) const = default;
  };

  ConstValue() : v_(UnitTag{}) {}
  static ConstValue i64(int64_t v) { return ConstValue(Storage(std::in_place_index<0>, v)); }
  static ConstValue u64(uint64_t v) { return ConstValue(Storage(std::in_place_index<1>, v)); }
  static ConstValue boolean(bool v) { return ConstValue(Storage(std::in_place_index<2>, v)); }
  static ConstValue array(Array v) { return ConstValue(Storage(std::in_place_index<3>, std::move(v))); }
  static ConstValue int_array(IntArray v) {
    return ConstValue(Storage(std::in_place_index<4>, std::move(v)));
  }
  static ConstValue unit() { return ConstValue(); }

  ConstKind kind() const { return static_cast<ConstKind>(v_.index()); }
  const char* kind_name() const { return ctfe::kind_name(kind()); }

  bool is_i64() const { return kind() == ConstKind::I64; }
  bool is_u64() const { return kind() == ConstKind::U64; }
  bool is_bool() const { return kind() == ConstKind::Bool; }
  bool is_array() const { return kind() == ConstKind::Array; }
  bool is_int_array() const { return kind() == ConstKind::IntArray; }
  bool is_unit() const { return kind() == ConstKind::Unit; }

  // Payload accessors; calling the wrong one is a broken invariant.
  int64_t as_i64() const { return std::get<0>(v_); }
  uint64_t as_u64() const { return std::get<1>(v_); }
  bool as_bool() const { return std::get<2>(v_); }
  const Array& as_array() const { return std::get<3>(v_); }
  Array& as_array() { return std::get<3>(v_); }
  const IntArray& as_int_array() const { return std::get<4>(v_); }
  IntArray& as_int_array() { return std::get<4>(v_); }

  // Makes this the i64 `v`, in place when it is an i64 already.
  void set_i64(int64_t v) {
    if (auto* held = std::get_if<0>(&v_)) {
      *held = v;
    } else {
      v_.emplace<0>(v);
    }
  }

  // Same kind and equal payload; an I64 and a U64 of the same bits differ.
  bool operator==(const ConstValue&) const = default;

  // `self op rhs`. Integers wrap; see value.cpp for the division and shift rules.
  CtfeResult<ConstValue> binary_op(std::string_view op, const ConstValue& rhs) const;
  // `op self`: "!" (complement / logical not) and "-" (wrapping negation of i64).
  CtfeResult<ConstValue> unary_op(std::string_view op) const;
  // The element at `index` of an Array, or an I64 holding it for an IntArray.
  CtfeResult<ConstValue> array_index(uint64_t index) const;
  // Replaces the element at `index`; on error the array is left unchanged.
  CtfeStatus array_set(uint64_t index, ConstValue value);
  // The element at `index` of an IntArray.
  CtfeResult<int64_t> intarray_get(uint64_t index) const;

 private:
  using Storage = std::variant<int64_t, uint64_t, bool, Array, IntArray, UnitTag>;
  explicit ConstValue(Storage v) : v_(std::move(v)) {}
  Storage v_;
};

// An integer type of the language as evaluation computes with it. Every
// value lives in an i64: a narrow type's value sign-extended or zero-filled,
// a u64's or usize's as its bits.
struct IntType {
  uint8_t bits = 64;
  bool is_signed = true;
  bool operator==(const IntType&) const = default;
  // "u8", "i64", ... for messages.
  std::string name() const;
};

// The integer type a type text names ("u8", "usize", "i32", ...); none for
// any other text, 128-bit types included (no value here holds one).
std::optional<IntType> int_type_named(std::string_view text);

// The integer type a value declared with `text` is kept at, when its
// arithmetic differs from i64's (the evaluator's own); none for i64, isize
// and every other text.
std::optional<IntType> typed_width(std::string_view text);

// The value the bits `v` stand for in type `t`.
__int128 value_in(IntType t, int64_t v);
// The bits of `v` cut to `t`'s width: what wrapping arithmetic leaves.
int64_t wrapped_to(IntType t, __int128 v);
// Whether `v` is a value of type `t`.
bool fits(IntType t, __int128 v);

// `a op b` on two values of type `t`, as Rust computes it. `checked`: the
// arithmetic of a constant's own initialiser, where leaving the type, or a
// shift by its width or more, is an Overflow; otherwise results wrap and a
// shift count is taken modulo the width, as a release build does. Division
// by zero, and of the smallest signed value by -1, fail either way.
// Comparisons give the i64 1 or 0; none for another operator.
std::optional<CtfeResult<ConstValue>> typed_binary_op(std::string_view op, IntType t, int64_t a, int64_t b,
                                                      bool checked);

// `a op b` for the operators on two i64 values, wrapping like binary_op;
// nothing for a failure (division by zero, shift overflow) or another operator.
std::optional<int64_t> fold_i64(std::string_view op, int64_t a, int64_t b);

// The value of a constant declared with type text `ty`: for "bool", the
// integers 0 and 1 that comparisons evaluate to become the booleans, so a
// later `!` negates instead of flipping bits. Any other value is kept.
ConstValue as_declared(std::string_view ty, ConstValue value);

}  // namespace kivo::middle::ctfe

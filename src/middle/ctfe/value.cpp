/*
 * Does the arithmetic, comparisons and array access behind compile-time evaluation, reporting
 * failures as returned errors or empty optionals. There are two routes for a binary operator:
 * `binary_op` picks a 64-bit or boolean helper by the kind both operands share, while
 * `typed_binary_op` works on integers of a named width. The typed route widens both operands to
 * 128 bits with `value_in`, computes the exact result, then checks it with `fits` or cuts it down
 * with `wrapped_to`. Its results travel as `int64_t` whatever the type, so a large u64 is stored
 * as the negative number with the same bits. Both routes read operator texts through `classify`,
 * and no state is kept between calls.
 */
#include "middle/ctfe/value.hpp"

#include <fmt/format.h>

#include <limits>

#include "support/text.hpp"

namespace kivo::middle::ctfe {

const char* kind_name(ConstKind kind) {
  switch (kind) {
    case ConstKind::I64: return "i64";
    case ConstKind::U64: return "u64";
    case ConstKind::Bool: return "bool";
    case ConstKind::Array: return "array";
    case ConstKind::IntArray: return "int_array";
    case ConstKind::Unit: return "unit";
  }
  // The switch has no default, so a compiler that checks enum coverage can point out a kind
  // without a case. Only a value that none of the cases names gets here.
  return "unit";
}

namespace {

constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();

// Wrapping arithmetic goes through uint64_t so that signed overflow never
// happens in C++ (it would be undefined behaviour).
int64_t wrap(uint64_t v) { return static_cast<int64_t>(v); }

enum class Op { Add, Sub, Mul, Div, Rem, Shl, Shr, And, Or, Xor, Eq, Ne, Lt, Gt, Le, Ge, LogicAnd, LogicOr, Other };

// Operator texts by length and characters: evaluation loops apply operators
// millions of times, so this avoids a chain of string comparisons.
Op classify(std::string_view op) {
  // The length is tested first, so a one-character operator costs a single jump. Empty, longer and
  // unknown texts all end as `Other`, which each caller has to turn into a failure of its own.
  if (op.size() == 1) {
    switch (op[0]) {
      case '+': return Op::Add;
      case '-': return Op::Sub;
      case '*': return Op::Mul;
      case '/': return Op::Div;
      case '%': return Op::Rem;
      case '&': return Op::And;
      case '|': return Op::Or;
      case '^': return Op::Xor;
      case '<': return Op::Lt;
      case '>': return Op::Gt;
      default: return Op::Other;
    }
  }
  if (op.size() == 2) {
    if (op == "<<") return Op::Shl;
    if (op == ">>") return Op::Shr;
    if (op == "==") return Op::Eq;
    if (op == "!=") return Op::Ne;
    if (op == "<=") return Op::Le;
    if (op == ">=") return Op::Ge;
    if (op == "&&") return Op::LogicAnd;
    if (op == "||") return Op::LogicOr;
  }
  return Op::Other;
}

// `fold_i64` says only that there is no result, so the operator is classified again to find out
// why: a zero divisor, a shift count outside 0..63, or an operator integers don't have, such as
// `&&`.
CtfeResult<ConstValue> signed_op(std::string_view op, int64_t a, int64_t b) {
  if (auto folded = fold_i64(op, a, b)) return ConstValue::i64(*folded);
  switch (classify(op)) {
    case Op::Div:
    case Op::Rem: return CtfeError::division_by_zero();
    // A negative count reads as a huge unsigned one, so it overflows too.
    case Op::Shl:
    case Op::Shr: return CtfeError::overflow();
    default: break;
  }
  return CtfeError::unsupported_operation(fmt::format("binary operator '{}' for integers", op));
}

// Sums, differences and products wrap modulo 2^64, so 0 - 1 gives 18446744073709551615.
// Comparisons answer with a u64 of 1 or 0, not a boolean, which keeps the result in the kind of
// its operands.
CtfeResult<ConstValue> unsigned_op(std::string_view op, uint64_t a, uint64_t b) {
  auto cmp = [](bool holds) { return ConstValue::u64(holds ? 1 : 0); };
  switch (classify(op)) {
    case Op::Add: return ConstValue::u64(a + b);
    case Op::Sub: return ConstValue::u64(a - b);
    case Op::Mul: return ConstValue::u64(a * b);
    case Op::Div:
      if (b == 0) return CtfeError::division_by_zero();
      return ConstValue::u64(a / b);
    case Op::Rem:
      if (b == 0) return CtfeError::division_by_zero();
      return ConstValue::u64(a % b);
    // The count is reduced modulo 64, because C++ leaves a shift by 64 or more undefined. A count
    // of 65 therefore shifts by 1, where the signed path reports an overflow.
    case Op::Shl: return ConstValue::u64(a << (b & 63));
    case Op::Shr: return ConstValue::u64(a >> (b & 63));
    case Op::And: return ConstValue::u64(a & b);
    case Op::Or: return ConstValue::u64(a | b);
    case Op::Xor: return ConstValue::u64(a ^ b);
    case Op::Eq: return cmp(a == b);
    case Op::Ne: return cmp(a != b);
    case Op::Lt: return cmp(a < b);
    case Op::Gt: return cmp(a > b);
    case Op::Le: return cmp(a <= b);
    case Op::Ge: return cmp(a >= b);
    default: break;
  }
  return CtfeError::unsupported_operation(
      fmt::format("binary operator '{}' for unsigned integers", op));
}

// Both sides are already values here, so `&&` and `||` can't skip evaluating the right one; any
// short circuit has to happen before this call. Ordering booleans with `<` or `>` is an error.
CtfeResult<ConstValue> bool_op(std::string_view op, bool a, bool b) {
  switch (classify(op)) {
    case Op::Eq: return ConstValue::boolean(a == b);
    case Op::Ne: return ConstValue::boolean(a != b);
    case Op::LogicAnd: return ConstValue::boolean(a && b);
    case Op::LogicOr: return ConstValue::boolean(a || b);
    default: break;
  }
  return CtfeError::unsupported_operation(fmt::format("binary operator '{}' for booleans", op));
}

}  // namespace

std::optional<int64_t> fold_i64(std::string_view op, int64_t a, int64_t b) {
  const auto ua = static_cast<uint64_t>(a);
  const auto ub = static_cast<uint64_t>(b);
  switch (classify(op)) {
    case Op::Add: return wrap(ua + ub);
    case Op::Sub: return wrap(ua - ub);
    case Op::Mul: return wrap(ua * ub);
    case Op::Div:
      if (b == 0) return std::nullopt;
      // The true quotient, 2^63, is one more than an int64_t holds, and the C++ division would be
      // undefined. The result wraps back to the minimum, and the remainder below is 0 for the same
      // operands.
      if (a == kI64Min && b == -1) return kI64Min;
      return a / b;
    case Op::Rem:
      if (b == 0) return std::nullopt;
      if (a == kI64Min && b == -1) return 0;
      return a % b;
    case Op::Shl:
      if (ub >= 64) return std::nullopt;
      return wrap(ua << ub);
    case Op::Shr:
      if (ub >= 64) return std::nullopt;
      return a >> ub;  // arithmetic: the sign bit fills
    case Op::And: return a & b;
    case Op::Or: return a | b;
    case Op::Xor: return a ^ b;
    case Op::Eq: return a == b;
    case Op::Ne: return a != b;
    case Op::Lt: return a < b;
    case Op::Gt: return a > b;
    case Op::Le: return a <= b;
    case Op::Ge: return a >= b;
    default: return std::nullopt;
  }
}

// Kinds are never converted: an i64 with a u64 is refused, even when both hold the same number.
// Two arrays do match in kind but have no operators, so they reach the same error.
CtfeResult<ConstValue> ConstValue::binary_op(std::string_view op, const ConstValue& rhs) const {
  if (kind() == rhs.kind()) {
    switch (kind()) {
      case ConstKind::I64: return signed_op(op, as_i64(), rhs.as_i64());
      case ConstKind::U64: return unsigned_op(op, as_u64(), rhs.as_u64());
      case ConstKind::Bool: return bool_op(op, as_bool(), rhs.as_bool());
      default: break;
    }
  }
  return CtfeError::invalid_operation(std::string(op), kind_name(), std::string(rhs.kind_name()));
}

CtfeResult<ConstValue> ConstValue::unary_op(std::string_view op) const {
  switch (kind()) {
    case ConstKind::I64:
      if (op == "!") return i64(~as_i64());
      // Negating through uint64_t keeps the minimum defined: it wraps to itself.
      if (op == "-") return i64(wrap(0 - static_cast<uint64_t>(as_i64())));
      return CtfeError::unsupported_operation(fmt::format("unary operator '{}' for integers", op));
    case ConstKind::U64:
      if (op == "!") return u64(~as_u64());
      return CtfeError::unsupported_operation(
          fmt::format("unary operator '{}' for unsigned integers", op));
    case ConstKind::Bool:
      if (op == "!") return boolean(!as_bool());
      return CtfeError::unsupported_operation(fmt::format("unary operator '{}' for booleans", op));
    default:
      return CtfeError::invalid_operation(std::string(op), kind_name());
  }
}

// Arrays come in two forms, one of full values and one of bare int64_t. Elements of the second are
// wrapped as i64 on the way out, so the caller needn't know which form it has.
CtfeResult<ConstValue> ConstValue::array_index(uint64_t index) const {
  if (is_array()) {
    const auto& xs = as_array();
    if (index >= xs.size()) return CtfeError::index_out_of_bounds(index, xs.size());
    return xs[index];
  }
  if (is_int_array()) {
    const auto& xs = as_int_array();
    if (index >= xs.size()) return CtfeError::index_out_of_bounds(index, xs.size());
    return i64(xs[index]);
  }
  return CtfeError::type_mismatch("array", kind_name());
}

CtfeStatus ConstValue::array_set(uint64_t index, ConstValue value) {
  if (is_array()) {
    auto& xs = as_array();
    if (index >= xs.size()) return CtfeError::index_out_of_bounds(index, xs.size());
    xs[index] = std::move(value);
    return ok_status();
  }
  if (is_int_array()) {
    auto& xs = as_int_array();
    if (index >= xs.size()) return CtfeError::index_out_of_bounds(index, xs.size());
    // A bare integer array has no room for another kind, so a u64 or boolean is refused instead of
    // converted. As both checks come before the store, a failed call leaves the array as it was.
    if (!value.is_i64()) return CtfeError::type_mismatch("int (i64)", value.kind_name());
    xs[index] = value.as_i64();
    return ok_status();
  }
  return CtfeError::type_mismatch("array", kind_name());
}

CtfeResult<int64_t> ConstValue::intarray_get(uint64_t index) const {
  if (!is_int_array()) return CtfeError::type_mismatch("int_array", kind_name());
  const auto& xs = as_int_array();
  if (index >= xs.size()) return CtfeError::index_out_of_bounds(index, xs.size());
  return xs[index];
}

std::string IntType::name() const {
  if (bits == 64 && !is_signed) return "u64";
  return fmt::format("{}{}", is_signed ? 'i' : 'u', bits);
}

// The match is exact and case-sensitive once outer white space is gone. `isize` and `usize` become
// plain 64-bit types, so `name` later prints them as `i64` and `u64`.
std::optional<IntType> int_type_named(std::string_view text) {
  text = support::trim_white_space(text);
  struct Named {
    std::string_view name;
    IntType type;
  };
  static constexpr Named kTypes[] = {
      {"i8", {8, true}},   {"i16", {16, true}}, {"i32", {32, true}}, {"i64", {64, true}},  {"isize", {64, true}},
      {"u8", {8, false}}, {"u16", {16, false}}, {"u32", {32, false}}, {"u64", {64, false}}, {"usize", {64, false}},
  };
  for (const Named& named : kTypes)
    if (named.name == text) return named.type;
  return std::nullopt;
}

// Nothing is returned both for text that names no integer type and for the type equal to a default
// `IntType`, so a caller can't tell these two apart from the result.
std::optional<IntType> typed_width(std::string_view text) {
  std::optional<IntType> t = int_type_named(text);
  if (t && *t == IntType{}) return std::nullopt;
  return t;
}

// Only u64 needs its bits read anew: a stored -1 becomes 18446744073709551615. Narrower values are
// taken as they are, so they must already lie in the range of their type, as `wrapped_to` leaves
// them.
__int128 value_in(IntType t, int64_t v) {
  if (!t.is_signed && t.bits == 64) return static_cast<__int128>(static_cast<uint64_t>(v));
  return v;
}

// Keeps the low bits of the type and reads them back as its value. For u8, 300 becomes 300 & 255 =
// 44; for i8, 200 has its top bit set and becomes 200 - 256 = -56.
int64_t wrapped_to(IntType t, __int128 v) {
  const auto low = static_cast<uint64_t>(v);
  // Must come before the mask, since shifting a 64-bit one by 64 is undefined.
  if (t.bits == 64) return static_cast<int64_t>(low);
  const uint64_t mask = (uint64_t{1} << t.bits) - 1;
  const uint64_t cut = low & mask;
  if (!t.is_signed || (cut >> (t.bits - 1)) == 0) return static_cast<int64_t>(cut);
  return static_cast<int64_t>(cut | ~mask);  // negative: the sign fills the rest
}

bool fits(IntType t, __int128 v) {
  if (t.is_signed) {
    const __int128 half = static_cast<__int128>(1) << (t.bits - 1);
    return v >= -half && v < half;
  }
  return v >= 0 && v < (static_cast<__int128>(1) << t.bits);
}

// An empty optional means the operator isn't handled here, as with `&&`, while an error inside it
// means the operation itself failed. With `checked`, a result outside the type is an overflow;
// otherwise it wraps. For u8, 200 + 100 is either that error or 44.
std::optional<CtfeResult<ConstValue>> typed_binary_op(std::string_view op, IntType t, int64_t a, int64_t b,
                                                      bool checked) {
  const __int128 x = value_in(t, a);
  const __int128 y = value_in(t, b);
  auto result = [&](__int128 exact) -> CtfeResult<ConstValue> {
    if (checked && !fits(t, exact)) return CtfeError::overflow();
    return ConstValue::i64(wrapped_to(t, exact));
  };
  auto truth = [](bool holds) -> CtfeResult<ConstValue> { return ConstValue::i64(holds ? 1 : 0); };
  const Op kind = classify(op);
  switch (kind) {
    case Op::Add: return result(x + y);
    case Op::Sub: return result(x - y);
    case Op::Mul: {
      __int128 product = 0;
      // Only two u64 values can leave 128 bits; such a product fits no type.
      if (__builtin_mul_overflow(x, y, &product)) {
        if (checked) return CtfeError::overflow();
        // The low 64 bits of a product depend only on the low 64 bits of its factors, so the
        // wrapping unsigned product gives the same bits as the exact one would.
        return ConstValue::i64(wrapped_to(t, static_cast<uint64_t>(x) * static_cast<uint64_t>(y)));
      }
      return result(product);
    }
    case Op::Div:
    case Op::Rem:
      if (y == 0) return CtfeError::division_by_zero();
      // This holds without `checked` too, and for the remainder as well: i8 -128 / -1 would be
      // 128, so both `/` and `%` report an overflow there, unlike `fold_i64`, which wraps.
      if (!fits(t, x / y)) return CtfeError::overflow();
      return result(kind == Op::Div ? x / y : x % y);
    case Op::Shl:
    case Op::Shr: {
      // The count has a type of its own; read as a value it is never negative here.
      const auto count = static_cast<uint64_t>(b);
      if (checked && count >= t.bits) return CtfeError::overflow();
      // The mask works because each width is a power of two. An unchecked u8 shift by 9 becomes 9
      // & 7 = 1.
      const uint64_t by = count & (t.bits - 1u);
      // Bits shifted out are lost, also in a constant: only the count is checked.
      if (kind == Op::Shl) return ConstValue::i64(wrapped_to(t, static_cast<uint64_t>(x) << by));
      return result(x >> by);  // x is the value: a signed one's sign fills, an unsigned one's zeros
    }
    // Bitwise operators on two in-range operands stay in range, since the widened values carry
    // their sign or zeros upward, so the check in `result` doesn't fail for these three.
    case Op::And: return result(x & y);
    case Op::Or: return result(x | y);
    case Op::Xor: return result(x ^ y);
    case Op::Eq: return truth(x == y);
    case Op::Ne: return truth(x != y);
    case Op::Lt: return truth(x < y);
    case Op::Gt: return truth(x > y);
    case Op::Le: return truth(x <= y);
    case Op::Ge: return truth(x >= y);
    default: return std::nullopt;
  }
}

ConstValue as_declared(std::string_view ty, ConstValue value) {
  while (!ty.empty() && ty.front() == ' ') ty.remove_prefix(1);
  while (!ty.empty() && ty.back() == ' ') ty.remove_suffix(1);
  if (ty != "bool" || !value.is_i64()) return value;
  const int64_t v = value.as_i64();
  // An integer other than 0 or 1 has no boolean reading and is handed back unchanged, still an
  // i64.
  if (v != 0 && v != 1) return value;
  return ConstValue::boolean(v == 1);
}

}  // namespace kivo::middle::ctfe

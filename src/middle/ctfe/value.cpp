#include "middle/ctfe/value.hpp"

#include <fmt/format.h>

#include <limits>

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

ConstValue as_declared(std::string_view ty, ConstValue value) {
  while (!ty.empty() && ty.front() == ' ') ty.remove_prefix(1);
  while (!ty.empty() && ty.back() == ' ') ty.remove_suffix(1);
  if (ty != "bool" || !value.is_i64()) return value;
  const int64_t v = value.as_i64();
  if (v != 0 && v != 1) return value;
  return ConstValue::boolean(v == 1);
}

}  // namespace kivo::middle::ctfe

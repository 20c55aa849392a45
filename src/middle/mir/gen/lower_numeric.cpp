// Methods of numbers: `x.sqrt()`, `n.pow(3)`, `a.max(b)`, … A float's
// methods are the runtime's maths functions; an integer's are computed in
// place. A method no table here knows is refused: called by its name it
// would reach a C library function of that name with integer registers.
#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/int_op.hpp"

namespace kivo::middle::mir::gen {

namespace {

bool is_float_type(const Type* t) { return t && (t->is(types::TypeTag::F64) || t->is(types::TypeTag::F32)); }

// `x.m()` that is `math_m(x)`.
constexpr std::array<std::string_view, 25> kFloatFunctions = {
    "sin",  "cos",  "tan",   "asin",  "acos", "atan",  "exp",   "exp2",  "ln",
    "log10", "log2", "sqrt", "cbrt",  "sinh", "cosh",  "tanh",  "asinh", "acosh",
    "atanh", "floor", "ceil", "round", "trunc", "fract", "abs"};

// `x.m(y)` that is `math_f(x, y)`.
struct FloatPair {
  std::string_view method;
  std::string_view function;
};
// The bits and signedness of an integer type; none for any other type.
std::optional<std::pair<int, bool>> integer_width(const Type& type) {
  using types::TypeTag;
  static constexpr std::pair<TypeTag, std::pair<int, bool>> kWidths[] = {
      {TypeTag::I8, {8, true}},   {TypeTag::I16, {16, true}},  {TypeTag::I32, {32, true}},
      {TypeTag::I64, {64, true}}, {TypeTag::U8, {8, false}},   {TypeTag::U16, {16, false}},
      {TypeTag::U32, {32, false}}, {TypeTag::U64, {64, false}}, {TypeTag::Usize, {64, false}},
  };
  for (const auto& [tag, width] : kWidths)
    if (type.is(tag)) return width;
  return std::nullopt;
}

Type unsigned_of(int bits) {
  switch (bits) {
    case 8: return Type{Type::U8{}};
    case 16: return Type{Type::U16{}};
    case 32: return Type{Type::U32{}};
    default: return ty::u64();
  }
}

constexpr std::array<FloatPair, 5> kFloatPairs = {{
    {"powf", "math_pow"}, {"atan2", "math_atan2"}, {"hypot", "math_hypot"}, {"log", "math_log"}, {"powi", "math_pow"}}};

}  // namespace

std::optional<uint32_t> MirGen::lower_char_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  struct CharMethod {
    std::string_view method;
    std::string_view function;
    bool truth;  // else a character
    bool ascii;  // the answer of the Unicode function for ASCII alone
  };
  static constexpr CharMethod kMethods[] = {
      {"is_alphabetic", "char_is_alphabetic", true, false},
      {"is_ascii_alphabetic", "char_is_alphabetic", true, true},
      {"is_alphanumeric", "char_is_alphanumeric", true, false},
      {"is_ascii_alphanumeric", "char_is_alphanumeric", true, true},
      {"is_numeric", "char_is_numeric", true, false},
      {"is_ascii_digit", "char_is_digit", true, false},
      {"is_whitespace", "char_is_whitespace", true, false},
      {"is_ascii_whitespace", "char_is_whitespace", true, true},
      {"is_uppercase", "char_is_uppercase", true, false},
      {"is_ascii_uppercase", "char_is_uppercase", true, true},
      {"is_lowercase", "char_is_lowercase", true, false},
      {"is_ascii_lowercase", "char_is_lowercase", true, true},
      {"is_control", "char_is_control", true, false},
      {"to_ascii_uppercase", "char_to_uppercase", false, true},
      {"to_ascii_lowercase", "char_to_lowercase", false, true}};
  if (ids.size() == 1) {
    for (const CharMethod& c : kMethods) {
      if (c.method != m) continue;
      const Type type = c.truth ? ty::boolean() : Type{Type::Char{}};
      const uint32_t answer = c.ascii ? take_id() : id;
      emit(MirStmt::Call{fmt::format("{}_1", c.function), {ids[0]}, {}, answer});
      set_slot(answer, type);
      if (!c.ascii) return id;
      // 'é' is no ASCII letter and keeps its case under `to_ascii_uppercase`;
      // the vertical tab is no ASCII white space.
      uint32_t code = make_slot(ids[0], ty::i64());
      uint32_t in_ascii = take_id();
      set(in_ascii, MirExpr::BinaryOp{code, "<", next_id_with_lit(0x80)}, ty::boolean());
      if (m == "is_ascii_whitespace") {
        uint32_t not_vt = take_id();
        set(not_vt, MirExpr::BinaryOp{code, "!=", next_id_with_lit(0x0B)}, ty::boolean());
        uint32_t both = take_id();
        set(both, MirExpr::BinaryOp{in_ascii, "&", not_vt}, ty::boolean());
        in_ascii = both;
      }
      if (!c.truth) return pick(in_ascii, answer, ids[0], type);
      uint32_t result = take_id();
      set(result, MirExpr::BinaryOp{in_ascii, "&", answer}, type);
      return result;
    }
  }
  if ((m == "clone" || m == "to_owned") && ids.size() == 1) {
    set(id, value_of(ids[0]), Type{Type::Char{}});
    return id;
  }
  // Rust gives an iterator of the mapped characters ('ß' is "SS"); it is
  // the text they make, which prints and collects as the iterator does.
  if ((m == "to_uppercase" || m == "to_lowercase") && ids.size() == 1) {
    const uint32_t text = text_of_char(ids[0]);
    emit(MirStmt::Call{m == "to_uppercase" ? "host_str_to_uppercase" : "host_str_to_lowercase", {text}, {}, id});
    set_slot(id, ty::str());
    return id;
  }
  if (auto answer = lower_ascii_class(m, ids, id)) return answer;
  if (m == "len_utf8" && ids.size() == 1) {
    set(id, value_of(utf8_width(ids[0])), Type{Type::Usize{}});
    return id;
  }
  if ((m == "to_digit" || m == "is_digit") && ids.size() == 2) {
    // '0'..'9' are 0..9, letters of either case 10..35, anything else no
    // digit in any radix up to 36.
    const uint32_t c = make_slot(ids[0], ty::i64());
    auto between = [&](uint32_t v, int64_t low, int64_t high) {
      uint32_t above = take_id();
      set(above, MirExpr::BinaryOp{v, ">=", next_id_with_lit(low)}, ty::boolean());
      uint32_t below = take_id();
      set(below, MirExpr::BinaryOp{v, "<=", next_id_with_lit(high)}, ty::boolean());
      uint32_t both = take_id();
      set(both, MirExpr::BinaryOp{above, "&", below}, ty::boolean());
      return both;
    };
    uint32_t lower = take_id();
    set(lower, MirExpr::BinaryOp{c, "|", next_id_with_lit(0x20)}, ty::i64());
    uint32_t from_digit = take_id();
    set(from_digit, MirExpr::BinaryOp{c, "-", next_id_with_lit('0')}, ty::i64());
    uint32_t from_letter = take_id();
    set(from_letter, MirExpr::BinaryOp{lower, "-", next_id_with_lit('a' - 10)}, ty::i64());
    uint32_t letter = pick(between(lower, 'a', 'z'), from_letter, next_id_with_lit(99), ty::i64());
    uint32_t value = pick(between(c, '0', '9'), from_digit, letter, ty::i64());
    uint32_t present = take_id();
    set(present, MirExpr::BinaryOp{value, "<", ids[1]}, ty::boolean());
    if (m == "is_digit") return present;
    return option_cell(present, Type{Type::U32{}}, [&] { return value; });
  }
  return std::nullopt;
}

std::optional<uint32_t> MirGen::lower_ascii_class(const std::string& m, const mir::IdList& ids, uint32_t id) {
  // The ASCII classes as ranges of codes: a character is in the class when
  // it lies in any of them.
  struct Class {
    std::string_view method;
    std::array<std::pair<int64_t, int64_t>, 4> ranges;  // unused ranges are empty (1, 0)
  };
  static constexpr Class kClasses[] = {
      {"is_ascii", {{{0, 0x7F}, {1, 0}, {1, 0}, {1, 0}}}},
      {"is_ascii_punctuation", {{{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}}}},
      {"is_ascii_hexdigit", {{{'0', '9'}, {'a', 'f'}, {'A', 'F'}, {1, 0}}}},
      {"is_ascii_graphic", {{{0x21, 0x7E}, {1, 0}, {1, 0}, {1, 0}}}},
      {"is_ascii_control", {{{0, 0x1F}, {0x7F, 0x7F}, {1, 0}, {1, 0}}}},
  };
  if (ids.size() != 1) return std::nullopt;
  for (const Class& c : kClasses) {
    if (c.method != m) continue;
    const uint32_t code = make_slot(ids[0], ty::i64());
    uint32_t inside = next_id_with_lit(0);
    for (const auto& [low, high] : c.ranges) {
      if (low > high) continue;
      uint32_t above = take_id();
      set(above, MirExpr::BinaryOp{code, ">=", next_id_with_lit(low)}, ty::boolean());
      uint32_t below = take_id();
      set(below, MirExpr::BinaryOp{code, "<=", next_id_with_lit(high)}, ty::boolean());
      uint32_t both = take_id();
      set(both, MirExpr::BinaryOp{above, "&", below}, ty::boolean());
      uint32_t any = take_id();
      set(any, MirExpr::BinaryOp{inside, "|", both}, ty::boolean());
      inside = any;
    }
    set(id, value_of(inside), ty::boolean());
    return id;
  }
  return std::nullopt;
}

std::optional<uint32_t> MirGen::lower_width_arithmetic(const std::string& m, const mir::IdList& ids, uint32_t id) {
  using support::IntOp;
  struct Operation {
    std::string_view name;
    IntOp op;
  };
  static constexpr Operation kOperations[] = {
      {"add", IntOp::Add}, {"sub", IntOp::Sub}, {"mul", IntOp::Mul},
      {"div", IntOp::Div}, {"rem", IntOp::Rem}, {"pow", IntOp::Pow},
  };
  const Type type = *types.get(ids[0]);
  const std::optional<std::pair<int, bool>> width = integer_width(type);
  if (!width || ids.size() != 2) return std::nullopt;
  const uint32_t code = next_id_with_lit(support::int_width_code(width->first, width->second));
  if (m == "abs_diff") {
    emit(MirStmt::Call{"kivo_int_abs_diff", {ids[0], ids[1], code}, {}, id});
    set_slot(id, unsigned_of(width->first));
    return id;
  }
  const std::string_view method = m;
  const size_t cut = method.find('_');
  const std::string_view kind = method.substr(0, cut);
  const std::string_view operation = cut == std::string_view::npos ? "" : method.substr(cut + 1);
  const bool wraps = operation == "add" || operation == "sub" || operation == "mul";
  // `overflowing_*` of the operations that wrap; saturating remainder is
  // not offered (nothing saturates but i*::MIN / -1).
  if (!(kind == "checked" || (kind == "saturating" && operation != "rem") || (kind == "overflowing" && wraps))) {
    return std::nullopt;
  }
  for (const Operation& o : kOperations) {
    if (o.name != operation) continue;
    const mir::IdList args{next_id_with_lit(static_cast<int64_t>(o.op)), ids[0], ids[1], code};
    if (kind == "overflowing") {
      // `(wrapped, overflowed)`, a tuple in this frame.
      uint32_t wrapped = take_id();
      emit(MirStmt::Call{"kivo_int_wrapping", args, {}, wrapped});
      set_slot(wrapped, type);
      uint32_t overflowed = take_id();
      emit(MirStmt::Call{"kivo_int_overflows", args, {}, overflowed});
      set_slot(overflowed, ty::boolean());
      set(id, MirExpr::StackArray{2, {wrapped, overflowed}}, Type::tuple({type, ty::boolean()}));
      return id;
    }
    emit(MirStmt::Call{kind == "checked" ? "kivo_int_checked" : "kivo_int_saturating", args, {}, id});
    set_slot(id, kind == "checked" ? Type::named("Option", {type}) : type);
    return id;
  }
  return std::nullopt;
}

std::optional<uint32_t> MirGen::lower_bit_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  using support::IntBits;
  struct BitMethod {
    std::string_view name;
    IntBits op;
    size_t argc;
    bool counts;  // a count (u32), else a value of the receiver's type
  };
  static constexpr BitMethod kMethods[] = {
      {"count_ones", IntBits::CountOnes, 0, true},         {"count_zeros", IntBits::CountZeros, 0, true},
      {"leading_zeros", IntBits::LeadingZeros, 0, true},   {"trailing_zeros", IntBits::TrailingZeros, 0, true},
      {"leading_ones", IntBits::LeadingOnes, 0, true},     {"trailing_ones", IntBits::TrailingOnes, 0, true},
      {"swap_bytes", IntBits::SwapBytes, 0, false},        {"reverse_bits", IntBits::ReverseBits, 0, false},
      {"rotate_left", IntBits::RotateLeft, 1, false},      {"rotate_right", IntBits::RotateRight, 1, false},
  };
  const Type type = *types.get(ids[0]);
  const std::optional<std::pair<int, bool>> width = integer_width(type);
  if (!width) return std::nullopt;
  for (const BitMethod& b : kMethods) {
    if (b.name != m || b.argc + 1 != ids.size()) continue;
    const uint32_t code = next_id_with_lit(support::int_width_code(width->first, width->second));
    const uint32_t count = b.argc == 1 ? ids[1] : next_id_with_lit(0);
    emit(MirStmt::Call{"kivo_int_bits", {next_id_with_lit(static_cast<int64_t>(b.op)), ids[0], count, code}, {}, id});
    set_slot(id, b.counts ? Type{Type::U32{}} : type);
    return id;
  }
  return std::nullopt;
}

uint32_t MirGen::char_from_digit(uint32_t digit, uint32_t radix) {
  const uint32_t d = make_slot(digit, ty::i64());
  uint32_t present = take_id();
  set(present, MirExpr::BinaryOp{d, "<", radix}, ty::boolean());
  return option_cell(present, Type{Type::Char{}}, [&] {
    uint32_t small = take_id();
    set(small, MirExpr::BinaryOp{d, "<", next_id_with_lit(10)}, ty::boolean());
    uint32_t as_digit = take_id();
    set(as_digit, MirExpr::BinaryOp{d, "+", next_id_with_lit('0')}, ty::i64());
    uint32_t as_letter = take_id();
    set(as_letter, MirExpr::BinaryOp{d, "+", next_id_with_lit('a' - 10)}, ty::i64());
    return pick(small, as_digit, as_letter, Type{Type::Char{}});
  });
}

uint32_t MirGen::pick(uint32_t cond, uint32_t when_true, uint32_t when_false, const Type& type) {
  uint32_t result = take_id();
  MirBody then_body{MirStmt::Assign{result, when_true}};
  MirBody else_body{MirStmt::Assign{result, when_false}};
  emit(MirStmt::If{std::move(then_body), std::move(else_body), std::nullopt, cond});
  set_slot(result, type);
  return result;
}

std::optional<uint32_t> MirGen::lower_numeric_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  const Type* receiver = types.get(ids.front());
  const bool is_float = is_float_type(receiver);
  if (!is_float && !ty::classify(receiver).is(ty::ValueType::Kind::Integer)) return std::nullopt;
  if (receiver->is(types::TypeTag::Char)) return lower_char_method(m, ids, id);
  // A byte's ASCII tests and case changes are its character's.
  if (receiver->is(types::TypeTag::U8) && (m.starts_with("is_ascii") || m.starts_with("to_ascii"))) {
    auto answer = lower_char_method(m, ids, id);
    if (answer && m.starts_with("to_ascii")) set_slot(*answer, *receiver);
    if (answer) return answer;
  }
  const Type type = *receiver;
  const size_t argc = ids.size() - 1;
  if ((m == "clone" || m == "to_owned" || m == "into") && argc == 0) {
    set(id, value_of(ids[0]), type);
    return id;
  }
  auto binary = [&](uint32_t l, std::string_view op, uint32_t r, Type t) {
    uint32_t out = take_id();
    set(out, MirExpr::BinaryOp{l, std::string(op), r}, std::move(t));
    return out;
  };
  // The maths functions work in double precision: an f32's operands and
  // result are rounded to single precision, as its own functions would give.
  const bool single = type.is(types::TypeTag::F32);
  auto call = [&](std::string_view function, mir::IdList args) {
    const size_t n = args.size();
    if (single) {
      for (size_t k = 1; k < n; ++k) {
        const uint32_t rounded = take_id();
        set(rounded, MirExpr::As{args[k], type}, type);
        args[k] = rounded;
      }
    }
    emit(MirStmt::Call{fmt::format("{}_{}", function, n), std::move(args), {}, id});
    set_slot(id, single ? type : ty::f64());
    return single_result(id);
  };
  auto operand_matches = [&](uint32_t arg) {
    const Type* t = types.get(arg);
    if (is_float_type(t) == is_float) return true;
    report("E2008", fmt::format("Argument type mismatch: `{}` of a `{}` takes a `{}`, but `{}` is given", m,
                                type.display_name(), type.display_name(), t ? t->display_name() : "a value"));
    return false;
  };

  // `x.max(0.7)` of an f32 compares with and may give the literal as an f32.
  auto single_operand = [&](uint32_t arg) {
    if (!single || !types.get(arg) || !types.get(arg)->is(types::TypeTag::F64)) return arg;
    const uint32_t rounded = take_id();
    set(rounded, MirExpr::As{arg, type}, type);
    return rounded;
  };
  if ((m == "min" || m == "max" || m == "clamp") && argc >= 1 && single) {
    mir::IdList narrowed = ids;
    for (size_t k = 1; k < narrowed.size(); ++k) narrowed[k] = single_operand(narrowed[k]);
    if (narrowed != ids) return lower_numeric_method(m, narrowed, id);
  }
  if ((m == "min" || m == "max") && argc == 1 && operand_matches(ids[1])) {
    // A float's min and max pass over a NaN operand: the receiver wins when the argument is NaN,
    // and a NaN receiver loses every comparison.
    uint32_t better = binary(ids[0], m == "min" ? "<" : ">", ids[1], ty::boolean());
    if (is_float) better = binary(better, "|", binary(ids[1], "!=", ids[1], ty::boolean()), ty::boolean());
    return pick(better, ids[0], ids[1], type);
  }
  if (m == "clamp" && argc == 2 && operand_matches(ids[1]) && operand_matches(ids[2])) {
    // A NaN receiver fails both tests and stays NaN.
    const uint32_t capped = pick(binary(ids[0], ">", ids[2], ty::boolean()), ids[2], ids[0], type);
    return pick(binary(ids[0], "<", ids[1], ty::boolean()), ids[1], capped, type);
  }
  if (is_float) {
    if (argc == 0) {
      for (std::string_view f : kFloatFunctions) {
        if (f == m) return call(fmt::format("math_{}", f), {ids[0]});
      }
      if (m == "signum") return call("math_signum", {ids[0]});
      if (m == "recip") {
        uint32_t one = take_id();
        set(one, MirExpr::Lit{std::bit_cast<int64_t>(1.0)}, ty::f64());
        return single_result(binary(one, "/", ids[0], single ? type : ty::f64()));
      }
      if (m == "is_nan") return binary(ids[0], "!=", ids[0], ty::boolean());
      if (m == "is_finite" || m == "is_infinite") {
        // x - x is 0 for every finite x and NaN for an infinity or a NaN.
        uint32_t gap = binary(ids[0], "-", ids[0], type);
        uint32_t finite = binary(gap, "==", gap, ty::boolean());
        if (m == "is_finite") return finite;
        uint32_t number = binary(ids[0], "==", ids[0], ty::boolean());
        return binary(number, "&", binary(finite, "==", next_id_with_lit(0), ty::boolean()), ty::boolean());
      }
      if (m == "to_degrees" || m == "to_radians") {
        // An f32 scales by the factor rounded to single precision.
        double factor = m == "to_degrees" ? 57.29577951308232 : 0.017453292519943295;
        if (single) {
          const float pi = 3.14159265358979323846f;
          factor = m == "to_degrees" ? static_cast<float>(57.29577951308232) : pi / 180.0f;
        }
        uint32_t k = take_id();
        set(k, MirExpr::Lit{std::bit_cast<int64_t>(factor)}, ty::f64());
        const uint32_t product = binary(ids[0], "*", k, single ? type : ty::f64());
        return single_result(product);
      }
    }
    if (m == "rem_euclid" && argc == 1 && !single && operand_matches(ids[1])) {
      // The remainder made positive by the divisor's size: never below zero.
      uint32_t zero = take_id();
      set(zero, MirExpr::Lit{std::bit_cast<int64_t>(0.0)}, ty::f64());
      uint32_t r = binary(ids[0], "%", ids[1], type);
      uint32_t size = pick(binary(ids[1], "<", zero, ty::boolean()), binary(zero, "-", ids[1], type), ids[1], type);
      return pick(binary(r, "<", zero, ty::boolean()), binary(r, "+", size, type), r, type);
    }
    if (argc == 1) {
      for (const FloatPair& p : kFloatPairs) {
        if (p.method != m) continue;
        uint32_t arg = ids[1];
        if (m == "powi") {
          // An integer power: the maths function takes it as a float.
          arg = take_id();
          set(arg, MirExpr::As{ids[1], ty::f64()}, ty::f64());
        } else if (!operand_matches(arg)) {
          return id;
        }
        return call(p.function, {ids[0], arg});
      }
    }
  } else {
    uint32_t zero = next_id_with_lit(0);
    if ((m == "abs" || m == "wrapping_abs") && argc == 0) {
      // i*::MIN.abs() wraps to itself at the type's width, as release Rust's does.
      uint32_t negative = binary(ids[0], "<", zero, ty::boolean());
      return pick(negative, wrapped_to_width(binary(zero, "-", ids[0], type), type, "-"), ids[0], type);
    }
    if (const auto width = integer_width(type); m == "checked_abs" && argc == 0 && width && width->second) {
      // Only the type's least value has no positive counterpart.
      const uint32_t least = next_id_with_lit(width->first == 64 ? INT64_MIN : -(int64_t{1} << (width->first - 1)));
      const uint32_t receiver = make_slot(ids[0], type);
      return option_cell(binary(receiver, "!=", least, ty::boolean()), type, [&] {
        return pick(binary(receiver, "<", zero, ty::boolean()), binary(zero, "-", receiver, type), receiver, type);
      });
    }
    if (const auto width = integer_width(type); m == "div_ceil" && argc == 1 && width && !width->second) {
      // An unsigned quotient rounded up: one more when anything remains.
      uint32_t q = binary(ids[0], "/", ids[1], type);
      uint32_t r = binary(ids[0], "%", ids[1], type);
      return pick(binary(r, "!=", zero, ty::boolean()), binary(q, "+", next_id_with_lit(1), type), q, type);
    }
    if (const auto width = integer_width(type); m == "next_power_of_two" && argc == 0 && width && !width->second) {
      // Doubled until it reaches the receiver; past the type's largest power
      // of two it wraps to 0, as release Rust's does.
      uint32_t power = make_slot(next_id_with_lit(1), type);
      uint32_t receiver = make_slot(ids[0], type);
      auto more = [&] {
        uint32_t below = binary(power, "<", receiver, ty::boolean());
        return binary(below, "&", binary(power, "!=", zero, ty::boolean()), ty::boolean());
      };
      uint32_t go = make_slot(more(), ty::boolean());
      uint32_t going = binary(go, "!=", zero, ty::boolean());
      MirBody body = collect([&] {
        emit(MirStmt::Assign{power, wrapped_to_width(binary(power, "*", next_id_with_lit(2), type), type, "*")});
        emit(MirStmt::Assign{go, more()});
      });
      emit(MirStmt::While{std::move(body), going});
      return power;
    }
    if (const auto width = integer_width(type); m == "unsigned_abs" && argc == 0 && width) {
      // The distance from zero, as `abs_diff` measures it: `i32::MIN` gives
      // 2^31 in a u32, where `abs` would wrap.
      const uint32_t code = next_id_with_lit(support::int_width_code(width->first, width->second));
      emit(MirStmt::Call{"kivo_int_abs_diff", {ids[0], zero, code}, {}, id});
      set_slot(id, unsigned_of(width->first));
      return id;
    }
    if (m == "signum" && argc == 0) {
      uint32_t positive = binary(ids[0], ">", zero, ty::boolean());
      uint32_t negative = binary(ids[0], "<", zero, ty::boolean());
      uint32_t sign = binary(positive, "-", negative, type);
      return sign;
    }
    if ((m == "is_positive" || m == "is_negative") && argc == 0) {
      return binary(ids[0], m == "is_positive" ? ">" : "<", zero, ty::boolean());
    }
    if ((m == "wrapping_add" || m == "wrapping_sub" || m == "wrapping_mul") && argc == 1) {
      return binary(ids[0], m == "wrapping_add" ? "+" : m == "wrapping_sub" ? "-" : "*", ids[1], type);
    }
    if (auto done = lower_width_arithmetic(m, ids, id)) return *done;
    if (auto done = lower_bit_method(m, ids, id)) return *done;
    if ((m == "wrapping_neg" || m == "checked_neg") && argc == 0) {
      if (m == "wrapping_neg") return wrapped_to_width(binary(zero, "-", ids[0], type), type, "-");
      return lower_width_arithmetic("checked_sub", {make_slot(zero, type), ids[0]}, id);
    }
    if (m == "div_euclid" && argc == 1) {
      // The quotient that leaves a remainder of 0 or more: one step further
      // from zero when the truncating one leaves a negative remainder.
      uint32_t q = binary(ids[0], "/", ids[1], type);
      uint32_t r = binary(ids[0], "%", ids[1], type);
      uint32_t negative = binary(r, "<", zero, ty::boolean());
      uint32_t step = pick(binary(ids[1], ">", zero, ty::boolean()), binary(q, "-", next_id_with_lit(1), type),
                           binary(q, "+", next_id_with_lit(1), type), type);
      return pick(negative, step, q, type);
    }
    if (m == "is_power_of_two" && argc == 0) {
      uint32_t lower = binary(ids[0], "-", next_id_with_lit(1), type);
      uint32_t single_bit = binary(binary(ids[0], "&", lower, type), "==", zero, ty::boolean());
      uint32_t nonzero = binary(ids[0], "!=", zero, ty::boolean());
      return binary(nonzero, "&", single_bit, ty::boolean());
    }
    if (m == "rem_euclid" && argc == 1) {
      uint32_t r = binary(ids[0], "%", ids[1], type);
      uint32_t negative = binary(r, "<", zero, ty::boolean());
      uint32_t magnitude = pick(binary(ids[1], "<", zero, ty::boolean()), binary(zero, "-", ids[1], type), ids[1], type);
      return pick(negative, binary(r, "+", magnitude, type), r, type);
    }
    if ((m == "pow" || m == "wrapping_pow") && argc == 1) {
      // Square and multiply: result, base and exponent in slots of their own.
      uint32_t result = make_slot(next_id_with_lit(1), type);
      uint32_t base = make_slot(ids[0], type);
      uint32_t exponent = make_slot(ids[1], ty::i64());
      uint32_t more = binary(exponent, ">", zero, ty::boolean());
      MirBody body = collect([&] {
        uint32_t odd = binary(binary(exponent, "&", next_id_with_lit(1), ty::i64()), "!=", zero, ty::boolean());
        MirBody times = collect([&] { emit(MirStmt::Assign{result, binary(result, "*", base, type)}); });
        emit(MirStmt::If{std::move(times), {}, std::nullopt, odd});
        emit(MirStmt::Assign{base, binary(base, "*", base, type)});
        emit(MirStmt::Assign{exponent, binary(exponent, ">>", next_id_with_lit(1), ty::i64())});
      });
      emit(MirStmt::While{std::move(body), more});
      // The products wrap at 64 bits; a narrower type keeps its own bits.
      return wrapped_to_width(result, type, "*");
    }
  }
  if (generic_function_ && declarations_ && !declarations_->method_owners(m).empty()) {
    // The generic body, where a parameter nothing bound reads as a word
    // (`for s in v` of a `&Vec<T>`): the instances run with the types known.
    emit(MirStmt::PreCheck{fmt::format("`.{}()` of a generic function's value needs its type; it was not known "
                                       "where `{}` was called",
                                       m, function_),
                           next_id_with_lit(0)});
    // Typed as the method's result, so the code around it lowers as written.
    const std::string owner = declarations_->method_owners(m).front();
    const std::string* result = declarations_->result_of(owner + "::" + m);
    set(id, MirExpr::Lit{0}, result ? declared_type(*result).value_or(type) : type);
    return id;
  }
  report("E2006", fmt::format("Undefined function: no method `{}` of `{}` taking {} argument{}", m,
                              type.display_name(), argc, argc == 1 ? "" : "s"));
  set(id, MirExpr::Lit{0}, type);
  return id;
}

// `f64::sqrt(x)`, `i32::max(a, b)`, `u32::pow(2, 5)`: a method of a number,
// `char` or `bool` called by its path takes its receiver as the first
// argument. The receiver is bound with the path's type, so a literal is read
// as that type and a float given to an integer's method is refused.
std::optional<uint32_t> MirGen::lower_scalar_method_path(const ast::PathCall& call) {
  static constexpr std::string_view kScalars[] = {"i8",  "i16", "i32",   "i64", "isize", "u8",   "u16",
                                                  "u32", "u64", "usize", "f32", "f64",   "char", "bool"};
  // The associated functions that take no receiver.
  static constexpr std::string_view kAssociated[] = {"from",     "try_from",  "from_str_radix", "min_value",
                                                     "max_value", "default",  "from_u32",       "from_digit",
                                                     "from_bits", "from_str", "new"};
  std::vector<std::string> path = call.path;
  if (path.size() == 2 && path.front() == "std") path.erase(path.begin());
  if (path.size() != 1 || call.args.empty() || !call.type_args.empty()) return std::nullopt;
  if (std::ranges::find(kScalars, path.front()) == std::end(kScalars)) return std::nullopt;
  if (std::ranges::find(kAssociated, call.method) != std::end(kAssociated)) return std::nullopt;
  const std::string receiver = fmt::format("{}::{}(self)", path.front(), call.method);
  ast::Nodes rest(call.args.begin() + 1, call.args.end());
  ast::Nodes body;
  body.push_back(ast::Let{false, ast::AstNode(ast::Var{receiver}), path.front(), call.args.front()});
  body.push_back(ast::Call{ast::NodeBox(ast::AstNode(ast::Var{receiver})), call.method, std::move(rest), {}, false});
  return lower_expr(ast::AstNode(ast::Block{std::move(body)}));
}

// The range is never built: its bounds are compared with the value, named
// so that it is read once. Either bound may be left open (`..=9`, `3..`), and
// chars and floats compare as they do in `<=`.
std::optional<uint32_t> MirGen::lower_range_contains(const ast::Call& call) {
  if (call.method != "contains" || call.args.size() != 1 || !call.receiver) return std::nullopt;
  const auto* range = (*call.receiver)->get_if<ast::Range>();
  if (!range) return std::nullopt;
  const ast::AstNode& arg = call.args[0];
  const auto* borrow = arg.get_if<ast::UnaryOp>();
  const ast::AstNode value = borrow && borrow->op == "&" ? *borrow->expr : ast::AstNode(ast::UnaryOp{"*", arg});
  const uint32_t x = lower_expr(value);
  const std::string name = fmt::format("\x01contained{}", x);
  locals[name] = x;
  std::optional<ast::AstNode> test;
  if (!range->start->is<ast::Ignore>()) test = ast::BinaryOp{"<=", *range->start, ast::Var{name}};
  if (!range->end->is<ast::Ignore>()) {
    ast::AstNode below = ast::BinaryOp{range->inclusive ? "<=" : "<", ast::Var{name}, *range->end};
    test = test ? ast::AstNode(ast::BinaryOp{"&&", std::move(*test), std::move(below)}) : std::move(below);
  }
  const uint32_t result = test ? lower_expr(*test) : next_id_with_lit(1);
  if (!test) set_slot(result, ty::boolean());
  locals.erase(name);
  return result;
}

}  // namespace kivo::middle::mir::gen

// Methods of numbers: `x.sqrt()`, `n.pow(3)`, `a.max(b)`, … A float's
// methods are the runtime's maths functions; an integer's are computed in
// place. A method no table here knows is refused: called by its name it
// would reach a C library function of that name with integer registers.
#include <algorithm>
#include <array>
#include <bit>
#include <set>
#include <string_view>

#include <fmt/format.h>

#include "middle/mir/gen/gen_types.hpp"
#include "middle/mir/gen/method_table.hpp"
#include "middle/mir/gen/mir_gen.hpp"
#include "support/int_op.hpp"

namespace kivo::middle::mir::gen {

namespace {

bool is_float_type(const Type* t) { return t && (t->is(types::TypeTag::F64) || t->is(types::TypeTag::F32)); }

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

}  // namespace

// A method of a `char` (or one of a byte's ASCII methods), found by name.
// A row names the runtime function its handler calls, where it calls one.
class CharMethods {
 public:
  CharMethods(MirGen& gen, const std::string& m, const mir::IdList& ids, uint32_t id)
      : gen_(gen), m_(m), ids_(ids), id_(id) {}

  std::optional<uint32_t> lower() {
    const Row* row = table().find(m_);
    return row ? (this->*row->lower)(row->runtime) : std::nullopt;
  }

 private:
  using Handler = std::optional<uint32_t> (CharMethods::*)(std::string_view runtime);
  struct Row {
    Handler lower;
    std::string_view runtime = {};
  };

  static const MethodTable<Row>& table() {
    static const MethodTable<Row> rows = {
        {"is_alphabetic", {&CharMethods::unicode_test, "char_is_alphabetic"}},
        {"is_ascii_alphabetic", {&CharMethods::ascii_test, "char_is_alphabetic"}},
        {"is_alphanumeric", {&CharMethods::unicode_test, "char_is_alphanumeric"}},
        {"is_ascii_alphanumeric", {&CharMethods::ascii_test, "char_is_alphanumeric"}},
        {"is_numeric", {&CharMethods::unicode_test, "char_is_numeric"}},
        {"is_ascii_digit", {&CharMethods::unicode_test, "char_is_digit"}},
        {"is_whitespace", {&CharMethods::unicode_test, "char_is_whitespace"}},
        {"is_ascii_whitespace", {&CharMethods::ascii_test, "char_is_whitespace"}},
        {"is_uppercase", {&CharMethods::unicode_test, "char_is_uppercase"}},
        {"is_ascii_uppercase", {&CharMethods::ascii_test, "char_is_uppercase"}},
        {"is_lowercase", {&CharMethods::unicode_test, "char_is_lowercase"}},
        {"is_ascii_lowercase", {&CharMethods::ascii_test, "char_is_lowercase"}},
        {"is_control", {&CharMethods::unicode_test, "char_is_control"}},
        {"to_ascii_uppercase", {&CharMethods::ascii_case, "char_to_uppercase"}},
        {"to_ascii_lowercase", {&CharMethods::ascii_case, "char_to_lowercase"}},
        {"is_ascii", {&CharMethods::ascii_class}},
        {"is_ascii_punctuation", {&CharMethods::ascii_class}},
        {"is_ascii_hexdigit", {&CharMethods::ascii_class}},
        {"is_ascii_graphic", {&CharMethods::ascii_class}},
        {"is_ascii_control", {&CharMethods::ascii_class}},
        {"clone", {&CharMethods::copy}},
        {"to_owned", {&CharMethods::copy}},
        {"to_uppercase", {&CharMethods::change_case, "host_str_to_uppercase"}},
        {"to_lowercase", {&CharMethods::change_case, "host_str_to_lowercase"}},
        {"len_utf8", {&CharMethods::len_utf8}},
        {"to_digit", {&CharMethods::digit}},
        {"is_digit", {&CharMethods::digit}},
    };
    return rows;
  }

  // The runtime's Unicode test, which is also the ASCII one for digits.
  std::optional<uint32_t> unicode_test(std::string_view runtime) {
    if (ids_.size() != 1) return std::nullopt;
    gen_.emit(MirStmt::Call{std::string(runtime), {ids_[0]}, {}, id_});
    gen_.set_slot(id_, ty::boolean());
    return id_;
  }

  std::optional<uint32_t> ascii_test(std::string_view runtime) { return ascii_only(runtime, true); }
  std::optional<uint32_t> ascii_case(std::string_view runtime) { return ascii_only(runtime, false); }

  // The Unicode function's answer for ASCII alone: 'é' is no ASCII letter and
  // keeps its case under `to_ascii_uppercase`; the vertical tab is no ASCII
  // white space.
  std::optional<uint32_t> ascii_only(std::string_view runtime, bool truth) {
    if (ids_.size() != 1) return std::nullopt;
    const Type type = truth ? ty::boolean() : Type{Type::Char{}};
    const uint32_t answer = gen_.take_id();
    gen_.emit(MirStmt::Call{std::string(runtime), {ids_[0]}, {}, answer});
    gen_.set_slot(answer, type);
    uint32_t code = gen_.make_slot(ids_[0], ty::i64());
    uint32_t in_ascii = gen_.take_id();
    gen_.set(in_ascii, MirExpr::BinaryOp{code, "<", gen_.next_id_with_lit(0x80)}, ty::boolean());
    if (m_ == "is_ascii_whitespace") {
      uint32_t not_vt = gen_.take_id();
      gen_.set(not_vt, MirExpr::BinaryOp{code, "!=", gen_.next_id_with_lit(0x0B)}, ty::boolean());
      uint32_t both = gen_.take_id();
      gen_.set(both, MirExpr::BinaryOp{in_ascii, "&", not_vt}, ty::boolean());
      in_ascii = both;
    }
    if (!truth) return gen_.pick(in_ascii, answer, ids_[0], type);
    uint32_t result = gen_.take_id();
    gen_.set(result, MirExpr::BinaryOp{in_ascii, "&", answer}, type);
    return result;
  }

  std::optional<uint32_t> ascii_class(std::string_view) { return gen_.lower_ascii_class(m_, ids_, id_); }

  std::optional<uint32_t> copy(std::string_view) {
    if (ids_.size() != 1) return std::nullopt;
    gen_.set(id_, gen_.value_of(ids_[0]), Type{Type::Char{}});
    return id_;
  }

  // Rust gives an iterator of the mapped characters ('ß' is "SS"); it is
  // the text they make, which prints and collects as the iterator does.
  std::optional<uint32_t> change_case(std::string_view runtime) {
    if (ids_.size() != 1) return std::nullopt;
    const uint32_t text = gen_.text_of_char(ids_[0]);
    gen_.emit(MirStmt::Call{std::string(runtime), {text}, {}, id_});
    gen_.set_slot(id_, ty::str());
    return id_;
  }

  std::optional<uint32_t> len_utf8(std::string_view) {
    if (ids_.size() != 1) return std::nullopt;
    gen_.set(id_, gen_.value_of(gen_.utf8_width(ids_[0])), Type{Type::Usize{}});
    return id_;
  }

  // `to_digit` and `is_digit`: '0'..'9' are 0..9, letters of either case
  // 10..35, anything else no digit in any radix up to 36. A radix outside
  // 2..=36 names no digits: the program stops there, as Rust's does.
  std::optional<uint32_t> digit(std::string_view) {
    if (ids_.size() != 2) return std::nullopt;
    gen_.emit(MirStmt::InvariantCheck{"to_digit: invalid radix -- radix must be in the range 2 to 36 inclusive",
                                      between(gen_.make_slot(ids_[1], ty::i64()), 2, 36)});
    const uint32_t c = gen_.make_slot(ids_[0], ty::i64());
    uint32_t lower = gen_.take_id();
    gen_.set(lower, MirExpr::BinaryOp{c, "|", gen_.next_id_with_lit(0x20)}, ty::i64());
    uint32_t from_digit = gen_.take_id();
    gen_.set(from_digit, MirExpr::BinaryOp{c, "-", gen_.next_id_with_lit('0')}, ty::i64());
    uint32_t from_letter = gen_.take_id();
    gen_.set(from_letter, MirExpr::BinaryOp{lower, "-", gen_.next_id_with_lit('a' - 10)}, ty::i64());
    uint32_t letter = gen_.pick(between(lower, 'a', 'z'), from_letter, gen_.next_id_with_lit(99), ty::i64());
    uint32_t value = gen_.pick(between(c, '0', '9'), from_digit, letter, ty::i64());
    uint32_t present = gen_.take_id();
    gen_.set(present, MirExpr::BinaryOp{value, "<", ids_[1]}, ty::boolean());
    if (m_ == "is_digit") return present;
    return gen_.option_cell(present, Type{Type::U32{}}, [&] { return value; });
  }

  uint32_t between(uint32_t v, int64_t low, int64_t high) {
    uint32_t above = gen_.take_id();
    gen_.set(above, MirExpr::BinaryOp{v, ">=", gen_.next_id_with_lit(low)}, ty::boolean());
    uint32_t below = gen_.take_id();
    gen_.set(below, MirExpr::BinaryOp{v, "<=", gen_.next_id_with_lit(high)}, ty::boolean());
    uint32_t both = gen_.take_id();
    gen_.set(both, MirExpr::BinaryOp{above, "&", below}, ty::boolean());
    return both;
  }

  MirGen& gen_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t id_;
};

std::optional<uint32_t> MirGen::lower_char_method(const std::string& m, const mir::IdList& ids, uint32_t id) {
  return CharMethods(*this, m, ids, id).lower();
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

// A method of a number. The call's facts are read once (the receiver's type,
// whether it is a float and of single precision, an integer's width); each
// method, or family of methods, is a handler found by name in the table of
// its kind. A handler gives none where the call is not one it lowers, and the
// method is then refused, or in a generic body left to the instances.
class NumericMethods {
 public:
  NumericMethods(MirGen& gen, const std::string& m, const mir::IdList& ids, uint32_t id)
      : gen_(gen),
        m_(m),
        ids_(ids),
        id_(id),
        type_(*gen.types.get(ids.front())),
        argc_(ids.size() - 1),
        is_float_(is_float_type(&type_)),
        single_(type_.is(types::TypeTag::F32)),
        width_(integer_width(type_)) {}

  std::optional<uint32_t> lower() {
    if (auto done = run(shared_table())) return done;
    if (is_float_) {
      if (auto done = run(float_table())) return done;
    } else {
      zero_ = gen_.next_id_with_lit(0);
      if (auto done = run(integer_table())) return done;
    }
    return unknown();
  }

 private:
  using Handler = std::optional<uint32_t> (NumericMethods::*)();

  std::optional<uint32_t> run(const MethodTable<Handler>& table) {
    const Handler* handler = table.find(m_);
    return handler ? (this->*(*handler))() : std::nullopt;
  }

  // The methods of every number.
  static const MethodTable<Handler>& shared_table() {
    static const MethodTable<Handler> rows = {
        {"clone", &NumericMethods::copy},  {"to_owned", &NumericMethods::copy},
        {"into", &NumericMethods::copy},   {"min", &NumericMethods::min_max},
        {"max", &NumericMethods::min_max}, {"clamp", &NumericMethods::clamp},
    };
    return rows;
  }

  static const MethodTable<Handler>& float_table() {
    static const MethodTable<Handler> rows = {
        // `x.m()` that is `math_m(x)`.
        {"sin", &NumericMethods::maths},
        {"cos", &NumericMethods::maths},
        {"tan", &NumericMethods::maths},
        {"asin", &NumericMethods::maths},
        {"acos", &NumericMethods::maths},
        {"atan", &NumericMethods::maths},
        {"exp", &NumericMethods::maths},
        {"exp2", &NumericMethods::maths},
        {"ln", &NumericMethods::maths},
        {"log10", &NumericMethods::maths},
        {"log2", &NumericMethods::maths},
        {"sqrt", &NumericMethods::maths},
        {"cbrt", &NumericMethods::maths},
        {"sinh", &NumericMethods::maths},
        {"cosh", &NumericMethods::maths},
        {"tanh", &NumericMethods::maths},
        {"asinh", &NumericMethods::maths},
        {"acosh", &NumericMethods::maths},
        {"atanh", &NumericMethods::maths},
        {"floor", &NumericMethods::maths},
        {"ceil", &NumericMethods::maths},
        {"round", &NumericMethods::maths},
        {"trunc", &NumericMethods::maths},
        {"fract", &NumericMethods::maths},
        {"abs", &NumericMethods::maths},
        {"signum", &NumericMethods::maths},
        {"recip", &NumericMethods::recip},
        {"is_nan", &NumericMethods::is_nan},
        {"is_finite", &NumericMethods::finiteness},
        {"is_infinite", &NumericMethods::finiteness},
        {"to_degrees", &NumericMethods::angle},
        {"to_radians", &NumericMethods::angle},
        {"rem_euclid", &NumericMethods::float_rem_euclid},
        // `x.m(y)` that is `math_m(x, y)`.
        {"atan2", &NumericMethods::maths_pair},
        {"hypot", &NumericMethods::maths_pair},
        {"log", &NumericMethods::maths_pair},
        {"powf", &NumericMethods::powf},
        {"powi", &NumericMethods::powi},
    };
    return rows;
  }

  static const MethodTable<Handler>& integer_table() {
    static const MethodTable<Handler> rows = {
        {"abs", &NumericMethods::abs},
        {"wrapping_abs", &NumericMethods::abs},
        {"checked_abs", &NumericMethods::checked_abs},
        {"unsigned_abs", &NumericMethods::unsigned_abs},
        {"signum", &NumericMethods::signum},
        {"is_positive", &NumericMethods::sign_test},
        {"is_negative", &NumericMethods::sign_test},
        {"is_power_of_two", &NumericMethods::is_power_of_two},
        {"next_power_of_two", &NumericMethods::next_power_of_two},
        {"div_ceil", &NumericMethods::div_ceil},
        {"div_euclid", &NumericMethods::div_euclid},
        {"rem_euclid", &NumericMethods::rem_euclid},
        {"pow", &NumericMethods::pow},
        {"wrapping_pow", &NumericMethods::pow},
        {"wrapping_add", &NumericMethods::wrapping},
        {"wrapping_sub", &NumericMethods::wrapping},
        {"wrapping_mul", &NumericMethods::wrapping},
        {"wrapping_neg", &NumericMethods::wrapping_neg},
        {"checked_neg", &NumericMethods::checked_neg},
        // At the receiver's width, in the runtime (lower_width_arithmetic).
        {"checked_add", &NumericMethods::width_arithmetic},
        {"checked_sub", &NumericMethods::width_arithmetic},
        {"checked_mul", &NumericMethods::width_arithmetic},
        {"checked_div", &NumericMethods::width_arithmetic},
        {"checked_rem", &NumericMethods::width_arithmetic},
        {"checked_pow", &NumericMethods::width_arithmetic},
        {"saturating_add", &NumericMethods::width_arithmetic},
        {"saturating_sub", &NumericMethods::width_arithmetic},
        {"saturating_mul", &NumericMethods::width_arithmetic},
        {"saturating_div", &NumericMethods::width_arithmetic},
        {"saturating_pow", &NumericMethods::width_arithmetic},
        {"overflowing_add", &NumericMethods::width_arithmetic},
        {"overflowing_sub", &NumericMethods::width_arithmetic},
        {"overflowing_mul", &NumericMethods::width_arithmetic},
        {"abs_diff", &NumericMethods::width_arithmetic},
        // The runtime's bit operations (lower_bit_method).
        {"count_ones", &NumericMethods::bits},
        {"count_zeros", &NumericMethods::bits},
        {"leading_zeros", &NumericMethods::bits},
        {"trailing_zeros", &NumericMethods::bits},
        {"leading_ones", &NumericMethods::bits},
        {"trailing_ones", &NumericMethods::bits},
        {"swap_bytes", &NumericMethods::bits},
        {"reverse_bits", &NumericMethods::bits},
        {"rotate_left", &NumericMethods::bits},
        {"rotate_right", &NumericMethods::bits},
    };
    return rows;
  }

  uint32_t binary(uint32_t l, std::string_view op, uint32_t r, Type t) {
    uint32_t out = gen_.take_id();
    gen_.set(out, MirExpr::BinaryOp{l, std::string(op), r}, std::move(t));
    return out;
  }

  uint32_t pick(uint32_t cond, uint32_t when_true, uint32_t when_false) {
    return gen_.pick(cond, when_true, when_false, type_);
  }

  // The maths functions work in double precision: an f32's operands and
  // result are rounded to single precision, as its own functions would give.
  uint32_t call(std::string_view function, mir::IdList args) {
    const size_t n = args.size();
    if (single_) {
      for (size_t k = 1; k < n; ++k) {
        const uint32_t rounded = gen_.take_id();
        gen_.set(rounded, MirExpr::As{args[k], type_}, type_);
        args[k] = rounded;
      }
    }
    gen_.emit(MirStmt::Call{std::string(function), std::move(args), {}, id_});
    gen_.set_slot(id_, single_ ? type_ : ty::f64());
    return gen_.single_result(id_);
  }

  // An operand of the other kind (a float to an integer's method, or the
  // reverse) is refused.
  bool operand_matches(uint32_t arg) {
    const Type* t = gen_.types.get(arg);
    if (is_float_type(t) == is_float_) return true;
    gen_.report("E2008",
                fmt::format("Argument type mismatch: `{}` of a `{}` takes a `{}`, but `{}` is given", m_,
                            type_.display_name(), type_.display_name(), t ? t->display_name() : "a value"));
    return false;
  }

  // `x.max(0.7)` of an f32 compares with and may give the literal as an f32:
  // the call is lowered again with its f64 operands rounded.
  std::optional<uint32_t> lower_narrowed() {
    if (argc_ < 1 || !single_) return std::nullopt;
    mir::IdList narrowed = ids_;
    for (size_t k = 1; k < narrowed.size(); ++k) {
      const Type* t = gen_.types.get(narrowed[k]);
      if (!t || !t->is(types::TypeTag::F64)) continue;
      const uint32_t rounded = gen_.take_id();
      gen_.set(rounded, MirExpr::As{narrowed[k], type_}, type_);
      narrowed[k] = rounded;
    }
    if (narrowed == ids_) return std::nullopt;
    return gen_.lower_numeric_method(m_, narrowed, id_);
  }

  std::optional<uint32_t> copy() {
    if (argc_ != 0) return std::nullopt;
    gen_.set(id_, gen_.value_of(ids_[0]), type_);
    return id_;
  }

  // A float's min and max pass over a NaN operand: the receiver wins when the
  // argument is NaN, and a NaN receiver loses every comparison.
  std::optional<uint32_t> min_max() {
    if (auto narrowed = lower_narrowed()) return narrowed;
    if (argc_ != 1 || !operand_matches(ids_[1])) return std::nullopt;
    uint32_t better = binary(ids_[0], m_ == "min" ? "<" : ">", ids_[1], ty::boolean());
    if (is_float_) better = binary(better, "|", binary(ids_[1], "!=", ids_[1], ty::boolean()), ty::boolean());
    return pick(better, ids_[0], ids_[1]);
  }

  std::optional<uint32_t> clamp() {
    if (auto narrowed = lower_narrowed()) return narrowed;
    if (argc_ != 2 || !operand_matches(ids_[1]) || !operand_matches(ids_[2])) return std::nullopt;
    // A NaN receiver fails both tests and stays NaN.
    const uint32_t capped = pick(binary(ids_[0], ">", ids_[2], ty::boolean()), ids_[2], ids_[0]);
    return pick(binary(ids_[0], "<", ids_[1], ty::boolean()), ids_[1], capped);
  }

  // ---- floats ----

  // `x.m()` that is `math_m(x)`.
  std::optional<uint32_t> maths() {
    if (argc_ != 0) return std::nullopt;
    return call(fmt::format("math_{}", m_), {ids_[0]});
  }

  std::optional<uint32_t> recip() {
    if (argc_ != 0) return std::nullopt;
    uint32_t one = gen_.take_id();
    gen_.set(one, MirExpr::Lit{std::bit_cast<int64_t>(1.0)}, ty::f64());
    return gen_.single_result(binary(one, "/", ids_[0], single_ ? type_ : ty::f64()));
  }

  std::optional<uint32_t> is_nan() {
    if (argc_ != 0) return std::nullopt;
    return binary(ids_[0], "!=", ids_[0], ty::boolean());
  }

  // x - x is 0 for every finite x and NaN for an infinity or a NaN.
  std::optional<uint32_t> finiteness() {
    if (argc_ != 0) return std::nullopt;
    uint32_t gap = binary(ids_[0], "-", ids_[0], type_);
    uint32_t finite = binary(gap, "==", gap, ty::boolean());
    if (m_ == "is_finite") return finite;
    uint32_t number = binary(ids_[0], "==", ids_[0], ty::boolean());
    return binary(number, "&", binary(finite, "==", gen_.next_id_with_lit(0), ty::boolean()), ty::boolean());
  }

  // `to_degrees` and `to_radians`: an f32 scales by the factor rounded to
  // single precision.
  std::optional<uint32_t> angle() {
    if (argc_ != 0) return std::nullopt;
    double factor = m_ == "to_degrees" ? 57.29577951308232 : 0.017453292519943295;
    if (single_) {
      const float pi = 3.14159265358979323846f;
      factor = m_ == "to_degrees" ? static_cast<float>(57.29577951308232) : pi / 180.0f;
    }
    uint32_t k = gen_.take_id();
    gen_.set(k, MirExpr::Lit{std::bit_cast<int64_t>(factor)}, ty::f64());
    const uint32_t product = binary(ids_[0], "*", k, single_ ? type_ : ty::f64());
    return gen_.single_result(product);
  }

  // The remainder made positive by the divisor's size: never below zero.
  std::optional<uint32_t> float_rem_euclid() {
    if (argc_ != 1 || single_ || !operand_matches(ids_[1])) return std::nullopt;
    uint32_t zero = gen_.take_id();
    gen_.set(zero, MirExpr::Lit{std::bit_cast<int64_t>(0.0)}, ty::f64());
    uint32_t r = binary(ids_[0], "%", ids_[1], type_);
    uint32_t size =
        pick(binary(ids_[1], "<", zero, ty::boolean()), binary(zero, "-", ids_[1], type_), ids_[1]);
    return pick(binary(r, "<", zero, ty::boolean()), binary(r, "+", size, type_), r);
  }

  // `x.m(y)` that is `math_m(x, y)`.
  std::optional<uint32_t> maths_pair() { return pair(fmt::format("math_{}", m_)); }
  std::optional<uint32_t> powf() { return pair("math_pow"); }

  std::optional<uint32_t> pair(std::string_view function) {
    if (argc_ != 1) return std::nullopt;
    if (!operand_matches(ids_[1])) return id_;
    return call(function, {ids_[0], ids_[1]});
  }

  // An integer power: the maths function takes it as a float.
  std::optional<uint32_t> powi() {
    if (argc_ != 1) return std::nullopt;
    if (const Type* t = gen_.types.get(ids_[1]); is_float_type(t)) {
      gen_.report("E2008", fmt::format("Argument type mismatch: `powi` of a `{}` takes an `i32`, but `{}` is given",
                                       type_.display_name(), t->display_name()));
      return id_;
    }
    const uint32_t power = gen_.take_id();
    gen_.set(power, MirExpr::As{ids_[1], ty::f64()}, ty::f64());
    return call("math_pow", {ids_[0], power});
  }

  // ---- integers ----

  // i*::MIN.abs() wraps to itself at the type's width, as release Rust's does.
  std::optional<uint32_t> abs() {
    if (argc_ != 0) return std::nullopt;
    uint32_t negative = binary(ids_[0], "<", zero_, ty::boolean());
    return pick(negative, gen_.wrapped_to_width(binary(zero_, "-", ids_[0], type_), type_, "-"), ids_[0]);
  }

  // Only the type's least value has no positive counterpart.
  std::optional<uint32_t> checked_abs() {
    if (argc_ != 0 || !width_ || !width_->second) return std::nullopt;
    const int bits = width_->first;
    const uint32_t least = gen_.next_id_with_lit(bits == 64 ? INT64_MIN : -(int64_t{1} << (bits - 1)));
    const uint32_t receiver = gen_.make_slot(ids_[0], type_);
    return gen_.option_cell(binary(receiver, "!=", least, ty::boolean()), type_, [&] {
      return pick(binary(receiver, "<", zero_, ty::boolean()), binary(zero_, "-", receiver, type_), receiver);
    });
  }

  // The distance from zero, as `abs_diff` measures it: `i32::MIN` gives 2^31
  // in a u32, where `abs` would wrap.
  std::optional<uint32_t> unsigned_abs() {
    if (argc_ != 0 || !width_) return std::nullopt;
    const uint32_t code = gen_.next_id_with_lit(support::int_width_code(width_->first, width_->second));
    gen_.emit(MirStmt::Call{"kivo_int_abs_diff", {ids_[0], zero_, code}, {}, id_});
    gen_.set_slot(id_, unsigned_of(width_->first));
    return id_;
  }

  std::optional<uint32_t> signum() {
    if (argc_ != 0) return std::nullopt;
    uint32_t positive = binary(ids_[0], ">", zero_, ty::boolean());
    uint32_t negative = binary(ids_[0], "<", zero_, ty::boolean());
    return binary(positive, "-", negative, type_);
  }

  std::optional<uint32_t> sign_test() {
    if (argc_ != 0) return std::nullopt;
    return binary(ids_[0], m_ == "is_positive" ? ">" : "<", zero_, ty::boolean());
  }

  std::optional<uint32_t> is_power_of_two() {
    if (argc_ != 0) return std::nullopt;
    uint32_t lower = binary(ids_[0], "-", gen_.next_id_with_lit(1), type_);
    uint32_t single_bit = binary(binary(ids_[0], "&", lower, type_), "==", zero_, ty::boolean());
    uint32_t nonzero = binary(ids_[0], "!=", zero_, ty::boolean());
    return binary(nonzero, "&", single_bit, ty::boolean());
  }

  // Doubled until it reaches the receiver; past the type's largest power of
  // two it wraps to 0, as release Rust's does.
  std::optional<uint32_t> next_power_of_two() {
    if (argc_ != 0 || !width_ || width_->second) return std::nullopt;
    uint32_t power = gen_.make_slot(gen_.next_id_with_lit(1), type_);
    uint32_t receiver = gen_.make_slot(ids_[0], type_);
    auto more = [&] {
      uint32_t below = binary(power, "<", receiver, ty::boolean());
      return binary(below, "&", binary(power, "!=", zero_, ty::boolean()), ty::boolean());
    };
    uint32_t go = gen_.make_slot(more(), ty::boolean());
    uint32_t going = binary(go, "!=", zero_, ty::boolean());
    MirBody body = gen_.collect([&] {
      const uint32_t doubled = binary(power, "*", gen_.next_id_with_lit(2), type_);
      gen_.emit(MirStmt::Assign{power, gen_.wrapped_to_width(doubled, type_, "*")});
      gen_.emit(MirStmt::Assign{go, more()});
    });
    gen_.emit(MirStmt::While{std::move(body), going});
    return power;
  }

  // An unsigned quotient rounded up: one more when anything remains.
  std::optional<uint32_t> div_ceil() {
    if (argc_ != 1 || !width_ || width_->second) return std::nullopt;
    uint32_t q = binary(ids_[0], "/", ids_[1], type_);
    uint32_t r = binary(ids_[0], "%", ids_[1], type_);
    return pick(binary(r, "!=", zero_, ty::boolean()), binary(q, "+", gen_.next_id_with_lit(1), type_), q);
  }

  // The quotient that leaves a remainder of 0 or more: one step further from
  // zero when the truncating one leaves a negative remainder.
  std::optional<uint32_t> div_euclid() {
    if (argc_ != 1) return std::nullopt;
    uint32_t q = binary(ids_[0], "/", ids_[1], type_);
    uint32_t r = binary(ids_[0], "%", ids_[1], type_);
    uint32_t negative = binary(r, "<", zero_, ty::boolean());
    uint32_t step =
        pick(binary(ids_[1], ">", zero_, ty::boolean()), binary(q, "-", gen_.next_id_with_lit(1), type_),
             binary(q, "+", gen_.next_id_with_lit(1), type_));
    return pick(negative, step, q);
  }

  std::optional<uint32_t> rem_euclid() {
    if (argc_ != 1) return std::nullopt;
    uint32_t r = binary(ids_[0], "%", ids_[1], type_);
    uint32_t negative = binary(r, "<", zero_, ty::boolean());
    uint32_t magnitude =
        pick(binary(ids_[1], "<", zero_, ty::boolean()), binary(zero_, "-", ids_[1], type_), ids_[1]);
    return pick(negative, binary(r, "+", magnitude, type_), r);
  }

  // Square and multiply: result, base and exponent in slots of their own.
  std::optional<uint32_t> pow() {
    if (argc_ != 1) return std::nullopt;
    uint32_t result = gen_.make_slot(gen_.next_id_with_lit(1), type_);
    uint32_t base = gen_.make_slot(ids_[0], type_);
    uint32_t exponent = gen_.make_slot(ids_[1], ty::i64());
    uint32_t more = binary(exponent, ">", zero_, ty::boolean());
    MirBody body = gen_.collect([&] {
      uint32_t odd =
          binary(binary(exponent, "&", gen_.next_id_with_lit(1), ty::i64()), "!=", zero_, ty::boolean());
      MirBody times = gen_.collect([&] {
        gen_.emit(MirStmt::Assign{result, binary(result, "*", base, type_)});
      });
      gen_.emit(MirStmt::If{std::move(times), {}, std::nullopt, odd});
      gen_.emit(MirStmt::Assign{base, binary(base, "*", base, type_)});
      gen_.emit(MirStmt::Assign{exponent, binary(exponent, ">>", gen_.next_id_with_lit(1), ty::i64())});
    });
    gen_.emit(MirStmt::While{std::move(body), more});
    // The products wrap at 64 bits; a narrower type keeps its own bits.
    return gen_.wrapped_to_width(result, type_, "*");
  }

  std::optional<uint32_t> wrapping() {
    if (argc_ != 1) return std::nullopt;
    return binary(ids_[0], m_ == "wrapping_add" ? "+" : m_ == "wrapping_sub" ? "-" : "*", ids_[1], type_);
  }

  std::optional<uint32_t> wrapping_neg() {
    if (argc_ != 0) return std::nullopt;
    return gen_.wrapped_to_width(binary(zero_, "-", ids_[0], type_), type_, "-");
  }

  std::optional<uint32_t> checked_neg() {
    if (argc_ != 0) return std::nullopt;
    return gen_.lower_width_arithmetic("checked_sub", {gen_.make_slot(zero_, type_), ids_[0]}, id_);
  }

  std::optional<uint32_t> width_arithmetic() { return gen_.lower_width_arithmetic(m_, ids_, id_); }
  std::optional<uint32_t> bits() { return gen_.lower_bit_method(m_, ids_, id_); }

  // No row lowered the call. In a generic body a parameter nothing bound
  // reads as a word (`for s in v` of a `&Vec<T>`): the instances run with the
  // types known.
  std::optional<uint32_t> unknown() {
    if (gen_.context_.is_generic() && gen_.declarations_ && !gen_.declarations_->method_owners(m_).empty()) {
      gen_.emit(
          MirStmt::PreCheck{fmt::format("`.{}()` of a generic function's value needs its type; it was not "
                                        "known where `{}` was called",
                                        m_, gen_.context_.name()),
                            gen_.next_id_with_lit(0)});
      // Typed as the method's result, so the code around it lowers as written.
      const std::string owner = gen_.declarations_->method_owners(m_).front();
      const std::string* result = gen_.declarations_->result_of(owner + "::" + m_);
      gen_.set(id_, MirExpr::Lit{0}, result ? gen_.declared_type(*result).value_or(type_) : type_);
      return id_;
    }
    gen_.report("E2006", fmt::format("Undefined function: no method `{}` of `{}` taking {} argument{}", m_,
                                     type_.display_name(), argc_, argc_ == 1 ? "" : "s"));
    gen_.set(id_, MirExpr::Lit{0}, type_);
    return id_;
  }

  MirGen& gen_;
  const std::string& m_;
  const mir::IdList& ids_;
  const uint32_t id_;
  const Type type_;
  const size_t argc_;
  const bool is_float_;
  const bool single_;  // an f32: maths in double precision, rounded back
  const std::optional<std::pair<int, bool>> width_;
  uint32_t zero_ = 0;  // an integer's 0
};

std::optional<uint32_t> MirGen::lower_numeric_method(const std::string& m, const mir::IdList& ids,
                                                     uint32_t id) {
  // Methods whose operands are all `Self`: a receiver started from a bare
  // literal takes the type of what it is given (`q.max(u)` of a u64).
  static const std::set<std::string_view> kSelfOperands = {
      "min",          "max",          "clamp",          "wrapping_add",   "wrapping_sub",    "wrapping_mul",
      "checked_add",  "checked_sub",  "checked_mul",    "checked_div",    "checked_rem",     "saturating_add",
      "saturating_sub", "saturating_mul", "saturating_div", "overflowing_add", "overflowing_sub", "overflowing_mul",
      "abs_diff",     "div_euclid",   "rem_euclid",     "div_ceil"};
  if (kSelfOperands.count(m) && open_.holds_integer(ids.front(), types.get(ids.front()))) {
    if (std::optional<Type> both = join_parts(ids, fmt::format("`{}`", m))) settle_parts(ids, *both);
  }
  const Type* receiver = types.get(ids.front());
  if (!is_float_type(receiver) && !ty::classify(receiver).is(ty::ValueType::Kind::Integer))
    return std::nullopt;
  if (receiver->is(types::TypeTag::Char)) return lower_char_method(m, ids, id);
  // A byte's ASCII tests and case changes are its character's.
  if (receiver->is(types::TypeTag::U8) && (m.starts_with("is_ascii") || m.starts_with("to_ascii"))) {
    auto answer = lower_char_method(m, ids, id);
    if (answer && m.starts_with("to_ascii")) set_slot(*answer, *receiver);
    if (answer) return answer;
  }
  return NumericMethods(*this, m, ids, id).lower();
}

// `x.clamp(0.0, m)` of an f32 `x` and an f64 `m`: a float method takes
// floats of its receiver's width. Rounding `m` (or widening the receiver)
// would change a number silently, so the mix is refused as Rust refuses it.
// A float literal, or a variable bound to one with no type written, takes
// the width of the other side.
bool MirGen::refuse_mixed_float_width(const ast::Call& call, const mir::IdList& ids) {
  const Type* receiver = ids.empty() ? nullptr : types.get(ids.front());
  if (!call.receiver || !is_float_type(receiver) || ids.size() != call.args.size() + 1) return false;
  auto takes_width = [&](const ast::AstNode& node) {
    const ast::AstNode* value = &node;
    while (const auto* unary = value->get_if<ast::UnaryOp>()) {
      if (unary->op != "&" && unary->op != "*") break;
      value = &*unary->expr;
    }
    if (is_float_literal_tree(*value)) return true;
    const auto* var = value->get_if<ast::Var>();
    auto local = var ? locals.find(var->name) : locals.end();
    return local != locals.end() && local_facts_.is_literal_float(local->second);
  };
  if (takes_width(**call.receiver)) return false;
  for (size_t k = 0; k < call.args.size(); ++k) {
    const Type* given = types.get(ids[k + 1]);
    if (!is_float_type(given) || given->tag() == receiver->tag() || takes_width(call.args[k])) continue;
    report("E2008", fmt::format("Argument type mismatch: `{}` of an `{}` takes an `{}`, but `{}` is an `{}`; convert "
                                "it with `as {}`",
                                call.method, receiver->display_name(), receiver->display_name(),
                                source_text(call.args[k]).value_or("the value"), given->display_name(),
                                receiver->display_name()));
    return true;
  }
  return false;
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

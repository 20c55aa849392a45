/*
 * Pins down how compile-time constant values compute, index, copy and report errors. The operator
 * tests run a table of operands through binary_op or unary_op, and show turns the result, value or
 * error, into one text that is compared with the expected one. Array reads go the same way, while
 * writes through array_set change the value in place and hand back a status, so those tests
 * compare the array before and after. The last test fixes the wording of errors, which the earlier
 * tables also match exactly, so a reworded message breaks several tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "middle/ctfe/value.hpp"

namespace {

using kivo::middle::ctfe::ConstKind;
using kivo::middle::ctfe::ConstValue;
using kivo::middle::ctfe::CtfeResult;

// The two ends of the signed range, where wrapping shows: kMax + 1 must give kMin, and kMin - 1
// must give kMax.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// "kind:payload" for a scalar result, or the error text.
std::string show(const CtfeResult<ConstValue>& r) {
  // A failed result holds no value, so the error has to be returned before r is dereferenced.
  if (!r.ok()) return r.error().to_string();
  const ConstValue& v = *r;
  switch (v.kind()) {
    case ConstKind::I64: return "i64:" + std::to_string(v.as_i64());
    case ConstKind::U64: return "u64:" + std::to_string(v.as_u64());
    case ConstKind::Bool: return v.as_bool() ? "bool:true" : "bool:false";
    // Other kinds give their kind name without contents, so two different arrays show the same
    // text. A test that cares about elements has to read them one by one or compare
    // as_int_array().
    default: return v.kind_name();
  }
}

ConstValue I(int64_t v) { return ConstValue::i64(v); }
ConstValue U(uint64_t v) { return ConstValue::u64(v); }
ConstValue B(bool v) { return ConstValue::boolean(v); }

TEST(CtfeValue, BinaryOperatorsWrapDivideShiftAndCompare) {
  // Signed shift counts of -1 and 64 are errors, while unsigned counts are taken modulo 64: 65
  // leaves 1, so 1 << 65 is 2. Integer comparisons yield 1 or 0 in the operands' own kind, and
  // booleans give a boolean.
  struct Case {
    ConstValue left;
    const char* op;
    ConstValue right;
    std::string expected;
  };
  // Division truncates toward zero and the remainder takes the sign of the left operand: 7 / -2 is
  // -3, leaving 7 - 6 = 1, while -7 % 2 is -1. The quotient kMin / -1 does not fit in int64_t and
  // is undefined for the plain C++ operator, yet here it must wrap to kMin with remainder 0.
  const Case cases[] = {
      {I(7), "/", I(-2), "i64:-3"},
      {I(7), "%", I(-2), "i64:1"},
      {I(-7), "%", I(2), "i64:-1"},
      {I(kMin), "/", I(-1), "i64:" + std::to_string(kMin)},
      {I(kMin), "%", I(-1), "i64:0"},
      {I(kMax), "+", I(1), "i64:-9223372036854775808"},
      {I(kMin), "-", I(1), "i64:9223372036854775807"},
      {I(kMax), "*", I(2), "i64:-2"},
      {U(0), "-", U(1), "u64:18446744073709551615"},
      {I(1), "/", I(0), "division by zero"},
      {U(1), "%", U(0), "division by zero"},
      {I(1), "<<", I(64), "arithmetic overflow"},
      {I(1), "<<", I(-1), "arithmetic overflow"},
      {I(1), ">>", I(64), "arithmetic overflow"},
      {I(1), "<<", I(63), "i64:-9223372036854775808"},
      {U(1), "<<", U(64), "u64:1"},
      {U(1), "<<", U(65), "u64:2"},
      {I(-8), ">>", I(1), "i64:-4"},
      {U(8), ">>", U(1), "u64:4"},
      {I(6), "&", I(3), "i64:2"},
      {U(6), "^", U(3), "u64:5"},
      {I(3), "<", I(5), "i64:1"},
      {I(-1), ">", I(0), "i64:0"},
      {U(3), ">=", U(5), "u64:0"},
      {U(18446744073709551615u), ">", U(0), "u64:1"},
      {B(true), "&&", B(false), "bool:false"},
      {B(false), "||", B(true), "bool:true"},
      {B(true), "!=", B(false), "bool:true"},
      {I(1), "+", U(1), "invalid operation '+' for types i64 and u64"},
      {ConstValue::int_array({1}), "==", ConstValue::int_array({1}),
       "invalid operation '==' for types int_array and int_array"},
      {ConstValue::unit(), "+", I(1), "invalid operation '+' for types unit and i64"},
      {B(true), "&", B(true), "unsupported operation: binary operator '&' for booleans"},
      {I(5), "**", I(2), "unsupported operation: binary operator '**' for integers"},
      {U(5), "&&", U(2), "unsupported operation: binary operator '&&' for unsigned integers"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(c.left.binary_op(c.op, c.right)), c.expected)
        << show(c.left) << " " << c.op << " " << show(c.right);
  }
}

TEST(CtfeValue, UnaryOperatorsKeepTheOperandKind) {
  struct Case {
    ConstValue operand;
    const char* op;
    std::string expected;
  };
  // On integers "!" flips the bits, so 0 becomes -1 when signed and 2^64 - 1 when unsigned; on a
  // boolean it is logical not. Negating kMin wraps back to kMin, as its positive counterpart does
  // not fit.
  const Case cases[] = {
      {I(5), "-", "i64:-5"},
      {I(kMin), "-", "i64:" + std::to_string(kMin)},
      {I(0), "!", "i64:-1"},
      {U(0), "!", "u64:18446744073709551615"},
      {B(true), "!", "bool:false"},
      {I(1), "~", "unsupported operation: unary operator '~' for integers"},
      {U(1), "-", "unsupported operation: unary operator '-' for unsigned integers"},
      {B(true), "-", "unsupported operation: unary operator '-' for booleans"},
      {ConstValue::array({}), "!", "invalid operation '!' for type array"},
      {ConstValue::unit(), "-", "invalid operation '-' for type unit"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(c.operand.unary_op(c.op)), c.expected) << c.op << " " << show(c.operand);
  }
}

TEST(CtfeValue, ElementAccessChecksKindAndBounds) {
  const ConstValue ints = ConstValue::int_array({10, 20, 30});
  const ConstValue mixed = ConstValue::array({B(true), I(4)});
  struct Case {
    const char* what;
    // Filled in while the table is built, so the access itself has already run when the loop
    // compares texts.
    CtfeResult<ConstValue> got;
    std::string expected;
  };
  const Case cases[] = {
      {"int_array[1]", ints.array_index(1), "i64:20"},
      {"int_array[3]", ints.array_index(3), "index out of bounds: index 3, length 3"},
      {"array[0]", mixed.array_index(0), "bool:true"},
      {"array[2]", mixed.array_index(2), "index out of bounds: index 2, length 2"},
      {"bool[0]", B(true).array_index(0), "type mismatch: expected array, found bool"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.got), c.expected) << c.what;

  // intarray_get yields a plain integer instead of a ConstValue, and it refuses a general array
  // even at an index that exists.
  EXPECT_EQ(ints.intarray_get(2).value(), 30);
  EXPECT_EQ(mixed.intarray_get(0).error().to_string(),
            "type mismatch: expected int_array, found array");
}

TEST(CtfeValue, FailedArraySetLeavesTheArrayUnchanged) {
  struct Case {
    ConstValue target;
    uint64_t index;
    ConstValue value;
    std::string expected_error;
  };
  // The bounds are checked before the element's type: writing a boolean at index 2 of a
  // two-element int_array reports the index, not the mismatch.
  const Case cases[] = {
      {ConstValue::int_array({1, 2}), 0, B(true), "type mismatch: expected int (i64), found bool"},
      {ConstValue::int_array({1, 2}), 2, B(true), "index out of bounds: index 2, length 2"},
      {ConstValue::array({I(1)}), 1, I(5), "index out of bounds: index 1, length 1"},
      {I(3), 0, I(5), "type mismatch: expected array, found i64"},
  };
  // Taken by value because array_set modifies its target and the table is const.
  for (auto c : cases) {
    ConstValue before = c.target;
    auto status = c.target.array_set(c.index, c.value);
    // Must stop the test here, since the next line reads an error that a successful status does
    // not have.
    ASSERT_FALSE(status.ok()) << c.expected_error;
    EXPECT_EQ(status.error().to_string(), c.expected_error);
    if (before.is_int_array()) EXPECT_EQ(c.target.as_int_array(), before.as_int_array());
    // Comparing element 0 is enough for the general array in the table, which has just one
    // element.
    if (before.is_array()) EXPECT_EQ(show(c.target.array_index(0)), show(before.array_index(0)));
  }

  // The matching success case: without it, an array_set that refused every write would pass the
  // loop above.
  ConstValue ints = ConstValue::int_array({1, 2});
  ASSERT_TRUE(ints.array_set(1, I(9)).ok());
  EXPECT_EQ(ints.as_int_array(), (ConstValue::IntArray{1, 9}));
}

TEST(CtfeValue, CopiesAreDeep) {
  ConstValue outer = ConstValue::array({ConstValue::int_array({1, 2}), I(3)});
  ConstValue copy = outer;
  // Writes two levels down, through the outer array into the int_array inside it. If the copy
  // shared its elements, outer would read 7 as well.
  ASSERT_TRUE(copy.as_array()[0].array_set(0, I(7)).ok());
  EXPECT_EQ(outer.as_array()[0].as_int_array()[0], 1);
  EXPECT_EQ(copy.as_array()[0].as_int_array()[0], 7);
}

TEST(CtfeValue, ErrorTexts) {
  using kivo::middle::ctfe::CtfeError;
  struct Case {
    CtfeError error;
    std::string expected;
  };
  // The empty type name leaves the message ending in a space, and argument_count_mismatch takes
  // the expected count first: (2, 1) reads "expected 2 arguments, found 1".
  const Case cases[] = {
      {CtfeError::not_constant(), "expression is not constant"},
      {CtfeError::unknown_variable("q"), "unknown variable: q"},
      {CtfeError::invalid_operation("array_repeat", ""), "invalid operation 'array_repeat' for type "},
      {CtfeError::argument_count_mismatch(2, 1), "expected 2 arguments, found 1"},
      {CtfeError::function_not_found("f"), "function not found: f"},
      {CtfeError::call_failed("x"), "function call failed: x"},
      {CtfeError::scope_error("no active scope"), "scope error: no active scope"},
      {CtfeError::loop_limit_exceeded(), "loop exceeded maximum allowed iterations"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.to_string(), c.expected);
}

}  // namespace

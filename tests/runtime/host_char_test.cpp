/*
 * Checks the runtime's character functions, which take code points as int64_t and answer with a
 * flag, a code point or a digit value. Two tables each feed one loop, and a mismatch prints the
 * code point in hex. The last test expects the whole process to end, so GoogleTest runs that call
 * in a child process and compares its exit status and error text.
 */
#include <gtest/gtest.h>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::host;

TEST(RuntimeChar, classification_and_mapping) {
  // One function pointer type covers both the 0 or 1 answers and the mapped code points, so they
  // share a table.
  struct Case {
    const char* call;
    int64_t (*fn)(int64_t);
    int64_t arg;
    int64_t expected;
  };
  // Surrogates such as 0xD800 are no characters and answer 0. Only the low 32 bits of an argument
  // count, so (1 << 32) + 0x41 reads as 0x41. A mapping to several characters returns the first:
  // 0xDF uppercases to "SS" and gives 0x53.
  const Case cases[] = {
      {"from_u32", char_from_u32, 0xD800, 0},
      {"from_u32", char_from_u32, 0x10FFFF, 0x10FFFF},
      {"from_u32", char_from_u32, 0x110000, 0},
      {"from_u32", char_from_u32, (1LL << 32) + 0x41, 0x41},
      {"is_digit", char_is_digit, 0x663, 0},
      {"is_numeric", char_is_numeric, 0x663, 1},
      {"is_numeric", char_is_numeric, 0xBD, 1},
      {"is_control", char_is_control, 0x85, 1},
      {"is_whitespace", char_is_whitespace, 0x85, 1},
      {"is_whitespace", char_is_whitespace, 0x3000, 1},
      {"is_whitespace", char_is_whitespace, 0xD800, 0},
      {"is_alphabetic", char_is_alphabetic, 0xAA, 1},
      {"is_alphabetic", char_is_alphabetic, '1', 0},
      {"is_alphanumeric", char_is_alphanumeric, 0x663, 1},
      {"is_lowercase", char_is_lowercase, 0xDF, 1},
      {"is_uppercase", char_is_uppercase, 0x3A3, 1},
      {"to_uppercase", char_to_uppercase, 0xDF, 0x53},
      {"to_lowercase", char_to_lowercase, 0x130, 0x69},
      {"to_lowercase", char_to_lowercase, 0x41, 0x61},
      {"to_lowercase", char_to_lowercase, 0x31, 0x31},
      {"to_lowercase", char_to_lowercase, 0xDFFF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fn(c.arg), c.expected) << c.call << "(0x" << std::hex << c.arg << ")";
  }
}

TEST(RuntimeChar, to_digit) {
  struct Case {
    int64_t c, radix, expected;
  };
  // A bad character is answered before the radix is looked at: 0xD800 with radix 1 gives -1,
  // although radix 1 with '1' ends the program.
  for (Case c : {Case{'f', 16, 15}, Case{'F', 16, 15}, Case{'g', 16, -1}, Case{'9', 8, -1},
                 Case{'z', 36, 35}, Case{'7', 10, 7}, Case{'a', 10, -1}, Case{' ', 36, -1},
                 Case{0x663, 10, -1}, Case{0xD800, 1, -1}}) {
    EXPECT_EQ(char_to_digit(c.c, c.radix), c.expected) << "char 0x" << std::hex << c.c
                                                       << " radix " << std::dec << c.radix;
  }
}

TEST(RuntimeCharDeathTest, invalid_radix_ends_the_program) {
  // 1 and 37 lie just outside the accepted range on either side.
  for (int64_t radix : {1, 37}) {
    EXPECT_EXIT(char_to_digit('1', radix), testing::ExitedWithCode(kFatalExitStatus),
                "to_digit: invalid radix -- radix must be in the range 2 to 36 inclusive");
  }
}

}  // namespace

/*
 * Exercises printing, line input, in-memory streams, value formatting, panics and the argument
 * array by calling the host functions directly. Code whose effect is on stdout or stdin runs in a
 * forked child, mostly through run_in_child, which hands back the child's output and exit status;
 * functions that return their result are called in the test process. The checks are largely tables
 * of input and expected text, so a new edge case is usually one more row.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>

#include "runtime/host.hpp"
#include "support/format_spec.hpp"
#include "runtime/never_released.hpp"
#include "runtime/stdout_capture.hpp"
#include "std/fmt/fmt.hpp"

namespace {

using namespace kivo::stdlib::io;
using namespace kivo::stdlib::fmt;
using kivo::test::run_in_child;

TEST(RuntimeConsole, prints_into_a_pipe) {
  struct Case {
    const char* what;
    std::function<void()> body;
    // The exact bytes expected on stdout; an empty text means that not even a newline may appear.
    std::string expected;
  };
  // 256 has a zero low byte, so it prints true only if more than that byte is tested. A null line
  // still gets its newline, while invalid UTF-8 suppresses the newline as well; C0 80 is an
  // overlong encoding of NUL, which UTF-8 forbids.
  const Case cases[] = {
      {"no newline flushed at exit", [] { print_i64(5); println_i64(6); }, "56\n"},
      {"bools", [] { print_bool(256); println_bool(0); }, "truefalse\n"},
      {"null string line", [] { println_str(nullptr); }, "\n"},
      {"invalid string prints nothing", [] { println_str("\xFF"); print_str("\xC0\x80"); }, ""},
      {"string", [] { print_str("h\xC3\xA9"); println(); }, "h\xC3\xA9\n"},
      {"write", [] { io_write("abc", 2); }, "ab"},
      {"fixed line", [] { std_println(); },
       "Passes: 1; algorithm: wheel; faithful: yes; bits: 1\n"},
      {"test return", [] { print_i64(test_return_i64(41)); }, "[TEST_RETURN_I64] Called with value = 41\n42"},
      {"result line", [] { print_i64(1); kivo::runtime::print_result_line(-7); }, "1Result: -7\n"},
      {"bound printers", [] {
         // The first printer adds no newline and the second does, so -3 and 4 run together as -34.
         kivo::runtime::stdlib::kivo_rt_std_print(-3);
         kivo::runtime::kivo_runtime::kivo_rt_println_i64(4);
       }, "-34\n"},
  };
  for (const Case& c : cases) {
    auto run = run_in_child(c.body);
    EXPECT_EQ(run.out, c.expected) << c.what;
    EXPECT_EQ(run.exit_status, 0) << c.what;
  }
}

TEST(RuntimeConsole, lines_reach_a_pipe_before_exit) {
  // The child prints one line and then stays alive; with a fully buffered
  // stdout the line would sit in its buffer and the bounded read would fail.
  std::fflush(nullptr);
  // Stdio is flushed before the fork because the child inherits a copy of any pending text, which
  // would come out through the pipe ahead of its own line.
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    close(p[1]);
    println_i64(1);
    // The sleep outlasts the parent's 10 second poll, so a flush at exit cannot deliver the line
    // in time and hide a buffering mistake.
    sleep(30);
    _exit(0);
  }
  // With the parent's write end closed the child is the only writer, so a child that dies early
  // ends the poll with end of file instead of letting it time out.
  close(p[1]);
  pollfd ready{p[0], POLLIN, 0};
  std::string got;
  if (poll(&ready, 1, 10'000) > 0) {
    char buf[16];
    ssize_t n = read(p[0], buf, sizeof buf);
    if (n > 0) got.assign(buf, static_cast<size_t>(n));
  }
  // The child is still asleep here; without the kill, waitpid would block for the rest of its 30
  // seconds.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(p[0]);
  EXPECT_EQ(got, "1\n");
}

TEST(RuntimeConsole, read_line_copies_up_to_cap) {
  struct Case {
    std::string input;
    uint64_t cap;
    std::string expected;  // results of two reads, then the bytes of the first
  };
  // The newline counts toward the length, so ab and its newline give 3, and a read at end of input
  // gives 0. A last line without a newline is still returned. In the final row the invalid byte
  // gives -1 and the next read gives 0, so the rejected line was consumed.
  const Case cases[] = {
      {"ab\n", 10, "3 0 ab\n"},
      {"abcdef\nxy\n", 2, "2 2 ab"},
      {"last", 10, "4 0 last"},
      {"\xFF\n", 10, "-1 0 "},
  };
  for (const Case& c : cases) {
    auto run = run_in_child([&] {
      char buf[16] = {};
      int64_t first = io_read_line(buf, c.cap);
      int64_t second = io_read_line(buf + 8, c.cap);
      // printf ignores a negative precision and would print up to the first NUL, so a failed
      // read's -1 is replaced by 0.
      std::printf("%lld %lld %.*s", static_cast<long long>(first), static_cast<long long>(second),
                  static_cast<int>(first > 0 ? first : 0), buf);
    }, c.input);
    EXPECT_EQ(run.out, c.expected) << "input " << testing::PrintToString(c.input);
  }
}

TEST(RuntimeStreams, write_then_read_in_pieces) {
  kivo::test::NeverReleased by_design;
  void* s = stream_new();
  EXPECT_EQ(stream_write(s, "hello", 5), 5);
  char buf[3];
  // Reads consume what was written: the five bytes come back as 3, then 2, then 0, a short count
  // and not an error.
  EXPECT_EQ(stream_read(s, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hel");
  EXPECT_EQ(stream_read(s, buf, 3), 2);
  EXPECT_EQ(std::string(buf, 2), "lo");
  EXPECT_EQ(stream_read(s, buf, 3), 0);
  EXPECT_EQ(stream_write(nullptr, "x", 1), -1);
  EXPECT_EQ(stream_read(nullptr, buf, 1), -1);
  // The stream was drained above, so this also shows that it can be used again, and that a large
  // block returns whole in one read.
  std::string big(10'000, 'z');
  EXPECT_EQ(stream_write(s, big.data(), big.size()), 10'000);
  std::string back(10'000, '\0');
  EXPECT_EQ(stream_read(s, back.data(), back.size()), 10'000);
  EXPECT_EQ(back, big);
}

// The corners of placeholder options that programs seldom reach: zero
// padding beside signs, prefixes and non-numbers, halfway rounding, f32
// text, character escapes, characters wider than a byte, and exponent
// forms whose rounding carries into a new digit.
TEST(RuntimeFormat, FormattedValueFollowsThePlaceholder) {
  using kivo::support::FormatAlign;
  using kivo::support::FormatKind;
  using kivo::support::FormatSpec;
  using kivo::support::FormatStyle;
  struct Case {
    // The raw 64 bits of the value; kind decides how they are read, so -1 as Unsigned is
    // 18446744073709551615.
    int64_t value;
    FormatKind kind;
    FormatSpec spec;
    std::string expected;
  };
  // Floating-point values travel as the bits of a double. The F32 rows widen a float first, yet
  // 0.1 must print as 1e-1 and not with the extra digits that widening exposes.
  auto f64 = [](double x) { return std::bit_cast<int64_t>(x); };
  auto nan = f64(std::nan(""));
  // Zero padding beats the requested alignment and goes after sign and prefix: 255 in width 6
  // becomes 0x00ff. Bool ignores it and pads with spaces. Halves round to even, so 2.5 gives 2 and
  // 3.5 gives 4. With one decimal, 999 is 9.99e2, which rounds to 10.0e2 and is rewritten as
  // 1.0e3.
  const Case cases[] = {
      {7, FormatKind::Signed, {.align = FormatAlign::Left, .zero = true, .width = 5}, "00007"},
      {255, FormatKind::Signed, {.alternate = true, .zero = true, .style = FormatStyle::LowerHex, .width = 6},
       "0x00ff"},
      {-5, FormatKind::Signed, {.plus = true, .zero = true, .width = 4}, "-005"},
      {nan, FormatKind::F64, {.plus = true, .zero = true, .width = 5}, "00NaN"},
      {f64(-0.0), FormatKind::F64, {.precision = 1}, "-0.0"},
      {f64(0.0), FormatKind::F64, {.plus = true}, "+0"},
      {f64(2.5), FormatKind::F64, {.precision = 0}, "2"},
      {f64(3.5), FormatKind::F64, {.precision = 0}, "4"},
      {f64(1e15), FormatKind::F64, {.style = FormatStyle::Debug}, "1000000000000000.0"},
      {f64(0.0001), FormatKind::F64, {.style = FormatStyle::Debug}, "0.0001"},
      {f64(static_cast<float>(1e-5)), FormatKind::F32, {.style = FormatStyle::Debug}, "1e-5"},
      {f64(static_cast<float>(16777216.0)), FormatKind::F32, {}, "16777216"},
      {f64(1e300), FormatKind::F64, {.style = FormatStyle::Debug}, "1e300"},
      {'\n', FormatKind::Char, {.style = FormatStyle::Debug}, "'\\n'"},
      {'"', FormatKind::Char, {.style = FormatStyle::Debug}, "'\"'"},
      {0x1F600, FormatKind::Char, {.fill = U'*', .align = FormatAlign::Center, .width = 4}, "*\U0001F600**"},
      {1, FormatKind::Bool, {.zero = true, .width = 6}, "true  "},
      {0, FormatKind::Bool, {.precision = 2}, "fa"},
      {999, FormatKind::Signed, {.style = FormatStyle::LowerExp, .precision = 1}, "1.0e3"},
      {-1, FormatKind::Unsigned, {.style = FormatStyle::LowerExp}, "1.8446744073709551615e19"},
      {16, FormatKind::Signed, {.style = FormatStyle::UpperExp, .precision = 0}, "2E1"},
      {-7, FormatKind::Signed, {.style = FormatStyle::LowerExp, .precision = 2}, "-7.00e0"},
      {f64(1234.5), FormatKind::F64,
       {.plus = true, .zero = true, .style = FormatStyle::LowerExp, .width = 10, .precision = 2}, "+0001.23e3"},
      {f64(-0.00012), FormatKind::F64, {.style = FormatStyle::UpperExp}, "-1.2E-4"},
      {f64(5e-324), FormatKind::F64, {.style = FormatStyle::LowerExp}, "5e-324"},
      {f64(static_cast<float>(0.1)), FormatKind::F32, {.style = FormatStyle::LowerExp}, "1e-1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kivo::runtime::formatted_value(c.value, static_cast<int64_t>(c.kind), c.spec.pack(), c.spec.width,
                                             c.spec.precision),
              c.expected)
        << "value bits " << c.value << " kind " << static_cast<int>(c.kind) << " flags " << c.spec.pack();
  }
}

TEST(RuntimeFormat, specs) {
  kivo::test::NeverReleased by_design;
  struct Case {
    std::string spec;
    int64_t value;
    std::string expected;
  };
  // The base takes effect only with the # flag: {:x} leaves 255 decimal. A negative number in hex
  // shows its two's complement bits, so -1 becomes sixteen f digits.
  const Case cases[] = {
      {"{:#x}", 255, "0xff"},          {"{:#b}", 5, "0b101"},
      {"{:#o}", 8, "0o10"},            {"{:x}", 255, "255"},
      {"{:#x}", -1, "0xffffffffffffffff"}, {"{:?}", -12, "-12"},
      {"", 7, "7"},                    {"{:#x}", 0, "0x0"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(fmt_format(c.spec.data(), c.spec.size(), c.value), c.expected.c_str())
        << "spec " << c.spec << " value " << c.value;
  }
  EXPECT_STREQ(fmt_debug(-4), "-4");
  EXPECT_STREQ(fmt_display(12), "12");
  // There is room for two bytes and no terminator: 12345 is cut to 12, and the result counts the
  // bytes stored, not the full length.
  char two[2];
  EXPECT_EQ(fmt_write(two, 2, "{}", 2, 12345), 2u);
  EXPECT_EQ(std::string(two, 2), "12");
  Formatter f;
  f.write_char(U'\u00e9');
  f.write_char(U'\U0001F600');
  I64(-8).fmt_display(f);
  EXPECT_EQ(f.text(), "\xC3\xA9\xF0\x9F\x98\x80-8");
}

TEST(RuntimeConsole, panic_ends_with_its_message_and_status_70) {
  struct Case {
    const char* msg;
    // A regular expression matched against the child's stderr; the anchors demand the message and
    // one newline with nothing around them.
    const char* stderr_pattern;
  };
  // A null message falls back to the word panic, and a byte that is not UTF-8 is replaced by
  // U+FFFD, encoded as EF BF BD.
  const Case cases[] = {
      {"Assertion failed", "^Assertion failed\n$"},
      {nullptr, "^panic\n$"},
      {"bad \xFF byte", "^bad \xEF\xBF\xBD byte\n$"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(panic(c.msg), testing::ExitedWithCode(kivo::support::kFatalExitStatus), c.stderr_pattern)
        << (c.msg ? c.msg : "(null)");
  }
  // What was printed before the panic still reaches stdout.
  auto run = run_in_child([] {
    println_i64(5);
    panic("stop");
  });
  EXPECT_EQ(run.out, "5\n");
  EXPECT_EQ(run.exit_status, kivo::support::kFatalExitStatus);
}

TEST(RuntimeConsole, args_end_with_null) {
  char** args = std_args();
  ASSERT_NE(args, nullptr);
  ASSERT_NE(args[0], nullptr);
  EXPECT_NE(std::strstr(args[0], "kivo_tests"), nullptr) << args[0];
  // The count relies on the null terminator alone, and must reach at least 1 because the program
  // path is present.
  size_t n = 0;
  while (args[n] != nullptr) ++n;
  EXPECT_GE(n, 1u);
}

}  // namespace

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::process;

std::optional<std::string> take(char* s) {
  if (s == nullptr) return std::nullopt;
  std::string text(s);
  kivo::runtime::host::host_free(s);
  return text;
}

int64_t command(const char* program, std::vector<const char*> args) {
  int64_t id = process_command_new(program);
  for (const char* arg : args) process_command_arg(id, arg);
  return id;
}

TEST(RuntimeProcess, exit_codes) {
  struct Case {
    const char* program;
    std::vector<const char*> args;
    int64_t status;
  };
  const Case cases[] = {
      {"true", {}, 0},
      {"false", {}, 1},
      {"sh", {"-c", "exit 77"}, 77},
      {"sh", {"-c", "kill -9 $$"}, -1},  // ended by a signal
      {"/bin/true", {}, 0},              // a name with "/" is a path
      {"kivo-no-such-program", {}, -1},
      {"", {}, -1},
  };
  for (const Case& c : cases) {
    int64_t status_id = command(c.program, c.args);
    EXPECT_EQ(process_command_status(status_id), c.status) << "status of " << c.program;
    EXPECT_EQ(process_command_status(status_id), -1) << "a command runs at most once";
    int64_t output = process_command_output(command(c.program, c.args));
    if (c.status == -1 && std::string(c.program) != "sh") {
      EXPECT_EQ(output, -1) << "output of " << c.program << " that cannot start";
    } else {
      ASSERT_GT(output, 0) << c.program;
      EXPECT_EQ(process_output_status(output), c.status) << "output status of " << c.program;
    }
  }
  EXPECT_EQ(process_command_status(1'000'000), -1) << "unknown id";
  EXPECT_EQ(process_command_output(1'000'000), -1);
}

TEST(RuntimeProcess, captured_output) {
  int64_t id = command("echo", {"hi"});
  int64_t second_run_id = id;
  int64_t output = process_command_output(id);
  ASSERT_GT(output, id) << "the output id comes from the same counter, after the command's";
  EXPECT_EQ(take(process_output_stdout(output)), "hi\n");
  EXPECT_EQ(take(process_output_stdout(output)), "hi\n") << "an output can be read again";
  EXPECT_EQ(take(process_output_stderr(output)), "");
  EXPECT_EQ(process_output_status(output), 0);
  EXPECT_EQ(process_command_output(second_run_id), -1) << "a command runs at most once";

  struct Case {
    const char* script;
    std::optional<std::string> out, err;
  };
  const Case cases[] = {
      // Arguments reach the child as given: no shell splits or runs them.
      {"printf '%s|' \"$@\"", std::string("a b; echo x|$(id)|"), std::string("")},
      {"echo oops >&2", std::string(""), std::string("oops\n")},
      {"cat", std::string(""), std::string("")},                    // stdin is empty
      {"printf 'ab\\0cd'", std::string("ab"), std::string("")},     // up to the NUL
      {"printf 'a\\377b'", std::string("a\xEF\xBF\xBD" "b"), std::string("")},
      // More than a pipe buffer on both streams at once must not stall.
      {"head -c 200000 /dev/zero | tr '\\0' x; head -c 200000 /dev/zero | tr '\\0' y >&2",
       std::string(200000, 'x'), std::string(200000, 'y')},
  };
  for (const Case& c : cases) {
    int64_t cmd = command("sh", {"-c", c.script, "sh", "a b; echo x", "$(id)"});
    int64_t out = process_command_output(cmd);
    ASSERT_GT(out, 0) << c.script;
    auto got_out = take(process_output_stdout(out));
    auto got_err = take(process_output_stderr(out));
    EXPECT_EQ(got_out, c.out) << c.script << " stdout, got " << got_out.value_or("null").substr(0, 80);
    EXPECT_EQ(got_err, c.err) << c.script << " stderr, got " << got_err.value_or("null").substr(0, 80);
  }
  EXPECT_EQ(process_output_stdout(1'000'000), nullptr);
  EXPECT_EQ(process_output_status(1'000'000), -1);
}

TEST(RuntimeProcess, a_waiting_run_does_not_hold_the_tables) {
  // The first child waits until a second child, started by this thread while
  // the first is being waited for, writes to a fifo. Were a table locked
  // during the wait, the second could not start and `timeout` would end the
  // first with 124 instead.
  std::string fifo = testing::TempDir() + "kivo_process_fifo_" + std::to_string(getpid());
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string wait_script = "read line < '" + fifo + "'";
  std::string signal_script = "echo go > '" + fifo + "'";
  int64_t waiter = command("timeout", {"20", "sh", "-c", wait_script.c_str()});
  int64_t waiter_status = -2;
  std::thread waiting([&] { waiter_status = process_command_status(waiter); });
  int64_t signal = process_command_output(command("sh", {"-c", signal_script.c_str()}));
  waiting.join();
  EXPECT_EQ(process_output_status(signal), 0);
  EXPECT_EQ(waiter_status, 0);
  unlink(fifo.c_str());
}

}  // namespace

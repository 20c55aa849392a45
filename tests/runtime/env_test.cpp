// Environment changes run in a child process (a death-test fork), so the test
// process keeps its own variables and working directory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "runtime/host.hpp"
#include "runtime/never_released.hpp"

namespace {

using namespace kivo::stdlib::env;

// Copies the text for comparison by value and keeps null apart from empty, since an unset variable
// and one set to nothing are different results.
std::optional<std::string> text(const char* s) {
  return s == nullptr ? std::nullopt : std::optional<std::string>(s);
}
// The quotes let an empty text show up in a failure message as something other than null.
std::string show(const std::optional<std::string>& s) { return s ? '"' + *s + '"' : "null"; }

// Runs `checks` in a forked child; each returns its failure text, empty when
// it passes. The child exits 1 after printing the failures.
using Check = std::function<std::string()>;
// The checks run in order in one child and share its environment, so a check may depend on what
// earlier ones set. A failure does not stop the rest; the texts are collected and printed
// together.
void in_child(const std::vector<Check>& checks) {
  auto run = [&] {
    kivo::test::NeverReleased texts;
    std::string failures;
    for (const Check& check : checks) failures += check();
    std::fputs(failures.c_str(), stderr);
    // _Exit skips the exit handlers and static destructors copied from the test process. It need
    // not flush stdio either, so the message relies on stderr being unbuffered.
    std::_Exit(failures.empty() ? 0 : 1);
  };
  // The empty pattern matches whatever was printed, which leaves the exit status to decide.
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
}

// get is called when the check runs, not when the list is built, so it sees the environment as the
// preceding steps left it.
Check expect(const char* what, std::function<std::optional<std::string>()> get,
             std::optional<std::string> want) {
  // The captures are copies because the closure outlives this call; what is copied only as a
  // pointer, so it must point to lasting text such as a literal.
  return [=] {
    auto got = get();
    return got == want ? std::string() : std::string(what) + ": expected " + show(want) + ", got " + show(got) + "\n";
  };
}

// strlen stops at the first NUL, so cases with a NUL inside call env_set_var directly with
// explicit lengths.
void set(const char* name, const char* value) {
  env_set_var(name, std::strlen(name), value, std::strlen(value));
}
std::optional<std::string> var(std::string_view name) { return text(env_var(name.data(), name.size())); }

TEST(RuntimeEnv, arguments_are_the_command_line) {
  kivo::test::NeverReleased texts;
  const auto& argv = testing::internal::GetArgvs();
  ASSERT_EQ(env_arg_count(), argv.size());
  EXPECT_EQ(text(env_arg(0)), argv[0]) << "the program path comes first";
  EXPECT_EQ(env_arg(env_arg_count()), nullptr);
  // The largest index probes the range check for wraparound: adding 1 to it gives 0, which would
  // look valid.
  EXPECT_EQ(env_arg(static_cast<uint64_t>(-1)), nullptr);
  char** all = env_args();
  for (size_t i = 0; i < argv.size(); ++i) EXPECT_EQ(text(all[i]), argv[i]) << i;
  EXPECT_EQ(all[argv.size()], nullptr) << "the array ends with a null pointer";
}

TEST(RuntimeEnv, home_and_temp_directories) {
  // The order of the steps matters: USERPROFILE stays set after the third pair, so the invalid
  // HOME that follows falls back to it. An empty HOME counts as set and gets no fallback, and an
  // invalid TMPDIR gives null, not /tmp.
  in_child({
      [] { setenv("HOME", "/home/me", 1); return std::string(); },
      expect("HOME set", [] { return text(env_home_dir()); }, "/home/me"),
      [] { setenv("HOME", "", 1); return std::string(); },
      expect("HOME empty", [] { return text(env_home_dir()); }, ""),
      [] { unsetenv("HOME"); setenv("USERPROFILE", "/srv/user", 1); return std::string(); },
      expect("HOME unset, USERPROFILE set", [] { return text(env_home_dir()); }, "/srv/user"),
      [] { setenv("HOME", "/bad\xff", 1); return std::string(); },
      expect("HOME not UTF-8", [] { return text(env_home_dir()); }, "/srv/user"),
      [] { unsetenv("HOME"); unsetenv("USERPROFILE"); return std::string(); },
      expect("both unset", [] { return text(env_home_dir()); }, std::nullopt),
      [] { unsetenv("TMPDIR"); return std::string(); },
      expect("TMPDIR unset", [] { return text(env_temp_dir()); }, "/tmp"),
      [] { setenv("TMPDIR", "/scratch", 1); return std::string(); },
      expect("TMPDIR set", [] { return text(env_temp_dir()); }, "/scratch"),
      [] { setenv("TMPDIR", "/x\xfe", 1); return std::string(); },
      expect("TMPDIR not UTF-8", [] { return text(env_temp_dir()); }, std::nullopt),
  });
}

TEST(RuntimeEnv, variables_set_and_read) {
  // KIVO_ENV_TEST is 13 bytes long, so reading KIVO_ENV_TEST_TAIL with length 13 must find the
  // shorter name.
  in_child({
      expect("unset", [] { return var("KIVO_ENV_TEST"); }, std::nullopt),
      [] { return env_var_exists("KIVO_ENV_TEST", 13) ? std::string("exists before set\n") : ""; },
      [] { set("KIVO_ENV_TEST", "v=1"); return std::string(); },
      expect("after set", [] { return var("KIVO_ENV_TEST"); }, "v=1"),
      [] { return env_var_exists("KIVO_ENV_TEST", 13) ? std::string() : "missing after set\n"; },
      // Only the given bytes form the name.
      expect("by length", [] { return text(env_var("KIVO_ENV_TEST_TAIL", 13)); }, "v=1"),
      [] { set("KIVO_ENV_TEST", ""); return std::string(); },
      expect("set empty", [] { return var("KIVO_ENV_TEST"); }, ""),
      [] { setenv("KIVO_BAD", "\xff", 1); return std::string(); },
      expect("value not UTF-8", [] { return var("KIVO_BAD"); }, std::nullopt),
      // Names and values the system cannot hold change nothing.
      [] {
        // The lengths include the inner NUL: KIVO_NUL, the NUL and X make 10 bytes. Code that
        // stopped at the NUL would create the shortened entries that getenv looks for below.
        env_set_var("", 0, "x", 1);
        env_set_var("A=B", 3, "x", 1);
        env_set_var("KIVO_NUL\0X", 10, "x", 1);
        env_set_var("KIVO_NULV", 9, "a\0b", 3);
        std::string failures;
        if (getenv("A") != nullptr) failures += "A was set through \"A=B\"\n";
        if (getenv("KIVO_NUL") != nullptr) failures += "KIVO_NUL was set\n";
        if (getenv("KIVO_NULV") != nullptr) failures += "KIVO_NULV was set\n";
        return failures;
      },
      [] { setenv("A", "B=C", 1); return std::string(); },
      expect("a name with = reads nothing", [] { return var("A=B"); }, std::nullopt),
      expect("the empty name", [] { return text(env_var("", 0)); }, std::nullopt),
  });
}

TEST(RuntimeEnv, working_directory_and_system) {
  in_child({
      [] {
        return env_set_current_dir("/tmp", 4) ? std::string() : "chdir /tmp failed\n";
      },
      expect("current dir", [] { return text(env_current_dir()); }, "/tmp"),
      [] {
        return env_set_current_dir("/no/such/dir", 12) ? "chdir to a missing dir succeeded\n"
                                                       : std::string();
      },
      [] {
        // Cut at the NUL this path would be the root directory, which exists, so the change would
        // succeed and the next check would no longer see /tmp.
        return env_set_current_dir("/\0tmp", 5) ? "a path with NUL was used\n" : std::string();
      },
      expect("unchanged", [] { return text(env_current_dir()); }, "/tmp"),
  });
  // These queries change nothing, so they can run in the test process; the expected names tie the
  // test to Linux on x86_64.
  kivo::test::NeverReleased texts;
  EXPECT_EQ(text(env_os()), "linux");
  EXPECT_EQ(text(env_arch()), "x86_64");
  EXPECT_GE(env_cpu_count(), 1u);
}

}  // namespace

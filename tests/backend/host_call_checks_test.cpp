// Host calls whose argument count or kinds cannot match the host function's
// C signature, and memory built-ins called with another count, are refused
// at compile time, with one message in every mode: the JIT, a linked native
// program and a WebAssembly module. The runtime's own families (maps,
// arrays, allocation) are held to their signatures like every other.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_kivoc.hpp"

namespace {

namespace fs = std::filesystem;

TEST(HostCallChecks, refused_in_every_mode_before_anything_runs) {
  struct Case {
    const char* setup;  // statements before the call
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"", "math_gcd(12)", "[E2007]: function math_gcd takes 2 arguments but is called with 1"},
      {"", "path_join(\"dir\")", "[E2007]: function path_join takes 2 arguments but is called with 1"},
      {"", "math_hypot(3, 4, 5)", "[E2007]: function math_hypot takes 2 arguments but is called with 3"},
      {"", "math_sqrt(\"sixteen\")",
       "[E2008]: Argument type mismatch: function math_sqrt takes a number as argument 1 but is given text"},
      // The memory built-ins never fall through to the C library's read(2).
      {"", "read(0, 0, 8)", "[E2007]: function read takes 1 arguments but is called with 3"},
      {"", "write(8)", "[E2007]: function write takes 2 arguments but is called with 1"},
      // No argument is made up for the runtime's declarations.
      {"let m = map_new();", "map_insert(m, 5)", "[E2007]: function map_insert takes 3 arguments but is called with 2"},
      {"", "runtime_calloc(4)", "[E2007]: function runtime_calloc takes 2 arguments but is called with 1"},
      {"let a = array_new(4, 0);", "array_set(a, 1)",
       "[E2007]: function array_set takes 3 arguments but is called with 2"},
      // A float is not handed over as the bits of an integer.
      {"", "math_next_prime(7.9)",
       "[E2008]: Argument type mismatch: function math_next_prime takes an integer as argument 1 but is given a float"},
      {"let v: f64 = 7.0;", "math_is_prime(v)",
       "[E2008]: Argument type mismatch: function math_is_prime takes an integer as argument 1 but is given a float"},
      // A declared signature lets the type check refuse it first.
      {"", "runtime_malloc(8.0)", "note: in `main`: Type mismatch: expected usize, found f64"},
      {"let a = [1, 2, 3];", "array_set(a, -1, 0)", "note: in `main`: Type mismatch: expected i64, found [i64; 3]"},
      // Each parameter takes one kind of value: a number, text, an address
      // (a number the program holds may be one, a number written may not),
      // or a function of its own arity.
      {"", "math_gcd(\"abc\", 1000000)",
       "[E2008]: Argument type mismatch: function math_gcd takes an integer as argument 1 but is given text"},
      {"let v = vec![1, 2, 3];", "math_gcd(v, 12)",
       "[E2008]: Argument type mismatch: function math_gcd takes an integer as argument 1 but is given a "
       "`[dynamic]i64`"},
      {"", "duration_add(1500, 2500)",
       "[E2008]: Argument type mismatch: function duration_add takes an address as argument 1 but is given a "
       "number"},
      {"", "host_str_len(5)",
       "[E2008]: Argument type mismatch: function host_str_len takes text as argument 1 but is given a number"},
      {"let n = 5;", "host_str_len(n)",
       "[E2008]: Argument type mismatch: function host_str_len takes text as argument 1 but is given a number"},
      {"", "thread_spawn(two, 5)",
       "[E2008]: Argument type mismatch: function thread_spawn takes a function of 1 parameter as argument 1 but "
       "is given a function of 2 parameters"},
      {"", "thread_spawn(5, 5)",
       "[E2008]: Argument type mismatch: function thread_spawn takes a function of 1 parameter as argument 1 but "
       "is given a number"},
      {"", "blocking_spawn(two)",
       "[E2008]: Argument type mismatch: function blocking_spawn takes a function of 0 parameters as argument 1 "
       "but is given a function of 2 parameters"},
      // printf reads its arguments by its format.
      {"", "printf(\"%s\\n\", 5)",
       "[E2008]: Argument type mismatch: printf's conversion `%s` cannot take argument 2, a number"},
      {"", "printf(\"%d %f\\n\", 1, 2)",
       "[E2008]: Argument type mismatch: printf's conversion `%f` cannot take argument 3, a number"},
      {"", "printf(\"%d %d\\n\", 5)", "[E2007]: function printf takes 3 arguments but is called with 2"},
      {"let f = \"%d\";", "printf(f, 5)",
       "[E2008]: Argument type mismatch: printf takes its format as a string literal"},
  };
  const std::vector<std::vector<std::string>> modes = {
      {}, {"-o", "prog"}, {"-o", "prog", "--target", "wasm32-wasi"}};
  const fs::path dir = fs::temp_directory_path() / ("kivo_host_checks_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    for (const auto& mode : modes) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      std::ofstream(dir / "t.k") << "fn two(a: i64, b: i64) -> i64 {\n    a + b\n}\n\nfn main() -> i64 {\n    "
                                 << c.setup << "\n    let x = " << c.call << ";\n    0\n}\n";
      std::vector<std::string> args = {"t.k"};
      args.insert(args.end(), mode.begin(), mode.end());
      const kivo::test::RunResult got = kivo::test::run_kivoc(dir, args, "/dev/null");
      const std::string context = std::string(c.call) + " with kivoc t.k" + (mode.empty() ? "" : " " + mode[0]) +
                                  (mode.size() > 2 ? " --target " + mode[3] : "");
      EXPECT_EQ(got.status, 1) << context << "\nstderr:\n" << got.err;
      EXPECT_NE(got.err.find(c.message), std::string::npos) << context << "\nstderr:\n" << got.err;
      EXPECT_EQ(got.out.find("Result:"), std::string::npos) << context << "\nstdout:\n" << got.out;
      EXPECT_FALSE(fs::exists(dir / "prog")) << context;
    }
  }
  fs::remove_all(dir);
}

// A name the program never defines is no host function just because the C
// library or the compiler's own process exports it: nothing runs, in any mode.
TEST(HostCallChecks, undeclared_c_library_names_are_undefined_in_every_mode) {
  struct Case {
    const char* call;
    const char* name;
  };
  const Case cases[] = {
      {"abort()", "abort"},         {"system(\"echo hi\")", "system"}, {"getpid()", "getpid"},
      {"rand()", "rand"},           {"sleep(1)", "sleep"},              {"strlen(5)", "strlen"},
      {"atoi(0)", "atoi"},          {"puts(0)", "puts"},                {"raise(11)", "raise"},
      {"abs(-3)", "abs"},
  };
  const std::vector<std::vector<std::string>> modes = {
      {}, {"-o", "prog"}, {"-o", "prog", "--target", "wasm32-wasi"}};
  const fs::path dir = fs::temp_directory_path() / ("kivo_undeclared_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    for (const auto& mode : modes) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      std::ofstream(dir / "t.k") << "fn main() -> i64 {\n    let x = " << c.call << ";\n    println!(\"ran\");\n    0\n}\n";
      std::vector<std::string> args = {"t.k"};
      args.insert(args.end(), mode.begin(), mode.end());
      const kivo::test::RunResult got = kivo::test::run_kivoc(dir, args, "/dev/null");
      const std::string context = std::string(c.call) + " with kivoc t.k" + (mode.empty() ? "" : " " + mode[0]) +
                                  (mode.size() > 2 ? " --target " + mode[3] : "");
      const std::string message = std::string("error[E2006]: Undefined function: ") + c.name + "\n";
      EXPECT_EQ(got.status, 1) << context << "\nstderr:\n" << got.err;
      EXPECT_NE(got.err.find(message), std::string::npos) << context << "\nstderr:\n" << got.err;
      EXPECT_EQ(got.out.find("ran"), std::string::npos) << context << "\nstdout:\n" << got.out;
      EXPECT_EQ(got.out.find("hi"), std::string::npos) << context << "\nstdout:\n" << got.out;
      EXPECT_FALSE(fs::exists(dir / "prog")) << context;
      EXPECT_FALSE(fs::exists(dir / "prog.wasm")) << context;
    }
  }
  fs::remove_all(dir);
}

}  // namespace

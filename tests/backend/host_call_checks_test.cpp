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
      {"", "math_sqrt(\"sixteen\")", "function math_sqrt takes a number as argument 1 but is given text"},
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
      {"", "runtime_malloc(8.0)",
       "[E2008]: Argument type mismatch: function runtime_malloc takes an integer as argument 1 but is given a float"},
  };
  const std::vector<std::vector<std::string>> modes = {
      {}, {"-o", "prog"}, {"-o", "prog", "--target", "wasm32-wasi"}};
  const fs::path dir = fs::temp_directory_path() / ("kivo_host_checks_" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    for (const auto& mode : modes) {
      fs::remove_all(dir);
      fs::create_directories(dir);
      std::ofstream(dir / "t.k") << "fn main() -> i64 {\n    " << c.setup << "\n    let x = " << c.call
                                 << ";\n    0\n}\n";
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

}  // namespace

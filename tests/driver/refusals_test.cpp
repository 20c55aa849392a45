// Programs Rust refuses are refused here too, with a coded message, however
// they are built: run in the JIT, linked, or as WebAssembly. None may run to
// a value. Cases are grouped by the shape of the fault.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_kivoc.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::RunResult;

struct Case {
  std::string what;
  std::string source;
  std::string message;  // the diagnostic line, "error[E....]: ..." (a prefix of it)
};

// Runs each case as `t.k` in a fresh directory, once per way of building
// it, and expects status 1, nothing run, and the message among the lines of
// standard error.
void expect_refused_everywhere(const std::vector<Case>& cases) {
  const std::vector<std::vector<std::string>> builds = {
      {"t.k"}, {"t.k", "-o", "t"}, {"t.k", "-o", "t", "--target", "wasm32-wasi"}};
  std::string pattern = (fs::temp_directory_path() / "kivo-refusals-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;
  for (const Case& c : cases) {
    std::ofstream(dir / "t.k", std::ios::binary) << c.source;
    for (const auto& args : builds) {
      const RunResult r = kivo::test::run_kivoc(dir, args, "/dev/null");
      const std::string how = args.size() == 1 ? "run" : args.size() == 3 ? "linked" : "wasm";
      const bool shown = r.err.starts_with(c.message) || r.err.find("\n" + c.message) != std::string::npos;
      EXPECT_EQ(r.status, 1) << c.what << " (" << how << ")\n" << c.source << "\nstdout:\n" << r.out;
      EXPECT_TRUE(shown) << c.what << " (" << how << ")\n" << c.source << "\nexpected: " << c.message
                         << "\nstderr:\n" << r.err.substr(0, 2000);
      EXPECT_FALSE(fs::exists(dir / "t") || fs::exists(dir / "t.wasm")) << c.what << " (" << how << ")";
    }
  }
  fs::remove_all(dir);
}

TEST(KivocRefusals, StatementsWhereNoneMayStand) {
  expect_refused_everywhere({
      {"a `let` at module level", "let x = 5;\nfn main() { println!(\"{}\", 1); }\n",
       "error[E1002]: Unexpected token: `let` outside of any function"},
      {"a print at module level", "fn main() { println!(\"{}\", 1); }\nprintln!(\"top\");\n",
       "error[E1002]: Unexpected token: an expression outside of any function"},
      {"a `return` at module level", "fn main() {}\nreturn 3;\n",
       "error[E1002]: Unexpected token: `return` outside of any function"},
      {"a `loop` at module level", "fn main() {}\nloop { }\n",
       "error[E1002]: Unexpected token: `loop` outside of any function"},
      {"a `break` at module level", "fn main() {}\nbreak;\n",
       "error[E1002]: Unexpected token: `break` outside of any function"},
      {"a statement in a module", "mod m { pub fn f() {} let y = 2; }\nfn main() { m::f(); }\n",
       "error[E1002]: Unexpected token: `let` outside of any function"},
      {"`break` in a function's body", "fn main() { let mut n = 0; n += 1; break; println!(\"{}\", n); }\n",
       "error[E1002]: Unexpected token: `break` outside of a loop (in function main)"},
      {"`continue` in a branch", "fn main() { let n = 0; if n == 0 { continue; } println!(\"{}\", n); }\n",
       "error[E1002]: Unexpected token: `continue` outside of a loop (in function main)"},
      {"`break` in a closure inside a loop",
       "fn main() { let mut n = 0; loop { let f = || { break; }; n += 1; if n > 3 { break; } } println!(\"{}\", n); }\n",
       "error[E1002]: Unexpected token: `break` outside of a loop (in function main)"},
      {"`break` in a function nested in a loop",
       "fn main() { loop { fn g() -> i64 { break; 1 } println!(\"{}\", g()); break; } }\n",
       "error[E1002]: Unexpected token: `break` outside of a loop (in function g)"},
      {"`break` in a method", "struct S;\nimpl S { fn f(&self) { break; } }\nfn main() { S.f(); }\n",
       "error[E1002]: Unexpected token: `break` outside of a loop (in function f)"},
  });
}

TEST(KivocRefusals, OperatorsRustGroupsTheOtherWay) {
  expect_refused_everywhere({
      {"a shift beside a subtraction", "fn main() { let k = 4; println!(\"{}\", 1 << k - 1); }\n",
       "error[E1001]: Parse error: `1 << k - 1` groups as `(1 << k) - 1` here but as `1 << (k - 1)` in Rust"},
      {"an addition beside an and", "fn main() { let (a, b) = (5, 3); println!(\"{}\", a + b & 12); }\n",
       "error[E1001]: Parse error: `a + b & 12` groups as `a + (b & 12)` here but as `(a + b) & 12` in Rust"},
      {"a subtraction beside an or", "fn main() { let a = 5; println!(\"{}\", a - 1 | 8); }\n",
       "error[E1001]: Parse error: `a - 1 | 8` groups as `a - (1 | 8)` here but as `(a - 1) | 8` in Rust"},
      {"an addition under a shift", "fn main() { println!(\"{}\", 1 + 2 << 3); }\n",
       "error[E1001]: Parse error: `1 + 2 << 3` groups as `1 + (2 << 3)` here but as `(1 + 2) << 3` in Rust"},
      {"an addition over a right shift", "fn main() { println!(\"{}\", 16 >> 1 + 1); }\n",
       "error[E1001]: Parse error: `16 >> 1 + 1` groups as `(16 >> 1) + 1` here but as `16 >> (1 + 1)` in Rust"},
      {"a product beside a shift in a condition",
       "fn main() { let x = 3; if x * 2 << 1 > 4 { println!(\"big\"); } }\n",
       "error[E1001]: Parse error: `x * 2 << 1` groups as `x * (2 << 1)` here but as `(x * 2) << 1` in Rust"},
  });
}

}  // namespace

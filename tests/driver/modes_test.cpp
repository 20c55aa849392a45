// kivoc's REPL, self-host and bootstrap modes, run as a child process in a
// fresh working directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_kivoc.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::run_kivoc;
using kivo::test::RunResult;

const fs::path kSourceDir = KIVO_SOURCE_DIR;

class KivocModes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-modes-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  void write(const fs::path& relative, const std::string& text) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative, std::ios::binary) << text;
  }

  RunResult run(const std::vector<std::string>& args, const std::string& input = "") {
    write(".kivo_test_stdin", input);
    return run_kivoc(dir_, args, dir_ / ".kivo_test_stdin");
  }

  std::string context(const RunResult& got) const {
    return "working directory " + dir_.string() + "\nstdout:\n" + got.out + "\nstderr:\n" + got.err;
  }

  fs::path dir_;
};

std::string last_line(const std::string& text) {
  std::string trimmed = text.substr(0, text.find_last_not_of('\n') + 1);
  const std::size_t lf = trimmed.rfind('\n');
  return lf == std::string::npos ? trimmed : trimmed.substr(lf + 1);
}

// Whether `lines` appear in `text` as whole lines, in this order.
bool has_lines_in_order(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t at = 0;
  for (const std::string& line : lines) {
    std::size_t found = text.find(line + "\n", at);
    while (found != std::string::npos && found != 0 && text[found - 1] != '\n') found = text.find(line + "\n", found + 1);
    if (found == std::string::npos) return false;
    at = found + line.size() + 1;
  }
  return true;
}

bool shows_ir(const std::string& err) { return err.find("ModuleID") != std::string::npos; }

TEST_F(KivocModes, ReplPrintsEachLinesValue) {
  struct Case {
    std::string input;
    std::string out;
    int status;
    std::string last_err_line_start;  // checked when not empty
    std::string err_holds = "";       // checked when not empty
  };
  const std::vector<Case> cases = {
      {"40 + 2\nlet x = 5; x * 2\n", "> 42\n> 10\n> ", 0, ""},
      {"40 + 2\n\n   \nlet x = 5; x * 2\n", "> 42\n> > > 10\n> ", 0, ""},
      // A name nothing binds ends the line, not the session.
      {"cuont + 1\n2\n", "> > 2\n> ", 0, ""},
      // The wrapped function is no item: only the next prompt.
      {"40 + 2 )\n7\n", "> > 7\n> ", 0, ""},
      {"", "> ", 0, ""},
      // A closing `let` gives what it binds, text as text; a value the line
      // cannot show is bound all the same. Text Rust refuses ends the line.
      {"let s = \"str\";\nlet v = vec![1, 2];\nlet c = 'ab';\n3\n", "> str\n> 0\n> > 3\n> ", 0, ""},
      // Macros expand as in a file; one that does not ends the line only.
      {"println!(\"x = {}\", 40 + 2); 1\nprintn!(1)\n2\n", "> x = 42\n1\n> > 2\n> ", 0, ""},
      // Unicode white space around the line is trimmed; the last line needs no line feed.
      {"\u3000 6 * 7 \u00a0\n\u2003\n1", "> 42\n> > 1\n> ", 0, ""},
      {"\xff\n", "> ", 1, "Error: Io { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }"},
      // Nesting past the parser's depth ends the session, with a code.
      {std::string(100000, '('), "> ", 1, "Error: \"Parse failed\"", "error[E1001]: Parse error: Failure("},
  };
  for (const Case& c : cases) {
    const RunResult got = run({"--repl"}, c.input);
    const std::string shown = c.input.size() > 60 ? c.input.substr(0, 60) + "..." : c.input;
    ASSERT_FALSE(got.hung) << "stdin: " << shown;
    EXPECT_EQ(got.out, c.out) << "stdin: " << shown << "\n" << context(got);
    EXPECT_EQ(got.status, c.status) << "stdin: " << shown << "\n" << context(got);
    EXPECT_FALSE(shows_ir(got.err)) << "stdin: " << shown << "\n" << context(got);
    if (!c.last_err_line_start.empty()) {
      EXPECT_EQ(last_line(got.err).substr(0, c.last_err_line_start.size()), c.last_err_line_start)
          << "stdin: " << shown << "\n" << context(got);
    }
    if (!c.err_holds.empty())
      EXPECT_NE(got.err.find(c.err_holds), std::string::npos) << "stdin: " << shown << "\n" << context(got);
  }
}

// Lines the input-file mode runs pass the REPL's type check too; a line with
// a real type error is dropped with each finding shown under E2001.
TEST_F(KivocModes, ReplChecksLinesLikeTheInputFileMode) {
  const std::string input =
      "let a = [1, 2, 3, 4]; let mut s = 0; for e in a { if e == 2 { continue; } s = s + e; } s\n"
      "let n = 5; if n > 3 { 1 } else { return 2; }\n"
      "let t = (1, 2); let (x, y) = t; x + y\n"
      "let b: bool = 5; 1\n"
      "println(6)\n";
  const RunResult got = run({"--repl"}, input);
  EXPECT_EQ(got.out, "> 8\n> 1\n> 3\n> > 6\n0\n> ") << context(got);
  EXPECT_TRUE(has_lines_in_order(got.err, {"error[E2001]: Typecheck failed",
                                           "note: in `main`: Cannot use boolean as integer: expected bool, found i64"}))
      << context(got);
}

TEST_F(KivocModes, ReplWritesTheCacheFile) {
  const RunResult got = run({"--repl"}, "1\n");
  EXPECT_EQ(got.out, "> 1\n> ") << context(got);
  EXPECT_TRUE(fs::exists(dir_ / ".kivo_specialization_cache.json")) << context(got);
}

TEST_F(KivocModes, SelfHostRunsTheRepositorysExample) {
  fs::copy(kSourceDir / "examples", dir_ / "examples", fs::copy_options::recursive);
  const RunResult got = run({});
  EXPECT_EQ(got.out, "Kivo self-hosted result: 42\n") << context(got);
  EXPECT_EQ(got.status, 0) << context(got);
  EXPECT_FALSE(shows_ir(got.err)) << context(got);
}

TEST_F(KivocModes, SelfHostCompilesExamplesSelfhostK) {
  struct Case {
    const char* source;  // nullptr: no examples/ at all
    std::string out;
    int status;
    std::vector<std::string> err_lines;  // in this order
    std::string err_holds = "";          // checked when not empty
  };
  const std::string deep = "fn main() -> i64 { " + std::string(100000, '(') + " }";
  const std::vector<Case> cases = {
      {nullptr, "", 1,
       {"Error: Os { code: 2, kind: NotFound, message: \"No such file or directory\", path: \"examples/selfhost.k\" }"}},
      {"fn id<T>(x: T) -> T { x } fn main() -> i64 { id::<i64>(7) }", "Kivo self-hosted result: 7\n", 0, {}},
      {"fn helper() -> i64 { 1 }", "", 1, {"Error: SymbolNotFound { name: \"main\" }"}},
      {"fn main() -> i64 { cuont }", "", 1,
       {"error[E2009]: Undefined variable: cuont (in function main)",
        "Error: \"Undefined variable: cuont (in function main)\""}},
      // A program with a type finding never runs, whatever the mode.
      {"fn main() -> i64 { let mut n = 0; for k in 1..1.5 { n = n + 1; } n }", "", 1,
       {"error[E2001]: Typecheck failed",
        "note: in `main`: Cannot mix integer and floating-point: expected i64, found f64", "Error: \"Typecheck failed\""}},
      {"fn main() -> i64 { 0 }\nlet stray = 1;", "", 1,
       {"error[E1002]: Unexpected token: `let` outside of any function; only items (functions, types, traits, "
        "constants, `use`) stand at module level",
        "Error: \"Unexpected token: `let` outside of any function; only items (functions, types, traits, constants, "
        "`use`) stand at module level\""}},
      {"fn main() -> i64 { 7 }\nfn broken( {", "", 1,
       {"error[E1001]: Parse error: unread text at examples/selfhost.k:2:12: \"{\"",
        "Error: \"Parse failed\""}},
      {deep.c_str(), "", 1, {"Error: \"Parse failed\""}, "error[E1001]: Parse error: Failure("},
      // A byte-order mark is not skipped here: it is text nothing reads.
      {"\xEF\xBB\xBF" "fn main() -> i64 { 7 }", "", 1,
       {"error[E1001]: Parse error: unread text at examples/selfhost.k:1:1: \"\\u{feff}fn main() -> i64 { 7 }\"",
        "Error: \"Parse failed\""}},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "examples");
    if (c.source != nullptr) write("examples/selfhost.k", c.source);
    const RunResult got = run({});
    const std::string shown = c.source != nullptr ? c.source : "(no examples/)";
    EXPECT_EQ(got.out, c.out) << "selfhost.k: " << shown << "\n" << context(got);
    EXPECT_EQ(got.status, c.status) << "selfhost.k: " << shown << "\n" << context(got);
    EXPECT_TRUE(has_lines_in_order(got.err, c.err_lines)) << "selfhost.k: " << shown << "\n" << context(got);
    if (!c.err_lines.empty()) EXPECT_EQ(last_line(got.err), c.err_lines.back()) << context(got);
    if (!c.err_holds.empty()) EXPECT_NE(got.err.find(c.err_holds), std::string::npos) << context(got);
  }
}

TEST_F(KivocModes, BootstrapRunsTheRepositorysSources) {
  fs::copy(kSourceDir / "kivo_src", dir_ / "kivo_src", fs::copy_options::recursive);
  const RunResult got = run({"--bootstrap"});
  EXPECT_EQ(got.out, "Result: 42\n") << context(got);
  EXPECT_EQ(got.status, 0) << context(got);
  EXPECT_FALSE(shows_ir(got.err)) << context(got);
  EXPECT_NE(got.err.find("Bootstrap: "), std::string::npos) << context(got);
  EXPECT_NE(got.err.find("Parsed: "), std::string::npos) << context(got);
  EXPECT_NE(got.err.find(" functions to MIR\n"), std::string::npos) << context(got);
}

TEST_F(KivocModes, BootstrapLinksTheRepositorysSources) {
  fs::copy(kSourceDir / "kivo_src", dir_ / "kivo_src", fs::copy_options::recursive);
  fs::copy_file(fs::path(KIVO_BUILD_DIR) / "kivo_runtime_c.o", dir_ / "kivo_runtime_c.o");
  const RunResult built = run({"--bootstrap", "-o", "app"});
  ASSERT_EQ(built.status, 0) << context(built);
  EXPECT_EQ(built.out, "Compiled to app\n") << context(built);
  EXPECT_TRUE(fs::exists(dir_ / "app.o")) << context(built);
  const RunResult got = kivo::test::run_program(dir_, "./app", {}, "/dev/null");
  EXPECT_EQ(got.status, 42) << "stdout:\n" << got.out << "\nstderr:\n" << got.err;
  EXPECT_EQ(got.out, "") << got.err;
}

// A link back to an enclosing directory is followed once, never in a loop.
TEST_F(KivocModes, BootstrapEntersEachDirectoryOnce) {
  write("kivo_src/c.k", "const K: i64 = 1;");
  write("kivo_src/m/main.k", "fn main() -> i64 { helper() + K }");
  write("kivo_src/m/util.k", "fn helper() -> i64 { 41 }");
  fs::create_directory_symlink("..", dir_ / "kivo_src/m/loop");
  const RunResult got = run({"--bootstrap"});
  ASSERT_FALSE(got.hung);
  EXPECT_EQ(got.out, "Result: 42\n") << context(got);
  EXPECT_EQ(got.status, 0) << context(got);
  EXPECT_TRUE(has_lines_in_order(got.err, {"Bootstrap: 3 files", "Parsed: 2 funcs + 1 items"})) << context(got);
}

}  // namespace

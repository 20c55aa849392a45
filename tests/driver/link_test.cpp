// kivoc's linking, run as a child process with stand-in linkers: scripts
// named gcc and wasm-ld on a PATH of their own record the arguments they get
// and exit with a chosen status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/env_guard.hpp"
#include "run_kivoc.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::run_kivoc;
using kivo::test::RunResult;

// The order counts here as in the next list, because check compares the whole command as one
// string. The cases expect these six after libkivo.a or kivo_runtime.o, and the shorter list after
// kivo_runtime_c.o.
const std::vector<std::string> kRuntimeLibraries = {"-lstdc++", "-lm", "-lpthread", "-lfmt", "-lcurl", "-licuuc"};
// kivo's own runtime object carries fmt and the C++ library, and opens
// libcurl and ICU itself when a program first needs them.
const std::vector<std::string> kOwnRuntimeLibraries = {"-Wl,-Bstatic", "-lstdc++", "-Wl,-Bdynamic", "-lm",
                                                       "-lpthread"};

// Takes the left side by value, so the shared constant lists stay unchanged and chained sums build
// up one copy from left to right. An operand must be a real vector: a bare brace list cannot stand
// beside an operator, hence the spelled-out std::vector<std::string>{...} in the cases.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Joins the words with single spaces, so that a mismatch prints as two readable command lines:
// {"ret.o", "-o", "ret"} gives "ret.o -o ret". An empty list gives an empty string.
std::string shown(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

struct Tool {
  std::string name;
  int status = 0;
  // The exit status of "--version" alone; the link status otherwise.
  int version_status = 0;
};

// One run of kivoc and what it must leave behind. The cases use designated initializers, which
// must follow the order of these fields. A field left out keeps its default, so a bare case
// expects status 0, an object file, an empty stdout and no link at all.
struct Case {
  const char* what;
  std::vector<Tool> tools;
  std::vector<std::string> args;  // after "ret.k"
  std::vector<std::string> files;
  std::vector<std::string> dirs;
  // The tool expected to link, with its arguments; none: no link ran.
  std::optional<std::pair<std::string, std::vector<std::string>>> linked;
  // Compared even when left out, so a failing case also asserts that nothing was printed to
  // stdout.
  std::string out;
  std::string err_line;  // the last line of stderr, when given
  int status = 0;
  // Whether ret.o exists afterwards. It stays true for failed links, because the object is written
  // before the linker runs; the missing wasm runtime object is the case that stops earlier.
  bool object_written = true;
};

class Link : public ::testing::Test {
 protected:
  // mkdtemp overwrites the X's in place, so the pattern has to be a mutable string and root_ can
  // be set only after the call. If it fails, the fatal assertion keeps the test body from running.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-link-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  // A failed test leaves its tree on disk, with the scripts and the recorded arguments. The check
  // also keeps remove_all away from an empty root_ when SetUp itself failed.
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root_);
  }

  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // script is made executable or kivoc reads a source.
  static void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Reads one argument per line, as the scripts write them. No file means the tool was never
  // called to link, which differs from an empty list, a link call without arguments.
  static std::optional<std::vector<std::string>> recorded(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) words.push_back(line);
    return words;
  }

  // Runs kivoc in a fresh working directory with only the case's tools on PATH.
  void check(const Case& c) {
    // The first case of a test uses "0" and "0.bin", the next "1" and "1.bin". New directories
    // keep an earlier ret.o or .argv file from satisfying a later case, and the tools stay outside
    // the working directory.
    const fs::path dir = root_ / std::to_string(count_++);
    const fs::path bin = dir.string() + ".bin";
    fs::create_directories(bin);
    for (const Tool& tool : c.tools) {
      const fs::path script = bin / tool.name;
      // "--version" exits before anything is recorded, so a probe does not count as a link. Other
      // calls write their arguments next to the script, for example gcc.argv beside gcc, and this
      // happens before the exit so that a failing link is recorded too.
      write(script, "#!/bin/sh\n"
                    "if [ \"$1\" = --version ]; then exit " + std::to_string(tool.version_status) + "; fi\n"
                    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.argv\"\n"
                    "exit " + std::to_string(tool.status) + "\n");
      // Without the execute bit the PATH lookup would not run the script.
      fs::permissions(script, fs::perms::owner_all);
    }
    write(dir / "ret.k", "fn main() -> i64 { return 42; }\n");
    write(dir / "kivo_src/main.k", "fn main() -> i64 { return 42; }\n");  // for the bootstrap mode
    for (const auto& f : c.files) write(dir / f, "not an object\n");
    for (const auto& d : c.dirs) fs::create_directories(dir / d);
    // The guard needs a name: a temporary would be gone before the child process starts on the
    // next line.
    kivo::testing::EnvGuard path("PATH", bin.string());
    const RunResult got = run_kivoc(dir, std::vector<std::string>{"ret.k"} + c.args, "/dev/null");
    // Keeps at most the last 600 bytes of stderr: with 1000 bytes the text starts at 400, with
    // fewer than 600 at 0. The comparison comes first because the sizes are unsigned and the
    // subtraction would wrap.
    const std::string context = std::string(c.what) + "\nstdout:\n" + got.out + "stderr (end):\n" +
                                got.err.substr(got.err.size() > 600 ? got.err.size() - 600 : 0);
    EXPECT_EQ(got.status, c.status) << context;
    EXPECT_EQ(got.out, c.out) << context;
    // The line feeds on both sides make this match a whole line, not part of a longer one. Other
    // output must therefore come before it.
    if (!c.err_line.empty()) EXPECT_NE(got.err.find("\n" + c.err_line + "\n"), std::string::npos) << context;
    EXPECT_EQ(fs::exists(dir / "ret.o"), c.object_written) << context;
    // Looks at each tool, not just the expected one, so a link by the wrong tool or an extra link
    // by a second one fails the case.
    for (const Tool& tool : c.tools) {
      const auto words = recorded(bin / (tool.name + ".argv"));
      if (c.linked && c.linked->first == tool.name) {
        // A fatal assertion in a helper returns from check alone; the test's loop still goes on to
        // the next case.
        ASSERT_TRUE(words.has_value()) << context << "\n" << tool.name << " never linked";
        EXPECT_EQ(shown(*words), shown(c.linked->second)) << context;
      } else {
        // The message is evaluated only when the expectation fails, which is exactly when words
        // holds a value, so the dereference never meets an empty optional.
        EXPECT_FALSE(words.has_value()) << context << "\n" << tool.name << " linked: " << shown(*words);
      }
    }
  }

  fs::path root_;
  int count_ = 0;
};

// The start of each expected native command. Runtime objects and their libraries are appended
// after "-no-pie", so a case without runtime files expects just this.
const std::vector<std::string> kPlainGcc = {"ret.o", "-o", "ret", "-lc", "-no-pie"};
// The output is ret.wasm although the cases pass "-o ret": the wasm link adds the extension
// itself.
const std::vector<std::string> kPlainWasm = {"ret.o", "--no-entry",           "--export-all", "--allow-undefined",
                                             "-z",    "stack-size=33554432", "--stack-first", "-o",
                                             "ret.wasm"};
// Only the runtime object kivo builds starts `main` through `__wrap_main`.
const std::vector<std::string> kWrapMain = {"-Wl,--wrap=main"};
constexpr const char* kNoWasmLinker = "Error: \"WASM linker not found. Install wasm-ld (part of LLVM) or WASI SDK.\"";

// The table fixes the precedence of runtime files, what counts as a wasm target and which failures
// stop the run. For example, "wasm32" and "wasm32-wasi" go to a wasm linker, while
// "wasm32-unknown-unknown" goes to gcc even with wasm-ld on PATH.
TEST_F(Link, native_and_wasm_commands_by_target_and_runtime_files) {
  const Case cases[] = {
      {.what = "first runtime file only, then its libraries",
       .tools = {{"gcc"}},
       .args = {"-o", "ret"},
       .files = {"kivo_runtime_c.o", "libkivo.a"},
       .linked = {{"gcc", kPlainGcc + std::vector<std::string>{"kivo_runtime_c.o"} + kOwnRuntimeLibraries + kWrapMain}},
       .out = "Compiled to ret\n"},
      {.what = "no runtime file",
       .tools = {{"gcc"}},
       .args = {"-o", "ret"},
       .linked = {{"gcc", kPlainGcc}},
       .out = "Compiled to ret\n"},
      {.what = "a directory counts as present",
       .tools = {{"gcc"}},
       .args = {"-o", "ret"},
       .files = {"libkivo.a"},
       .dirs = {"kivo_runtime.o"},
       .linked = {{"gcc", kPlainGcc + std::vector<std::string>{"kivo_runtime.o"} + kRuntimeLibraries}},
       .out = "Compiled to ret\n"},
      {.what = "the task runtime's object follows",
       .tools = {{"gcc"}},
       .args = {"-o", "ret"},
       .files = {"libkivo.a", "kivo_async_runtime.o"},
       .linked = {{"gcc", kPlainGcc + std::vector<std::string>{"libkivo.a"} + kRuntimeLibraries +
                              std::vector<std::string>{"kivo_async_runtime.o"}}},
       .out = "Compiled to ret\n"},
      {.what = "a target that is not exactly a wasm one links natively",
       .tools = {{"gcc"}, {"wasm-ld"}},
       .args = {"-o", "ret", "--target", "wasm32-unknown-unknown"},
       .linked = {{"gcc", kPlainGcc}},
       .out = "Compiled to ret\n"},
      {.what = "wasm-ld failing --version is still chosen; the wasm runtime follows",
       .tools = {{"gcc"}, {.name = "wasm-ld", .version_status = 1}, {"wasm-ld-22"}},
       .args = {"-o", "ret", "--target", "wasm32-wasi"},
       .files = {"kivo_runtime_c.o", "kivo_runtime_c_wasm.o"},
       .linked = {{"wasm-ld", kPlainWasm + std::vector<std::string>{"kivo_runtime_c_wasm.o"}}},
       .out = "Compiled to ret.wasm\n"},
      {.what = "a versioned wasm linker when the plain one is missing",
       .tools = {{"wasm-ld-21"}},
       .args = {"-o", "ret", "--target", "wasm32"},
       .files = {"kivo_runtime_c_wasm.o"},
       .linked = {{"wasm-ld-21", kPlainWasm + std::vector<std::string>{"kivo_runtime_c_wasm.o"}}},
       .out = "Compiled to ret.wasm\n"},
      {.what = "no wasm runtime object: refused before anything is written",
       .tools = {{"gcc"}, {"wasm-ld"}},
       .args = {"-o", "ret", "--target", "wasm32-wasi"},
       .files = {"kivo_runtime_c.o"},
       .err_line = "error[E5001]: Runtime object not found: kivo_runtime_c_wasm.o must be in the working directory "
                   "to link a WebAssembly program (the build makes it as build/kivo_runtime_c_wasm.o)",
       .status = 1,
       .object_written = false},
      {.what = "no wasm linker",
       .tools = {{"gcc"}},
       .args = {"-o", "ret", "--target", "wasm32-wasi"},
       .files = {"kivo_runtime_c_wasm.o"},
       .err_line = kNoWasmLinker,
       .status = 1},
      {.what = "the wasm link fails",
       .tools = {{.name = "wasm-ld", .status = 1}},
       .args = {"-o", "ret", "--target", "wasm32"},
       .files = {"kivo_runtime_c_wasm.o"},
       .linked = {{"wasm-ld", kPlainWasm + std::vector<std::string>{"kivo_runtime_c_wasm.o"}}},
       .err_line = "Error: \"WASM linking failed. Install wasm-ld (part of LLVM) or WASI SDK.\"",
       .status = 1},
      {.what = "gcc fails",
       .tools = {{.name = "gcc", .status = 1}},
       .args = {"-o", "ret"},
       .linked = {{"gcc", kPlainGcc}},
       .err_line = "Error: \"Linking failed\"",
       .status = 1},
      {.what = "no gcc on PATH",
       .tools = {},
       .args = {"-o", "ret"},
       .err_line = "Error: Os { code: 2, kind: NotFound, message: \"No such file or directory\" }",
       .status = 1},
  };
  for (const Case& c : cases) check(c);
}

// The real gcc and runtime object: the program runs on its own.
TEST_F(Link, a_linked_program_returns_mains_result_as_its_status) {
  const fs::path dir = root_ / "real";
  write(dir / "ret.k", "fn main() -> i64 { return 42; }\n");
  // The object has to be copied in because kivoc looks for runtime files in its working directory.
  fs::copy_file(fs::path(KIVO_BUILD_DIR) / "kivo_runtime_c.o", dir / "kivo_runtime_c.o");
  const RunResult built = run_kivoc(dir, {"ret.k", "-o", "ret"}, "/dev/null");
  // Fatal, since without a built program the run below would only add a misleading second failure.
  ASSERT_EQ(built.status, 0) << built.err.substr(built.err.size() > 2000 ? built.err.size() - 2000 : 0);
  EXPECT_EQ(built.out, "Compiled to ret\n");
  EXPECT_TRUE(fs::exists(dir / "ret.o"));
  const RunResult got = kivo::test::run_program(dir, "./ret", {}, "/dev/null");
  EXPECT_EQ(got.status, 42) << got.err;
  EXPECT_EQ(got.out, "");
}

// The bootstrap mode links natively with "kivo_runtime_c.o" alone.
TEST_F(Link, bootstrap_takes_only_the_c_runtime_object) {
  // check also writes kivo_src/main.k, which this mode compiles. The first case offers two runtime
  // files that an ordinary run would accept and expects the plain command all the same.
  const Case cases[] = {
      {.what = "kivo_runtime.o is not the bootstrap's",
       .tools = {{"gcc"}},
       .args = {"--bootstrap", "-o", "ret"},
       .files = {"kivo_runtime.o", "libkivo.a"},
       .linked = {{"gcc", kPlainGcc}},
       .out = "Compiled to ret\n"},
      {.what = "kivo_runtime_c.o and its libraries",
       .tools = {{"gcc"}},
       .args = {"--bootstrap", "-o", "ret"},
       .files = {"kivo_runtime_c.o"},
       .linked = {{"gcc", kPlainGcc + std::vector<std::string>{"kivo_runtime_c.o"} + kOwnRuntimeLibraries + kWrapMain}},
       .out = "Compiled to ret\n"},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace

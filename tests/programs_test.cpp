// End-to-end cases: every tests/programs/NAME.k is one test that runs the real
// kivoc on it. Beside NAME.k, optional files say what to pass and expect:
//   NAME.args    extra arguments after "NAME.k", one per line
//   NAME.stdin   standard input (else empty)
//   NAME.stdout  the exact standard output (absent: empty)
//   NAME.stderr  lines that must appear in standard error, in this order;
//                other lines (IR dumps, trace lines) may stand between them.
//                A line "! TEXT" says that no line holding TEXT may stand
//                between the expected lines around it (or after the last).
//   NAME.status  the exit status (absent: 0)
//   NAME.maxrss  the most resident memory the run may reach, in MiB
//   NAME.files/  copied into the working directory (modules, data files)
//   NAME.tree    everything in the working directory after the run, one
//                path a line in sorted order ("dir/" for a directory,
//                "file" or "file BYTES" for a file)
//   NAME.linked  also compile with "-o NAME" beside a copy of the runtime
//                object and run the executable: it must print NAME.stdout
//                without the JIT's final "Result: N" line (and without the
//                newline the JIT writes before it when the output ended
//                inside a line) and exit with N
//                modulo 256 (NAME.status when there is no such line); the
//                file holds the executable's stderr lines, in the NAME.stderr
//                form. A program the JIT run refuses before it runs (status
//                1, no output) must be refused by that build alike.
//   NAME.wasi    also compile with "-o NAME --target wasm32-wasi" beside a
//                copy of the WebAssembly runtime object (and of NAME.files/)
//                and run NAME.wasm
//                under node (tests/tools/run_wasm.mjs): it must print
//                NAME.stdout, exit with NAME.status and import nothing from
//                the runtime's portable families; the file holds its stderr
//                lines, in the NAME.stderr form. A program the JIT run
//                refuses before it runs (status 1, such as one without
//                `main`) must be refused by that build alike: its status,
//                and NAME.stderr's lines in kivoc's stderr.
// Each run gets a fresh working directory holding a copy of NAME.k, and
// NO_COLOR=1 in its environment.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run_kivoc.hpp"
#include "runtime/host.hpp"
#include "support/sanitizers.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::run_kivoc;
using kivo::test::run_program;
using kivo::test::RunResult;

const fs::path kProgramsDir = fs::path(KIVO_SOURCE_DIR) / "tests" / "programs";

std::vector<std::string> list_programs() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kProgramsDir, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".k") names.push_back(entry.path().stem());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> list_programs_marked(const std::string& marker) {
  std::vector<std::string> names;
  for (const std::string& name : list_programs()) {
    if (fs::exists(kProgramsDir / (name + marker))) names.push_back(name);
  }
  return names;
}

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lf = text.find('\n', start);
    if (lf == std::string::npos) lf = text.size();
    lines.push_back(text.substr(start, lf - start));
    start = lf + 1;
  }
  return lines;
}

// A line diff ("-" expected only, "+" got only) over the longest common
// subsequence; the files involved are small.
std::string diff_lines(const std::string& expected, const std::string& got) {
  const auto a = split_lines(expected);
  const auto b = split_lines(got);
  std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;) {
    for (std::size_t j = b.size(); j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  std::string out;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out += "  " + a[i++] + "\n";
      ++j;
    } else if (j < b.size() && (i == a.size() || lcs[i][j + 1] >= lcs[i + 1][j])) {
      out += "+ " + b[j++] + "\n";
    } else {
      out += "- " + a[i++] + "\n";
    }
  }
  if (!expected.empty() && !got.empty() && (expected.back() == '\n') != (got.back() == '\n')) {
    out += "(the two differ in the final line feed)\n";
  }
  return out;
}

// What is wrong with `got` against the expected stderr lines (see the top
// of the file), or nullopt when nothing is.
std::optional<std::string> stderr_mismatch(const std::string& expected, const std::string& got) {
  const auto want = split_lines(expected);
  std::size_t k = 0;
  std::vector<std::string> forbidden;
  auto take_forbidden = [&] {
    while (k < want.size() && want[k].rfind("! ", 0) == 0) forbidden.push_back(want[k++].substr(2));
  };
  for (const auto& line : split_lines(got)) {
    take_forbidden();
    if (k < want.size() && line == want[k]) {
      ++k;
      forbidden.clear();
      continue;
    }
    for (const auto& text : forbidden) {
      if (line.find(text) != std::string::npos) return "stderr holds \"" + line + "\" where \"" + text + "\" must not appear";
    }
  }
  take_forbidden();
  if (k == want.size()) return std::nullopt;
  return "stderr lacks expected line " + std::to_string(k + 1) + ": \"" + want[k] + "\" (lines must appear in order)";
}

// The working directory's content in the NAME.tree form, leaving out the
// harness's own capture files; with the sizes only where `expected` gives
// one for that file.
std::string tree_of(const fs::path& dir, const std::string& expected) {
  std::vector<std::string> sized;
  for (const auto& line : split_lines(expected)) {
    if (line.find(' ') != std::string::npos) sized.push_back(line.substr(0, line.find(' ')));
  }
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string rel = entry.path().lexically_relative(dir).string();
    if (rel == ".kivo_test_stdout" || rel == ".kivo_test_stderr") continue;
    if (entry.is_directory()) {
      lines.push_back(rel + "/");
    } else if (std::find(sized.begin(), sized.end(), rel) != sized.end()) {
      lines.push_back(rel + " " + std::to_string(entry.file_size()));
    } else {
      lines.push_back(rel);
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

// Whether an expected-stderr text asks for a line holding `text` (not a
// "! TEXT" line, which forbids it).
bool expects_line_with(const std::string& expected, std::string_view text) {
  for (const std::string& line : split_lines(expected)) {
    if (!line.starts_with("! ") && line.find(text) != std::string::npos) return true;
  }
  return false;
}

// What kivoc's line for a type check with findings says.
constexpr std::string_view kTypecheckFailed = "Typecheck failed";

// The type check's lines of a stderr text: its line and the notes under it.
std::string finding_lines(const std::string& err) {
  std::string out;
  for (const std::string& line : split_lines(err)) {
    if (line.find(kTypecheckFailed) != std::string::npos || line.starts_with("note: ")) out += line + "\n";
  }
  return out;
}

class Programs : public ::testing::TestWithParam<std::string> {};

TEST_P(Programs, RunsAsExpected) {
  const std::string name = GetParam();
  const fs::path base = kProgramsDir / name;
  auto sibling = [&](const char* ext) { return fs::path(base.string() + ext); };

  char pattern[] = "/tmp/kivo_program_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  fs::copy_file(sibling(".k"), dir / (name + ".k"));
  if (fs::is_directory(sibling(".files"))) fs::copy(sibling(".files"), dir, fs::copy_options::recursive);

  std::vector<std::string> args{name + ".k"};
  if (auto text = read_file(sibling(".args"))) {
    for (auto& line : split_lines(*text)) args.push_back(line);
  }
  const fs::path stdin_path = fs::exists(sibling(".stdin")) ? sibling(".stdin") : fs::path("/dev/null");

  const RunResult got = run_kivoc(dir, args, stdin_path);
  const std::string expected_out = read_file(sibling(".stdout")).value_or("");
  const int expected_status = std::stoi(read_file(sibling(".status")).value_or("0"));
  const auto expected_err = read_file(sibling(".stderr"));

  const std::string context = "program " + name + ".k (working directory " + dir.string() + ")\n";
  ASSERT_FALSE(got.hung) << context << "kivoc did not finish; stderr so far:\n" << got.err;
  EXPECT_EQ(got.status, expected_status) << context << "stderr:\n" << got.err;
  EXPECT_TRUE(got.out == expected_out) << context << "stdout differs (- expected, + got):\n"
                                       << diff_lines(expected_out, got.out);
  if (expected_err) {
    if (auto wrong = stderr_mismatch(*expected_err, got.err)) {
      ADD_FAILURE() << context << *wrong << "\n"
                    << "stderr lines (- expected, + got):\n"
                    << diff_lines(*expected_err, got.err);
    }
  }
  // A program that runs clean is well typed: the type check finds nothing
  // in it, unless the program was written to show a finding.
  if (expected_status == 0 && !expects_line_with(expected_err.value_or(""), kTypecheckFailed)) {
    EXPECT_EQ(got.err.find(kTypecheckFailed), std::string::npos)
        << context << "a valid program raised a type-check finding:\n" << finding_lines(got.err);
  }
  // A sanitized kivoc carries the tool's shadow memory, hundreds of MiB
  // whatever the program does, so the limit only means something unsanitized.
  if (auto limit = read_file(sibling(".maxrss")); limit && !kivo::support::kSanitized) {
    const long limit_mib = std::stol(*limit);
    EXPECT_LE(got.peak_rss_kib, limit_mib * 1024) << context << "peak resident memory " << got.peak_rss_kib / 1024
                                                  << " MiB is over the limit of " << limit_mib << " MiB";
  }
  if (auto expected_tree = read_file(sibling(".tree"))) {
    const std::string got_tree = tree_of(dir, *expected_tree);
    EXPECT_TRUE(got_tree == *expected_tree) << context << "working directory differs (- expected, + got):\n"
                                            << diff_lines(*expected_tree, got_tree);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(, Programs, ::testing::ValuesIn(list_programs()), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Programs);

// What the linked executable must print and return, from the JIT's expected
// output: the "Result: N" line kivoc adds after `main` becomes the status.
struct LinkedExpectation {
  std::string out;
  int status = 0;
};

LinkedExpectation linked_expectation(const std::string& jit_out, int jit_status) {
  const std::string prefix = "Result: ";
  std::string body = jit_out;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  const std::size_t last = body.rfind('\n');
  const std::size_t start = last == std::string::npos ? 0 : last + 1;
  if (body.compare(start, prefix.size(), prefix) != 0) return {jit_out, jit_status};
  const int64_t result = std::stoll(body.substr(start + prefix.size()));
  return {jit_out.substr(0, start), static_cast<int>(static_cast<uint64_t>(result) & 0xff)};
}

// A build that must stop before writing anything: status 1, no output
// file, and the expected diagnostic lines in kivoc's stderr.
void expect_refused(const RunResult& built, const fs::path& output, const std::string& expected_err,
                    const std::string& context) {
  EXPECT_EQ(built.status, 1) << context << "kivoc's stdout:\n" << built.out << "stderr:\n" << built.err;
  EXPECT_FALSE(fs::exists(output)) << context;
  if (auto wrong = stderr_mismatch(expected_err, built.err)) {
    ADD_FAILURE() << context << *wrong << "\nkivoc's stderr:\n" << built.err;
  }
}

class LinkedPrograms : public ::testing::TestWithParam<std::string> {};

TEST_P(LinkedPrograms, LinkedRunMatchesTheJit) {
  const std::string name = GetParam();
  const fs::path base = kProgramsDir / name;
  auto sibling = [&](const char* ext) { return fs::path(base.string() + ext); };

  char pattern[] = "/tmp/kivo_linked_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  fs::copy_file(sibling(".k"), dir / (name + ".k"));
  if (fs::is_directory(sibling(".files"))) fs::copy(sibling(".files"), dir, fs::copy_options::recursive);
  fs::copy_file(fs::path(KIVO_BUILD_DIR) / "kivo_runtime_c.o", dir / "kivo_runtime_c.o");
  const std::string context = "program " + name + ".k linked (working directory " + dir.string() + ")\n";

  const RunResult built = run_kivoc(dir, {name + ".k", "-o", name}, "/dev/null");
  ASSERT_FALSE(built.hung) << context;
  // A program the JIT run refuses before it prints anything is refused by
  // the linked build alike.
  if (std::stoi(read_file(sibling(".status")).value_or("0")) == 1 && read_file(sibling(".stdout")).value_or("").empty()) {
    expect_refused(built, dir / name, read_file(sibling(".stderr")).value_or(""), context);
    if (!HasFailure()) fs::remove_all(dir);
    return;
  }
  ASSERT_EQ(built.status, 0) << context << "kivoc's stdout:\n" << built.out << "stderr (end):\n"
                             << built.err.substr(built.err.size() > 3000 ? built.err.size() - 3000 : 0);
  EXPECT_EQ(built.out, "Compiled to " + name + "\n") << context;

  const fs::path stdin_path = fs::exists(sibling(".stdin")) ? sibling(".stdin") : fs::path("/dev/null");
  const RunResult got = run_program(dir, "./" + name, {}, stdin_path);
  const LinkedExpectation expected = linked_expectation(read_file(sibling(".stdout")).value_or(""),
                                                        std::stoi(read_file(sibling(".status")).value_or("0")));
  ASSERT_FALSE(got.hung) << context << "the program did not finish; stderr so far:\n" << got.err;
  EXPECT_EQ(got.status, expected.status) << context << "stderr:\n" << got.err;
  // The JIT ends a last unfinished line before its "Result:" line.
  const std::string got_out = got.out.empty() || got.out.back() == '\n' || expected.out == got.out
                                  ? got.out
                                  : got.out + "\n";
  EXPECT_TRUE(got_out == expected.out) << context << "stdout differs (- expected, + got):\n"
                                       << diff_lines(expected.out, got_out);
  const std::string expected_err = read_file(sibling(".linked")).value_or("");
  if (auto wrong = stderr_mismatch(expected_err, got.err)) {
    ADD_FAILURE() << context << *wrong << "\n"
                  << "stderr lines (- expected, + got):\n"
                  << diff_lines(expected_err, got.err);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(, LinkedPrograms, ::testing::ValuesIn(list_programs_marked(".linked")), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(LinkedPrograms);

}  // namespace

namespace {

// The host functions the WebAssembly runtime object defines: a module that
// imports one of them was linked without it.
std::set<std::string> portable_host_functions() {
  const std::set<std::string_view> portable = {"memory",     "arrays",  "vectors", "cells and maps",
                                                "strings",    "characters", "console", "maths"};
  std::set<std::string> names;
  for (const auto& family : kivo::runtime::host_families()) {
    if (!portable.count(family.name)) continue;
    for (const auto& symbol : family.symbols) names.insert(std::string(symbol.name));
  }
  return names;
}

// The "module.name" of every function the module at `path` imports.
std::vector<std::string> wasm_imports(const fs::path& path) {
  std::vector<std::string> imports;
  std::FILE* pipe = popen(("wasm-objdump -x -j Import " + path.string()).c_str(), "r");
  if (pipe == nullptr) return imports;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    const std::size_t arrow = text.find("<- ");
    if (arrow == std::string::npos) continue;
    std::string name = text.substr(arrow + 3);
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    imports.push_back(name);
  }
  EXPECT_EQ(pclose(pipe), 0) << "wasm-objdump failed on " << path;
  return imports;
}

class WasiPrograms : public ::testing::TestWithParam<std::string> {};

TEST_P(WasiPrograms, WasiRunMatchesTheJit) {
  const fs::path runtime = fs::path(KIVO_BUILD_DIR) / "kivo_runtime_c_wasm.o";
  if (!fs::exists(runtime)) GTEST_SKIP() << "no " << runtime << " (clang-22 and wasi-libc are needed)";
  const std::string name = GetParam();
  const fs::path base = kProgramsDir / name;
  auto sibling = [&](const char* ext) { return fs::path(base.string() + ext); };

  char pattern[] = "/tmp/kivo_wasi_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  fs::copy_file(sibling(".k"), dir / (name + ".k"));
  if (fs::is_directory(sibling(".files"))) fs::copy(sibling(".files"), dir, fs::copy_options::recursive);
  fs::copy_file(runtime, dir / "kivo_runtime_c_wasm.o");
  const std::string context = "program " + name + ".k for wasm32-wasi (working directory " + dir.string() + ")\n";

  const RunResult built = run_kivoc(dir, {name + ".k", "-o", name, "--target", "wasm32-wasi"}, "/dev/null");
  ASSERT_FALSE(built.hung) << context;
  const int expected_status = std::stoi(read_file(sibling(".status")).value_or("0"));
  if (expected_status == 1) {
    expect_refused(built, dir / (name + ".wasm"), read_file(sibling(".stderr")).value_or(""), context);
    if (!HasFailure()) fs::remove_all(dir);
    return;
  }
  ASSERT_EQ(built.status, 0) << context << "kivoc's stdout:\n" << built.out << "stderr (end):\n"
                             << built.err.substr(built.err.size() > 3000 ? built.err.size() - 3000 : 0);
  EXPECT_EQ(built.out, "Compiled to " + name + ".wasm\n") << context;
  EXPECT_TRUE(fs::exists(dir / (name + ".o"))) << context;

  const std::string wasm = name + ".wasm";
  const RunResult valid = run_program(dir, "/usr/bin/env", {"wasm-validate", wasm}, "/dev/null");
  EXPECT_EQ(valid.status, 0) << context << "wasm-validate:\n" << valid.out << valid.err;
  const std::set<std::string> portable = portable_host_functions();
  for (const std::string& import : wasm_imports(dir / wasm)) {
    if (import.starts_with("wasi_snapshot_preview1.")) continue;
    const std::string bare = import.substr(import.find('.') + 1);
    EXPECT_FALSE(portable.count(bare)) << context << "the module imports " << import;
  }

  const fs::path runner = fs::path(KIVO_SOURCE_DIR) / "tests" / "tools" / "run_wasm.mjs";
  const fs::path stdin_path = fs::exists(sibling(".stdin")) ? sibling(".stdin") : fs::path("/dev/null");
  const RunResult got = run_program(dir, "/usr/bin/env", {"node", "--no-warnings", runner.string(), wasm}, stdin_path);
  const std::string expected_out = read_file(sibling(".stdout")).value_or("");
  ASSERT_FALSE(got.hung) << context << "the module did not finish; stderr so far:\n" << got.err;
  EXPECT_EQ(got.status, expected_status) << context << "stderr:\n" << got.err;
  EXPECT_TRUE(got.out == expected_out) << context << "stdout differs (- expected, + got):\n"
                                       << diff_lines(expected_out, got.out);
  const std::string expected_err = read_file(sibling(".wasi")).value_or("");
  if (auto wrong = stderr_mismatch(expected_err, got.err)) {
    ADD_FAILURE() << context << *wrong << "\n"
                  << "stderr lines (- expected, + got):\n"
                  << diff_lines(expected_err, got.err);
  }
  if (!HasFailure()) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(, WasiPrograms, ::testing::ValuesIn(list_programs_marked(".wasi")), test_name);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WasiPrograms);

}  // namespace

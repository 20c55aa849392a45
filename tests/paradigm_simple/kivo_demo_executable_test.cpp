// kivo-demo, run as a child process.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The status of -1 is also what run() reports when the shell did not exit normally.
struct ChildRun {
  std::string out;
  std::string err;
  int status = -1;
};

// A file that cannot be opened reads as an empty string, the same as an empty one. Binary mode
// keeps the bytes as written.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs `command` (a shell command line) with its output in files.
ChildRun run(const std::string& command) {
  // The process id keeps test processes running side by side out of each other's files.
  fs::path dir = fs::path(testing::TempDir()) / ("kivo_exe_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The redirections bind to the last command on the line, so in a compound line such as `a; b`
  // the output of a would not be captured.
  std::string line = command + " >" + (dir / "out").string() + " 2>" + (dir / "err").string();
  int raw = std::system(line.c_str());
  // Braced initializers are evaluated left to right, and both files are read here before the
  // directory is removed.
  ChildRun r{slurp(dir / "out"), slurp(dir / "err"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
  fs::remove_all(dir);
  return r;
}

TEST(KivoDemoExecutable, PrintsTheTour) {
  ChildRun r = run(KIVO_BUILD_DIR "/kivo-demo");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Entries starting with "^" are regular expressions, for the two lines with random values; the
  // rest must match exactly. The fitness pattern accepts 0.50 to 0.70.
  const std::vector<std::string> expected = {
      "[Kivo] Paradigm-shifting features initialized:",
      "  1. Holographic Type System",
      "  2. Temporal Programming",
      "  3. Consciousness Simulation",
      "  4. Reality Integration",
      "  5. Meta-Compilation",
      "  6. Universe Simulation (placeholder)",
      "  7. Transcendental Mathematics (placeholder)",
      "  8. Biological Integration (placeholder)",
      "  9. Spacetime Manipulation (placeholder)",
      " 10. Consciousness Upload (placeholder)",
      "",
      "1. Holographic type: HolographicType { name: \"QuantumInt\", dimensions: [Classical, Quantum, Temporal] }",
      "2. Temporal value: current=43, past=[42], future=[44, 45, 46]",
      "3. Consciousness: Consciousness model kivo_ai reflecting at level Ethical",
      "^4\\. Reality: coordinate=SpacetimeCoordinate \\{ t: 0\\.0, x: 1\\.0, y: 2\\.0, z: 3\\.0 \\}, quantum "
      "measurement=(true|false)$",
      "^5\\. Meta-compilation: generation=2, fitness=0\\.(5\\d|6\\d|70)$",
      "6. Universe compatibility: \u2713",
      "7. Transcendental proof: \u2713",
      "8. Biological compatibility: \u2713",
      "9. Spacetime optimization: \u2713",
      "10. Consciousness upload: (not yet implemented)",
      "",
      "=== PARADIGM SHIFT ACHIEVED ===",
      "Kivo now supports consciousness-aware,",
      "reality-integrated, self-improving programming!",
      "",
  };
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  // Text ending in "!\n\n" gives a last empty line, while "!\n" would give none, hence the empty
  // final entry above.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Stops on a mismatch, as the loop indexes both lists by the same counter.
  ASSERT_EQ(lines.size(), expected.size()) << r.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (expected[i].starts_with("^")) {
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(expected[i]))) << "line " << i + 1 << ": " << lines[i];
    } else {
      EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;
    }
  }
  EXPECT_TRUE(r.out.ends_with("reality-integrated, self-improving programming!\n\n")) << r.out;
}

}  // namespace

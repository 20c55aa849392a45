// kivoc keeps the specialization cache in the working directory, whatever
// directory the input file lies in, and builds the generic instances a
// program calls under the names the back end looks them up by.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The status is -1 unless the shell that ran the command exited normally.
struct KivocRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CacheFilePipeline : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-pipeline-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Keeps the input's directory apart from the working directory, so a test can tell which one
    // received the cache.
    fs::create_directory(dir_ / "d");
  }
  void TearDown() override {
    // With an error code the removal reports failure without throwing out of the teardown.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Runs kivoc on d/p.k inside the temporary directory.
  KivocRun kivoc(const std::string& program) {
    // The temporary stream is closed at the end of this statement, so the program is on disk
    // before kivoc starts.
    std::ofstream(dir_ / "d" / "p.k") << program;
    // The change of directory happens in the child shell, so the test process stays where it was.
    std::string command = "cd '" + dir_.string() + "' && " KIVOC_PATH " d/p.k > out.txt 2> err.txt";
    KivocRun run;
    int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(dir_ / "out.txt");
    run.err = slurp(dir_ / "err.txt");
    // Clears the captured output but leaves the cache file, which a later run in the same test
    // then finds.
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "err.txt");
    return run;
  }

  fs::path dir_;
};

TEST_F(CacheFilePipeline, CacheFileLivesInTheWorkingDirectory) {
  const std::string program = "fn two() -> i64 { 2 } fn main() -> i64 { two() + 40 }";
  // Round 0 starts without a cache file and round 1 with the one just written; both must give the
  // same result.
  for (int round = 0; round < 2; ++round) {
    KivocRun run = kivoc(program);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Result: 42"), std::string::npos) << "round " << round << "\nstdout: " << run.out;
    ASSERT_TRUE(fs::exists(dir_ / ".kivo_specialization_cache.json")) << "round " << round;
    EXPECT_FALSE(fs::exists(dir_ / "d" / ".kivo_specialization_cache.json"));
    // The last argument turns exceptions off: malformed text yields a discarded value, which the
    // next line checks.
    auto json = nlohmann::json::parse(slurp(dir_ / ".kivo_specialization_cache.json"), nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << "round " << round;
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json.size(), 1u);
    EXPECT_TRUE(json.contains("entries"));
  }
}

// The loop adds 0 + 1 + 2 + 3 = 6 through the generic function.
TEST_F(CacheFilePipeline, GenericCallInALoopGetsItsInstance) {
  KivocRun run = kivoc(
      "fn id<T>(x: T) -> T { x }\n"
      "fn main() -> i64 { let mut s = 0; for i in 0..4 { s = s + id::<i64>(i); } s }\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Result: 6"), std::string::npos) << "stdout: " << run.out << "\nstderr: " << run.err;
  // The name alone proves little, since a call line holds it too. Only a line starting with
  // "define" shows the instance was built, and the "(" rules out longer names that start the same
  // way.
  bool defined = false;
  std::istringstream lines(run.err);
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("define") && line.find("@id_inst_i64(") != std::string::npos) defined = true;
  EXPECT_TRUE(defined) << "no definition of @id_inst_i64 in the IR dump:\n" << run.err;
}

}  // namespace

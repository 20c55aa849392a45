// Where kivoc reads its program from and what it refuses to write: a pipe
// or a process substitution is a source like a file, and an output that
// would replace the source is refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run_kivoc.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::test::RunResult;

class KivocFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dir_;
};

TEST_F(KivocFiles, ReadsItsProgramFromPipes) {
  const std::string kivoc = KIVOC_PATH;
  struct Case {
    const char* what;
    std::string command;
  };
  const Case cases[] = {
      {"a pipe into /dev/stdin", "printf 'fn main() -> i64 { 42 }\\n' | " + kivoc + " /dev/stdin"},
      {"a process substitution", kivoc + " <(printf 'fn main() -> i64 { 42 }\\n')"},
  };
  for (const Case& c : cases) {
    const RunResult got = kivo::test::run_program(dir_, "/bin/bash", {"-c", c.command}, "/dev/null");
    EXPECT_EQ(got.status, 0) << c.what << "\n" << got.err.substr(0, 2000);
    EXPECT_EQ(got.out, "Result: 42\n") << c.what;
  }
}

// Every spelling of the input as the output: the source stays as it was and
// no object or program is left behind.
TEST_F(KivocFiles, AnOutputThatIsTheInputIsRefused) {
  const std::string source = "fn main() -> i64 { 42 }\n";
  std::ofstream(dir_ / "keepme.k") << source;
  fs::create_symlink("keepme.k", dir_ / "link.k");
  struct Case {
    std::vector<std::string> args;
    std::string file;  // the output file named in the message
  };
  const Case cases[] = {
      {{"keepme.k", "-o", "keepme.k"}, "keepme.k"},
      {{"keepme.k", "-o", "./keepme.k"}, "./keepme.k"},
      {{"link.k", "-o", "keepme.k"}, "keepme.k"},
      {{"keepme.k.o", "-o", "keepme.k"}, "keepme.k.o"},
  };
  std::ofstream(dir_ / "keepme.k.o") << source;
  for (const Case& c : cases) {
    const RunResult got = kivo::test::run_kivoc(dir_, c.args, "/dev/null");
    const std::string shown = c.args[0] + " -o " + c.args[2];
    EXPECT_EQ(got.status, 1) << shown << "\n" << got.err.substr(0, 2000);
    EXPECT_EQ(got.out, "") << shown;
    EXPECT_NE(got.err.find("Error: \"the output file " + c.file + " is the input file"), std::string::npos)
        << shown << "\n" << got.err.substr(0, 2000);
    EXPECT_EQ(read(dir_ / "keepme.k"), source) << shown;
    EXPECT_EQ(read(dir_ / "keepme.k.o"), source) << shown;
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.k")) << shown;
  }
}

}  // namespace

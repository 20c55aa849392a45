// The bootstrap mode's source walk and its order.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/bootstrap_kivo.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::driver::bootstrap_kivo::collect;
using kivo::driver::bootstrap_kivo::sort_by_components;

// Gives each test its own temporary tree, removed afterwards.
class BootstrapWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kivo-walk-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, so it needs a writable string, which then
    // holds the real path.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void touch(const std::string& relative) {
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << "";
  }

  // The sorted walk of `relative` under the temporary directory, relative to it.
  std::vector<std::string> walk(const std::string& relative, std::string* error) {
    std::vector<fs::path> paths;
    auto outcome = collect(dir_ / relative, paths);
    // Written only on failure, so a caller that passes an empty string can read it as success.
    if (!outcome) *error = outcome.error().debug_text();
    sort_by_components(paths);
    std::vector<std::string> out;
    // Purely textual: links are not resolved, so a file reached through one keeps the link's name
    // in its path.
    for (const fs::path& path : paths) out.push_back(path.lexically_relative(dir_).string());
    return out;
  }

  fs::path dir_;
};

TEST_F(BootstrapWalk, CollectsDotKFilesInComponentOrder) {
  for (const char* name : {"kivo_src/a-b.k", "kivo_src/z.k", "kivo_src/x.K", "kivo_src/y.kk", "kivo_src/.k",
                           "kivo_src/a/c.k", "kivo_src/d.k/e.k"}) {
    touch(name);
  }
  // Points back at kivo_src itself. Following it would list the same files again under a/loop, and
  // the expected list has none.
  fs::create_directory_symlink("..", dir_ / "kivo_src/a/loop");
  std::string error;
  const auto got = walk("kivo_src", &error);
  EXPECT_EQ(error, "");
  // The extension is matched exactly, and a bare ".k" does not count, while the directory d.k is
  // entered and not listed. Compared as whole strings, a-b.k would precede a/c.k because '-' is
  // less than '/'; by component, "a" comes before "a-b.k".
  const std::vector<std::string> expected = {"kivo_src/a/c.k", "kivo_src/a-b.k", "kivo_src/d.k/e.k", "kivo_src/z.k"};
  EXPECT_EQ(got, expected);
}

// A link to a directory outside the tree is entered like a directory.
TEST_F(BootstrapWalk, FollowsLinksToOtherDirectories) {
  touch("elsewhere/f.k");
  touch("kivo_src/g.k");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "kivo_src/linked");
  std::string error;
  const std::vector<std::string> expected = {"kivo_src/g.k", "kivo_src/linked/f.k"};
  EXPECT_EQ(walk("kivo_src", &error), expected);
  EXPECT_EQ(error, "");
}

TEST_F(BootstrapWalk, NoDirectoryIsAnEmptyList) {
  touch("plain");
  // One path does not exist and the other is a regular file; both give no paths and no error.
  for (const char* name : {"missing", "plain"}) {
    std::string error;
    EXPECT_TRUE(walk(name, &error).empty()) << name;
    EXPECT_EQ(error, "") << name;
  }
}

TEST(BootstrapOrder, ComparesComponentsByBytes) {
  std::vector<fs::path> paths = {"s/b.k", "s/a-b.k", "s/a/c.k", "s/B.k", "s/\xc3\xa9.k", "s/a.k"};
  sort_by_components(paths);
  // Bytes compare as unsigned: 'B' (0x42) precedes 'a' (0x61), and 0xC3 follows all ASCII. With
  // signed characters the last path would come first.
  const std::vector<fs::path> expected = {"s/B.k", "s/a/c.k", "s/a-b.k", "s/a.k", "s/b.k", "s/\xc3\xa9.k"};
  EXPECT_EQ(paths, expected);
}

}  // namespace

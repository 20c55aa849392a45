/*
 * Checks that an atomic write either replaces the whole file or leaves the old content, by making
 * the write fail after a chosen number of bytes. The failure switch outlives one call, so it is
 * set just before a write and cleared straight after.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "package/fs_atomic.hpp"
#include "support/file.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::support::read_file;
using kivo::package::write_file_atomically;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("kivo_atomic_" + std::to_string(::getpid()));
  TempDir() { fs::create_directories(path); }
  ~TempDir() {
    // Clears the switch even when a test leaves early, so later tests in the process write
    // normally.
    kivo::package::testing::fail_atomic_writes_after(std::nullopt);
    fs::remove_all(path);
  }
};

TEST(package_manifest_files, AtomicWriteReplacesOrLeavesTheOldFile) {
  TempDir dir;
  fs::path file = dir.path / "Cargo.toml";
  ASSERT_TRUE(write_file_atomically(file, "old content\n").ok());
  ASSERT_TRUE(write_file_atomically(file, "new").ok());
  EXPECT_EQ(*read_file(file), "new");

  // Failing after 0 and after 5 bytes covers a write that stops before the first byte and one that
  // stops partway. The directory must then list the one file, so a leftover temporary file fails
  // the test too.
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}}) {
    kivo::package::testing::fail_atomic_writes_after(cut);
    auto written = write_file_atomically(file, std::string(100000, 'x'));
    kivo::package::testing::fail_atomic_writes_after(std::nullopt);
    EXPECT_FALSE(written.ok()) << "cut after " << cut;
    EXPECT_EQ(*read_file(file), "new") << "cut after " << cut;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Cargo.toml"}) << "cut after " << cut;
  }

  auto no_dir = write_file_atomically(dir.path / "missing" / "f", "x");
  ASSERT_FALSE(no_dir.ok());
  EXPECT_NE(no_dir.error().find("No such file"), std::string::npos) << no_dir.error();
}

}  // namespace

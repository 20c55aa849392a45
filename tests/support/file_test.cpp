#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/file.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::support::FileError;
using kivo::support::read_file;

struct TempDir {
  fs::path path = fs::temp_directory_path() / ("kivo_file_read_" + std::to_string(::getpid()));
  TempDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(WholeFileRead, SaysWhyAFileCannotBeRead) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir.path / "pipe").c_str(), 0600), 0);
  struct Case {
    std::string label;
    fs::path path;
    FileError::Kind kind;
    std::string message;
  };
  const Case cases[] = {
      {"missing", dir.path / "missing", FileError::Kind::NotFound, "No such file or directory (os error 2)"},
      {"missing directory", dir.path / "no/file", FileError::Kind::NotFound, "No such file or directory (os error 2)"},
      {"directory", dir.path, FileError::Kind::NotRegularFile, "Is a directory (os error 21)"},
      // A pipe without a writer would block a plain read for ever.
      {"pipe", dir.path / "pipe", FileError::Kind::NotRegularFile, "not a regular file"},
      {"NUL in the path", fs::path(std::string("a\0b", 3)), FileError::Kind::Unreadable,
       "Invalid argument (os error 22)"},
  };
  for (const auto& c : cases) {
    auto read = read_file(c.path);
    ASSERT_FALSE(read.ok()) << c.label;
    EXPECT_EQ(read.error().kind, c.kind) << c.label;
    EXPECT_EQ(read.error().message(), c.message) << c.label;
  }
  // Files whose size reads as 0 still give their content.
  auto cmdline = read_file("/proc/self/cmdline");
  ASSERT_TRUE(cmdline.ok()) << cmdline.error().message();
  EXPECT_FALSE(cmdline->empty());
}

}  // namespace

/*
 * Checks whole-file reading and atomic replacement against a real temporary directory. The write
 * tests look at both the target's content and the directory listing, so a temporary left behind
 * shows up as well as a damaged file. They cover injected failures, symbolic links, permission
 * bits and names of the greatest length. The read tests pin the error kind and exact message for
 * paths that cannot be read or exceed a size limit. Writes can be made to fail through a testing
 * hook, which has to be switched off again before the next ordinary write.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/file.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::support::FileError;
using kivo::support::read_file;
using kivo::support::write_file_atomically;

// A directory named after the process id, so every instance in this process uses the same path and
// only one may exist at a time. The constructor first removes whatever an earlier run left there.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("kivo_atomic_" + std::to_string(::getpid()));
  TempDir() {
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    // Switches the injected failure off even when a test returns early, so it cannot reach the
    // next test.
    kivo::support::testing::fail_atomic_writes_after(std::nullopt);
    fs::remove_all(path);
  }
  std::vector<std::string> names(const fs::path& dir) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before being compared with a
    // list.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST(AtomicFile, WriteReplacesOrLeavesTheOldFile) {
  TempDir dir;
  fs::path file = dir.path / "Cargo.toml";
  ASSERT_TRUE(write_file_atomically(file, "old content\n").ok());
  ASSERT_TRUE(write_file_atomically(file, "new").ok());
  EXPECT_EQ(*read_file(file), "new");

  // Covers a write that fails before its first byte and one that fails with part of the content
  // written. Both must leave "new" readable and no second name in the directory.
  for (std::size_t cut : {std::size_t{0}, std::size_t{5}}) {
    kivo::support::testing::fail_atomic_writes_after(cut);
    auto written = write_file_atomically(file, std::string(100000, 'x'));
    kivo::support::testing::fail_atomic_writes_after(std::nullopt);
    EXPECT_FALSE(written.ok()) << "cut after " << cut;
    EXPECT_EQ(*read_file(file), "new") << "cut after " << cut;
    EXPECT_EQ(dir.names(dir.path), std::vector<std::string>{"Cargo.toml"}) << "cut after " << cut;
  }

  // A missing parent directory is an error carrying the system's reason; it is not created.
  auto no_dir = write_file_atomically(dir.path / "missing" / "f", "x");
  ASSERT_FALSE(no_dir.ok());
  EXPECT_NE(no_dir.error().find("No such file"), std::string::npos) << no_dir.error();
}

// Writing through a link replaces the file the chain ends at; every link
// stays a link. The links are made inside `dir`; `written` is what the write
// is given, `real` is where the content must land.
TEST(AtomicFile, WriteThroughLinksReplacesTheFileTheyName) {
  struct Case {
    std::string label;
    std::function<void(const fs::path& dir)> make;
    std::string written;
    std::string real;
    std::vector<std::string> links;
  };
  // A fatal assertion needs a function returning void. It leaves only this lambda, not the test
  // that called it.
  auto file_with = [](const fs::path& p, const std::string& text) { ASSERT_TRUE(write_file_atomically(p, text).ok()); };
  const Case cases[] = {
      {"relative link into another directory",
       [&](const fs::path& d) {
         fs::create_directories(d / "real");
         file_with(d / "real/data", "old");
         fs::create_symlink("real/data", d / "link");
       },
       "link", "real/data", {"link"}},
      {"absolute link",
       [&](const fs::path& d) {
         file_with(d / "data", "old");
         fs::create_symlink(d / "data", d / "link");
       },
       "link", "data", {"link"}},
      {"chain of links, each relative to its own directory",
       [&](const fs::path& d) {
         fs::create_directories(d / "a/b");
         file_with(d / "a/b/data", "old");
         // Resolved from a/, where this link lives, the target is a/b/data. Resolved from the top
         // directory it would be b/data, which does not exist.
         fs::create_symlink("b/data", d / "a/second");
         fs::create_symlink("a/second", d / "first");
       },
       "first", "a/b/data", {"first", "a/second"}},
      {"dangling link: its target is created",
       [&](const fs::path& d) {
         fs::create_directories(d / "real");
         fs::create_symlink("real/new", d / "link");
       },
       "link", "real/new", {"link"}},
  };
  for (const auto& c : cases) {
    // Made anew in each round, so the links of one case are gone before the next case creates its
    // own.
    TempDir dir;
    c.make(dir.path);
    auto written = write_file_atomically(dir.path / c.written, "new content");
    ASSERT_TRUE(written.ok()) << c.label << ": " << written.error();
    for (const auto& link : c.links) EXPECT_TRUE(fs::is_symlink(dir.path / link)) << c.label << ": " << link;
    EXPECT_EQ(*read_file(dir.path / c.real), "new content") << c.label;
    EXPECT_EQ(*read_file(dir.path / c.written), "new content") << c.label;
  }
}

TEST(AtomicFile, WriteKeepsPermissionBitsAndTakesTheLongestNames) {
  TempDir dir;
  fs::path file = dir.path / "private";
  ASSERT_TRUE(write_file_atomically(file, "a").ok());
  // The next write puts a new file in place of this one, so the mode must be carried over from the
  // old file.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(write_file_atomically(file, "b").ok());
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A name at the system's limit leaves no room for a suffix on the
  // temporary's name.
  fs::path longest = dir.path / std::string(255, 'n');
  // The first round creates the file and the second replaces it.
  for (const char* text : {"first", "second"}) {
    auto written = write_file_atomically(longest, text);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(*read_file(longest), text);
  }
  EXPECT_EQ(dir.names(dir.path), (std::vector<std::string>{std::string(255, 'n'), "private"}));
}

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
    // Must stop here on success, since the lines below use the error.
    ASSERT_FALSE(read.ok()) << c.label;
    EXPECT_EQ(read.error().kind, c.kind) << c.label;
    EXPECT_EQ(read.error().message(), c.message) << c.label;
  }
  // Files whose size reads as 0 still give their content.
  auto cmdline = read_file("/proc/self/cmdline");
  // Files under /proc report size 0, so reading has to go on to the end and not trust the size.
  ASSERT_TRUE(cmdline.ok()) << cmdline.error().message();
  EXPECT_FALSE(cmdline->empty());
}

// A limit refuses a file by its size before reading, and a file whose size
// reads as 0 as soon as more than the limit has arrived.
TEST(WholeFileRead, RefusesFilesOverTheCallersLimit) {
  TempDir dir;
  const fs::path file = dir.path / "ten";
  ASSERT_TRUE(write_file_atomically(file, "0123456789").ok());
  struct Case {
    fs::path path;
    std::size_t limit;
    bool ok;
  };
  // The limit is inclusive: ten bytes pass with a limit of 10 and are refused with 9. The /proc
  // file reports size 0, so only the bytes that arrive can show it is over 1.
  const Case cases[] = {
      {file, 10, true},
      {file, 9, false},
      {"/proc/self/cmdline", 1, false},
  };
  for (const Case& c : cases) {
    auto read = read_file(c.path, c.limit);
    EXPECT_EQ(read.ok(), c.ok) << c.path << " limit " << c.limit;
    if (!read.ok()) {
      EXPECT_EQ(read.error().kind, FileError::Kind::TooLarge) << c.path;
      EXPECT_EQ(read.error().message(), fmt::format("file is larger than {} bytes", c.limit)) << c.path;
    }
  }
}

}  // namespace

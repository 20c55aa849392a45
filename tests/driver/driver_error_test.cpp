/*
 * Checks how driver failures are represented and how the source reader produces them. The first
 * test builds errors directly and compares their debug text. The second reads real files from a
 * temporary directory and expects either the unchanged bytes or an error that carries the cause
 * and the path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "driver/driver.hpp"

namespace {

using kivo::driver::Error;

TEST(DriverError, DebugTextNamesTheFailure) {
  struct Case {
    Error error;
    std::string expected;
  };
  const Case cases[] = {
      {Error::message("Parse failed"), R"("Parse failed")"},
      {Error::message("a\"b\\\n\x07"), R"("a\"b\\\n\u{7}")"},
      {Error::os(ENOENT, "x.k"), R"(Os { code: 2, kind: NotFound, message: "No such file or directory", path: "x.k" })"},
      {Error::os(EACCES, "x.k"), R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied", path: "x.k" })"},
      {Error::os(EISDIR, "d"), R"(Os { code: 21, kind: IsADirectory, message: "Is a directory", path: "d" })"},
      {Error::os(ENOTDIR, "f/x"), R"(Os { code: 20, kind: NotADirectory, message: "Not a directory", path: "f/x" })"},
      {Error::os(EPIPE), R"(Os { code: 32, kind: Other, message: "Broken pipe" })"},
      {Error::invalid_utf8("x.k"), R"(Io { kind: InvalidData, message: "file is not valid UTF-8", path: "x.k" })"},
      {Error::lookup("main"), R"(SymbolNotFound { name: "main" })"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.debug_text(), c.expected);
}

class SourceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A local array because mkdtemp fills in the X characters in place.
    char pattern[] = "/tmp/kivo_source_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Returns the full path; the file is closed, and so complete, before the return.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string dir_;
};

TEST_F(SourceFileTest, ReadsTextAndReportsWhatCannotBeRead) {
  const std::string bom = "\xEF\xBB\xBF";
  // Two marks lead and one trails: the reader must keep all three, while stripping removes both
  // leading ones and leaves the last.
  const std::string text = bom + bom + "fn main() -> i64 { 1 }\n" + bom;
  const std::string good = write("good.k", text);
  auto got = kivo::driver::read_source_file(good);
  ASSERT_TRUE(got) << got.error().debug_text();
  EXPECT_EQ(*got, text) << "reading strips nothing";
  EXPECT_EQ(kivo::driver::strip_leading_boms(*got), "fn main() -> i64 { 1 }\n" + bom);

  // 0xC3 opens a two-byte sequence, but "(" is no continuation byte.
  const std::string bad = write("bad.k", "ok\xC3(");
  EXPECT_EQ(kivo::driver::read_source_file(bad).error().debug_text(),
            R"(Io { kind: InvalidData, message: "file is not valid UTF-8", path: ")" + bad + "\" }");

  struct Case {
    std::string path;
    int code;
  };
  // The third path treats a regular file as a directory. It relies on good.k existing already;
  // otherwise the error would be ENOENT.
  const Case failures[] = {{dir_ + "/missing.k", ENOENT}, {dir_, EISDIR}, {good + "/x.k", ENOTDIR}};
  for (const auto& c : failures) {
    auto result = kivo::driver::read_source_file(c.path);
    ASSERT_FALSE(result) << c.path;
    EXPECT_EQ(result.error().kind(), Error::Kind::Os) << c.path;
    EXPECT_EQ(result.error().os_code(), c.code) << result.error().debug_text();
    EXPECT_EQ(result.error().path(), c.path);
  }
}

}  // namespace

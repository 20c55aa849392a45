/*
 * Drives the file-system, path and file-record host functions against real files in a scratch
 * directory. The fixture's put and get go through the standard library, so results are checked
 * against the disk and not just against another host function. Failures come back as values: -1
 * from operations that return a number, the special pointer kFailedText from text results, and
 * null from path_absolute. Successful text belongs to the caller, who releases it with host_free;
 * take does this for the calls that use kFailedText.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::fs;
using namespace kivo::runtime::path;
using namespace kivo::stdlib::io;
namespace stdfs = std::filesystem;

// A fresh directory per test, removed afterwards.
class RuntimeFs : public testing::Test {
 protected:
  // mkdtemp writes the final name over the X characters in place, so it needs the string's own
  // mutable buffer. If it fails, dir_ stays empty and gtest skips the test body.
  void SetUp() override {
    std::string pattern = (stdfs::temp_directory_path() / "kivo_fs_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { stdfs::remove_all(dir_); }

  std::string at(const std::string& name) const { return dir_ + "/" + name; }

  // The temporary stream is destroyed at the end of the statement, so the content is flushed and
  // the file closed before the next call looks at it.
  static void put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }
  // A file that cannot be opened also yields the empty text, so an empty result alone does not
  // prove that the file exists.
  static std::string get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string dir_;
};

// A text result: nullopt for the failure value -1, else its text (released).
std::optional<std::string> take(char* s) {
  // This test has to come first: the failure value is not the address of any text, so it must be
  // neither read nor released.
  if (s == kFailedText) return std::nullopt;
  EXPECT_NE(s, nullptr) << "failure must be -1, not null";
  if (s == nullptr) return std::nullopt;
  std::string text(s);
  kivo::runtime::host::host_free(s);
  return text;
}

TEST_F(RuntimeFs, whole_file_reads_and_writes) {
  std::string file = at("f.txt");
  EXPECT_EQ(fs_write(file.c_str(), "hello", 5), 0);
  EXPECT_EQ(take(fs_read_to_string(file.c_str())), "hello");
  EXPECT_EQ(fs_metadata_len(file.c_str()), 5);
  // len 0 (or a null data pointer) empties an existing file.
  EXPECT_EQ(fs_write(file.c_str(), "ignored", 0), 0);
  EXPECT_EQ(get(file), "");
  EXPECT_EQ(fs_write(file.c_str(), nullptr, 9), 0);
  EXPECT_EQ(get(file), "");

  struct Unreadable {
    const char* what;
    std::string content;
  };
  // A C string would end at the inner NUL and pass off a prefix as the whole file, so such content
  // counts as a failure. The explicit length 3 keeps the NUL in the test data for the same reason.
  const Unreadable cases[] = {
      {"invalid UTF-8", "ok\xff"},
      {"an inner NUL", std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    put(file, c.content);
    EXPECT_EQ(take(fs_read_to_string(file.c_str())), std::nullopt) << c.what;
  }
  EXPECT_EQ(take(fs_read_to_string(at("missing").c_str())), std::nullopt);
  EXPECT_EQ(take(fs_read_to_string(dir_.c_str())), std::nullopt) << "a directory is not text";
  EXPECT_EQ(fs_write(at("no/such/dir/f").c_str(), "x", 1), -1);
  EXPECT_EQ(fs_metadata_len(at("missing").c_str()), -1);
}

TEST_F(RuntimeFs, directories) {
  // This has to precede the creation of any entry, as every test starts with an empty directory.
  EXPECT_EQ(take(fs_read_dir(dir_.c_str())), "") << "an empty directory lists as the empty text";
  EXPECT_EQ(take(fs_read_dir(at("missing").c_str())), std::nullopt);

  std::string sub = at("sub");
  EXPECT_EQ(fs_create_dir(sub.c_str()), 0);
  // An existing directory is an error for fs_create_dir but a success for fs_create_dir_all, which
  // only promises that the directory is there afterwards.
  EXPECT_EQ(fs_create_dir(sub.c_str()), -1) << "exists already";
  EXPECT_EQ(fs_create_dir_all(sub.c_str()), 0) << "ends up existing";
  EXPECT_EQ(fs_create_dir(at("x/y").c_str()), -1) << "parent missing";
  EXPECT_EQ(fs_create_dir_all(at("x/y/z/").c_str()), 0);
  EXPECT_EQ(fs_is_dir(at("x/y/z").c_str()), 1);
  put(at("plain"), "p");
  EXPECT_EQ(fs_create_dir_all(at("plain").c_str()), -1) << "a file is in the way";
  EXPECT_EQ(fs_create_dir_all(at("plain/below").c_str()), -1);

  auto listing = take(fs_read_dir(dir_.c_str()));
  ASSERT_TRUE(listing);
  std::string sorted = *listing;
  std::vector<std::string> names;
  // Names arrive joined by commas in no guaranteed order, so they are split here and sorted before
  // the comparison. At the last name comma is npos, and npos - start exceeds what is left, so
  // substr takes the rest.
  for (size_t start = 0;;) {
    size_t comma = sorted.find(',', start);
    names.push_back(sorted.substr(start, comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"plain", "sub", "x"})) << "got " << *listing;

  // x still holds y/z, and a refused removal must not delete below it.
  EXPECT_EQ(fs_remove_dir(at("x").c_str()), -1) << "not empty";
  EXPECT_EQ(fs_remove_dir(sub.c_str()), 0);
  EXPECT_EQ(fs_exists(sub.c_str()), 0);
  EXPECT_EQ(fs_remove_file(at("plain").c_str()), 0);
  EXPECT_EQ(fs_remove_file(at("plain").c_str()), -1);
}

TEST_F(RuntimeFs, metadata_queries_follow_links) {
  put(at("f"), "abc");
  ASSERT_EQ(symlink(at("f").c_str(), at("link").c_str()), 0);
  // The link itself is a directory entry, but a query that follows it finds no target, so all
  // three answers are 0.
  ASSERT_EQ(symlink(at("nowhere").c_str(), at("dangling").c_str()), 0);
  struct Case {
    std::string path;
    int64_t exists, is_file, is_dir;
  };
  const Case cases[] = {
      {at("f"), 1, 1, 0},        {at("link"), 1, 1, 0}, {dir_, 1, 0, 1},
      {at("dangling"), 0, 0, 0}, {at("none"), 0, 0, 0}, {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs_exists(c.path.c_str()), c.exists) << c.path;
    EXPECT_EQ(fs_is_file(c.path.c_str()), c.is_file) << c.path;
    EXPECT_EQ(fs_is_dir(c.path.c_str()), c.is_dir) << c.path;
  }
  EXPECT_EQ(fs_exists(nullptr), 0) << "null is the empty path";
  // 3 is the size of the target's abc, not the length of the path stored in the link.
  EXPECT_EQ(fs_metadata_len(at("link").c_str()), 3);
}

TEST_F(RuntimeFs, rename_and_copy) {
  put(at("a"), "first");
  put(at("b"), "second");
  EXPECT_EQ(fs_rename(at("a").c_str(), at("b").c_str()), 0) << "replaces the target";
  EXPECT_EQ(get(at("b")), "first");
  EXPECT_EQ(fs_exists(at("a").c_str()), 0);
  EXPECT_EQ(fs_rename(at("a").c_str(), at("c").c_str()), -1);

  // 0640 differs from the 0644 that a new file gets under the common umask 022, so c would not
  // match by accident there.
  ASSERT_EQ(chmod(at("b").c_str(), 0640), 0);
  // The old content is longer than the source's five bytes, so a copy without truncation would
  // leave a visible tail.
  put(at("c"), "a much longer old content");
  EXPECT_EQ(fs_copy(at("b").c_str(), at("c").c_str()), 0);
  EXPECT_EQ(get(at("c")), "first") << "the target is truncated";
  struct stat st;
  ASSERT_EQ(stat(at("c").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "permission bits travel with the content";

  // A copy onto itself, directly or through a link, must not destroy it.
  ASSERT_EQ(symlink(at("b").c_str(), at("b_link").c_str()), 0);
  EXPECT_EQ(fs_copy(at("b").c_str(), at("b").c_str()), -1);
  // The two paths differ as text, so this case is caught only by recognising that both lead to the
  // same file.
  EXPECT_EQ(fs_copy(at("b").c_str(), at("b_link").c_str()), -1);
  EXPECT_EQ(get(at("b")), "first");

  EXPECT_EQ(fs_copy(dir_.c_str(), at("d").c_str()), -1) << "a directory is not copied";
  EXPECT_EQ(fs_copy(at("missing").c_str(), at("d").c_str()), -1);
  // Neither refused copy may leave an empty target behind.
  EXPECT_EQ(fs_exists(at("d").c_str()), 0);
}

TEST_F(RuntimeFs, canonical_paths) {
  put(at("f"), "");
  ASSERT_EQ(mkdir(at("d").c_str(), 0755), 0);
  // The expected path is resolved too, because the temporary directory may itself be reached
  // through a symbolic link.
  std::string real = stdfs::canonical(at("f")).string();
  // Step by step this enters d, leaves it, enters it again, stays, leaves and ends at f; d has to
  // exist for the steps to resolve on disk.
  std::string roundabout = at("d/../d/./../f");
  EXPECT_EQ(take(fs_canonicalize(roundabout.c_str())), real);
  char* absolute = path_absolute(roundabout.c_str());
  ASSERT_NE(absolute, nullptr);
  EXPECT_EQ(std::string(absolute), real);
  kivo::runtime::host::host_free(absolute);

  EXPECT_EQ(take(fs_canonicalize(at("missing").c_str())), std::nullopt);
  // The same failure has another signal here: null, where fs_canonicalize gives kFailedText.
  EXPECT_EQ(path_absolute(at("missing").c_str()), nullptr);
}

TEST_F(RuntimeFs, file_record_reads_and_writes_the_whole_file) {
  std::string path = at("ten");
  put(path, "0123456789");
  File* file = file_open(path.data(), path.size());
  ASSERT_NE(file, nullptr);
  char buf[16] = {};
  // Each read starts again at the beginning: there is no position.
  EXPECT_EQ(file_read(file, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Cleared so that the second comparison cannot pass on bytes left over from the first read.
  std::memset(buf, 0, sizeof buf);
  EXPECT_EQ(file_read(file, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "0123");
  // Asking for 16 bytes of a 10-byte file gives a short count, not an error.
  EXPECT_EQ(file_read(file, buf, sizeof buf), 10);

  EXPECT_EQ(file_write(file, "xy", 2), 2);
  EXPECT_EQ(get(path), "xy") << "a write replaces the whole content";
  EXPECT_EQ(file_close(file), true);
  EXPECT_EQ(file_close(nullptr), false);
  EXPECT_EQ(file_read(nullptr, buf, 4), -1);
  EXPECT_EQ(file_write(nullptr, "x", 1), -1);

  // The record keeps the path by length, so a NUL inside it names no file
  // (it would otherwise reach the prefix before the NUL).
  std::string with_nul = path + std::string("\0.bak", 5);
  File* odd = file_open(with_nul.data(), with_nul.size());
  EXPECT_EQ(file_write(odd, "zz", 2), -1);
  EXPECT_EQ(file_read(odd, buf, 4), -1);
  EXPECT_EQ(get(path), "xy");
  file_close(odd);

  // Opening does not require the file to exist; its absence shows only at the read. The path
  // strings are temporaries that end with this statement, so the record cannot depend on the
  // caller's buffer.
  File* missing = file_open(at("none").data(), at("none").size());
  EXPECT_EQ(file_read(missing, buf, 4), -1);
  EXPECT_EQ(file_write(missing, "new", 3), 3) << "a write creates the file";
  EXPECT_EQ(get(at("none")), "new");
  file_close(missing);
}

}  // namespace

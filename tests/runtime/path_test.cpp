/*
 * Checks the runtime's path text operations against tables of inputs and expected results. A row
 * names an operation, apply calls the matching function, and take turns the returned host string
 * into an optional, so a null result and an empty text stay distinct. Further tests cover the
 * queries that return a number or hand back their argument, and input that is not valid UTF-8.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/host.hpp"

namespace {

using namespace kivo::runtime::path;

// Takes a host-string result: nullopt for null, else its text (released).
std::optional<std::string> take(char* s) {
  // Null has to leave here, because a std::string cannot be built from a null pointer.
  if (s == nullptr) return std::nullopt;
  // The text is copied out first, since s must not be read after host_free.
  std::string text(s);
  kivo::runtime::host::host_free(s);
  return text;
}

std::string show(const std::optional<std::string>& s) { return s ? '"' + *s + '"' : "null"; }

// For the one-operand operations b is null and apply ignores it. For join and set_extension it is
// the second argument. An empty expected means the function returns null, not "".
struct Case {
  const char* op;
  const char* a;
  const char* b;
  std::optional<std::string> expected;
};

std::optional<std::string> apply(const Case& c) {
  std::string op = c.op;
  if (op == "extension") return take(path_extension(c.a));
  if (op == "file_name") return take(path_file_name(c.a));
  if (op == "parent") return take(path_parent(c.a));
  if (op == "join") return take(path_join(c.a, c.b));
  if (op == "set_extension") return take(path_set_extension(c.a, c.b));
  // Without this failure a misspelt op would pass unnoticed in a row that expects null.
  ADD_FAILURE() << "unknown op " << op;
  return std::nullopt;
}

TEST(RuntimePath, components_decide_every_text_operation) {
  // Null and "" are different answers: "notes." has an extension that is empty, while ".profile"
  // has none.
  const std::optional<std::string> null;
  const Case cases[] = {
      {"extension", "archive.tar.gz", nullptr, "gz"},
      {"extension", ".profile", nullptr, null},
      {"extension", "notes.", nullptr, ""},
      {"extension", "dir.d/file", nullptr, null},
      {"extension", "a/b.txt/", nullptr, "txt"},
      {"extension", "..x", nullptr, "x"},
      {"extension", "a/..", nullptr, null},
      {"extension", nullptr, nullptr, null},
      {"file_name", "/usr/bin/", nullptr, "bin"},
      {"file_name", "a/..", nullptr, null},
      {"file_name", "/", nullptr, null},
      {"file_name", "a/b/.", nullptr, "b"},
      {"file_name", ".", nullptr, null},
      {"file_name", "", nullptr, null},
      {"parent", "/a/b", nullptr, "/a"},
      {"parent", "a", nullptr, ""},
      {"parent", "/", nullptr, null},
      {"parent", "a/b/", nullptr, "a"},
      {"parent", "/a", nullptr, "/"},
      {"parent", "a/./b", nullptr, "a"},
      {"parent", "./b", nullptr, "."},
      {"parent", "a/..", nullptr, "a"},
      {"parent", "", nullptr, null},
      {"parent", nullptr, nullptr, null},
      {"join", "a", "b", "a/b"},
      {"join", "a/", "b", "a/b"},
      {"join", "a", "/b", "/b"},
      {"join", "", "b", "b"},
      {"join", "a", "", "a/"},
      {"join", nullptr, "b", "b"},
      {"set_extension", "a/b.tar.gz", "bz2", "a/b.tar.bz2"},
      {"set_extension", ".profile", "txt", ".profile.txt"},
      {"set_extension", "dir/", "txt", "dir.txt"},
      {"set_extension", "a/b.txt", "", "a/b"},
      {"set_extension", "a/b.txt", nullptr, "a/b"},
      {"set_extension", "/", "txt", "/"},
      {"set_extension", "a/..", "txt", "a/.."},
      // An extension with a separator cannot be set.
      {"set_extension", "a/b.txt", "x/y", null},
  };
  for (const Case& c : cases) {
    auto got = apply(c);
    // Streaming a null const char* is not allowed, so a null operand is printed as a word.
    EXPECT_EQ(got, c.expected) << c.op << "(" << (c.a ? c.a : "null") << ", "
                               << (c.b ? c.b : "null") << "): expected " << show(c.expected)
                               << ", got " << show(got);
  }
}

TEST(RuntimePath, extension_tests_and_absolute_paths) {
  struct Truth {
    const char* p;
    // Null asks whether there is an extension at all, so "x." gives 1 and "x" gives 0.
    const char* ext;
    int64_t has_extension;
  };
  const Truth cases[] = {
      {"x.txt", "txt", 1}, {"x", nullptr, 0},     {"x.", nullptr, 1},
      {"x.", "", 1},       {"x.txt", "TXT", 0},   {".profile", "profile", 0},
  };
  for (const Truth& c : cases) {
    EXPECT_EQ(path_has_extension(c.p, c.ext), c.has_extension)
        << c.p << " with " << (c.ext ? c.ext : "null");
  }
  EXPECT_EQ(path_is_absolute("/a"), 1);
  EXPECT_EQ(path_is_absolute("a/b"), 0);
  EXPECT_EQ(path_is_absolute(nullptr), 0);
  const char* p = "some/path";
  // EXPECT_EQ on two char pointers compares the addresses, not the text.
  EXPECT_EQ(path_as_str(p), p) << "path_as_str must hand back its argument, not a copy";
}

TEST(RuntimePath, invalid_utf8_is_read_leniently) {
  // "a\xff.b\xfe": each bad byte becomes U+FFFD before the path is split.
  EXPECT_EQ(take(path_extension("a\xff.b\xfe")), "b\xEF\xBF\xBD");
  EXPECT_EQ(take(path_file_name("d/\xff")), "\xEF\xBF\xBD");
}

}  // namespace

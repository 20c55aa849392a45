// The cache file a resolver reads when created and writes when destroyed.
// Its own binary: the specialization cache is process-wide, and these tests
// need to know exactly what it holds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "middle/resolver/resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

using kivo::middle::resolver::Resolver;
using kivo::middle::specialization::lookup_specialization;
using kivo::middle::specialization::MonoKey;

const char* const kFile = ".kivo_specialization_cache.json";
const std::string kEmpty = "{\n  \"entries\": {}\n}";

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class CacheFile : public kivo::test::InTempDir {};

// Runs first (gtest keeps declaration order): nothing is recorded yet.
TEST_F(CacheFile, EmptyCacheIsWrittenAsNineteenBytes) {
  { Resolver r; }
  EXPECT_EQ(read(kFile), kEmpty);
  EXPECT_EQ(kEmpty.size(), 19u);
  { Resolver r; }
  EXPECT_EQ(read(kFile), kEmpty);
}

TEST_F(CacheFile, UnreadableFilesArePassedOver) {
  const std::string entry = R"({"[\"bad\",\"i64\"]": {"instance_name": "bad_inst_i64", "cache_safe": true}})";
  struct Case {
    std::string what;
    std::string text;
  };
  const Case cases[] = {
      {"no entries member", R"({"other": )" + entry + "}"},
      {"entries twice", R"({"entries": )" + entry + R"(, "entries": {}})"},
      {"trailing text", R"({"entries": )" + entry + "} x"},
      {"malformed", R"({"entries": )" + entry},
      {"not UTF-8", "{\"entries\": {}, \"x\": \"\xff\"}"},
  };
  for (const auto& c : cases) {
    write(kFile, c.text);
    { Resolver r; }
    EXPECT_FALSE(lookup_specialization(MonoKey{"bad", {"i64"}}).has_value()) << c.what;
  }
  std::filesystem::remove(kFile);
  { Resolver r; }
  EXPECT_TRUE(std::filesystem::exists(kFile));
}

TEST_F(CacheFile, RecordedEntrySurvivesWriteAndRead) {
  write(kFile, R"({"note": [1, 2], "entries": {}})");
  {
    Resolver r;
    r.record_mono(MonoKey{"keep", {"i64", "u16"}}, {});
  }
  // No temporary left beside the file.
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(".")) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 1u);

  // The file alone brings the entry back: rewrite it under another name and
  // read it with a fresh resolver.
  std::string text = read(kFile);
  for (size_t pos; (pos = text.find("keep")) != std::string::npos;) text.replace(pos, 4, "back");
  write(kFile, text);
  { Resolver r; }
  auto entry = lookup_specialization(MonoKey{"back", {"i64", "u16"}});
  ASSERT_TRUE(entry.has_value()) << text;
  EXPECT_EQ(entry->instance_name, "back_inst_i64_u16");
  EXPECT_FALSE(entry->cache_safe);
}

TEST_F(CacheFile, UnwritablePlaceIsNoFailure) {
  // A directory where the file should be: neither reading nor replacing works.
  std::filesystem::create_directory(kFile);
  { Resolver r; }
  EXPECT_TRUE(std::filesystem::is_directory(kFile));
  std::filesystem::remove(kFile);

  if (::geteuid() == 0) return;  // root ignores directory permissions
  ::chmod(dir_.c_str(), 0555);
  { Resolver r; }
  EXPECT_FALSE(std::filesystem::exists(kFile));
  ::chmod(dir_.c_str(), 0755);
}

}  // namespace

// The cache file's reader records into the process-wide table, so this runs
// in its own process, inside a temporary directory of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "middle/specialization.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kivo::middle::specialization;

// Gives each test an empty directory as its working directory, where the cache file is read and
// written under its plain name. The specialization table is not reset between tests, so entries
// recorded by one are still there in the next. For that reason each test uses function names of
// its own.
class SpecializationFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kivo_spec_file_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, so the process never stands in a directory that is
    // gone.
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  // The stream is a temporary that is flushed and closed at the end of the statement, so a load
  // right after it sees all the bytes.
  static void write(const std::string& bytes) { std::ofstream(std::string(kCacheFileName), std::ios::binary) << bytes; }
  static std::string read() {
    std::ifstream in{std::string(kCacheFileName), std::ios::binary};
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
  fs::path previous_;
};

TEST_F(SpecializationFile, EmptyTableAndOneEntryAreWrittenExactly) {
  EXPECT_EQ(render_cache_file({}), "{\n  \"entries\": {}\n}");
  // This saves the process-wide table, which is empty only while no earlier test has recorded
  // anything, so this test must run first.
  save_cache_file();
  EXPECT_EQ(read(), "{\n  \"entries\": {}\n}");
  EXPECT_EQ(read().size(), 19u);
  load_cache_file();
  EXPECT_FALSE(lookup_specialization({"add", {"i64"}}));

  // Each member name is itself a JSON array written as text, the function name first and its type
  // arguments after it. Its quotes are therefore escaped once more inside the file.
  const std::string one =
      "{\n  \"entries\": {\n    \"[\\\"add\\\",\\\"i64\\\"]\": {\n      \"instance_name\": \"add_inst_i64\",\n"
      "      \"cache_safe\": true\n    }\n  }\n}";
  EXPECT_EQ(render_cache_file({{{"add", {"i64"}}, {"add_inst_i64", true}}}), one);
  auto parsed = parse_cache_file(one);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 1u);
}

// The last part of the list holds the collision: "a" with {"b_c"} and "a" with {"b", "c"} share
// the instance name a_inst_b_c. As arrays, ["a","b_c"] and ["a","b","c"], the keys stay apart, so
// neither entry overwrites the other.
TEST_F(SpecializationFile, KeysRoundTripWhereMangledNamesCollide) {
  CacheEntries entries = {
      {{"f", {"Result_i64", "&str"}}, {"f_inst_Result_i64_&str", true}},
      {{"m::add", {"i64"}}, {"m::add_inst_i64", true}},
      {{"a_b", {}}, {"a_b", true}},
      {{"a", {"b_c"}}, {"a_inst_b_c", false}},
      {{"a", {"b", "c"}}, {"a_inst_b_c", false}},
      {{"q\"uote\\", {"\xC3\xA9", "\n"}}, {"x", true}},
  };
  std::string text = render_cache_file(entries);
  auto back = parse_cache_file(text);
  ASSERT_TRUE(back) << text;
  EXPECT_EQ(*back, entries) << text;
  // Rendering what was parsed must give the same bytes, so a load followed by a save does not
  // alter the text.
  EXPECT_EQ(render_cache_file(*back), text);

  // Bytes that are not UTF-8 cannot round-trip, but rendering them must not throw.
  std::string odd;
  // 0xff never occurs in UTF-8, and 0xc3 opens a two-byte sequence that is missing its second
  // byte.
  EXPECT_NO_THROW(odd = render_cache_file({{{"bad\xff", {"\xc3"}}, {"bad\xff", true}}}));
  EXPECT_TRUE(parse_cache_file(odd)) << odd;
}

TEST_F(SpecializationFile, RefusedFilesLeaveTheTableAsItWas) {
  record_specialization({"kept", {"i64"}}, {"kept_inst_i64", true});
  // This entry is valid by itself. Cases place it in broken surroundings, so a reader that
  // recorded entries before checking the whole file would be caught by a lookup of "bad".
  const std::string entry = R"("[\"bad\"]": {"instance_name": "bad_inst", "cache_safe": true})";
  struct Case {
    std::string name;
    std::optional<std::string> bytes;  // nullopt: no file
  };
  const Case cases[] = {
      {"no file", std::nullopt},
      {"not UTF-8", "\xff"},
      {"not JSON", "nope"},
      {"byte-order mark", "\xEF\xBB\xBF{\"entries\": {" + entry + "}}"},
      {"text after the object", "{\"entries\": {" + entry + "}} x"},
      {"no entries member", "{}"},
      {"other members only", R"({"other": 1})"},
      {"entries twice", "{\"entries\": {" + entry + "}, \"entries\": {}}"},
      {"entries not an object", R"({"entries": []})"},
      {"top level not an object", "[{\"entries\": {}}]"},
      {"entry without cache_safe", R"({"entries": {"[\"bad\"]": {"instance_name": "bad_inst"}}})"},
      {"cache_safe not a boolean", R"({"entries": {"[\"bad\"]": {"instance_name": "b", "cache_safe": 1}}})"},
      {"member name not an array", R"({"entries": {"bad": {"instance_name": "b", "cache_safe": true}}})"},
      {"member name an empty array", R"({"entries": {"[]": {"instance_name": "b", "cache_safe": true}}})"},
      {"member name with a number", R"({"entries": {"[\"f\", 1]": {"instance_name": "b", "cache_safe": true}}})"},
      {"one bad entry spoils all", "{\"entries\": {" + entry + R"(, "[1]": {"instance_name": "b", "cache_safe": true}}})"},
  };
  for (const auto& c : cases) {
    // Without this, a case that has no file would load the one left by the case before it.
    fs::remove(kCacheFileName);
    if (c.bytes) write(*c.bytes);
    load_cache_file();
    EXPECT_FALSE(lookup_specialization({"bad", {}})) << c.name;
    // A refused file must not clear or change what was recorded earlier either.
    EXPECT_EQ(lookup_specialization({"kept", {"i64"}}), (MonoValue{"kept_inst_i64", true})) << c.name;
  }
}

TEST_F(SpecializationFile, AcceptedFileReplacesOnlyItsKeys) {
  record_specialization({"mine", {}}, {"mine", true});
  record_specialization({"theirs", {}}, {"old", false});
  // Blanks around the object and unknown members, both beside "entries" and inside an entry, do
  // not make the reader refuse the file.
  write(R"(  {"entries": {"[\"theirs\"]": {"instance_name": "new", "cache_safe": true, "extra": [1, {"y": null}]}},
        "x": [1, {"y": null}]}  )");
  load_cache_file();
  EXPECT_EQ(lookup_specialization({"mine", {}}), (MonoValue{"mine", true}));
  EXPECT_EQ(lookup_specialization({"theirs", {}}), (MonoValue{"new", true}));

  // An accepted file without entries removes nothing: loading merges into the table and does not
  // replace it.
  write(R"({"entries": {}, "x": [1, {"y": null}]})");
  load_cache_file();
  EXPECT_EQ(lookup_specialization({"theirs", {}}), (MonoValue{"new", true}));
}

TEST_F(SpecializationFile, SavedTableReadsBack) {
  record_specialization({"saved", {"&str", "Map_i64_str"}}, {"saved_inst_&str_Map_i64_str", true});
  save_cache_file();
  auto back = parse_cache_file(read());
  ASSERT_TRUE(back);
  // Looks up one key and does not compare the whole table, because entries from earlier tests may
  // have been saved along with it.
  EXPECT_EQ(back->at(MonoKey{"saved", {"&str", "Map_i64_str"}}), (MonoValue{"saved_inst_&str_Map_i64_str", true}));
}

// A cache file kept elsewhere and linked into the project gets the new
// table; the link stays.
TEST_F(SpecializationFile, SaveThroughALinkKeepsTheLink) {
  record_specialization({"linked", {"i64"}}, {"linked_inst_i64", true});
  fs::create_directory("real");
  std::ofstream("real/cache.json") << "{\"entries\": {}}";
  // The target is relative, so it is resolved from the directory holding the link.
  fs::create_symlink("real/cache.json", kCacheFileName);
  // Renaming a new file over the link's own name would turn the link into a regular file and leave
  // real/cache.json out of date.
  save_cache_file();
  EXPECT_TRUE(fs::is_symlink(kCacheFileName));
  std::ifstream in("real/cache.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto back = parse_cache_file(text.str());
  ASSERT_TRUE(back) << text.str();
  EXPECT_EQ(back->at(MonoKey{"linked", {"i64"}}), (MonoValue{"linked_inst_i64", true}));
}

TEST_F(SpecializationFile, FailedSaveLeavesNoTrace) {
  record_specialization({"s", {}}, {"s", true});
  // A directory cannot be replaced by renaming a file over it, which makes the save fail at a
  // point where a temporary may already exist.
  fs::create_directory("target");
  std::ofstream("target/inside") << "keep";
  save_cache_file("target");
  EXPECT_TRUE(fs::is_directory("target"));
  std::ifstream in("target/inside");
  std::string content;
  in >> content;
  EXPECT_EQ(content, "keep");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  // The listing would show a temporary left behind next to the target.
  EXPECT_EQ(names, std::vector<std::string>{"target"});

  // An old file survives a save into a directory that cannot take the temporary.
  save_cache_file("missing_dir/cache.json");
  // The save must not create the parent directory to make itself succeed.
  EXPECT_FALSE(fs::exists("missing_dir"));
}

// A save of a table the file already holds leaves the file alone (the same
// inode: nothing was renamed over it); a changed table is written.
TEST_F(SpecializationFile, UnchangedTableIsNotWrittenAgain) {
  // Gives 0 when there is no file, which the assertion after the first save rules out before
  // inodes are compared.
  auto inode = [] {
    struct stat st {};
    return ::stat(std::string(kCacheFileName).c_str(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  record_specialization({"steady", {"i64"}}, {"steady_inst_i64", true});
  save_cache_file();
  const std::string first = read();
  const ino_t written = inode();
  ASSERT_NE(written, ino_t{0});
  save_cache_file();
  EXPECT_EQ(inode(), written) << "the second save of an unchanged table replaced the file";
  EXPECT_EQ(read(), first);
  // Loading the same entries puts equal values in the table, which must not count as a change.
  load_cache_file();
  save_cache_file();
  EXPECT_EQ(inode(), written) << "a save after reading the file back replaced it";

  // A new entry makes the table differ from the file, so this save has to write. The content is
  // checked, not the inode.
  record_specialization({"fresh", {}}, {"fresh", false});
  save_cache_file();
  auto back = parse_cache_file(read());
  ASSERT_TRUE(back) << read();
  EXPECT_EQ(back->at(MonoKey{"fresh", {}}), (MonoValue{"fresh", false})) << read();
}

// Reading the same file again still restores the file's values over ones
// recorded since, and picks up a file changed by someone else.
TEST_F(SpecializationFile, RereadingTheSameFileStillApplies) {
  write(R"({"entries": {"[\"again\"]": {"instance_name": "from_file", "cache_safe": true}}})");
  load_cache_file();
  EXPECT_EQ(lookup_specialization({"again", {}}), (MonoValue{"from_file", true}));
  // The table now differs from a file that has not changed. A load that skipped files it had
  // already read would leave "recorded" in place.
  record_specialization({"again", {}}, {"recorded", false});
  load_cache_file();
  EXPECT_EQ(lookup_specialization({"again", {}}), (MonoValue{"from_file", true}));

  write(R"({"entries": {"[\"again\"]": {"instance_name": "edited", "cache_safe": true}}})");
  load_cache_file();
  EXPECT_EQ(lookup_specialization({"again", {}}), (MonoValue{"edited", true}));
}

}  // namespace

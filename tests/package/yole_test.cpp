#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "diagnostics/env_guard.hpp"
#include "package/manifest.hpp"
#include "package/yole_integration.hpp"
#include "support/file.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::package::dependency::Version;
using kivo::package::yole_integration::OutdatedDependency;
using kivo::package::yole_integration::PackageInfo;
using kivo::package::yole_integration::YoleClient;
using kivo::testing::EnvGuard;

// Falls back to the usual system directories when PATH is unset, because the script still has to
// find mkdir and cat.
std::string original_path() {
  const char* p = std::getenv("PATH");
  return p ? p : "/usr/bin:/bin";
}

// A temporary directory with a fake `yole` in bin/ that records its
// arguments (one per line, in "argv") and replays "stdout", "stderr" and
// "exit" when present. With "make_install_dir" present, `install` leaves the
// directory the real tool would. PATH and the cache directory point here.
class FakeYole {
 public:
  // The order matters: mkdtemp rewrites the X's of the pattern in place, so it needs a mutable
  // string, and the directories and script must exist before PATH leads to them.
  FakeYole() {
    std::string pattern = (fs::temp_directory_path() / "kivo-yole-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(root_ / "bin");
    // The root is written into the script, so it finds its control files from any working
    // directory. "argv" is truncated on each run and holds the last call only. For `install x
    // --version 1.2.0` the fourth argument is 1.2.0 and names the directory; for `install x` it is
    // missing and "latest" is used. The kill comes after the replayed output, so stderr is already
    // written when the script dies.
    write("bin/yole",
          "#!/bin/sh\n"
          "dir='" + root_.string() + "'\n"
          "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$dir/argv\"\n"
          "if [ -f \"$dir/make_install_dir\" ] && [ \"$1\" = install ]; then\n"
          "  mkdir -p \"$dir/cache/kivo/yole/packages/$2/${4:-latest}\"\n"
          "fi\n"
          "if [ -f \"$dir/stdout\" ]; then cat \"$dir/stdout\"; fi\n"
          "if [ -f \"$dir/stderr\" ]; then cat \"$dir/stderr\" >&2; fi\n"
          "if [ -f \"$dir/signal\" ]; then kill -9 $$; fi\n"
          "code=0\n"
          "if [ -f \"$dir/exit\" ]; then read code < \"$dir/exit\"; fi\n"
          "exit \"$code\"\n");
    ::chmod((root_ / "bin/yole").c_str(), 0755);
    // The fake's bin goes first so it wins over an installed yole, while the rest of the path
    // keeps the commands the script calls reachable.
    path_.emplace("PATH", (root_ / "bin").string() + ":" + original_path());
    cache_.emplace("XDG_CACHE_HOME", (root_ / "cache").string());
  }
  // The guards are ended by hand because members are destroyed only after this body, when the tree
  // their values name would already be gone.
  ~FakeYole() {
    path_.reset();
    cache_.reset();
    fs::remove_all(root_);
  }

  const fs::path& root() const { return root_; }
  // ASSERT_TRUE returns from this helper only. A failed write is recorded as a test failure, but
  // the calling test carries on.
  void write(const std::string& rel, const std::string& text) const {
    ASSERT_TRUE(kivo::support::write_file_atomically(root_ / rel, text).ok()) << rel;
  }
  // A failed read becomes a plain marker string, so tests can compare against "<absent>" without
  // handling an error.
  std::string read(const std::string& rel) const {
    auto text = kivo::support::read_file(root_ / rel);
    return text.ok() ? *text : "<absent>";
  }
  // The arguments of the last run, one per line, or "<absent>" when it never ran.
  std::string argv() const { return read("argv"); }

  // Uses EXPECT_TRUE because the ASSERT macros need a function returning void. After a failure the
  // test continues with a default client rather than reading a value that is not there.
  YoleClient client() const {
    auto c = YoleClient::new_();
    EXPECT_TRUE(c.ok()) << c.error();
    return c.ok() ? std::move(c).value() : YoleClient{};
  }

 private:
  fs::path root_;
  // Optional so that the guards can start after the tree is built and end before it is removed.
  std::optional<EnvGuard> path_, cache_;
};

TEST(PackageYole, CreationFindsTheToolAndMakesTheCacheDirectory) {
  FakeYole fake;
  YoleClient c = fake.client();
  EXPECT_EQ(c.yole_path, fake.root() / "bin/yole");
  EXPECT_EQ(c.cache_dir, fake.root() / "cache/kivo/yole");
  EXPECT_TRUE(fs::is_directory(c.cache_dir));
  EXPECT_TRUE(c.packages.empty());
}

TEST(PackageYole, CreationFailures) {
  FakeYole fake;
  // Decoys for the lookup: a directory without the tool, a directory whose "yole" is itself a
  // directory, and a script that is not executable. The plain file "file" later serves as a cache
  // root under which no directory can be made.
  fs::create_directories(fake.root() / "empty");
  fs::create_directories(fake.root() / "dir_named/yole");
  fs::create_directories(fake.root() / "not_exec");
  fake.write("not_exec/yole", "#!/bin/sh\n");
  fake.write("file", "");
  const std::string bin = (fake.root() / "bin").string();
  const std::string root = fake.root().string();
  struct Case {
    std::string label;
    std::optional<std::string> path, xdg, home;
    std::string expected;
  };
  // Each row gives PATH, XDG_CACHE_HOME and HOME, where nullopt means the variable is unset. The
  // last row expects error 20, since "file" is a regular file used as a parent directory.
  const Case cases[] = {
      {"no yole on PATH", root + "/empty", root + "/cache", root, "Yole executable not found in PATH"},
      {"PATH unset", std::nullopt, root + "/cache", root, "Yole executable not found in PATH"},
      {"a directory and a file without execute bit are not the tool",
       root + "/dir_named:" + root + "/not_exec", root + "/cache", root, "Yole executable not found in PATH"},
      {"no cache directory known", bin, std::nullopt, std::nullopt, "Could not determine cache directory"},
      {"relative XDG_CACHE_HOME is ignored", bin, "relative", std::nullopt, "Could not determine cache directory"},
      {"cache under a file", bin, root + "/file", root,
       "Failed to create cache directory: Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    // Scoped to one pass of the loop, so a row's environment is undone before the next row sets
    // its own.
    EnvGuard path("PATH", c.path), xdg("XDG_CACHE_HOME", c.xdg), home("HOME", c.home);
    auto client = YoleClient::new_();
    ASSERT_FALSE(client.ok()) << c.label;
    EXPECT_EQ(client.error(), c.expected) << c.label;
    // The first three rows name a usable cache root, so this shows that the tool is looked up
    // before a directory is created.
    EXPECT_FALSE(fs::exists(fake.root() / "cache")) << c.label;
  }
  {
    // The same decoys come before the real bin directory, so the search must pass over them
    // instead of stopping. With a relative XDG_CACHE_HOME the cache falls back to .cache under
    // HOME.
    EnvGuard path("PATH", root + "/dir_named:" + root + "/not_exec:" + bin);
    EnvGuard xdg("XDG_CACHE_HOME", "relative");
    EnvGuard home("HOME", root + "/home");
    auto client = YoleClient::new_();
    ASSERT_TRUE(client.ok()) << client.error();
    EXPECT_EQ(client->yole_path, fake.root() / "bin/yole");
    EXPECT_EQ(client->cache_dir, fake.root() / "home/.cache/kivo/yole");
  }
}

TEST(PackageYole, ManifestCommandsRunTheirArgumentsAndReport) {
  using Op = kivo::package::Status (YoleClient::*)(const std::string&, std::ostream&) const;
  struct Case {
    Op op;
    std::string argv;
    std::string printed;
  };
  // The space in "my dir" checks argument passing: the script prints one argument per line, so a
  // split path would show up as two lines. No such manifest is created, as the fake tool never
  // opens it.
  const Case cases[] = {
      {&YoleClient::build_package, "build\n--manifest-path\nmy dir/Cargo.toml\n",
       "Building package...\nBuild completed successfully\n"},
      {&YoleClient::generate_docs, "doc\n--manifest-path\nmy dir/Cargo.toml\n--open\n",
       "Generating documentation...\nDocumentation generated successfully\n"},
      {&YoleClient::update_dependencies, "update\n--manifest-path\nmy dir/Cargo.toml\n",
       "Updating dependencies...\nDependencies updated successfully\n"},
      {&YoleClient::publish, "publish\n--manifest-path\nmy dir/Cargo.toml\n",
       "Publishing package...\nPackage published successfully\n"},
      {&YoleClient::run_tests, "test\n--manifest-path\nmy dir/Cargo.toml\n",
       "Running tests...\nTests completed successfully\n"},
  };
  FakeYole fake;
  const YoleClient c = fake.client();
  for (const Case& k : cases) {
    std::ostringstream out;
    // The parentheses are required, since a call binds tighter than the member pointer operator.
    auto r = (c.*k.op)("my dir/Cargo.toml", out);
    EXPECT_TRUE(r.ok()) << k.argv << (r.ok() ? "" : r.error());
    EXPECT_EQ(fake.argv(), k.argv);
    EXPECT_EQ(out.str(), k.printed);
  }
}

TEST(PackageYole, FailuresCarryStandardErrorOrTheSystemError) {
  FakeYole fake;
  const YoleClient c = fake.client();
  struct Case {
    std::string label;
    std::string exit_code, stderr_text;
    bool signal;
    std::string expected;
  };
  // The signal row sets exit code 0 on purpose: the script dies before reaching its exit, so
  // failure has to come from the signal alone. The byte ff is not valid UTF-8 and is expected back
  // as the replacement character, ef bf bd. The space after each hex escape ends it; a following
  // letter b would be read as another digit.
  const Case cases[] = {
      {"exit 1, nothing on stderr", "1", "", false, "yole build failed: "},
      {"exit 3 with a message", "3", "no manifest\n", false, "yole build failed: no manifest\n"},
      {"stderr not UTF-8", "1", "bad \xff byte", false, "yole build failed: bad \xef\xbf\xbd byte"},
      {"ended by a signal", "0", "dying", true, "yole build failed: dying"},
  };
  for (const Case& k : cases) {
    fake.write("exit", k.exit_code + "\n");
    fake.write("stderr", k.stderr_text);
    fake.write("stdout", "ignored output\n");
    if (k.signal) fake.write("signal", "");
    std::ostringstream out;
    auto r = c.build_package("Cargo.toml", out);
    ASSERT_FALSE(r.ok()) << k.label;
    EXPECT_EQ(r.error(), k.expected) << k.label;
    // The opening line is printed before the tool runs, and neither the success line nor the
    // tool's stdout may follow it on failure.
    EXPECT_EQ(out.str(), "Building package...\n") << k.label;
    // Most rows have no such file; remove then just returns false, so no check is needed.
    fs::remove(fake.root() / "signal");
  }

  // The client keeps the path it found at creation, so deleting the script now makes the start
  // itself fail with the system's error 2 rather than a lookup error.
  fs::remove(fake.root() / "bin/yole");
  std::ostringstream out;
  auto gone = c.generate_docs("Cargo.toml", out);
  ASSERT_FALSE(gone.ok());
  EXPECT_EQ(gone.error(), "Failed to run yole doc: No such file or directory (os error 2)");
}

TEST(PackageYole, OutdatedRowsAreWordsOneTwoAndFour) {
  FakeYole fake;
  const YoleClient c = fake.client();
  struct Case {
    std::string output;
    std::vector<OutdatedDependency> expected;
  };
  // In the first row the heading is dropped, alpha yields words one, two and four, and beta is
  // dropped for having three words. In the second, tabs, repeated spaces, carriage returns, a
  // fifth word and a blank line must not disturb the result.
  const Case cases[] = {
      {"Name Current Wanted Latest\nalpha 1.0.1 1.0.2 1.1.0\nbeta 1 2\n",
       {{"alpha", "1.0.1", "1.1.0"}}},
      // The first line goes even when it is a row.
      {"alpha 1.0.1 1.0.2 1.1.0\r\n  beta\t0.1  0.2 0.3 extra\r\n\r\n", {{"beta", "0.1", "0.3"}}},
      {"", {}},
  };
  for (const Case& k : cases) {
    fake.write("stdout", k.output);
    std::ostringstream out;
    auto rows = c.check_outdated("Cargo.toml", out);
    ASSERT_TRUE(rows.ok()) << rows.error();
    EXPECT_EQ(*rows, k.expected) << k.output;
    EXPECT_EQ(fake.argv(), "outdated\n--manifest-path\nCargo.toml\n");
    EXPECT_EQ(out.str(), "Checking for outdated dependencies...\n");
  }
}

// Flattens a result into one string, so a single comparison covers names, versions, descriptions
// and order. A missing description shows as "-".
std::string describe(const std::vector<PackageInfo>& infos) {
  std::string out;
  for (const PackageInfo& i : infos) {
    out += i.name + " " + i.latest_version.to_version_string() + " [" + i.description.value_or("-") + "];";
  }
  return out;
}

TEST(PackageYole, SearchParsesTheToolsListing) {
  FakeYole fake;
  const YoleClient c = fake.client();
  // Rows that cannot be used are skipped without failing the search: blank ones, "lonely" with no
  // version, and "broken" whose version does not parse. Runs of spaces in a description shrink to
  // one, so "A small   demo" comes back as "A small demo".
  fake.write("stdout",
             "NAME VERSION DESCRIPTION\n"
             "demo 0.3.0 A small   demo\n"
             "\n"
             "   \t\n"
             "lonely\n"
             "broken not-a-version text\n"
             "  NAME 1.0.0 indented header is data\n"
             "bare 1.2.3\n");
  auto found = c.search("de mo");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(describe(*found), "demo 0.3.0 [A small demo];NAME 1.0.0 [indented header is data];bare 1.2.3 [-];");
  EXPECT_EQ(fake.argv(), "search\nde mo\n");

  // An empty query is still passed on as an empty argument, unlike an empty name given to install,
  // which is refused.
  auto empty = c.search("");
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_EQ(fake.argv(), "search\n\n");
}

TEST(PackageYole, SearchAnswersFromTheTableFirst) {
  FakeYole fake;
  YoleClient c = fake.client();
  // The version text must parse, because the result is dereferenced unchecked.
  auto info = [](std::string name, std::string version, uint64_t downloads) {
    PackageInfo i = PackageInfo::new_(name, *Version::parse(version));
    i.downloads = downloads;
    return i;
  };
  // The expected result has one entry per matching key, taken from the front of its list, with
  // downloads 10, 5 and 5. The 900 downloads of the second json-fast entry do not lift it above
  // json, json-empty has nothing to offer, and toml does not match despite its 1000.
  c.packages.insert_or_assign("json-fast", {info("json-fast", "1.0.0", 5), info("json-fast", "0.9.0", 900)});
  c.packages.insert_or_assign("json", {info("json", "2.0.0", 10)});
  c.packages.insert_or_assign("json-old", {info("json-old", "0.1.0", 5)});
  c.packages.insert_or_assign("json-empty", {});
  c.packages.insert_or_assign("toml", {info("toml", "1.0.0", 1000)});
  auto found = c.search("json");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(describe(*found), "json 2.0.0 [-];json-fast 1.0.0 [-];json-old 0.1.0 [-];");
  // The script creates "argv" whenever it runs, so its absence proves the table alone gave the
  // answer.
  EXPECT_EQ(fake.argv(), "<absent>");
}

TEST(PackageYole, CallerTextStaysOneArgument) {
  FakeYole fake;
  const YoleClient c = fake.client();
  // Were this text handed to a shell, touch would create "y"; both the working directory and the
  // fixture root are checked for it.
  auto found = c.search("a b; touch y");
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_EQ(fake.argv(), "search\na b; touch y\n");
  EXPECT_FALSE(fs::exists("y"));
  EXPECT_FALSE(fs::exists(fake.root() / "y"));

  struct Case {
    bool install;
    std::string text;
  };
  // A leading dash would be taken for an option by the tool. For install, an empty name or one
  // with a slash is refused too, as the name becomes part of a path under the cache.
  const Case refused[] = {{true, "-rf"}, {true, "--version"}, {true, ""}, {true, "a/b"}, {true, "../x"},
                          {false, "-x"}, {false, "--help"}};
  for (const Case& k : refused) {
    std::ostringstream out;
    std::string error;
    if (k.install) {
      auto r = c.install(k.text, std::nullopt, out);
      error = r.ok() ? "ok" : r.error();
    } else {
      auto r = c.search(k.text);
      error = r.ok() ? "ok" : r.error();
    }
    EXPECT_EQ(error, "Invalid package name: " + k.text);
    EXPECT_EQ(out.str(), "") << k.text;
    // Still the arguments of the search above, since another run would have overwritten them.
    EXPECT_EQ(fake.argv(), "search\na b; touch y\n") << k.text << " must not run the tool";
  }
}

TEST(PackageYole, InstallExpectsTheToolsDirectory) {
  FakeYole fake;
  const YoleClient c = fake.client();
  fake.write("make_install_dir", "");
  struct Case {
    std::optional<std::string> version;
    std::string argv;
    std::string directory;
  };
  // Without a version the tool gets no --version option and the directory is called "latest";
  // otherwise the version text, pre-release part included, is the directory name.
  const Case cases[] = {
      {std::nullopt, "install\nx\n", "latest"},
      {"1.2.0", "install\nx\n--version\n1.2.0\n", "1.2.0"},
      {"1.2.0-rc.1", "install\nx\n--version\n1.2.0-rc.1\n", "1.2.0-rc.1"},
  };
  for (const Case& k : cases) {
    std::optional<Version> v;
    if (k.version) v = *Version::parse(*k.version);
    std::ostringstream out;
    auto path = c.install("x", v, out);
    const fs::path expected = c.cache_dir / "packages/x" / k.directory;
    ASSERT_TRUE(path.ok()) << path.error();
    EXPECT_EQ(*path, expected);
    EXPECT_EQ(fake.argv(), k.argv);
    EXPECT_EQ(out.str(), "Installing package: x...\nPackage installed successfully at: " + expected.string() + "\n");
  }

  // Takes a new name, y, because the directories made for x are still in the cache and would
  // satisfy the check. The tool exits with 0 here, so the error comes purely from the missing
  // directory.
  fs::remove(fake.root() / "make_install_dir");
  std::ostringstream out;
  auto missing = c.install("y", std::nullopt, out);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Package installed but not found at: " + (c.cache_dir / "packages/y/latest").string());
  EXPECT_EQ(out.str(), "Installing package: y...\n");
}

TEST(PackageYole, UpdateIndexEmptiesTheTableOnlyWhenAnIndexExists) {
  FakeYole fake;
  YoleClient c = fake.client();
  c.packages.insert_or_assign("p", {PackageInfo::new_("p", *Version::parse("1.0.0"))});
  std::ostringstream out;
  ASSERT_TRUE(c.update_index(out).ok());
  EXPECT_EQ(fake.argv(), "update\n");
  EXPECT_EQ(out.str(), "Updating Yole registry index...\nRegistry index updated successfully\n");
  // No index.json exists yet, so the update succeeds but the table keeps its entry.
  EXPECT_EQ(c.packages.size(), 1u);

  ASSERT_TRUE(kivo::support::write_file_atomically(c.cache_dir / "index.json", "{}").ok());
  ASSERT_TRUE(c.update_index(out).ok());
  EXPECT_TRUE(c.packages.empty());

  c.packages.insert_or_assign("p", {});
  fs::remove(c.cache_dir / "index.json");
  // A directory under the index's name exists but cannot be read as a file. The call must then
  // fail with the table intact and no success line printed.
  fs::create_directories(c.cache_dir / "index.json");
  std::ostringstream failed;
  auto r = c.update_index(failed);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "Failed to read index: Is a directory (os error 21)");
  EXPECT_EQ(failed.str(), "Updating Yole registry index...\n");
  EXPECT_EQ(c.packages.size(), 1u);
}

TEST(PackageYole, ManifestEditsKeepWhatTheyDoNotTouch) {
  FakeYole fake;
  const YoleClient c = fake.client();
  const std::string manifest = (fake.root() / "Cargo.toml").string();
  fake.write("Cargo.toml",
             "[package]\nname = \"app\"\nversion = \"0.1.0\"\n\n"
             "[dependencies]\nkeep = \"1\"\n\n"
             "[dev-dependencies]\nx = \"2\"\n\n"
             "[custom]\nsetting = 7\n");
  std::ostringstream out;
  // x is listed only under dev-dependencies, so removal has to look beyond the main table. The
  // stream is shared by the calls, which is why the expected text grows.
  ASSERT_TRUE(c.remove_dependency(manifest, "x", out).ok());
  EXPECT_EQ(out.str(), "Removed dependency: x\n");
  ASSERT_TRUE(c.add_dependency(manifest, "serde", "^1.0", out).ok());
  EXPECT_EQ(out.str(), "Removed dependency: x\nAdded dependency: serde ^1.0\n");
  // Removing a name that is not listed counts as success.
  ASSERT_TRUE(c.remove_dependency(manifest, "nowhere", out).ok());
  EXPECT_EQ(fake.argv(), "<absent>");

  auto m = kivo::package::manifest::Manifest::load_from_file(manifest);
  ASSERT_TRUE(m.ok()) << m.error().message;
  EXPECT_FALSE(m->dev_dependencies.contains("x"));
  EXPECT_TRUE(m->dependencies.contains("keep"));
  EXPECT_EQ(m->dependencies.find("serde")->requirement(), "^1.0");
  EXPECT_NE(fake.read("Cargo.toml").find("[custom]\nsetting = 7"), std::string::npos) << fake.read("Cargo.toml");

  const std::string before = fake.read("Cargo.toml");
  // The failure setting lasts until cleared, so it is cleared straight after the call. An
  // assertion placed in between could return early and leave it on for later writes, including the
  // fixture's own.
  kivo::support::testing::fail_atomic_writes_after(5);
  auto failed = c.add_dependency(manifest, "late", "1", out);
  kivo::support::testing::fail_atomic_writes_after(std::nullopt);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Failed to write manifest: ")) << failed.error();
  EXPECT_EQ(fake.read("Cargo.toml"), before);

  auto missing = c.add_dependency((fake.root() / "none.toml").string(), "a", "1", out);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "Failed to load manifest: No such file or directory (os error 2)");
}

TEST(PackageYole, RegistryTakesEveryVersionUnderTheTableKey) {
  FakeYole fake;
  YoleClient c = fake.client();
  EXPECT_TRUE(c.to_package_registry().packages.empty());
  // The name differs from the table key "p" so the test can tell which one the registry uses. The
  // three versions expected under "p" are 1.0.0, 1.1.0 and 2.0.0, gathered from both entries.
  PackageInfo first = PackageInfo::new_("renamed", *Version::parse("1.0.0"));
  first.versions.push_back(*Version::parse("1.1.0"));
  c.packages.insert_or_assign("p", {first, PackageInfo::new_("p", *Version::parse("2.0.0"))});
  auto registry = c.to_package_registry();
  const auto* versions = registry.get_versions("p");
  ASSERT_NE(versions, nullptr);
  EXPECT_EQ(versions->size(), 3u);
  EXPECT_EQ(registry.get_versions("renamed"), nullptr);
  EXPECT_NE(registry.get_metadata("p", *Version::parse("1.1.0")), nullptr);
}

}  // namespace

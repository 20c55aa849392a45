/*
 * Exercises workspaces on real directories: finding member crates, validating their names,
 * creating new crates and running build, test and publish steps. Each test writes manifests into a
 * scratch directory, calls `Workspace::discover` on it and works with the returned object.
 * Creating a crate changes both the disk and that object, so the tests check the two. Build steps
 * also need `resolve_all` to have run first, since discovery leaves the resolutions unset. One
 * test goes further and compiles the generated library with kivoc.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "package/workspace.hpp"
#include "run_kivoc.hpp"
#include "support/file.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::package::Status;
using kivo::package::workspace::Workspace;
using kivo::package::workspace::WorkspaceMember;

// A scratch directory per test, removed afterwards.
struct Scratch {
  fs::path root;
  // The process id keeps test programs running at the same time apart, and the tag does so for
  // tests within one program. Leftovers from an earlier run that reused the id are deleted before
  // the directory is made.
  explicit Scratch(const std::string& tag)
      : root(fs::temp_directory_path() / ("kivo_ws_" + tag + "_" + std::to_string(::getpid()))) {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~Scratch() { fs::remove_all(root); }
  // Creates missing parent directories, so a nested path can be written in one call. The assertion
  // leaves only this function; the calling test is marked failed but goes on.
  void write(const std::string& rel, const std::string& text) const {
    fs::create_directories((root / rel).parent_path());
    ASSERT_TRUE(kivo::support::write_file_atomically(root / rel, text).ok()) << rel;
  }
  // The file must exist and be readable, since the result is dereferenced unchecked.
  std::string read(const std::string& rel) const { return *kivo::support::read_file(root / rel); }
};

// Begins with its own table header and ends with a newline, so it can be placed after a
// `[workspace]` table or be followed by another table.
std::string crate_manifest(const std::string& name) {
  return "[package]\nname = \"" + name + "\"\nversion = \"1.0.0\"\n";
}

// Success comes back as "ok", so a case that unexpectedly succeeds shows up as an ordinary
// mismatch.
std::string discover_error(const Scratch& s) {
  auto ws = Workspace::discover(s.root);
  return ws.ok() ? "ok" : ws.error();
}

TEST(PackageWorkspace, DiscoverErrors) {
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> files;
    // Only the start is compared, because some messages go on with details that the case does not
    // fix.
    std::string expected_prefix;
  };
  const Case cases[] = {
      {"no manifest", {{"a/Cargo.toml", crate_manifest("a")}}, "No Cargo.toml found in directory"},
      {"invalid root", {{"Cargo.toml", "[package"}}, "Failed to load workspace manifest: "},
      {"member without manifest",
       {{"Cargo.toml", "[workspace]\nmembers = [\"a\", \"b\"]\n" + crate_manifest("root")},
        {"a/Cargo.toml", crate_manifest("a")},
        {"b/readme", ""}},
       "No Cargo.toml found in member: b"},
      {"pattern taken literally",
       {{"Cargo.toml", "[workspace]\nmembers = [\"crates/*\"]\n" + crate_manifest("root")},
        {"crates/x/Cargo.toml", crate_manifest("x")}},
       "No Cargo.toml found in member: crates/*"},
      {"member manifest invalid",
       {{"Cargo.toml", "[workspace]\nmembers = [\"a\"]\n" + crate_manifest("root")}, {"a/Cargo.toml", "x = 1\n"}},
       "Failed to load manifest for a: missing field `package`"},
      {"nothing to discover", {{"Cargo.toml", crate_manifest("root")}, {"c/src/lib.k", ""}, {"file", ""}},
       "No member crates found in workspace"},
  };
  for (const auto& c : cases) {
    // Constructed inside the loop, so its destructor clears the directory before the next case
    // reuses the same tag.
    Scratch s("err");
    for (const auto& [rel, text] : c.files) s.write(rel, text);
    std::string got = discover_error(s);
    // `rfind` with position 0 can match only at the very start, which makes this a "starts with"
    // test.
    EXPECT_EQ(got.rfind(c.expected_prefix, 0), 0u) << c.label << "\nexpected prefix: " << c.expected_prefix
                                                  << "\ngot: " << got;
  }
}

TEST(PackageWorkspace, DiscoversMembersAndValidates) {
  Scratch s("discover");
  // This root has no `[workspace]` table, so discovery looks for members among the subdirectories.
  s.write("Cargo.toml", crate_manifest("root"));
  s.write("b/Cargo.toml", crate_manifest("util"));
  s.write("a/Cargo.toml", crate_manifest("a"));
  s.write("c/src/lib.k", "");
  s.write("plain", "");
  auto ws = Workspace::discover(s.root);
  ASSERT_TRUE(ws.ok()) << ws.error();
  // Members are named after their directory, not their package: the crate in `b` is called `util`.
  // The directory `c` has no manifest and is left out.
  EXPECT_EQ(ws->member_names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(ws->validate().ok());
  EXPECT_FALSE(ws->get_member("a")->resolution.has_value());

  // Now the root lists its members, and two of them hold a package named `util`. Discovery accepts
  // this; only `validate` reports it.
  s.write("Cargo.toml", "[workspace]\nmembers = [\"crates/util\", \"b\"]\n" + crate_manifest("root"));
  s.write("crates/util/Cargo.toml", crate_manifest("util"));
  auto listed = Workspace::discover(s.root);
  ASSERT_TRUE(listed.ok()) << listed.error();
  // A listed member is looked up by the path as written in the list, so neither the last path part
  // nor the package name finds it.
  ASSERT_NE(listed->get_member("crates/util"), nullptr);
  EXPECT_EQ(listed->get_member("util"), nullptr);
  auto clash = listed->validate();
  ASSERT_FALSE(clash.ok());
  // The crate listed later is the one blamed: `crates/util` comes first and claims the name, then
  // `b` clashes with it.
  EXPECT_EQ(clash.error(), "Duplicate crate name: util (in b)");
}

TEST(PackageWorkspace, CreatesCrates) {
  Scratch s("create");
  // The profile table has nothing to do with members. It is there to show that rewriting the root
  // manifest keeps settings it does not manage.
  s.write("Cargo.toml",
          "[workspace]\nmembers = [\"a\", \"listed\"]\n" + crate_manifest("root") + "[profile.release]\nopt-level = 3\n");
  s.write("a/Cargo.toml", crate_manifest("a"));
  s.write("listed/Cargo.toml", crate_manifest("listed"));
  auto ws = Workspace::discover(s.root);
  ASSERT_TRUE(ws.ok()) << ws.error();
  // Must come after discovery, which fails if a listed member has no manifest. It sets up the last
  // part of the test, where the root lists a path that does not exist on disk.
  fs::remove_all(s.root / "listed");

  std::ostringstream out;
  auto created = ws->create_crate("util", "crates/util", out);
  ASSERT_TRUE(created.ok()) << created.error();
  EXPECT_EQ(out.str(), "Created crate 'util' at crates/util\n");
  auto crate = kivo::package::manifest::Manifest::load_from_file(s.root / "crates/util/Cargo.toml");
  ASSERT_TRUE(crate.ok());
  EXPECT_EQ(crate->package.name, "util");
  EXPECT_EQ(crate->package.version, "0.1.0");
  EXPECT_EQ(crate->package.edition, "2024");
  std::string lib = s.read("crates/util/src/lib.k");
  EXPECT_NE(lib.find("Hello from util!"), std::string::npos) << lib;
  EXPECT_NE(lib.find("fn test_hello"), std::string::npos) << lib;
  // The new crate is added to the workspace object as well, so no second discovery is needed.
  ASSERT_NE(ws->get_member("crates/util"), nullptr);

  auto root = kivo::package::manifest::Manifest::load_from_file(s.root / "Cargo.toml");
  ASSERT_TRUE(root.ok());
  // The new path goes to the end of the list, and the existing entries keep their order.
  EXPECT_EQ(root->workspace.members, (std::vector<std::string>{"a", "listed", "crates/util"}));
  EXPECT_NE(s.read("Cargo.toml").find("[profile.release]\nopt-level = 3\n"), std::string::npos) << s.read("Cargo.toml");

  // A second call changes nothing.
  std::string root_before = s.read("Cargo.toml");
  std::ostringstream again_out;
  // Uses another name with an occupied path, so a call that overwrote the existing crate would
  // leave "other" in its manifest, which the check below looks for.
  auto again = ws->create_crate("other", "crates/util", again_out);
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error(), "Path already exists: crates/util");
  EXPECT_EQ(again_out.str(), "");
  EXPECT_EQ(s.read("Cargo.toml"), root_before);
  EXPECT_EQ(s.read("crates/util/Cargo.toml").find("other"), std::string::npos);

  // A path the root already lists: the root file is not rewritten.
  s.write("Cargo.toml", root_before + "# keep this comment\n");
  // The directory was deleted above, so creation goes ahead, but the root already lists the path
  // and needs no new entry.
  ASSERT_TRUE(ws->create_crate("listed", "listed", out).ok());
  EXPECT_EQ(s.read("Cargo.toml"), root_before + "# keep this comment\n");
  EXPECT_TRUE(fs::exists(s.root / "listed/src/lib.k"));
}

// The library a new crate starts with is kivo that kivoc compiles: with a
// `main` added that calls it, the program runs to its end.
TEST(PackageWorkspace, ANewCratesLibraryCompiles) {
  Scratch s("compiles");
  s.write("Cargo.toml", "[workspace]\nmembers = [\"a\"]\n" + crate_manifest("root"));
  s.write("a/Cargo.toml", crate_manifest("a"));
  auto ws = Workspace::discover(s.root);
  ASSERT_TRUE(ws.ok()) << ws.error();
  std::ostringstream out;
  ASSERT_TRUE(ws->create_crate("util", "util", out).ok());
  const std::string lib = s.read("util/src/lib.k");
  // The library file has no `main`, so one is added that calls `hello`. Its final value 7 is what
  // the program prints as "Result: 7".
  s.write("run/main.k", lib + "\nfn main() -> i64 {\n    let greeting = hello();\n    7\n}\n");
  const kivo::test::RunResult got = kivo::test::run_kivoc(s.root / "run", {"main.k"}, "/dev/null");
  EXPECT_EQ(got.status, 0) << lib << "\nstderr:\n" << got.err.substr(0, 2000);
  EXPECT_EQ(got.out, "Result: 7\n") << lib;
  // Checked apart from the exit status, so an error reported on standard error fails the test even
  // if the run ends with 0.
  EXPECT_EQ(got.err.find("error[E"), std::string::npos) << lib << "\nstderr:\n" << got.err.substr(0, 2000);
}

// The root manifest may be a link to a file kept elsewhere: adding a member
// rewrites that file and leaves the link in place.
TEST(PackageWorkspace, CreatingACrateKeepsALinkedRootManifest) {
  Scratch s("linked");
  s.write("shared/root.toml", "[workspace]\nmembers = [\"a\"]\n" + crate_manifest("root"));
  s.write("ws/a/Cargo.toml", crate_manifest("a"));
  // A relative link target is resolved from the directory holding the link, so from `ws` it leads
  // up and into `shared`.
  fs::create_symlink("../shared/root.toml", s.root / "ws/Cargo.toml");
  auto ws = Workspace::discover(s.root / "ws");
  ASSERT_TRUE(ws.ok()) << ws.error();

  std::ostringstream out;
  auto created = ws->create_crate("util", "util", out);
  ASSERT_TRUE(created.ok()) << created.error();
  // Renaming a temporary file over the link's own path would replace the link with a regular file.
  // This check and the next one together require the write to land on the target.
  EXPECT_TRUE(fs::is_symlink(s.root / "ws/Cargo.toml"));
  auto shared = kivo::package::manifest::Manifest::load_from_file(s.root / "shared/root.toml");
  ASSERT_TRUE(shared.ok()) << shared.error().what();
  EXPECT_EQ(shared->workspace.members, (std::vector<std::string>{"a", "util"}));
  // Discovering again through the link confirms that the rewritten file is a usable manifest with
  // both members.
  auto again = Workspace::discover(s.root / "ws");
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_EQ(again->member_names(), (std::vector<std::string>{"a", "util"}));
}

TEST(PackageWorkspace, BuildTestPublishRunTheCallersSteps) {
  Scratch s("steps");
  // Directory and package names differ on purpose: build and test output uses the member name `m`,
  // publish output the package name `pm`.
  s.write("Cargo.toml", "[workspace]\nmembers = [\"m\", \"n\"]\n" + crate_manifest("root"));
  s.write("m/Cargo.toml", crate_manifest("pm"));
  s.write("n/Cargo.toml", crate_manifest("pn"));
  auto ws = Workspace::discover(s.root);
  ASSERT_TRUE(ws.ok()) << ws.error();

  auto succeed = [](const WorkspaceMember&) -> Status { return kivo::package::ok_status(); };
  // Fails on the first member, so the expected output without a line for `n` shows that work stops
  // at the first failure.
  auto fail_m = [](const WorkspaceMember& m) -> Status {
    if (m.name == "m") return kivo::package::fail("boom");
    return kivo::package::ok_status();
  };
  // An exception from a step must come back as an error status. Its text is passed on as it is,
  // without the "Build failed for m" prefix that a returned error gets.
  auto throw_m = [](const WorkspaceMember& m) -> Status {
    if (m.name == "m") throw std::runtime_error("step threw");
    return kivo::package::ok_status();
  };

  struct Case {
    std::string label;
    // Chooses between the workspace copy that went through `resolve_all` and the one fresh from
    // discovery.
    bool resolved;
    std::function<Status(const Workspace&, std::ostream&)> run;
    std::string expected_error;  // "" for success
    std::string expected_output;
  };
  // A missing step is refused before anything is written. An unresolved member is noticed only
  // when its turn comes, so the heading and the line for `m` are already in the output.
  const Case cases[] = {
      {"build without step", true, [](const Workspace& w, std::ostream& o) { return w.build(nullptr, o); },
       "No build step configured", ""},
      {"test without step", true, [](const Workspace& w, std::ostream& o) { return w.test(nullptr, o); },
       "No test step configured", ""},
      {"publish without step", true,
       [](const Workspace& w, std::ostream& o) { return w.publish("r", nullptr, o); }, "No publish step configured",
       ""},
      {"build unresolved", false, [&](const Workspace& w, std::ostream& o) { return w.build(succeed, o); },
       "Dependencies not resolved for m", "Building workspace with 2 members:\n  Building m...\n"},
      {"build failing", true, [&](const Workspace& w, std::ostream& o) { return w.build(fail_m, o); },
       "Build failed for m: boom", "Building workspace with 2 members:\n  Building m...\n"},
      {"build ok", true, [&](const Workspace& w, std::ostream& o) { return w.build(succeed, o); }, "",
       "Building workspace with 2 members:\n  Building m...\n  Building n...\n"
       "Workspace build completed successfully\n"},
      {"build throwing", true, [&](const Workspace& w, std::ostream& o) { return w.build(throw_m, o); },
       "step threw", "Building workspace with 2 members:\n  Building m...\n"},
      {"test failing", true, [&](const Workspace& w, std::ostream& o) { return w.test(fail_m, o); },
       "Tests failed for m: boom", "Running tests for workspace:\n  Testing m...\n"},
      {"test ok", true, [&](const Workspace& w, std::ostream& o) { return w.test(succeed, o); }, "",
       "Running tests for workspace:\n  Testing m...\n  Testing n...\nAll tests passed\n"},
      {"publish failing", true, [&](const Workspace& w, std::ostream& o) { return w.publish("reg", fail_m, o); },
       "Publish failed for m: boom", "Publishing to registry: reg\n  Publishing pm version 1.0.0...\n"},
      {"publish ok", true, [&](const Workspace& w, std::ostream& o) { return w.publish("reg", succeed, o); }, "",
       "Publishing to registry: reg\n  Publishing pm version 1.0.0...\n  Publishing pn version 1.0.0...\n"
       "Publish completed\n"},
  };
  // A copy is resolved so that `ws` itself stays unresolved for the case that needs it.
  Workspace resolved = *ws;
  ASSERT_TRUE(resolved.resolve_all().ok());
  for (const auto& c : cases) {
    std::ostringstream out;
    Status status = c.run(c.resolved ? resolved : *ws, out);
    // Success is mapped to an empty string, matching the empty `expected_error` of the passing
    // cases.
    EXPECT_EQ(status.ok() ? "" : status.error(), c.expected_error) << c.label;
    EXPECT_EQ(out.str(), c.expected_output) << c.label;
  }

  Workspace empty = *ws;
  // The list is emptied by hand, because discovery reports an error when it finds no members.
  empty.members.clear();
  std::ostringstream out;
  auto none = empty.build(succeed, out);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "No members to build");
  // The refusal comes before the heading, so not even "Building workspace with 0 members" is
  // written.
  EXPECT_EQ(out.str(), "");
}

}  // namespace

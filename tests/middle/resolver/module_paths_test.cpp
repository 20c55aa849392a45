// Which file a `use` path names, and the stub sources resolution writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "middle/resolver/module_resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using kivo::middle::resolver::ModuleResolver;
using kivo::middle::resolver::Segments;

// clear() deletes everything in whatever directory is current, so it may only run once the process
// stands in a scratch directory. All paths in these tests are relative, which ties both the
// planted files and the resolver's answers to that directory.
class UsePaths : public kivo::test::InTempDir {
 protected:
  // Empties the working directory between cases.
  void clear() {
    // Only the entries are removed and the directory itself stays, so it remains a valid working
    // directory for the next case.
    for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
  }
};

// Plants a file for the resolver to find. The default empty text is enough where only existence
// matters, and an existing file is truncated, which lets a test replace a stub with its own text.
void put(const fs::path& path, const std::string& text = "") {
  // A bare name such as "examples.k" has no parent, so there is no directory to create for it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before the next call looks for it. Binary mode keeps the bytes as given.
  std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened yields an empty string, the same as an empty file. Tests that read
// stubs therefore compare a size or a text that is not empty.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Every file and directory below the working directory, sorted.
std::vector<std::string> tree() {
  // Directories get a trailing slash, so "build/stubs" as a plain file and "build/stubs/" as a
  // directory compare as different entries. The relative step strips the leading "./" that
  // iterating over "." puts on each path.
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator("."))
    out.push_back(entry.path().lexically_relative(".").string() + (entry.is_directory() ? "/" : ""));
  // Directory iteration has no defined order, so without the sort two listings of the same tree
  // could differ.
  std::sort(out.begin(), out.end());
  return out;
}

// Folds both outcomes into one string so that a single comparison covers them. The "path " and
// "error " prefixes keep a returned path from passing for an error message with the same text, and
// a mismatch prints whichever outcome really happened.
std::string answer(const ModuleResolver& loader, const Segments& path) {
  auto got = loader.resolve_use_path(path);
  return got ? "path " + got->string() : "error " + got.error();
}

// Used for failure messages. The separator is added once something has been written, so {"a", "b"}
// gives "a::b" and an empty list gives an empty string.
std::string joined(const Segments& s) {
  std::string out;
  for (const auto& x : s) out += (out.empty() ? "" : "::") + x;
  return out;
}

// Each rule tries its candidates in a fixed order: with candidates i and
// later present, i wins; with none, the rule's failure (or fallback).
TEST_F(UsePaths, CandidatesAreTriedInOrder) {
  // The order of candidates is the priority under test, so reordering a row changes what it
  // demands. An empty when_none means the row makes no claim about the answer when nothing exists.
  struct Case {
    std::string root;
    Segments path;
    std::vector<std::string> candidates;
    std::string when_none;  // the whole answer when no candidate exists
  };
  // The last segment is normally an item inside the module: util::math::add looks for util/math
  // first, and add.k comes third. A lone segment leaves just the root, hence examples.k for
  // "tools". After super a lone segment is kept, so super::x from "src" tries x.k, while
  // super::util::text::f drops the f. The kivo rows end in a kivo_virtual path, which is a success
  // although no such file exists.
  const Case cases[] = {
      {"examples",
       {"util", "math", "add"},
       {"examples/util/math.k", "examples/util/math/mod.k", "examples/util/math/add.k", "examples/src/util/math.k",
        "examples/src/util/math/mod.k"},
       "error Module not found: util::math::add"},
      {"examples",
       {"tools"},
       {"examples.k", "examples/mod.k", "examples/src.k", "examples/src/mod.k"},
       "error Module not found: tools"},
      {"", {"util", "f"}, {"util.k", "util/mod.k", "util/f.k", "src/util.k", "src/util/mod.k"},
       "error Module not found: util::f"},
      {"src",
       {"super", "x"},
       {"x.k", "x/mod.k", "src/x.k", "src/x/mod.k"},
       "error Super module not found: super::x (resolved from \"src\" via \"x\")"},
      {"proj/app",
       {"super", "util", "text", "f"},
       {"proj/util/text.k", "proj/util/text/mod.k", "proj/util/src/util/text.k", "proj/util/src/util/text/mod.k"},
       "error Super module not found: super::util::text::f (resolved from \"proj/app\" via \"proj/util/text\")"},
      {"app", {"kivo", "foo", "Bar"}, {"kivo_src/foo.k", "kivo_src/foo/mod.k"}, "path kivo_virtual/foo"},
      {"app", {"kivo", "Bar"}, {"kivo_src.k", "kivo_src/mod.k"}, "path kivo_virtual/"},
      {"app",
       {"yole", "std", "io", "read"},
       {"yole/std/io.k", "yole/std/io/mod.k"},
       "error Standard library module not found: yole::std::io::read"},
      {"app", {"crate", "a", "b"}, {"kivo_src/a.k", "kivo_src/a/mod.k"}, "error Crate module not found: crate::a::b"},
      // The package tool's API modules that have a directory form.
      {"app", {"yole", "config", "Config"}, {"yole/yole/config.k", "yole/yole/config/mod.k"}, ""},
  };
  for (const Case& c : cases) {
    // One loader serves every pass of a case while the files change beneath it, so the test also
    // requires that each call looks at the disk again and does not repeat an earlier answer.
    const ModuleResolver loader = ModuleResolver::new_(c.root);
    for (size_t i = 0; i < c.candidates.size(); ++i) {
      clear();
      // Planting candidate i together with all later ones is what proves the order; planting it
      // alone would only prove that it is accepted. For i = 2 in the first row, add.k and both
      // files under examples/src exist, and the answer must be examples/util/math/add.k.
      for (size_t j = i; j < c.candidates.size(); ++j) put(c.candidates[j]);
      EXPECT_EQ(answer(loader, c.path), "path " + c.candidates[i])
          << "root \"" << c.root << "\", use " << joined(c.path) << ", present from candidate " << i;
    }
    // The yole::config row stops here, since it pins only the order of its two existing forms.
    if (c.when_none.empty()) continue;
    // The last pass of the loop left the final candidate on disk, so it has to go before the
    // answer for an empty directory can be checked.
    clear();
    EXPECT_EQ(answer(loader, c.path), c.when_none) << "root \"" << c.root << "\", use " << joined(c.path);
  }
}

// These answers follow from the root and the segments without a matching source file. The
// snapshots taken before and after show that producing them writes nothing either.
TEST_F(UsePaths, AnswersThatNeedNoCandidate) {
  struct Case {
    std::string root;
    Segments path;
    std::string expected;
  };
  // A lone segment names the root itself, and with_k_extension leaves "." unchanged, so the first
  // row answers ".". In the kivo rows the last segment is dropped and the rest is joined with "::"
  // behind kivo_virtual/, with the leading kivo kept. That differs from kivo::foo::Bar in the test
  // above, which falls back to kivo_virtual/foo.
  const Case cases[] = {
      {".", {"foo"}, "path ."},
      {"examples", {}, "error Empty path"},
      {"app", {"kivo", "frontend", "ast", "AstNode"}, "path kivo_virtual/kivo::frontend::ast"},
      {"app", {"kivo", "middle", "specialization", "is_cache_safe"}, "path kivo_virtual/kivo::middle::specialization"},
      {"app", {"kivo", "middle", "mir", "mir", "Mir"}, "path kivo_virtual/kivo::middle::mir::mir"},
      {"app", {"kivo", "middle", "resolver", "resolver", "R"}, "path kivo_virtual/kivo::middle::resolver::resolver"},
      {"app", {"kivo", "backend", "codegen", "codegen", "C"}, "path kivo_virtual/kivo::backend::codegen::codegen"},
      {"app", {"kivo", "runtime", "actor", "channel", "C"}, "path kivo_virtual/kivo::runtime::actor::channel"},
      {"app", {"kivo", "runtime", "actor", "scheduler", "S"}, "path kivo_virtual/kivo::runtime::actor::scheduler"},
      {"app", {"kivo", "frontend", "parser", "top_level", "p"}, "path kivo_virtual/kivo::frontend::parser::top_level"},
  };
  // A file where the compiler's own module would be is never looked at.
  put("kivo_src/frontend/ast.k");
  // Both the file form and the directory form of kivo::frontend::ast are planted, so a lookup
  // through either one would show up as a kivo_src path in the answer.
  put("kivo_src/frontend/ast/mod.k");
  // Taken after the planted files are in place, so a later difference can only come from the
  // resolve calls.
  const auto before = tree();
  for (const Case& c : cases) {
    EXPECT_EQ(answer(ModuleResolver::new_(c.root), c.path), c.expected)
        << "root \"" << c.root << "\", use " << joined(c.path);
  }
  EXPECT_EQ(tree(), before);
}

// A link counts as what it names: a dangling one is passed over.
TEST_F(UsePaths, LinksAreFollowed) {
  // The module util has two forms here, app/util.k and app/util/mod.k, and the first is preferred.
  // Making the preferred one a link shows whether the link or its target decides that it exists.
  const ModuleResolver loader = ModuleResolver::new_("app");
  put("app/elsewhere/real.k");
  put("app/util/mod.k");
  // A relative target is read from the link's own directory, so this one points at app/missing.k,
  // which does not exist. The search must move on to mod.k.
  fs::create_symlink("missing.k", "app/util.k");
  EXPECT_EQ(answer(loader, {"util", "f"}), "path app/util/mod.k");
  // This removes the link and not what it names. It has to happen first because create_symlink
  // fails when the name is already taken.
  fs::remove("app/util.k");
  // The target is now app/elsewhere/real.k, which exists. The expected answer is still the path of
  // the link, so the resolver reports the candidate it tried and not the file behind it.
  fs::create_symlink("elsewhere/real.k", "app/util.k");
  EXPECT_EQ(answer(loader, {"util", "f"}), "path app/util.k");
}

// In a crate directory mod.k is what makes the directory a module, and a file with the directory's
// name is then preferred over it. With mod.k alone the answer is mod.k, with both it is a/a.k, and
// with a/a.k alone the path is not found. Dropping the mod.k condition would break the last of the
// three checks.
TEST_F(UsePaths, CrateDirectoryModulePrefersTheFileNamedAfterIt) {
  const ModuleResolver loader = ModuleResolver::new_("app");
  put("kivo_src/a/mod.k");
  EXPECT_EQ(answer(loader, {"crate", "a", "b"}), "path kivo_src/a/mod.k");
  put("kivo_src/a/a.k");
  EXPECT_EQ(answer(loader, {"crate", "a", "b"}), "path kivo_src/a/a.k");
  clear();
  // The preferred file is put back without mod.k, the one combination that must fail.
  put("kivo_src/a/a.k");
  EXPECT_EQ(answer(loader, {"crate", "a", "b"}), "error Crate module not found: crate::a::b");
}

// A segment that could name another directory is refused before anything is
// read or written, whichever rule it would take.
TEST_F(UsePaths, SegmentsThatAreNotPlainNamesAreRefused) {
  // This file lies one level above the root "app", so a resolver that accepted ".." would find it
  // as app/../secret.k and return a path where the test wants an error.
  put("secret.k", "pub fn f() -> i64 { 1 }");
  // Besides being a file inside the root, this creates the directory app. Without that directory a
  // path through app/.. could not be opened on a POSIX system, and the ".." cases would find
  // nothing for the wrong reason.
  put("app/x.k");
  const auto before = tree();
  // The field bad is the exact segment the message must repeat, including the empty one.
  struct Case {
    Segments path;
    std::string bad;
  };
  // The bad segment appears first, in the middle and last, and behind several leading names, so
  // the check has to cover the whole path before a rule is chosen. "/etc" matters because
  // appending an absolute path to a filesystem path discards what stood before it. The embedded
  // zero byte needs the explicit length 3, since a plain literal would end at "a" and be an
  // ordinary name.
  const Case cases[] = {
      {{"..", "secret", "f"}, ".."},
      {{"std", "..", "..", "x"}, ".."},
      {{"super", "..", "secret"}, ".."},
      {{"crate", ".", "x"}, "."},
      {{"fetchly", "", "x"}, ""},
      {{"yole", "registry", "a/b"}, "a/b"},
      {{"kivo", "x\\y", "z"}, "x\\y"},
      {{"x", std::string("a\0b", 3), "y"}, std::string("a\0b", 3)},
      {{"/etc", "passwd"}, "/etc"},
  };
  const ModuleResolver loader = ModuleResolver::new_("app");
  for (const Case& c : cases) {
    EXPECT_EQ(answer(loader, c.path), "error Invalid module path segment: " + c.bad) << "use " << joined(c.path);
  }
  // A refused path must leave no trace, and that includes the stub directories that accepted std,
  // fetchly and yole paths create.
  EXPECT_EQ(tree(), before);
}

// Whatever follows the last dot of the final name is replaced, so "my.dir" becomes "my.k" and
// "x.k" is unchanged. Empty paths and those ending in "." or ".." come back as they are, whereas a
// plain replace_extension(".k") would turn "." into "..k".
TEST_F(UsePaths, KExtensionIsSetOrReplaced) {
  using kivo::middle::resolver::with_k_extension;
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {{"my.dir", "my.k"}, {"a/b", "a/b.k"}, {".", "."}, {"..", ".."}, {"a/..", "a/.."}, {"", ""},
                        {"x.k", "x.k"}};
  for (const Case& c : cases) EXPECT_EQ(with_k_extension(c.in).string(), c.out) << c.in;
}

// ---- stubs ------------------------------------------------------------------

class Stubs : public UsePaths {};

// The first request creates the stub and each missing directory above it; a later request finds
// the file and leaves it alone. The full listing also shows that nothing else is left next to the
// stub.
TEST_F(Stubs, StdStubIsWrittenOnceWithItsDirectories) {
  const ModuleResolver loader = ModuleResolver::new_("");
  EXPECT_EQ(answer(loader, {"std", "fs", "read"}), "path build/stubs/std/fs.k");
  EXPECT_EQ(tree(), (std::vector<std::string>{"build/", "build/stubs/", "build/stubs/std/", "build/stubs/std/fs.k"}));
  const std::string text = slurp("build/stubs/std/fs.k");
  // Sizes count bytes and not characters: the dash in the first line takes three bytes in UTF-8.
  EXPECT_EQ(text.size(), 577u);
  EXPECT_EQ(text.substr(0, text.find('\n')), "//! Stub for std::fs \u2014 Filesystem");

  // The stub is replaced with different text before asking again. The same path must come back and
  // the text must survive, which would fail if the resolver rewrote its stubs on each call.
  put("build/stubs/std/fs.k", "// edited\n");
  EXPECT_EQ(answer(loader, {"std", "fs", "read"}), "path build/stubs/std/fs.k");
  EXPECT_EQ(slurp("build/stubs/std/fs.k"), "// edited\n");
}

// Maps each kind of path to the stub file it selects. The root is "app", yet the files land under
// build/stubs or yole/yole in the working directory, so the root plays no part in where a stub
// goes.
TEST_F(Stubs, EachPathGetsItsFile) {
  struct Case {
    Segments path;
    std::string file;
    std::string text;  // empty: only the size is checked
    size_t bytes;
  };
  // std and std::io share build/stubs/std.k because the last of two segments counts as an item,
  // but yole::manifest keeps its second segment and gets manifest.k. A leading yole before fetchly
  // changes nothing. A module without a text of its own gets a title line and a Stub struct: for
  // std::foo that is 22 + 17 = 39 bytes. std::sync is a bare title of 22 bytes with no newline.
  const Case cases[] = {
      {{"std", "sync", "Mutex"}, "build/stubs/std/sync.k", "//! Stub for std::sync", 22},
      {{"std"}, "build/stubs/std.k", "//! Stub for std\npub struct Stub;\n", 34},
      {{"std", "io"}, "build/stubs/std.k", "//! Stub for std\npub struct Stub;\n", 34},
      {{"std", "foo", "x"}, "build/stubs/std/foo.k", "//! Stub for std::foo\npub struct Stub;\n", 39},
      {{"fetchly", "blocking", "Client"}, "build/stubs/external/fetchly/blocking.k", "", 119},
      {{"fetchly", "Client"}, "build/stubs/external/fetchly.k", "", 127},
      {{"fetchly", "other", "X"}, "build/stubs/external/fetchly/other.k", "", 127},
      {{"yole", "fetchly", "blocking", "C"}, "build/stubs/external/fetchly/blocking.k", "", 119},
      {{"yole", "registry", "Registry"}, "yole/yole/registry.k", "", 224},
      {{"yole", "manifest"}, "yole/yole/manifest.k", "", 547},
      {{"yole", "lockfile", "Lockfile"}, "yole/yole/lockfile.k", "//! Stub for yole::lockfile\npub struct Stub;\n", 45},
  };
  const ModuleResolver loader = ModuleResolver::new_("app");
  for (const Case& c : cases) {
    // Several rows share a file, and an existing stub is returned without being rewritten, so a
    // leftover from the previous row would be measured in place of a new one.
    clear();
    EXPECT_EQ(answer(loader, c.path), "path " + c.file) << "use " << joined(c.path);
    const std::string got = slurp(c.file);
    EXPECT_EQ(got.size(), c.bytes) << "use " << joined(c.path) << ": " << got;
    if (!c.text.empty()) EXPECT_EQ(got, c.text) << "use " << joined(c.path);
  }
}

// The fixed texts, byte for byte, each reached through a path that selects it.
TEST_F(Stubs, FixedTextsAreExact) {
  // The byte count repeats what the text already implies, as a check on the table: a slip made
  // while editing a long literal shows up as a wrong size even if the resolver's text was changed
  // in the same way.
  struct Case {
    Segments path;
    size_t bytes;
    std::string text;
  };
  // Adjacent literals join without a separator, so each line needs its own "\n", and texts that
  // end in "}" have no final newline. The two fetchly texts differ just in their title, where
  // "::Client" adds 8 bytes: 119 + 8 = 127. For std::sync::atomic and std::sync the longer path
  // must select its own text and not the bare title of its parent.
  const Case cases[] = {
      {{"std", "fs", "x"}, 577,
       "//! Stub for std::fs \u2014 Filesystem\n"
       "extern fn fs_read_to_string(path: i64) -> i64;\n"
       "extern fn fs_write(path: i64, data: i64, len: i64) -> i64;\n"
       "extern fn fs_create_dir(path: i64) -> i64;\n"
       "extern fn fs_create_dir_all(path: i64) -> i64;\n"
       "extern fn fs_remove_file(path: i64) -> i64;\n"
       "extern fn fs_remove_dir(path: i64) -> i64;\n"
       "extern fn fs_rename(from: i64, to: i64) -> i64;\n"
       "extern fn fs_copy(from: i64, to: i64) -> i64;\n"
       "extern fn fs_exists(path: i64) -> i64;\n"
       "extern fn fs_is_dir(path: i64) -> i64;\n"
       "extern fn fs_read_dir(path: i64) -> i64;\n"
       "extern fn fs_canonicalize(path: i64) -> i64;\n"},
      {{"std", "net", "x"}, 420,
       "//! Stub for std::net \u2014 TCP networking\n"
       "extern fn tcp_connect(host: i64, port: i64) -> i64;\n"
       "extern fn tcp_write(stream: i64, data: i64, len: i64) -> i64;\n"
       "extern fn tcp_read(stream: i64, buf: i64, len: i64) -> i64;\n"
       "extern fn tcp_close(stream: i64);\n"
       "extern fn tcp_bind(host: i64, port: i64) -> i64;\n"
       "extern fn tcp_accept(listener: i64) -> i64;\n"
       "pub struct TcpStream { pub fd: i64; }\n"
       "pub struct TcpListener { pub fd: i64; }\n"},
      {{"std", "thread", "x"}, 218,
       "//! Stub for std::thread \u2014 Thread spawning\n"
       "extern fn thread_spawn(func: i64, arg: i64) -> i64;\n"
       "extern fn thread_join(handle: i64) -> i64;\n"
       "extern fn thread_sleep_ms(ms: i64);\n"
       "pub struct JoinHandle { pub inner: i64; }\n"},
      {{"std", "process", "x"}, 290,
       "//! Stub for std::process \u2014 Command execution\n"
       "extern fn process_command_new(cmd: i64) -> i64;\n"
       "extern fn process_command_arg(cmd: i64, arg: i64);\n"
       "extern fn process_command_output(cmd: i64) -> i64;\n"
       "extern fn process_output_stdout(output: i64) -> i64;\n"
       "pub struct Command { pub inner: i64; }\n"},
      {{"std", "time", "x"}, 337,
       "//! Stub for std::time \u2014 Duration and Instant\n"
       "extern fn system_time_now() -> i64;\n"
       "extern fn duration_from_secs(secs: i64) -> i64;\n"
       "extern fn duration_from_millis(ms: i64) -> i64;\n"
       "extern fn duration_as_secs(d: i64) -> i64;\n"
       "extern fn duration_as_millis(d: i64) -> i64;\n"
       "extern fn sleep_ms(ms: i64);\n"
       "pub struct Duration { pub inner: i64; }\n"},
      {{"std", "sync", "atomic", "x"}, 550,
       "//! Stub for std::sync::atomic \u2014 Atomic types\n"
       "extern fn atomic_i64_new(val: i64) -> i64;\n"
       "extern fn atomic_i64_load(ptr: i64) -> i64;\n"
       "extern fn atomic_i64_store(ptr: i64, val: i64);\n"
       "extern fn atomic_i64_swap(ptr: i64, val: i64) -> i64;\n"
       "extern fn atomic_i64_cas(ptr: i64, current: i64, new: i64) -> i64;\n"
       "extern fn atomic_i64_fetch_add(ptr: i64, val: i64) -> i64;\n"
       "extern fn atomic_i64_fetch_sub(ptr: i64, val: i64) -> i64;\n"
       "extern fn atomic_bool_new(val: i64) -> i64;\n"
       "extern fn atomic_bool_load(ptr: i64) -> i64;\n"
       "pub struct AtomicI64 { pub ptr: i64; }\n"},
      {{"std", "char", "x"}, 314,
       "//! Stub for std::char \u2014 Character operations\n"
       "extern fn char_is_digit(ch: i64) -> i64;\n"
       "extern fn char_is_alphabetic(ch: i64) -> i64;\n"
       "extern fn char_is_whitespace(ch: i64) -> i64;\n"
       "extern fn char_to_lowercase(ch: i64) -> i64;\n"
       "extern fn char_to_uppercase(ch: i64) -> i64;\n"
       "extern fn char_from_u32(code: i64) -> i64;\n"},
      {{"std", "path", "x"}, 339,
       "//! Stub for std::path \u2014 Path types\n"
       "extern fn path_join(path: i64, other: i64) -> i64;\n"
       "extern fn path_parent(path: i64) -> i64;\n"
       "extern fn path_file_name(path: i64) -> i64;\n"
       "extern fn path_extension(path: i64) -> i64;\n"
       "extern fn path_is_absolute(path: i64) -> i64;\n"
       "pub struct Path { pub inner: i64; }\n"
       "pub struct PathBuf { pub inner: i64; }\n"},
      {{"std", "hash", "x"}, 227,
       "//! Stub for std::hash \u2014 Hashing traits\n"
       "pub trait Hash { fn hash<H: Hasher>(&self, state: &mut H); }\n"
       "pub trait Hasher { fn write(&mut self, bytes: &[u8]); fn finish(&self) -> u64; }\n"
       "pub fn hash<T: Hash>(val: &T) -> u64 { 0 }\n"},
      {{"std", "cmp", "x"}, 382,
       "//! Stub for std::cmp \u2014 Comparison traits\n"
       "pub enum Ordering { Less, Equal, Greater }\n"
       "pub trait PartialEq<Rhs = Self> { fn eq(&self, other: &Rhs) -> bool; }\n"
       "pub trait Eq: PartialEq<Self> {}\n"
       "pub trait PartialOrd<Rhs = Self>: PartialEq<Rhs> { fn partial_cmp(&self, other: &Rhs) -> "
       "Option<Ordering>; }\n"
       "pub trait Ord: Eq + PartialOrd<Self> { fn cmp(&self, other: &Self) -> Ordering; }\n"},
      {{"std", "iter", "x"}, 315,
       "//! Stub for std::iter \u2014 Iterator trait\n"
       "pub trait Iterator { type Item; fn next(&mut self) -> Option<Self::Item>; }\n"
       "pub trait IntoIterator { type Item; type IntoIter: Iterator<Item = Self::Item>; fn into_iter(self) -> "
       "Self::IntoIter; }\n"
       "pub trait FromIterator<A> { fn new() -> Self; fn push(&mut self, item: A); }\n"},
      {{"std", "mem", "x"}, 325,
       "//! Stub for std::mem \u2014 Memory operations (compiler intrinsics)\n"
       "extern fn size_of<T>() -> u64;\n"
       "extern fn align_of<T>() -> u64;\n"
       "extern fn offset_of<T>(field: &str) -> u64;\n"
       "extern fn swap<T>(a: &mut T, b: &mut T);\n"
       "extern fn replace<T>(dest: &mut T, src: T) -> T;\n"
       "extern fn drop<T>(val: T);\n"
       "extern fn needs_drop<T>() -> bool;\n"},
      {{"std", "ptr", "x"}, 463,
       "//! Stub for std::ptr \u2014 Raw pointer operations (compiler intrinsics)\n"
       "extern fn null<T>() -> *const T;\n"
       "extern fn read<T>(ptr: *const T) -> T;\n"
       "extern fn write<T>(ptr: *mut T, val: T);\n"
       "extern fn copy<T>(dst: *mut T, src: *const T, count: u64);\n"
       "extern fn copy_nonoverlapping<T>(dst: *mut T, src: *const T, count: u64);\n"
       "extern fn offset<T>(ptr: *const T, count: i64) -> *const T;\n"
       "extern fn is_null<T>(ptr: *const T) -> bool;\n"
       "extern fn drop_in_place<T>(ptr: *mut T);\n"},
      {{"std", "ffi", "c_void"}, 219,
       "//! Stub for std::ffi::c_void\n"
       "// c_void is used for raw pointers to opaque C data\n"
       "\n"
       "/// Opaque type representing a void pointer in C\n"
       "pub enum c_void {\n"
       "    /// Variant 1\n"
       "    __variant1,\n"
       "    /// Variant 2\n"
       "    __variant2,\n"
       "}"},
      {{"std", "collections", "HashMap"}, 325,
       "//! Stub for std::collections::HashMap\n"
       "pub struct HashMap<K, V> {\n"
       "    // Stub implementation\n"
       "}\n"
       "\n"
       "impl<K, V> HashMap<K, V> {\n"
       "    pub fn new() -> Self {\n"
       "        HashMap {}\n"
       "    }\n"
       "\n"
       "    pub fn insert(&mut self, key: K, value: V) -> Option<V> {\n"
       "        None\n"
       "    }\n"
       "\n"
       "    pub fn get(&self, key: &K) -> Option<&V> {\n"
       "        None\n"
       "    }\n"
       "}"},
      {{"std", "sync", "x"}, 22, "//! Stub for std::sync"},
      {{"fetchly", "blocking", "Client"}, 119,
       "//! Stub for fetchly::blocking\n"
       "pub struct Client {}\n"
       "\n"
       "impl Client {\n"
       "    pub fn new() -> Self {\n"
       "        Client {}\n"
       "    }\n"
       "}"},
      {{"fetchly", "Client"}, 127,
       "//! Stub for fetchly::blocking::Client\n"
       "pub struct Client {}\n"
       "\n"
       "impl Client {\n"
       "    pub fn new() -> Self {\n"
       "        Client {}\n"
       "    }\n"
       "}"},
      {{"marso_json", "to_string"}, 169,
       "//! Stub for marso_json\n"
       "pub fn to_string<T>(_value: &T) -> Result<String, ()> {\n"
       "    Ok(\"{}\".to_string())\n"
       "}\n"
       "\n"
       "pub fn from_str<T>(_s: &str) -> Result<T, ()> {\n"
       "    Err(())\n"
       "}"},
      {{"marso", "Serialize"}, 143,
       "//! Stub for marso\n"
       "// Traits are not fully supported in Kivo, using empty concepts as stubs\n"
       "pub concept Deserialize {}\n"
       "pub concept Serialize {}"},
      {{"yole", "manifest", "Manifest"}, 547,
       "//! Stub for yole::manifest::Manifest\n"
       "pub struct Manifest {\n"
       "    package: Package,\n"
       "    dependencies: Vec<Dependency>,\n"
       "}\n"
       "\n"
       "pub struct Dependency {\n"
       "    name: String,\n"
       "    version: String,\n"
       "}\n"
       "\n"
       "impl Manifest {\n"
       "    pub fn new(package: Package) -> Self {\n"
       "        Manifest {\n"
       "            package,\n"
       "            dependencies: Vec::new(),\n"
       "        }\n"
       "    }\n"
       "\n"
       "    pub fn add_dependency(&mut self, name: &str, version: &str) {\n"
       "        self.dependencies.push(Dependency {\n"
       "            name: name.to_string(),\n"
       "            version: version.to_string(),\n"
       "        });\n"
       "    }\n"
       "}"},
      {{"yole", "registry", "Registry"}, 224,
       "//! Stub for yole::registry::Registry\n"
       "pub struct Registry {}\n"
       "\n"
       "impl Registry {\n"
       "    pub fn new() -> Self {\n"
       "        Registry {}\n"
       "    }\n"
       "\n"
       "    pub fn publish(&self, _package: &Package) -> Result<(), String> {\n"
       "        Ok(())\n"
       "    }\n"
       "}"},
      {{"yole", "package", "Package"}, 388,
       "//! Stub for yole::package::Package\n"
       "pub struct Package {\n"
       "    name: String,\n"
       "    version: String,\n"
       "}\n"
       "\n"
       "impl Package {\n"
       "    pub fn new(name: &str) -> Self {\n"
       "        Package {\n"
       "            name: name.to_string(),\n"
       "            version: \"0.1.0\".to_string(),\n"
       "        }\n"
       "    }\n"
       "\n"
       "    pub fn name(&self) -> &str {\n"
       "        &self.name\n"
       "    }\n"
       "\n"
       "    pub fn version(&self) -> &str {\n"
       "        &self.version\n"
       "    }\n"
       "}"},
  };
  const ModuleResolver loader = ModuleResolver::new_("app");
  for (const Case& c : cases) {
    clear();
    auto file = loader.resolve_use_path(c.path);
    // A fatal check, because the next statement dereferences the result and there is no path to
    // read after an error.
    ASSERT_TRUE(file.ok()) << "use " << joined(c.path) << ": " << file.error();
    const std::string got = slurp(*file);
    // Tests the table and not the resolver, so a failure here means that the literal or its count
    // was mistyped.
    EXPECT_EQ(c.text.size(), c.bytes) << "use " << joined(c.path) << " (the expected text itself)";
    EXPECT_EQ(got, c.text) << "use " << joined(c.path) << " wrote " << file->string();
  }
}

// A regular file named build/stubs blocks the directory of that name. The error must carry the
// system's message and number, here 20 for "Not a directory" on Linux, behind the resolver's own
// prefix.
TEST_F(Stubs, DirectoryFailureCreatesNothingElse) {
  put("build/stubs", "a file where the directory belongs");
  const ModuleResolver loader = ModuleResolver::new_("");
  EXPECT_EQ(answer(loader, {"std", "fs", "read"}),
            "error Failed to create stub directory: Not a directory (os error 20)");
  // The entry has no trailing slash, so build/stubs is still the planted file, neither replaced by
  // a directory nor joined by a stub elsewhere.
  EXPECT_EQ(tree(), (std::vector<std::string>{"build/", "build/stubs"}));
}

// New directories should get the default mode reduced by the umask: 0777 with 027 masked out is
// 0750. A resolver that set a fixed mode of its own would fail the permission check.
TEST_F(Stubs, DirectoriesFollowTheUmaskAndNoTemporaryRemains) {
  // The umask belongs to the whole process, so the old value is kept and must be put back before
  // the test ends, or later tests would create files under this one.
  const mode_t previous = umask(027);
  const ModuleResolver loader = ModuleResolver::new_("");
  // The four paths cover the std, external and yole locations. The check in the loop is not fatal,
  // so a failure still reaches the line that restores the umask.
  for (const Segments& path : std::vector<Segments>{{"std", "net", "x"},
                                                     {"fetchly", "blocking", "C"},
                                                     {"yole", "package", "Package"},
                                                     {"marso", "x"}})
    EXPECT_TRUE(loader.resolve_use_path(path).ok()) << joined(path);
  umask(previous);
  for (const std::string dir : {"build", "build/stubs", "build/stubs/std", "build/stubs/external", "yole/yole"})
    EXPECT_EQ(fs::status(dir).permissions(), fs::perms(0750)) << dir;
  // Comparing the complete listing catches any extra name, such as a temporary file left beside a
  // finished stub.
  EXPECT_EQ(tree(), (std::vector<std::string>{"build/", "build/stubs/", "build/stubs/external/",
                                              "build/stubs/external/fetchly/", "build/stubs/external/fetchly/blocking.k",
                                              "build/stubs/external/marso.k", "build/stubs/std/",
                                              "build/stubs/std/net.k", "yole/", "yole/yole/", "yole/yole/package.k"}));
}

}  // namespace

// Loading modules: reading, parsing and tracing once; the built-in ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "middle/resolver/module_resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace ast = kivo::frontend::ast;
using kivo::middle::resolver::Module;
using kivo::middle::resolver::ModuleResolver;
using kivo::middle::resolver::Segments;

// The tests write files by relative path and expect those same paths in traces and messages, so
// they rely on the base fixture for the working directory.
class ModuleLoader : public kivo::test::InTempDir {};

void put(const fs::path& path, const std::string& text) {
  // A bare name such as "bad.k" has no parent, so there is no directory to create.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  // Replaces an existing file, which lets a test correct a module on disk. The temporary stream
  // closes at the end of the statement, so the text is written out before a loader reads it.
  std::ofstream(path, std::ios::binary) << text;
}

// What `body` writes on standard error.
template <class F>
std::string stderr_of(F&& body) {
  ::testing::internal::CaptureStderr();
  // A failed ASSERT inside the body leaves just the lambda, so the capture is still ended and the
  // rest of the test still runs.
  body();
  return ::testing::internal::GetCapturedStderr();
}

// Functions, structs and enums give their names; other nodes give their kind, so an impl shows up
// as "ImplBlock". The order of the items is kept.
std::vector<std::string> names_of(const ast::Nodes& items) {
  std::vector<std::string> out;
  for (const ast::AstNode& item : items) {
    if (const auto* f = item.get_if<ast::FuncDef>()) out.push_back(f->name);
    else if (const auto* s = item.get_if<ast::StructDef>()) out.push_back(s->name);
    else if (const auto* e = item.get_if<ast::EnumDef>()) out.push_back(e->name);
    else out.push_back(std::string(item.kind_name()));
  }
  return out;
}

std::vector<std::string> keys_of(const Module& module) {
  std::vector<std::string> out;
  for (const auto& [name, item] : module.public_items) out.push_back(name);
  return out;
}

TEST_F(ModuleLoader, ModuleIsLoadedAndTracedOnce) {
  put("app/geo.k",
      "pub fn add(a: i64, b: bool) -> i64 { a }\n"
      "impl Point { fn sum(a: i64, b: i64) -> i64 { a + b } fn zero() -> i64 { 0 } }\n"
      "struct Point { x: i64 }\n");
  ModuleResolver loader = ModuleResolver::new_("app");
  // Both start as empty successes because the lambda below assigns them while standard error is
  // captured.
  kivo::support::Result<ast::Nodes> first = ast::Nodes{}, second = ast::Nodes{};
  // Both uses run under one capture: a second load of geo.k would print the trace twice and fail
  // the comparison.
  const std::string trace = stderr_of([&] {
    first = loader.process_use_statement({"geo", "add"});
    second = loader.process_use_statement({"geo", "Point"});
  });
  // The struct counts towards the 3 ASTs but gets no line of its own.
  EXPECT_EQ(trace,
            "LOAD_MODULE: app/geo.k -> 3 ASTs\n"
            "  FD: add params=[a:i64, b:bool]\n"
            "  IB: ty=Point\n"
            "    FN[0]: sum params=[a:i64, b:i64]\n"
            "    FN[1]: zero params=[]\n");
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  const std::vector<std::string> all{"add", "ImplBlock", "Point"};
  // Naming one item in the use path still returns the whole module, including items that are not
  // public.
  EXPECT_EQ(names_of(*first), all);
  EXPECT_EQ(names_of(*second), all);
  EXPECT_EQ(loader.lookup("add"), "geo::Point::add");
  EXPECT_EQ(loader.lookup("Point"), std::nullopt);  // not public
}

TEST_F(ModuleLoader, LoadFailuresAreMessagesAndNotRemembered) {
  put("bad.k", "pub fn f() -> i64 { 1 }\nthis is ) not kivo\n");
  // A directory exists but cannot be read as a file, so its message differs from the one for a
  // missing path.
  fs::create_directory("dir");
  struct Case {
    std::string path;
    std::string error;
    bool whole = true;  // else how the message begins
  };
  const Case cases[] = {
      {"bad.k", "Incomplete parse in module bad.k: ) not kivo\n"},
      {"dir", "Failed to read module file dir: Is a directory (os error 21)"},
      {"missing.k", "Failed to read module file missing.k: No such file or directory (os error 2)"},
      {"latin1.k", "Failed to read module file latin1.k: stream did not contain valid UTF-8"},
      {"deep.k", "Failed to parse module deep.k: Failure(Error { input: ", false},
  };
  // Nesting past the parser's limit: the parser's own failure, by its start.
  put("deep.k", "fn f() -> i64 { " + std::string(2000, '(') + "1" + std::string(2000, ')') + " }\n");
  // The byte 0xE9 opens a three-byte sequence in UTF-8, and "(" cannot continue it, so the text is
  // invalid.
  put("latin1.k", "fn caf\xe9() -> i64 { 1 }\n");
  ModuleResolver loader = ModuleResolver::new_("");
  for (const Case& c : cases) {
    std::string trace = stderr_of([&] {
      auto got = loader.load_module(c.path);
      ASSERT_FALSE(got.ok()) << c.path;
      // When whole is false, the message is cut to the length of the expected text before
      // comparing, so only its beginning has to match.
      EXPECT_EQ(c.whole ? got.error() : got.error().substr(0, c.error.size()), c.error) << c.path;
    });
    // Failures are reported through the result alone; nothing goes to standard error.
    EXPECT_EQ(trace, "") << c.path;
  }
  // The retry below depends on this: a stored failure for bad.k would hide the corrected file.
  EXPECT_TRUE(loader.modules.empty());
  // Fixed on disk, the same path loads now.
  put("bad.k", "pub fn f() -> i64 { 1 }\n");
  std::string trace = stderr_of([&] { EXPECT_TRUE(loader.load_module("bad.k").ok()); });
  EXPECT_EQ(trace, "LOAD_MODULE: bad.k -> 1 ASTs\n  FD: f params=[]\n");
}

TEST_F(ModuleLoader, ModuleShapes) {
  // An empty file is a valid module with no items, not an error.
  put("empty.k", "");
  put("lib/mod.k", "pub fn f() -> i64 { 1 }\nfn g() -> i64 { 2 }\npub extern fn h();\npub mod m;\n");
  ModuleResolver loader = ModuleResolver::new_("");
  std::string trace = stderr_of([&] {
    auto empty = loader.load_module("empty.k");
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_TRUE((*empty)->items.empty());
    auto lib = loader.load_module("lib/mod.k");
    ASSERT_TRUE(lib.ok()) << lib.error();
    // The name is the file's stem, so lib/mod.k is "mod" and the directory plays no part.
    EXPECT_EQ((*lib)->name, "mod");
    EXPECT_EQ((*lib)->path, fs::path("lib/mod.k"));
    EXPECT_EQ(names_of((*lib)->items), (std::vector<std::string>{"f", "g", "ExternFunc", "ModDef"}));
    // Being public is not enough for a key: h and m are marked pub too, yet just the function f is
    // listed.
    EXPECT_EQ(keys_of(**lib), std::vector<std::string>{"f"});
  });
  // Keeps the first line with its newline. If there were no newline, npos + 1 would wrap to 0 and
  // the empty result would fail the comparison.
  EXPECT_EQ(trace.substr(0, trace.find('\n') + 1), "LOAD_MODULE: empty.k -> 0 ASTs\n");
}

// `pub mod m;` named by the use path's last segment brings in m.k beside the
// module file, its functions both bare and qualified.
TEST_F(ModuleLoader, PublicModuleDeclarationBringsItsSiblingFile) {
  // Three forms of declaration: public without a body, private, and public with an inline body.
  // The first alone leads to a sibling file.
  put("app/util.k", "pub mod strs;\nmod hidden;\npub mod full { fn x() -> i64 { 0 } }\n");
  put("app/strs.k", "pub fn twice(x: i64) -> i64 { x * 2 }\nstruct S { a: i64 }\n");
  // This file and full.k exist, so leaving them out must come from how they are declared and not
  // from a failed read.
  put("app/hidden.k", "fn secret() -> i64 { 0 }\n");
  put("app/full.k", "fn other() -> i64 { 0 }\n");
  struct Case {
    Segments path;
    // The three ModDefs are util.k's own items. For strs the sibling's items follow, with the
    // function twice listed under both names and the struct once.
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {{"util", "strs"}, {"ModDef", "ModDef", "ModDef", "twice", "strs::twice", "S"}},
      {{"util", "hidden"}, {"ModDef", "ModDef", "ModDef"}},
      {{"util", "full"}, {"ModDef", "ModDef", "ModDef"}},
      {{"util", "other"}, {"ModDef", "ModDef", "ModDef"}},
  };
  ModuleResolver loader = ModuleResolver::new_("app");
  std::string trace = stderr_of([&] {
    for (const Case& c : cases) {
      auto got = loader.process_use_statement(c.path);
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(names_of(*got), c.names) << c.path.back();
    }
  });
  // The trace counts the 2 parsed items, although three names were added: the qualified copy of
  // twice is made after parsing.
  EXPECT_NE(trace.find("LOAD_MODULE: app/strs.k -> 2 ASTs\n"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("hidden.k"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("full.k"), std::string::npos) << trace;
}

TEST_F(ModuleLoader, StdStubPathIsTheBuiltInModule) {
  // This text does not parse, so a loader that read the file would return an error.
  put("build/stubs/std.k", "this is not read at all (");
  ModuleResolver loader = ModuleResolver::new_("");
  const std::vector<std::string> builtins{"malloc", "free", "print", "println", "args"};
  std::string trace = stderr_of([&] {
    // The second path has an extra leading directory and a backslash before the file name, yet it
    // must yield the same module, with the same stored path.
    for (const fs::path& p : {fs::path("build/stubs/std.k"), fs::path("x/build/stubs\\std.k")}) {
      auto got = loader.load_module(p);
      ASSERT_TRUE(got.ok()) << p << ": " << got.error();
      EXPECT_EQ((*got)->name, "std");
      EXPECT_EQ((*got)->path, fs::path("build/stubs/std.k"));
      EXPECT_EQ(names_of((*got)->items), builtins) << p;
      EXPECT_EQ((*got)->public_items.size(), 5u);
      for (const ast::AstNode& item : (*got)->items) {
        const auto& fn = item.as<ast::FuncDef>();
        // The built-ins are bare signatures: public, with neither statements nor a tail
        // expression.
        EXPECT_TRUE(fn.pub_ && fn.body.empty() && !fn.ret_expr) << fn.name;
      }
    }
    // Uses of std alone and of std::io both end there.
    for (const Segments& path : {Segments{"std"}, Segments{"std", "io"}}) {
      auto got = loader.process_use_statement(path);
      ASSERT_TRUE(got.ok()) << got.error();
      EXPECT_EQ(names_of(*got), builtins);
    }
  });
  EXPECT_EQ(trace, "");
  // Two spellings of the path and two uses share a single entry.
  EXPECT_EQ(loader.modules.size(), 1u);
}

TEST_F(ModuleLoader, CompilerModulesAreBuiltInMemory) {
  ModuleResolver loader = ModuleResolver::new_("");
  std::string trace = stderr_of([&] {
    // No such file is written by the test; the prefix marks the module as built in, and the rest
    // of the path becomes its name.
    auto ast_module = loader.load_module("kivo_virtual/kivo::frontend::ast");
    ASSERT_TRUE(ast_module.ok()) << ast_module.error();
    EXPECT_EQ((*ast_module)->name, "kivo::frontend::ast");
    ASSERT_EQ((*ast_module)->items.size(), 1u);
    const auto& node = (*ast_module)->items[0].as<ast::EnumDef>();
    EXPECT_EQ(node.name, "AstNode");
    std::vector<std::string> variants;
    for (const auto& [name, fields] : node.variants) variants.push_back(name);
    // The comparison covers the order of the variants as well as their names.
    EXPECT_EQ(variants, (std::vector<std::string>{"Program", "FuncDef", "Call", "Lit", "Var", "BinaryOp", "If",
                                                  "Return", "Let", "Match", "StructDef", "EnumDef", "ImplBlock",
                                                  "Use", "ModDef", "Unit"}));

    auto spec = loader.load_module("kivo_virtual/kivo::middle::specialization");
    ASSERT_TRUE(spec.ok());
    EXPECT_EQ(names_of((*spec)->items),
              (std::vector<std::string>{"is_cache_safe", "lookup_specialization", "record_specialization"}));

    // An unknown name under kivo gives an empty module, not an error. The last segment is taken as
    // the item, so the module is stored as kivo_virtual/foo.
    auto foo = loader.process_use_statement({"kivo", "foo", "Bar"});
    ASSERT_TRUE(foo.ok()) << foo.error();
    EXPECT_TRUE(foo->empty());
    EXPECT_EQ(loader.modules.at("kivo_virtual/foo").name, "foo");
  });
  // Modules built in memory print no load trace, unlike those parsed from disk.
  EXPECT_EQ(trace, "");
}

}  // namespace

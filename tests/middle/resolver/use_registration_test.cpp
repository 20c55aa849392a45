// What a `use` item enters into the resolver's tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace ast = kivo::frontend::ast;
using kivo::diagnostics::Diagnostic;
using kivo::diagnostics::DiagnosticReporter;
using kivo::diagnostics::TL_REPORTER;
using kivo::middle::resolver::Resolver;
using kivo::middle::resolver::Segments;
using kivo::middle::types::Type;
using kivo::middle::types::TypeTag;

// Parent folders are made only when the path names one: "geom.k" needs none. Binary mode keeps
// each "\n" as a single byte, and the unnamed stream closes at the end of the statement, so the
// text is on disk before the resolver reads it.
void put(const fs::path& path, const std::string& text) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// What `body` writes on standard error.
template <class F>
std::string stderr_of(F&& body) {
  ::testing::internal::CaptureStderr();
  // gtest holds one capture of standard error at a time, so body must not start another through
  // this helper.
  body();
  return ::testing::internal::GetCapturedStderr();
}

std::string text_of(const Type& t) { return kivo::middle::resolver::type_to_string(t); }

// Copies the list before clearing the reporter, so a call returns what was filed since the
// previous one and leaves nothing for the next.
std::vector<Diagnostic> take_diagnostics() {
  return TL_REPORTER.with([](DiagnosticReporter& r) {
    auto out = r.diagnostics;
    r.clear();
    return out;
  });
}

class UseRegistration : public kivo::test::InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    // Diagnostics filed by an earlier test in the same process would upset the exact counts below,
    // so they are dropped before each test.
    take_diagnostics();
  }
};

TEST_F(UseRegistration, ModuleItemsEnterTheTables) {
  put("geom.k",
      "extern fn hidden_extern(x: i64) -> i64;\n"
      "pub struct Point { x: i64, y: i64 }\n"
      "impl Point { fn sum(a: i64, b: i64) -> i64 { a + b } }\n"
      "pub enum Wrapper<T> { Full(T), Empty }\n"
      "const LIMIT: i64 = 7;\n");
  Resolver r;
  // main.k itself is never written. Its path only tells the resolver where to look, and geom.k
  // lies beside it.
  r.set_source_dir("main.k");
  // The program's own Point::sum, registered first, keeps its definition.
  r.register_(kivo::test::func("Point::sum", {}, "i64", {ast::Lit{99}}));
  std::string trace = stderr_of([&] { r.register_(ast::Use{{"geom", "Point"}}); });
  // One contiguous piece is searched for, so the order and adjacency of these lines count, while
  // other trace output may stand before or after them.
  EXPECT_NE(trace.find("  IB: ty=Point\n    FN[0]: sum params=[a:i64, b:i64]\nREG_IB: sum -> Point::sum params=2\n"),
            std::string::npos)
      << trace;

  EXPECT_EQ(r.get_func_signature("hidden_extern"), nullptr);
  ASSERT_NE(r.get_func_signature("Point::sum"), nullptr);
  // The signature now has the module's two parameters, a and b, although the program registered
  // its own Point::sum with none.
  EXPECT_EQ(r.get_func_signature("Point::sum")->params.size(), 2u);
  EXPECT_EQ(r.functions.find("Point::sum")->as<ast::FuncDef>().body.size(), 1u);
  // Known by its type only: `p.sum(...)` is lowered to `Point::sum`.
  EXPECT_EQ(r.functions.find("sum"), nullptr);
  EXPECT_TRUE(r.resolve_impl("", "Point").has_value());
  // The use path names only Point, yet the module's constant and the variants of Wrapper are
  // entered as well. A constant is found through the same signature lookup as a function.
  EXPECT_NE(r.get_func_signature("LIMIT"), nullptr);

  const auto* full = r.get_func_signature("Wrapper::Full");
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(full->params.size(), 1u);
  // The payload of Full(T) has no field name, so its parameter is named by position, starting at
  // "0".
  EXPECT_EQ(full->params[0].first, "0");
  // Read from the texts "T" and "Wrapper<T>": a fresh variable each time.
  EXPECT_TRUE(full->params[0].second.is(TypeTag::Variable)) << text_of(full->params[0].second);
  EXPECT_TRUE(full->ret.is(TypeTag::Named)) << text_of(full->ret);
  // Only the start is compared, because the type argument is a fresh variable whose full text is
  // not fixed.
  EXPECT_TRUE(text_of(full->ret).starts_with("Wrapper<T")) << text_of(full->ret);
  EXPECT_TRUE(r.get_func_signature("Wrapper::Empty")->params.empty());
  // Variants are values, not functions to compile.
  EXPECT_EQ(r.functions.find("Wrapper::Full"), nullptr);
  EXPECT_EQ(r.functions.find("Wrapper::Empty"), nullptr);
  EXPECT_TRUE(take_diagnostics().empty());
}

TEST_F(UseRegistration, FailingUseFilesWarningAndRegistrationGoesOn) {
  struct Case {
    Segments path;
    std::string message;
  };
  // The first path matches no module, and the whole path is quoted back. The second reaches a stub
  // whose parse stops early, and the message ends with the text left over, including its newline.
  const Case cases[] = {
      {{"a", "b", "c"}, "Failed to process use statement a::b::c: Module not found: a::b::c"},
      {{"std", "time", "sleep_ms"},
       "Failed to process use statement std::time::sleep_ms: Incomplete parse in module build/stubs/std/time.k: "
       "pub struct Duration { pub inner: i64; }\n"},
  };
  for (const Case& c : cases) {
    Resolver r;
    r.set_source_dir("main.k");
    // The captured trace is thrown away. What matters here goes through the reporter, not standard
    // error.
    stderr_of([&] {
      r.register_(ast::Use{c.path});
      // Registered on the same resolver after the failing use. Finding its signature below shows
      // that the failure did not stop later items.
      r.register_(kivo::test::func("after", {}, "i64"));
    });
    const auto filed = take_diagnostics();
    // take_diagnostics has emptied the reporter, so the second case also counts just its own
    // warning.
    ASSERT_EQ(filed.size(), 1u) << c.message;
    EXPECT_EQ(filed[0].code, "WW2002");
    EXPECT_EQ(filed[0].message, c.message);
    EXPECT_EQ(filed[0].severity, kivo::diagnostics::Severity::Warning);
    EXPECT_TRUE(filed[0].suggestions.empty());
    EXPECT_NE(r.get_func_signature("after"), nullptr) << c.message;
  }
}

// The standard module only declares what the runtime supplies; a use of it
// must not turn `malloc` or `println` into functions that do nothing.
TEST_F(UseRegistration, StdModuleKeepsTheRuntimeFunctions) {
  Resolver r;
  // Counted before the use. The equal count afterwards shows that the module added no entry to the
  // registered functions.
  const size_t registered = r.get_registered_funcs().size();
  r.register_(ast::Use{{"std", "io"}});
  const auto* println = r.get_func_signature("println");
  ASSERT_NE(println, nullptr);
  EXPECT_TRUE(println->params.empty()) << "the module's println(msg: i64) replaced the built-in one";
  EXPECT_EQ(r.get_func_signature("args"), nullptr);
  EXPECT_EQ(r.get_registered_funcs().size(), registered);
  for (const ast::AstNode& item : r.get_registered_funcs()) {
    const auto& def = item.as<ast::FuncDef>();
    // Lowering gives malloc no statements as long as it remains a bare declaration.
    if (def.name == "malloc") EXPECT_TRUE(r.lower_to_mir(item).stmts.empty()) << "malloc got a body";
  }
  EXPECT_TRUE(fs::exists("build/stubs/std.k"));
}

}  // namespace

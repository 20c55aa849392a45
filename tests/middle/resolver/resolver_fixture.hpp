// Resolver tests run in a fresh temporary working directory: a resolver reads
// and writes the specialization-cache file there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "frontend/ast/ast.hpp"
#include "frontend/parser/top_level.hpp"

namespace kivo::test {

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::string pattern = (std::filesystem::temp_directory_path() / "kivo-resolver-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

// Takes everything the thread's reporter holds, leaving it empty.
inline std::vector<diagnostics::Diagnostic> take_filed() {
  return diagnostics::TL_REPORTER.with([](diagnostics::DiagnosticReporter& r) {
    std::vector<diagnostics::Diagnostic> out = r.diagnostics;
    r.clear();
    return out;
  });
}

// A temporary working directory and a fresh reporter, for tests of what the
// checkers file.
class InTempDirWithReporter : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    take_filed();
  }
  void TearDown() override {
    diagnostics::TL_REPORTER.with(
        [](diagnostics::DiagnosticReporter& r) { r = diagnostics::DiagnosticReporter::new_(); });
    InTempDir::TearDown();
  }
};

// The items of a source text.
inline frontend::ast::Nodes parse_items(const std::string& source) {
  auto r = frontend::parser::top_level::parse_kivo(source);
  EXPECT_TRUE(r.ok()) << source;
  return r.ok() ? std::move(r).value() : frontend::ast::Nodes{};
}

// fn name(params) -> ret { body }
inline frontend::ast::AstNode func(std::string name, frontend::ast::Params params, std::string ret,
                                   frontend::ast::Nodes body = {}) {
  frontend::ast::FuncDef def;
  def.name = std::move(name);
  def.params = std::move(params);
  def.ret = std::move(ret);
  def.body = std::move(body);
  return def;
}

}  // namespace kivo::test

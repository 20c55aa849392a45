// Resolver tests run in a fresh temporary working directory: a resolver reads
// and writes the specialization-cache file there.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "frontend/ast/ast.hpp"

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

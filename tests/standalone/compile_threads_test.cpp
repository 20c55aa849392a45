// Concurrent embedding calls, the first ones of the process: each thread's
// programs give their own values, and the cache file they all write stays
// whole. Its own binary, so no earlier test has set up LLVM.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/compile.hpp"
#include "middle/resolver/resolver_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using CompileThreads = kivo::test::InTempDir;

TEST_F(CompileThreads, EachCallGetsItsOwnValue) {
  constexpr int kThreads = 4;
  constexpr int kCalls = 10;
  std::vector<std::vector<std::string>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &got] {
      for (int i = 0; i < kCalls; ++i) {
        const auto result =
            kivo::compile_and_run_kivo("fn main() -> i64 { " + std::to_string(100 * t + i) + " }");
        got[t].push_back(result ? std::to_string(*result) : "error: " + result.error());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kCalls; ++i) {
      EXPECT_EQ(got[t][i], std::to_string(100 * t + i)) << "thread " << t << ", call " << i;
    }
  }

  std::ifstream in(dir_ / ".kivo_specialization_cache.json");
  std::stringstream text;
  text << in.rdbuf();
  const auto json = nlohmann::json::parse(text.str(), nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << "cache file is not JSON:\n" << text.str();
  EXPECT_TRUE(json.is_object() && json.contains("entries")) << text.str();

  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_)) files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{".kivo_specialization_cache.json"});
}

}  // namespace

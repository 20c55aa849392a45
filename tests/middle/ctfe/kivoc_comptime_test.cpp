#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A comptime function is evaluated before lowering and then dropped, so the
// generated module (dumped on standard error) defines no function for it.
TEST(CtfeKivoc, ComptimeFunctionLeavesNoCode) {
  const auto dir = std::filesystem::path(KIVO_BUILD_DIR) / "ctfe_kivoc_test";
  std::filesystem::create_directories(dir);
  const auto source = dir / "fact.k";
  std::ofstream(source) << "comptime fn fact(n: i64) -> i64 { let mut r = 1; for i in 1..=n { r = r * i; } r }\n"
                           "const F5: i64 = fact(5);\n"
                           "fn main() -> i64 { F5 }\n";
  const std::string command = "cd '" + dir.string() + "' && NO_COLOR=1 " KIVOC_PATH " fact.k 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << output;
  EXPECT_NE(output.find("Result: 120"), std::string::npos) << output;
  EXPECT_NE(output.find("define"), std::string::npos) << "no IR dump in:\n" << output;
  EXPECT_EQ(output.find("@fact("), std::string::npos) << output;
}

}  // namespace

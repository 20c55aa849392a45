#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The JIT finds host functions through kivoc's dynamic symbol table, so the
// executable must export its symbols.
TEST(KivocExecutable, ExportsItsSymbolsDynamically) {
  FILE* pipe = popen("nm -D --defined-only " KIVOC_PATH, "r");
  ASSERT_NE(pipe, nullptr);
  std::string symbols;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) symbols.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_NE(symbols.find(" T main\n"), std::string::npos) << "main missing from the dynamic symbols of " KIVOC_PATH;
}

}  // namespace

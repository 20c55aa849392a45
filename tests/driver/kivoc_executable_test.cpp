#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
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

// LLVM is linked into the executables, not loaded with them: loading the
// shared library would cost every run of kivoc, kivo-lsp and each test.
TEST(KivocExecutable, LoadsNoSharedLlvm) {
  for (const std::string binary : {KIVOC_PATH, KIVO_BUILD_DIR "/kivo-lsp"}) {
    FILE* pipe = popen(("ldd " + binary).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string libraries;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) libraries.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << binary;
    EXPECT_EQ(libraries.find("libLLVM"), std::string::npos) << binary << " loads:\n" << libraries;
  }
  std::ifstream maps("/proc/self/maps");
  const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
  EXPECT_EQ(mapped.find("libLLVM"), std::string::npos) << "this test process maps a shared LLVM";
}

}  // namespace

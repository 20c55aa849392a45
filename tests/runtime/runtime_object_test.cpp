// The runtime object that linked programs take their host functions from
// (built beside kivoc as "kivo_runtime_c.o").
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string_view>
#include <vector>
#include <string>

#include "runtime/host.hpp"

namespace {

const std::string kRuntimeObject = KIVO_BUILD_DIR "/kivo_runtime_c.o";

// The lines `nm` prints for the object with `flags`.
std::vector<std::string> nm_lines(const std::string& flags) {
  std::vector<std::string> lines;
  std::FILE* pipe = popen(("nm " + flags + " " + kRuntimeObject).c_str(), "r");
  if (pipe == nullptr) return lines;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    lines.push_back(text);
  }
  EXPECT_EQ(pclose(pipe), 0) << "nm " << flags << " " << kRuntimeObject;
  return lines;
}

TEST(RuntimeObject, defines_every_host_function_and_the_support_functions) {
  std::set<std::string> defined;
  for (const std::string& line : nm_lines("-P -g --defined-only")) defined.insert(line.substr(0, line.find(' ')));
  ASSERT_FALSE(defined.empty()) << kRuntimeObject;
  for (const auto& family : kivo::runtime::host_families()) {
    for (const auto& symbol : family.symbols) {
      EXPECT_TRUE(defined.count(std::string(symbol.name))) << family.name << ": " << symbol.name;
    }
  }
  for (const char* name : {"ombrel_syscall", "kivo_contract_check_failed", "kivo_index_out_of_bounds"}) {
    EXPECT_TRUE(defined.count(name)) << name;
  }
  // The program defines main; the C library's allocator stays the C library's.
  for (const char* name : {"main", "free", "malloc"}) EXPECT_FALSE(defined.count(name)) << name;
}

TEST(RuntimeObject, leaves_none_of_kivos_own_code_undefined) {
  std::string missing;
  for (const std::string& line : nm_lines("-C -u")) {
    if (line.find("kivo::") != std::string::npos) missing += line + "\n";
  }
  EXPECT_EQ(missing, "");
}

}  // namespace

namespace {

// WebAssembly calls must match the C types exactly, so every listed host
// function carries them (see HostSymbol::signature).
TEST(RuntimeObject, every_host_function_lists_its_c_types) {
  for (const auto& family : kivo::runtime::host_families()) {
    for (const auto& symbol : family.symbols) {
      if (symbol.name == "timerfd_create") continue;  // listed by address only
      EXPECT_GE(symbol.signature.size(), 1u) << symbol.name;
      EXPECT_EQ(symbol.signature.find('?'), std::string_view::npos) << symbol.name << ": " << symbol.signature;
    }
  }
}

}  // namespace

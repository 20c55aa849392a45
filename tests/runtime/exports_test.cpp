#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "runtime/host.hpp"

namespace {

// The names kivoc exports in its dynamic symbol table (defined ones only).
std::set<std::string> kivoc_exports() {
  std::set<std::string> names;
  std::string command = std::string("nm -D --defined-only ") + KIVOC_PATH;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    auto space = text.rfind(' ');
    names.insert(space == std::string::npos ? text : text.substr(space + 1));
  }
  pclose(pipe);
  return names;
}

TEST(RuntimeExports, kivoc_exports_every_listed_host_function) {
  std::set<std::string> exported = kivoc_exports();
  ASSERT_FALSE(exported.empty()) << "nm found no dynamic symbols in " << KIVOC_PATH;
  std::set<std::string> seen;
  for (const auto& family : kivo::runtime::host_families()) {
    for (const auto& symbol : family.symbols) {
      std::string name(symbol.name);
      EXPECT_TRUE(exported.count(name)) << family.name << ": " << name << " is not exported";
      EXPECT_TRUE(seen.insert(name).second) << name << " is listed twice";
      EXPECT_NE(symbol.address, nullptr) << name;
      EXPECT_EQ(kivo::runtime::find_host_symbol(name), symbol.address) << name;
    }
  }
  // Bound names that belong to the C library or to other families must not be
  // shadowed by the runtime's own definitions.
  for (const char* foreign : {"free", "malloc", "calloc", "realloc"}) {
    EXPECT_FALSE(exported.count(foreign)) << "kivoc defines " << foreign;
  }
}

// kivoc exports only what the JIT looks up by name; LLVM, linked into it,
// keeps its symbols to itself.
TEST(RuntimeExports, kivoc_exports_no_llvm_symbol) {
  int count = 0;
  std::string first;
  for (const std::string& name : kivoc_exports()) {
    if (!name.starts_with("LLVM") && name.find("4llvm") == std::string::npos) continue;
    if (++count <= 5) first += " " + name;
  }
  EXPECT_EQ(count, 0) << "LLVM symbols exported, among them:" << first;
}

// kivoc exports its own argument-less timerfd_create, which interposes on the
// C library's; no library kivoc loads may rely on the C library's version.
TEST(RuntimeExports, no_loaded_library_calls_the_c_timerfd_create) {
  // One nm over kivoc and all its libraries; -A starts each line with its file.
  std::string command = std::string("nm -A -D --undefined-only ") + KIVOC_PATH + " $(ldd " + KIVOC_PATH +
                        " | awk '{print $3}' | grep '^/') 2>/dev/null | grep -w timerfd_create";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string users;
  char line[512];
  while (std::fgets(line, sizeof line, pipe) != nullptr) users += line;
  pclose(pipe);
  EXPECT_EQ(users, "") << "these call timerfd_create and would reach kivoc's export instead";
}

}  // namespace

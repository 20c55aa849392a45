// A fresh directory per test, removed afterwards, with helpers to fill and
// read it; and the time zone pinned to UTC for one test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <set>
#include <string>

#include "diagnostics/env_guard.hpp"
#include "support/file.hpp"

namespace kivo::test {

struct Scratch {
  std::filesystem::path root;

  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kivo_wf_XXXXXX").native();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a scratch directory";
    root = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);  // links are removed, not followed
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  std::filesystem::path operator/(const std::string& rel) const { return root / rel; }

  void write(const std::string& rel, const std::string& bytes) const {
    std::filesystem::create_directories((root / rel).parent_path());
    ASSERT_TRUE(support::write_file_atomically(root / rel, bytes).ok()) << rel;
  }
  std::string read(const std::string& rel) const {
    auto text = support::read_file(root / rel);
    return text ? *text : "<unreadable: " + rel + ">";
  }
  bool exists(const std::string& rel) const { return std::filesystem::exists(std::filesystem::symlink_status(root / rel)); }

  // The names directly in `rel`.
  std::set<std::string> names(const std::string& rel = "") const {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(rel.empty() ? root : root / rel, ec)) {
      out.insert(entry.path().filename().string());
    }
    return out;
  }
};

// TZ=UTC for the lifetime of the object; the old zone is back afterwards.
class UtcZone {
  struct ReloadZone {
    ~ReloadZone() { ::tzset(); }
  };
  ReloadZone reload_;  // destroyed after the guard has put TZ back
  testing::EnvGuard guard_{"TZ", std::string("UTC")};

 public:
  UtcZone() { ::tzset(); }
};

}  // namespace kivo::test

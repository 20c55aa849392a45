// A workspace: a directory whose "Cargo.toml" lists member crates, each in a
// directory of its own with its own "Cargo.toml".
#pragma once

#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "package/manifest.hpp"
#include "package/resolver.hpp"
#include "package/result.hpp"
#include "support/ordered_map.hpp"

namespace kivo::package::workspace {

struct WorkspaceMember {
  std::string name;  // path relative to the root, not the package name
  manifest::Manifest manifest;
  std::optional<resolver::ResolutionResult> resolution;
};

// The work done for one member by build, test or publish, supplied by the
// caller: this subsystem runs no compiler, test runner or upload itself.
using MemberStep = std::function<Status(const WorkspaceMember&)>;

struct Workspace {
  std::filesystem::path root;
  manifest::Manifest manifest;
  OrderedMap<std::string, WorkspaceMember> members;
  resolver::DependencyResolver resolver;

  static Result<Workspace> discover(const std::filesystem::path& dir);
  Status validate() const;
  const WorkspaceMember* get_member(const std::string& name) const;
  std::vector<std::string> member_names() const;
  Status resolve_all();

  // Progress lines go to `out`; the first failing step ends the operation.
  Status build(const MemberStep& step, std::ostream& out = std::cout) const;
  Status test(const MemberStep& step, std::ostream& out = std::cout) const;
  Status publish(const std::string& registry, const MemberStep& step, std::ostream& out = std::cout) const;

  Status create_crate(const std::string& crate_name, const std::string& member_path, std::ostream& out = std::cout);
};

}  // namespace kivo::package::workspace

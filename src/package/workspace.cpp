// Workspaces on disk. `discover` only reads; `create_crate` writes the new
// crate's files and the root manifest, each replaced atomically, so a failed
// write never leaves a torn "Cargo.toml". Member maps keep insertion order.
#include "package/workspace.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "support/file.hpp"
#include "support/utf8.hpp"

namespace kivo::package::workspace {

namespace fs = std::filesystem;

namespace {

constexpr const char* kManifestFile = "Cargo.toml";
constexpr const char* kLibraryFile = "lib.k";

// Success is read from the error code alone. fs::status follows symbolic links, so a link whose
// target is missing counts as absent.
bool has_metadata(const fs::path& path) {
  std::error_code ec;
  static_cast<void>(fs::status(path, ec));
  return !ec;
}

// The crate name fills {0} in three places, and doubled braces come out as single ones. The
// greeting in hello() and the one its test expects must stay identical, or the generated test
// fails.
std::string library_source(const std::string& crate) {
  return fmt::format(
      "//! {0}\n"
      "//!\n"
      "//! A crate in the workspace.\n"
      "\n"
      "pub fn hello() -> &str {{\n"
      "    \"Hello from {0}!\"\n"
      "}}\n"
      "\n"
      "#[cfg(test)]\n"
      "mod tests {{\n"
      "    #[test]\n"
      "    fn test_hello() {{\n"
      "        assert_eq!(super::hello(), \"Hello from {0}!\");\n"
      "    }}\n"
      "}}\n",
      crate);
}

// Direct subdirectories holding a manifest, in byte order of name so that
// discovery does not depend on the order the system lists entries in.
Result<std::vector<std::string>> find_member_directories(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return fail(fmt::format("Failed to read workspace directory: {}", ec.message()));
  std::vector<std::string> names;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return fail(fmt::format("Failed to read directory entry: {}", ec.message()));
    // Kept apart from ec, so an entry that cannot be examined is left out of the list instead of
    // ending the whole scan.
    std::error_code type_ec;
    if (fs::is_directory(it->path(), type_ec) && fs::exists(it->path() / kManifestFile, type_ec)) {
      names.push_back(support::utf8_lossy(it->path().filename().string()));
    }
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop. Without
  // this check a listing cut short would pass as complete.
  if (ec) return fail(fmt::format("Failed to read directory entry: {}", ec.message()));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Members listed in the root manifest take precedence, in the order given there; the directory is
// scanned only when that list is empty. One member that is absent or does not load fails the whole
// discovery. Package names are not compared here, that is left to validate().
Result<Workspace> Workspace::discover(const fs::path& dir) try {
  if (!has_metadata(dir / kManifestFile)) return fail("No Cargo.toml found in directory");
  auto root_manifest = manifest::Manifest::load_from_file(dir / kManifestFile);
  if (!root_manifest) return fail(fmt::format("Failed to load workspace manifest: {}", root_manifest.error().what()));

  Workspace ws{dir, std::move(*root_manifest), {}, resolver::DependencyResolver::new_(resolver::PackageRegistry::new_())};

  std::vector<std::string> names = ws.manifest.workspace.members;
  if (names.empty()) {
    auto found = find_member_directories(dir);
    if (!found) return fail(found.error());
    names = std::move(*found);
    if (names.empty()) return fail("No member crates found in workspace");
  }

  for (const auto& name : names) {
    fs::path member_manifest = dir / name / kManifestFile;
    if (!has_metadata(member_manifest)) return fail(fmt::format("No Cargo.toml found in member: {}", name));
    auto loaded = manifest::Manifest::load_from_file(member_manifest);
    if (!loaded) return fail(fmt::format("Failed to load manifest for {}: {}", name, loaded.error().what()));
    // The key is the name as listed, not the package name inside the member's manifest. A name
    // listed twice is loaded twice but kept once: "core", "net", "core" gives two members. The
    // resolution stays unset until resolve_all() runs.
    ws.members.insert_or_assign(name, WorkspaceMember{name, std::move(*loaded), std::nullopt});
  }
  return ws;
} catch (...) {
  return failure_of_current_exception();
}

// Member keys are unique in the map, but two directories can still declare the same package name,
// which is what this looks for. With members "a" and "b" both declaring "util", the error names
// "util" and the later member, "b".
Status Workspace::validate() const try {
  std::vector<std::string> seen;
  for (const auto& [name, member] : members) {
    const std::string& package = member.manifest.package.name;
    if (std::find(seen.begin(), seen.end(), package) != seen.end()) {
      return fail(fmt::format("Duplicate crate name: {} (in {})", package, name));
    }
    seen.push_back(package);
  }
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

// Looks up by member key, not by package name. The result points into this workspace's own map.
const WorkspaceMember* Workspace::get_member(const std::string& name) const { return members.find(name); }

std::vector<std::string> Workspace::member_names() const {
  std::vector<std::string> names;
  for (const auto& entry : members) names.push_back(entry.first);
  return names;
}

// No registry backs a workspace yet, so every member gets an empty result;
// build only needs each member to have one.
Status Workspace::resolve_all() {
  // Replaces the result of an earlier call and also covers crates added by create_crate() since
  // then.
  for (auto& entry : members) entry.second.resolution = resolver::ResolutionResult{};
  return ok_status();
}

// Runs the step on each member in map order and stops at the first failure. Resolution is checked
// only when a member's turn comes, so if "a" is resolved and "b" is not, the step has already run
// for "a" when the error for "b" is returned.
Status Workspace::build(const MemberStep& step, std::ostream& out) const try {
  if (!step) return fail("No build step configured");
  if (members.empty()) return fail("No members to build");
  out << fmt::format("Building workspace with {} members:\n", members.size());
  for (const auto& [name, member] : members) {
    out << fmt::format("  Building {}...\n", name);
    if (!member.resolution) return fail(fmt::format("Dependencies not resolved for {}", name));
    if (auto status = step(member); !status) return fail(fmt::format("Build failed for {}: {}", name, status.error()));
  }
  out << "Workspace build completed successfully\n";
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

// Unlike build(), this asks for no resolution and accepts a workspace without members, which
// counts as passed.
Status Workspace::test(const MemberStep& step, std::ostream& out) const try {
  if (!step) return fail("No test step configured");
  out << "Running tests for workspace:\n";
  for (const auto& [name, member] : members) {
    out << fmt::format("  Testing {}...\n", name);
    if (auto status = step(member); !status) return fail(fmt::format("Tests failed for {}: {}", name, status.error()));
  }
  out << "All tests passed\n";
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

// The registry text goes only into the heading; the step receives just the member. Progress lines
// show the package name and version, while errors give the member key. After a failure, nothing is
// undone for members whose step has already run.
Status Workspace::publish(const std::string& registry, const MemberStep& step, std::ostream& out) const try {
  if (!step) return fail("No publish step configured");
  out << fmt::format("Publishing to registry: {}\n", registry);
  for (const auto& [name, member] : members) {
    out << fmt::format("  Publishing {} version {}...\n", member.manifest.package.name,
                       member.manifest.package.version);
    if (auto status = step(member); !status) {
      return fail(fmt::format("Publish failed for {}: {}", name, status.error()));
    }
  }
  out << "Publish completed\n";
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

// The crate's own files are written first, then the root manifest, then the map in memory. This
// order keeps the root file from listing a crate whose files could not be written.
Status Workspace::create_crate(const std::string& crate_name, const std::string& member_path,
                               std::ostream& out) try {
  fs::path crate_dir = root / member_path;
  std::error_code ec;
  // symlink_status does not follow links, so even a link with a missing target counts as taken and
  // is not written through.
  if (fs::exists(fs::symlink_status(crate_dir, ec))) return fail(fmt::format("Path already exists: {}", member_path));
  // Missing parents are created too, so a nested path such as "crates/net" works.
  fs::create_directories(crate_dir, ec);
  if (ec) return fail(fmt::format("Failed to create directory: {}", ec.message()));

  manifest::Manifest crate_manifest = manifest::Manifest::default_for_crate(crate_name);
  auto text = crate_manifest.to_toml();
  if (!text) return fail(fmt::format("Failed to serialize manifest: {}", text.error()));
  if (auto written = support::write_file_atomically(crate_dir / kManifestFile, *text); !written) {
    return fail(fmt::format("Failed to write manifest: {}", written.error()));
  }
  fs::create_directory(crate_dir / "src", ec);
  if (ec) return fail(fmt::format("Failed to create src directory: {}", ec.message()));
  auto library = library_source(crate_name);
  if (auto written = support::write_file_atomically(crate_dir / "src" / kLibraryFile, library); !written) {
    return fail(fmt::format("Failed to write src/{}: {}", kLibraryFile, written.error()));
  }

  auto& listed = manifest.workspace.members;
  // A path already in the list is not added again, and the root file is then left untouched.
  // Otherwise the whole file is generated anew from the manifest in memory.
  if (std::find(listed.begin(), listed.end(), member_path) == listed.end()) {
    listed.push_back(member_path);
    auto root_text = manifest.to_toml();
    if (!root_text) return fail(fmt::format("Failed to serialize workspace manifest: {}", root_text.error()));
    if (auto written = support::write_file_atomically(root / kManifestFile, *root_text); !written) {
      return fail(fmt::format("Failed to update workspace manifest: {}", written.error()));
    }
  }

  // Keyed by path, as discover() does for listed members, so both ways of adding a member agree.
  // The new member has no resolution, so resolve_all() must run before the next build().
  members.insert_or_assign(member_path, WorkspaceMember{member_path, std::move(crate_manifest), std::nullopt});
  out << fmt::format("Created crate '{}' at {}\n", crate_name, member_path);
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

}  // namespace kivo::package::workspace

// The `yole` client. Every command runs the one executable found at creation
// with an argument list fixed here, each word one argument, so no part of a
// caller's text can become a shell command or (where a name or query is
// passed) an option of the tool.
#include "package/yole_integration.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <fmt/format.h>

#include "package/manifest.hpp"
#include "support/file.hpp"
#include "support/process.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::package::yole_integration {

namespace fs = std::filesystem;

namespace {

// stat follows symbolic links, so a link to a program counts. The regular-file test is needed
// because a directory also passes an X_OK check when it can be searched.
bool is_executable_file(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first "yole" on PATH. An empty entry is the working directory, written
// "./yole" so that starting it never searches PATH again.
std::optional<fs::path> find_on_path() {
  // An unset PATH finds nothing, while a PATH set to empty text still holds one empty entry and so
  // tries the working directory. With "/a::/b" the candidates are /a/yole, ./yole and /b/yole, in
  // that order, and the first that can be executed wins.
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view rest = path;
  while (true) {
    std::size_t colon = rest.find(':');
    // Without a further colon, `colon` is npos and substr takes all that is left, which is the
    // last entry.
    std::string_view dir = rest.substr(0, colon);
    fs::path candidate = fs::path(dir.empty() ? "." : std::string(dir)) / "yole";
    if (is_executable_file(candidate)) return candidate;
    // This test comes after the candidate has been tried, so the last entry is not skipped.
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

// A relative XDG_CACHE_HOME is ignored as if it were unset, and an empty HOME counts as missing.
// The caller appends its own subdirectories and creates them; nothing is created here.
std::optional<fs::path> user_cache_dir() {
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && fs::path(xdg).is_absolute()) return fs::path(xdg);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return fs::path(home) / ".cache";
  return std::nullopt;
}

// Lines end at a line feed, and one carriage return before it goes too; a
// final line feed does not start another line.
std::vector<std::string_view> split_lines(std::string_view text) {
  // The views point into the caller's buffer, so the text must outlive the result; callers keep
  // the converted output in a named string for that reason. "a\r\n\nb" gives "a", "" and "b":
  // empty lines inside the text are kept, and empty text gives no lines.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line feed keeps its carriage return, since only the pair of both ends
    // a line.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Runs `yole` with `args`, whose first word names the command in messages.
Result<support::ChildOutput> run_yole(const fs::path& yole, std::vector<std::string> args) {
  // Copied before `args` is moved into the command, because the messages below still need it.
  // `args` must not be empty, as front() on an empty vector is undefined.
  const std::string word = args.front();
  auto output = support::run_child_captured(support::ChildCommand{yole.string(), std::move(args)});
  // Three outcomes are told apart: the run itself failed, waiting for the child failed, or the
  // child ended with a nonzero status. Only the last one quotes the tool's error output. Callers
  // that get a value can therefore rely on status 0.
  if (!output.ok()) return fail(fmt::format("Failed to run yole {}: {}", word, support::os_error(output.error())));
  if (output->wait_error != 0) {
    return fail(fmt::format("Failed to run yole {}: {}", word, support::os_error(output->wait_error)));
  }
  if (output->status != 0) return fail(fmt::format("yole {} failed: {}", word, support::utf8_lossy(output->err)));
  return std::move(output).value();
}

// The manifest commands: an announcement, the command, a success line.
Status run_manifest_command(const fs::path& yole, std::ostream& out, std::string_view announcement,
                            std::vector<std::string> args, std::string_view success) try {
  // Written before the child starts, so on failure the announcement stands in `out` without a
  // success line; the reason travels only in the returned status.
  out << announcement;
  auto output = run_yole(yole, std::move(args));
  if (!output.ok()) return fail(output.error());
  out << success;
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

// A text given to the tool where it expects a package name must not read as
// an option, and an installed name must stay one directory below "packages".
Status check_package_word(std::string_view text, bool is_install) {
  // A search may be empty or contain a slash, as in "a/b", but an install may not, because install
  // joins the name into a path. A leading "-" is refused for both.
  bool refused = text.starts_with('-') || (is_install && (text.empty() || text.find('/') != std::string_view::npos));
  if (refused) return fail(fmt::format("Invalid package name: {}", text));
  return ok_status();
}

// Puts one prefix before the loader's own message, so adding and removing a dependency report a
// bad manifest in the same words.
Result<manifest::Manifest> load_manifest(const std::string& path) {
  auto m = manifest::Manifest::load_from_file(path);
  if (!m.ok()) return fail(fmt::format("Failed to load manifest: {}", m.error().message));
  return std::move(m).value();
}

// The whole text is produced before the file is touched, so a manifest that cannot be serialized
// leaves the file on disk as it was.
Status store_manifest(const std::string& path, const manifest::Manifest& m) {
  auto text = m.to_toml();
  if (!text.ok()) return fail(fmt::format("Failed to serialize manifest: {}", text.error()));
  auto written = support::write_file_atomically(path, *text);
  if (!written.ok()) return fail(fmt::format("Failed to write manifest: {}", written.error()));
  return ok_status();
}

}  // namespace

PackageInfo PackageInfo::new_(std::string_view name, Version version) {
  // Copied first because the braces below are evaluated from left to right: by the time the latest
  // version is filled in, `version` has already been moved into the list.
  Version latest = version;
  return PackageInfo{std::string(name), {std::move(version)}, std::move(latest), std::nullopt, 0};
}

// The executable is looked up before the cache directory is created, so a missing tool leaves no
// new directory behind. The client starts with an empty package table.
Result<YoleClient> YoleClient::new_() try {
  auto yole = find_on_path();
  if (!yole) return fail("Yole executable not found in PATH");
  auto cache_root = user_cache_dir();
  if (!cache_root) return fail("Could not determine cache directory");
  fs::path cache = *cache_root / "kivo" / "yole";
  std::error_code ec;
  // Directories that already exist are not an error here, so creating a client repeatedly works.
  fs::create_directories(cache, ec);
  if (ec) return fail(fmt::format("Failed to create cache directory: {}", support::os_error(ec.value())));
  return YoleClient{std::move(*yole), std::move(cache), {}};
} catch (...) {
  return failure_of_current_exception();
}

// The tool runs first and the table is cleared last. A failed command, an unreadable index or
// invalid UTF-8 returns earlier and leaves `packages` unchanged, and so does a successful run that
// finds no index file.
Status YoleClient::update_index(std::ostream& out) try {
  out << "Updating Yole registry index...\n";
  auto output = run_yole(yole_path, {"update"});
  if (!output.ok()) return fail(output.error());
  const fs::path index = cache_dir / "index.json";
  std::error_code ec;
  // The overload taking an error code does not throw. An index whose status cannot be determined
  // is treated like an absent one: the table is kept and the update still succeeds.
  if (fs::exists(fs::status(index, ec)) && !ec) {
    // No format is defined for the index: having read it, the table starts
    // over empty.
    auto text = support::read_file(index);
    if (!text.ok()) return fail(fmt::format("Failed to read index: {}", text.error().message()));
    if (!support::is_valid_utf8(*text)) return fail("Failed to read index: stream did not contain valid UTF-8");
    packages.clear();
  }
  out << "Registry index updated successfully\n";
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

// The path follows its option as a separate argument, so blanks or quotes in it need no escaping.
Status YoleClient::build_package(const std::string& manifest_path, std::ostream& out) const {
  return run_manifest_command(yole_path, out, "Building package...\n", {"build", "--manifest-path", manifest_path},
                              "Build completed successfully\n");
}

Status YoleClient::generate_docs(const std::string& manifest_path, std::ostream& out) const {
  return run_manifest_command(yole_path, out, "Generating documentation...\n",
                              {"doc", "--manifest-path", manifest_path, "--open"},
                              "Documentation generated successfully\n");
}

// Shares the command word "update" with update_index; the manifest path is what sets them apart.
// Error texts from both therefore begin with the same "yole update".
Status YoleClient::update_dependencies(const std::string& manifest_path, std::ostream& out) const {
  return run_manifest_command(yole_path, out, "Updating dependencies...\n",
                              {"update", "--manifest-path", manifest_path}, "Dependencies updated successfully\n");
}

// Runs the command at once, with no question asked and no check of the manifest beforehand.
Status YoleClient::publish(const std::string& manifest_path, std::ostream& out) const {
  return run_manifest_command(yole_path, out, "Publishing package...\n", {"publish", "--manifest-path", manifest_path},
                              "Package published successfully\n");
}

Status YoleClient::run_tests(const std::string& manifest_path, std::ostream& out) const {
  return run_manifest_command(yole_path, out, "Running tests...\n", {"test", "--manifest-path", manifest_path},
                              "Tests completed successfully\n");
}

// A row "foo 1.0.1 1.0.5 1.1.0" yields the name foo, current 1.0.1 and latest 1.1.0; the third
// word is dropped. Versions stay plain text and are not parsed, so a placeholder in a column
// passes through. Output with only a header, or none at all, gives an empty list and not an error.
Result<std::vector<OutdatedDependency>> YoleClient::check_outdated(const std::string& manifest_path,
                                                                   std::ostream& out) const try {
  out << "Checking for outdated dependencies...\n";
  auto output = run_yole(yole_path, {"outdated", "--manifest-path", manifest_path});
  if (!output.ok()) return fail(output.error());
  const std::string text = support::utf8_lossy(output->out);
  auto lines = split_lines(text);
  std::vector<OutdatedDependency> rows;
  // The first line is the header, whatever it holds.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto words = support::split_white_space(lines[i]);
    // Skips blank lines and short rows, and keeps the access to words[3] below within range.
    if (words.size() < 4) continue;
    rows.push_back({std::string(words[0]), std::string(words[1]), std::string(words[3])});
  }
  return rows;
} catch (...) {
  return failure_of_current_exception();
}

// Looks in the local table first and starts the tool only if nothing there matches, so a single
// local hit hides whatever the tool would have listed. An empty query is a substring of every name
// and so matches each table entry that has a record.
Result<std::vector<PackageInfo>> YoleClient::search(const std::string& query) const try {
  if (auto ok = check_package_word(query, false); !ok.ok()) return fail(ok.error());

  std::vector<PackageInfo> local;
  for (const auto& [name, infos] : packages) {
    // The match is case-sensitive and tests the table's key. Only the first record of a name is
    // returned, and the empty test must precede front().
    if (name.find(query) != std::string::npos && !infos.empty()) local.push_back(infos.front());
  }
  if (!local.empty()) {
    // A stable sort keeps packages with equal download counts in table order, so repeated searches
    // list them alike.
    std::stable_sort(local.begin(), local.end(),
                     [](const PackageInfo& a, const PackageInfo& b) { return a.downloads > b.downloads; });
    return local;
  }

  auto output = run_yole(yole_path, {"search", query});
  if (!output.ok()) return fail(output.error());
  const std::string text = support::utf8_lossy(output->out);
  std::vector<PackageInfo> found;
  for (std::string_view line : split_lines(text)) {
    // The header test looks at the line as printed, leading blanks included.
    if (support::trim_white_space(line).empty() || line.starts_with("NAME")) continue;
    auto words = support::split_white_space(line);
    if (words.size() < 2) continue;
    // A second word that is not a version marks the line as something other than a result, such as
    // a notice, and it is skipped without an error.
    auto version = Version::parse(words[1]);
    if (!version.ok()) continue;
    // Downloads stay 0 for these records, and they are returned in the order the tool printed
    // them.
    PackageInfo info = PackageInfo::new_(words[0], std::move(version).value());
    if (words.size() > 2) {
      // Words from the third on form the description, joined by single blanks: "foo 1.2.0 A
      // small tool" gives "A small tool". A line of two words leaves the description unset.
      info.description = support::join(std::vector<std::string>(words.begin() + 2, words.end()), " ");
    }
    found.push_back(std::move(info));
  }
  return found;
} catch (...) {
  return failure_of_current_exception();
}

Result<fs::path> YoleClient::install(const std::string& name, const std::optional<Version>& version,
                                     std::ostream& out) const try {
  // Must come before the name is used as an argument and as a path component: with
  // std::filesystem, joining an absolute path would discard the cache prefix.
  if (auto ok = check_package_word(name, true); !ok.ok()) return fail(ok.error());
  out << fmt::format("Installing package: {}...\n", name);
  std::vector<std::string> args = {"install", name};
  if (version) {
    args.push_back("--version");
    args.push_back(version->to_version_string());
  }
  auto output = run_yole(yole_path, std::move(args));
  if (!output.ok()) return fail(output.error());
  // Worked out here and not read from the tool's output: foo with version 1.2.0 is expected at
  // packages/foo/1.2.0 below the cache directory, and without a version at packages/foo/latest.
  fs::path expected = cache_dir / "packages" / name / (version ? version->to_version_string() : "latest");
  std::error_code ec;
  // A zero exit status alone is not enough; the directory must exist too. An error while looking
  // counts as not found.
  if (!fs::exists(expected, ec)) return fail(fmt::format("Package installed but not found at: {}", expected.string()));
  out << fmt::format("Package installed successfully at: {}\n", expected.string());
  return expected;
} catch (...) {
  return failure_of_current_exception();
}

// Loads, edits and stores the manifest without running the tool or touching the package table. The
// requirement is handed on as text, unchecked here, and the success line appears only after the
// file has been written.
Status YoleClient::add_dependency(const std::string& manifest_path, const std::string& name,
                                  const std::string& requirement, std::ostream& out) const try {
  auto m = load_manifest(manifest_path);
  if (!m.ok()) return fail(m.error());
  m->add_dependency(name, requirement);
  if (auto stored = store_manifest(manifest_path, *m); !stored.ok()) return stored;
  out << fmt::format("Added dependency: {} {}\n", name, requirement);
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

Status YoleClient::remove_dependency(const std::string& manifest_path, const std::string& name,
                                     std::ostream& out) const try {
  auto m = load_manifest(manifest_path);
  if (!m.ok()) return fail(m.error());
  // The name is taken out of all three dependency tables. The results of the erasures are not
  // looked at, so the success line does not prove that the name was listed.
  m->dependencies.erase(name);
  m->dev_dependencies.erase(name);
  m->build_dependencies.erase(name);
  if (auto stored = store_manifest(manifest_path, *m); !stored.ok()) return stored;
  out << fmt::format("Removed dependency: {}\n", name);
  return ok_status();
} catch (...) {
  return failure_of_current_exception();
}

// Builds a new registry on each call, so later changes to the table do not reach one already
// handed out. Metadata is left at its defaults: descriptions and download counts are not carried
// over. A record whose version list is empty adds nothing, even though it has a latest version.
resolver::PackageRegistry YoleClient::to_package_registry() const {
  resolver::PackageRegistry registry = resolver::PackageRegistry::new_();
  for (const auto& [name, infos] : packages) {
    for (const PackageInfo& info : infos) {
      for (const Version& v : info.versions) registry.add_package(name, v, resolver::PackageMetadata{});
    }
  }
  return registry;
}

}  // namespace kivo::package::yole_integration

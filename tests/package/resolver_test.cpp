/*
 * Runs the dependency resolver on small registries built in memory and checks what it selects,
 * what it reports on failure and what it writes as a lockfile. Helpers turn literal tables into a
 * registry and a root manifest named `app`; `resolve` then yields either a result, holding the
 * selected versions and the dependency graph, or an error text. The tests compare those values
 * exactly, so message wording and lockfile layout are part of the contract. Further tests cover
 * very long dependency chains, registry lookups with versions that differ only in build label, and
 * the replacing of locked versions.
 */
#include <gtest/gtest.h>

#include "package/resolver.hpp"

namespace {

using namespace kivo::package::resolver;
using kivo::package::manifest::DependencyDetails;
using kivo::package::manifest::DependencySpec;
using kivo::package::manifest::Manifest;

// The text must be a valid version, because the parse result is dereferenced without a check.
Version ver(const char* text) { return *Version::parse(text); }

// One registered version of a package. Listing the same name again with another version gives the
// resolver a choice, and `deps` holds pairs of dependency name and requirement text.
struct Pkg {
  std::string name;
  std::string version;
  std::vector<std::pair<std::string, std::string>> deps;
};

// Registers in list order, which matters when a version appears twice, since the later entry is
// the one whose metadata counts. Within one entry, a dependency name given twice keeps its last
// requirement. Requirement texts must parse, as with `ver`.
PackageRegistry registry_of(const std::vector<Pkg>& pkgs) {
  PackageRegistry r = PackageRegistry::new_();
  for (const auto& p : pkgs) {
    PackageMetadata meta;
    for (const auto& [n, req] : p.deps) meta.dependencies.insert_or_assign(n, *VersionReq::parse(req));
    r.add_package(p.name, ver(p.version.c_str()), meta);
  }
  return r;
}

// The version is stored as plain text and not parsed here, which lets a case pass "abc" and see
// the resolver itself reject it. The root is called `app`, so a successful selection contains
// `app` beside the packages it needs.
Manifest root_needing(std::vector<std::pair<std::string, std::string>> deps, std::string version = "0.1.0") {
  Manifest m = Manifest::default_for_crate("app");
  m.package.version = version;
  for (const auto& [n, req] : deps) m.add_dependency(n, req);
  return m;
}

TEST(PackageResolver, SelectsOrFails) {
  struct Case {
    std::string label;
    std::vector<Pkg> registry;
    Manifest manifest;
    std::string expected;  // "name=version,..." of selected (byte order), or the error text
  };
  // The highest version sits in the middle, so picking the first or the last registered one would
  // not pass as picking the best match.
  const std::vector<Pkg> three = {{"pkg", "1.0.0", {}}, {"pkg", "1.2.0", {}}, {"pkg", "1.1.0", {}}};
  // In the conflict case `^1.0` takes A 1.5.0 first, and B 1.0.0 then asks for A `=1.0.0`; the
  // resolver reports this and does not go back to try A 1.0.0. In the shared case A's `^1` admits
  // C 1.1.0 and 1.0.5, the higher one is taken, and it also meets B's `^1.1`, so one copy serves
  // both.
  const Case cases[] = {
      {"highest match", three, root_needing({{"pkg", "^1.0"}}), "app=0.1.0,pkg=1.2.0"},
      {"exact", three, root_needing({{"pkg", "=1.1.0"}}), "app=0.1.0,pkg=1.1.0"},
      {"no match", three, root_needing({{"pkg", "^3.0"}}), "No version of pkg matches ^3.0"},
      {"unknown name", three, root_needing({{"nope", "1"}}), "No version of nope matches 1"},
      {"bad root", three, root_needing({}, "abc"), "Invalid root package version: Invalid major version: abc"},
      {"empty requirement", three, root_needing({{"pkg", ""}}),
       "Invalid version requirement for pkg: Empty version requirement"},
      // A is taken before B in every run, so the conflict is always the same.
      {"conflict",
       {{"A", "1.0.0", {}}, {"A", "1.5.0", {}}, {"B", "1.0.0", {{"A", "=1.0.0"}}}},
       root_needing({{"B", "^1.0"}, {"A", "^1.0"}}),
       "Version conflict for A: required =1.0.0, but 1.5.0 is already selected"},
      {"cycle", {{"A", "1.0.0", {{"B", "1"}}}, {"B", "1.0.0", {{"A", "1"}}}}, root_needing({{"A", "1"}}),
       "Cyclic dependencies detected"},
      {"shared dependency",
       {{"A", "1.0.0", {{"C", "^1"}}}, {"B", "1.0.0", {{"C", "^1.1"}}}, {"C", "1.1.0", {}}, {"C", "1.0.5", {}}},
       root_needing({{"A", "1.0.0"}, {"B", "1.0.0"}}), "A=1.0.0,B=1.0.0,C=1.1.0,app=0.1.0"},
  };
  for (const auto& c : cases) {
    // Resolving twice from a freshly built resolver must give the same text, so a result or
    // message that depends on unstable iteration order can show up as a mismatch.
    for (int run = 0; run < 2; ++run) {
      auto resolver = DependencyResolver::new_(registry_of(c.registry));
      auto result = resolver.resolve(c.manifest);
      std::string got;
      if (!result.ok()) {
        got = result.error();
      } else {
        std::vector<std::string> parts;
        for (const auto& [n, v] : result->selected) parts.push_back(n + "=" + v.to_version_string());
        // Sorting makes the text independent of the order in which `selected` is walked. The order
        // is by bytes, so upper case comes first: "C=1.1.0" stands before "app=0.1.0".
        std::sort(parts.begin(), parts.end());
        for (const auto& p : parts) got += (got.empty() ? "" : ",") + p;
        // A successful resolution must also pass the result's own completeness check, not just
        // list the expected versions.
        EXPECT_TRUE(result->is_satisfied()) << c.label;
      }
      EXPECT_EQ(got, c.expected) << c.label;
    }
  }
}

// A chain app -> p0 -> p1 -> ... -> p99999 is walked without one call frame
// per link: it resolves, or ends in the message of its last link.
TEST(PackageResolver, ChainsOfAnyDepthResolveOrFailWithAMessage) {
  // The packages run from p0 to p99999. The plain chain expects 100001 selected entries because
  // the root `app` is counted as well.
  constexpr int kDepth = 100000;
  auto name = [](int i) { return "p" + std::to_string(i); };
  struct Case {
    std::string label;
    std::string last_link;  // what the last package depends on, "" for nothing
    std::string expected;   // the number of selected packages, or the error text
  };
  const Case cases[] = {
      {"plain chain", "", std::to_string(kDepth + 1)},
      {"chain closing a cycle", "p0", "Cyclic dependencies detected"},
      {"chain ending in a missing package", "absent", "No version of absent matches ^1"},
  };
  for (const auto& c : cases) {
    PackageRegistry registry = PackageRegistry::new_();
    for (int i = 0; i < kDepth; ++i) {
      PackageMetadata meta;
      // For i = 0 this gives "p1"; for i = 99999 there is no following package, so the case's
      // `last_link` is used. With "p0" the chain loops back to its start, and with "absent" it
      // asks for a name that was not registered.
      std::string next = i + 1 < kDepth ? name(i + 1) : c.last_link;
      // An empty `last_link` leaves the final package with no dependencies, which ends the chain.
      // The packages are all registered as 1.0.0, which `^1` accepts.
      if (!next.empty()) meta.dependencies.insert_or_assign(next, *VersionReq::parse("^1"));
      registry.add_package(name(i), ver("1.0.0"), std::move(meta));
    }
    auto result = DependencyResolver::new_(std::move(registry)).resolve(root_needing({{"p0", "^1"}}));
    // Success is reduced to a count and failure to its message, so one string comparison covers
    // both outcomes.
    EXPECT_EQ(result.ok() ? std::to_string(result->selected.size()) : result.error(), c.expected) << c.label;
  }
}

TEST(PackageResolver, RegistryLookups) {
  PackageRegistry r = PackageRegistry::new_();
  PackageMetadata first;
  first.features.insert_or_assign("f", {});
  // The two build labels make versions that tie in order but are not equal, which is what the
  // lookups below tell apart.
  r.add_package("p", ver("1.0.0+a"), first);
  PackageMetadata later;
  later.dependencies.insert_or_assign("q", *VersionReq::parse("1"));
  r.add_package("p", ver("1.0.0+b"), later);
  r.add_package("p", ver("1.0.0+b"), later);
  // Registering the same version again adds another entry instead of replacing the first, so three
  // calls leave three versions.
  EXPECT_EQ(r.get_versions("p")->size(), 3u);
  // An unknown name gives a null pointer, not an empty list, so callers must check before using
  // the result.
  EXPECT_EQ(r.get_versions("none"), nullptr);
  // Metadata is looked up by the exact version including its build label: 1.0.0+c finds nothing
  // although it ties in order with the two registered versions.
  EXPECT_EQ(r.get_metadata("p", ver("1.0.0+c")), nullptr);
  // Equal in order: the later registered copy wins.
  EXPECT_EQ(r.find_best_match("p", *VersionReq::parse("^1"))->build, std::optional<std::string>("b"));

  // The same version registered twice resolves with the later metadata.
  PackageRegistry twice = registry_of({{"pkg", "1.0.0", {{"gone", "1"}}}, {"pkg", "1.0.0", {}}});
  // The first registration needs `gone`, which the registry does not have. Had its metadata been
  // used, resolution would fail; success with an empty dependency list shows that the second one
  // replaced it.
  auto result = DependencyResolver::new_(twice).resolve(root_needing({{"pkg", "1"}}));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result->graph.nodes.find("pkg")->dependencies.empty());

  // A version without metadata (only by building the registry by hand).
  PackageRegistry bare = PackageRegistry::new_();
  // Pushing into `packages` directly bypasses `add_package`, which takes the version and its
  // metadata together. The version can then be matched but has no metadata, and the resolver must
  // report that as an error.
  bare.packages["pkg"].push_back(ver("1.0.0"));
  auto missing = DependencyResolver::new_(bare).resolve(root_needing({{"pkg", "1"}}));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No metadata for pkg version 1.0.0");
}

// Covers what the graph records about each dependency's origin, how the root appears in it, and
// how a result is turned into locked versions.
TEST(PackageResolver, RecordsSourcesRootAndLocks) {
  Manifest m = root_needing({});
  // Sets version, git and path together to pin down precedence: the recorded source is git, and
  // the tag "v1" travels with it.
  DependencyDetails both;
  both.version = "1";
  both.git = "https://g";
  both.tag = "v1";
  both.path = "../p";
  both.features = {"x"};
  both.optional = true;
  m.add_detailed_dependency("g", both);
  DependencyDetails local;
  local.version = "1";
  local.path = "../l";
  // A development dependency of the root is resolved like a normal one and appears among the
  // root's dependencies below.
  m.dev_dependencies.insert_or_assign("l", DependencySpec::detailed(local));

  auto resolver = DependencyResolver::new_(registry_of({{"g", "1.0.0", {}}, {"l", "1.0.0", {}}}));
  auto result = resolver.resolve(m);
  ASSERT_TRUE(result.ok()) << result.error();
  const auto& g = result->graph.nodes.find("g")->dependency;
  using Source = kivo::package::dependency::DependencySource;
  EXPECT_EQ(g.source, (Source{Source::Git{"https://g", std::nullopt, "v1", std::nullopt}}));
  EXPECT_EQ(g.features, std::vector<std::string>{"x"});
  EXPECT_TRUE(g.optional);
  // With a version and a path but no git address, the path is recorded as the source.
  EXPECT_EQ(result->graph.nodes.find("l")->dependency.source, (Source{Source::Path{"../l"}}));
  EXPECT_EQ(result->graph.roots, std::vector<std::string>{"app"});
  EXPECT_EQ(*result->selected.find("app"), ver("0.1.0"));
  EXPECT_EQ(result->graph.nodes.find("app")->dependencies, (std::vector<std::string>{"g", "l"}));

  // This entry is not part of the result. It must be gone after `lock_versions`, which shows that
  // locking replaces the old set instead of merging into it.
  resolver.locked.insert_or_assign("stale", ver("9.9.9"));
  resolver.lock_versions(*result);
  EXPECT_EQ(resolver.locked, result->selected);
}

TEST(PackageLockfile, WritesSelectedPackagesInNameOrder) {
  auto resolver = DependencyResolver::new_(registry_of({{"a", "1.0.0", {{"b", "^2"}}}, {"b", "2.1.0", {}}}));
  auto result = resolver.resolve(root_needing({{"a", "^1.0"}}));
  ASSERT_TRUE(result.ok()) << result.error();
  // Blocks come in name order: a, app, b. A dependency is written with its selected version, so
  // the requirement `^2` becomes "b 2.1.0", and b, which needs nothing, gets no `dependencies`
  // block.
  EXPECT_EQ(result->generate_lockfile(),
            "# This file is automatically generated by Kivo Package Manager\n"
            "# It is not intended for manual editing.\n"
            "\n"
            "[[package]]\n"
            "name = \"a\"\n"
            "version = \"1.0.0\"\n"
            "dependencies = [\n"
            "  \"b 2.1.0\",\n"
            "]\n"
            "\n"
            "[[package]]\n"
            "name = \"app\"\n"
            "version = \"0.1.0\"\n"
            "dependencies = [\n"
            "  \"a 1.0.0\",\n"
            "]\n"
            "\n"
            "[[package]]\n"
            "name = \"b\"\n"
            "version = \"2.1.0\"\n"
            "\n");

  // Built by hand to reach states a completed resolution would not show: `x` is needed but not
  // selected, `e` is in the graph but not selected, and `y` is selected without a graph node.
  ResolutionResult partial;
  partial.selected.insert_or_assign("y", ver("1.0.0-rc.1+b7"));
  partial.selected.insert_or_assign("n", ver("1.0.0"));
  partial.selected.insert_or_assign("m", ver("1.0.0"));
  partial.graph.add_dependency({"n", ver("1.0.0"), {}, {}, false}, {"x", "y"});
  partial.graph.add_dependency({"e", ver("1.0.0"), {}, {}, false}, {"x"});
  partial.graph.add_dependency({"m", ver("1.0.0"), {}, {}, false}, {"x"});
  EXPECT_FALSE(partial.is_satisfied());
  std::string text = partial.generate_lockfile();
  // `x` is dropped from the list of `n` because it has no selected version to write, while `y`
  // stays with its pre-release and build labels intact.
  EXPECT_NE(text.find("name = \"n\"\nversion = \"1.0.0\"\ndependencies = [\n  \"y 1.0.0-rc.1+b7\",\n]\n\n"),
            std::string::npos)
      << text;
  // A selected package without a graph node still gets its block, with just name and version.
  EXPECT_NE(text.find("name = \"y\"\nversion = \"1.0.0-rc.1+b7\"\n\n"), std::string::npos) << text;
  // Every dependency left out: the block stays, empty.
  EXPECT_NE(text.find("name = \"m\"\nversion = \"1.0.0\"\ndependencies = [\n]\n\n"), std::string::npos) << text;

  // An empty result still yields the header and the blank line after it.
  EXPECT_EQ(ResolutionResult{}.generate_lockfile(),
            "# This file is automatically generated by Kivo Package Manager\n"
            "# It is not intended for manual editing.\n\n");
}

}  // namespace

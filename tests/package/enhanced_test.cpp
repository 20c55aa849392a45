/*
 * Checks the package dependency graph from three sides: how it is built from a manifest, how it
 * renders as DOT text, and how advisories and signatures attach to its nodes. A graph comes from a
 * manifest, or is filled by hand where a test sets node states directly. The checks then update
 * the graph in place: one matches node versions against an advisory database, the other asks a
 * callback for package content. Key pairs are generated afresh, so the signature tests compare
 * statuses, lengths and prefixes instead of fixed signature text.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "package/enhanced/graph.hpp"
#include "package/manifest.hpp"

namespace {

namespace enh = kivo::package::enhanced;
using enh::DependencyGraph;
using enh::SeverityLevel;
using enh::SignatureStatus;
using kivo::package::manifest::DependencySpec;
using kivo::package::manifest::Manifest;

Manifest app_manifest() {
  Manifest m = Manifest::default_for_crate("app");
  m.package.version = "0.2.0";
  m.add_dependency("a", "1");
  m.add_dependency("b", "^2");
  m.dev_dependencies.insert_or_assign("dev-only", DependencySpec::simple("1"));
  m.build_dependencies.insert_or_assign("build-only", DependencySpec::simple("1"));
  return m;
}

enh::Vulnerability advisory(std::string id, SeverityLevel severity) {
  return {std::move(id), severity, "d", "", std::nullopt, {}};
}

TEST(PackageEnhancedGraph, HoldsTheRootAndItsNormalDependencies) {
  const DependencyGraph g = DependencyGraph::from_manifest(app_manifest());
  EXPECT_EQ(g.root_name, "app");
  ASSERT_EQ(g.nodes.size(), 3u);
  ASSERT_NE(g.root(), nullptr);
  EXPECT_EQ(*g.root(), (enh::DependencyNode{"app", "0.2.0", {"a", "b"}, {}, {}, SignatureStatus::Unknown}));
  for (const char* name : {"a", "b"}) {
    ASSERT_NE(g.get_node(name), nullptr) << name;
    // Both nodes get 1.0.0 although b asks for ^2, so the version is not worked out from the
    // requirement. The dependents list holds the reverse edge back to app.
    EXPECT_EQ(*g.get_node(name), (enh::DependencyNode{name, "1.0.0", {}, {"app"}, {}, SignatureStatus::Unknown}));
  }
  EXPECT_EQ(g.get_node("dev-only"), nullptr);
  EXPECT_EQ(g.get_node("build-only"), nullptr);
}

TEST(PackageEnhancedGraph, ADependencyNamedLikeTheRootIsTheRoot) {
  Manifest m = Manifest::default_for_crate("app");
  // The name is already taken by the root node, so the dependency adds an edge from app to itself
  // instead of a second node, and the root becomes its own dependent.
  m.add_dependency("app", "1");
  const DependencyGraph g = DependencyGraph::from_manifest(m);
  ASSERT_EQ(g.nodes.size(), 1u);
  EXPECT_EQ(g.root()->dependents, std::vector<std::string>{"app"});
  EXPECT_NE(g.to_dot().find("  \"app\" -> \"app\";\n"), std::string::npos) << g.to_dot();
}

TEST(PackageEnhancedGraph, OneNodeRendersExactly) {
  Manifest m = Manifest::default_for_crate("app");
  m.package.version = "0.2.0";
  // The blank line before the closing brace separates nodes from edges and stays even when there
  // are no edges. In the label the line breaks are a backslash and an n, two characters that
  // Graphviz turns into a break.
  EXPECT_EQ(DependencyGraph::from_manifest(m).to_dot(),
            "digraph dependencies {\n"
            "  rankdir=LR;\n"
            "  node [shape=box, style=filled, fillcolor=lightblue];\n"
            "\n"
            "  \"app\" [label=\"app\\n0.2.0\\nNo vulns\", fillcolor=\"lightblue\", color=\"white\"];\n"
            "\n"
            "}\n");
}

// The signature status picks fillcolor and the gravest advisory picks color, independently of each
// other. Low with High gives darkorange, the colour of High, while the label counts both. An Info
// advisory is counted but leaves the colour white, as for a node without advisories.
TEST(PackageEnhancedGraph, ColoursShowSignatureAndGravestAdvisory) {
  struct Case {
    SignatureStatus status;
    std::vector<SeverityLevel> severities;
    std::string expected_line;
  };
  const Case cases[] = {
      {SignatureStatus::Trusted, {}, R"(  "n" [label="n\n1\nNo vulns", fillcolor="lightgreen", color="white"];)"},
      {SignatureStatus::Untrusted, {SeverityLevel::Info, SeverityLevel::Critical},
       R"(  "n" [label="n\n1\n2 vulns", fillcolor="lightcoral", color="red"];)"},
      {SignatureStatus::Unsigned, {SeverityLevel::Low, SeverityLevel::High},
       R"(  "n" [label="n\n1\n2 vulns", fillcolor="lightyellow", color="darkorange"];)"},
      {SignatureStatus::Invalid, {SeverityLevel::Medium}, R"(  "n" [label="n\n1\n1 vulns", fillcolor="orange", color="yellow"];)"},
      {SignatureStatus::Unknown, {SeverityLevel::Low}, R"(  "n" [label="n\n1\n1 vulns", fillcolor="lightblue", color="lightyellow"];)"},
      {SignatureStatus::Unknown, {SeverityLevel::Info}, R"(  "n" [label="n\n1\n1 vulns", fillcolor="lightblue", color="white"];)"},
  };
  for (const Case& c : cases) {
    DependencyGraph g{"n", {}};
    enh::DependencyNode node{"n", "1", {}, {}, {}, c.status};
    for (SeverityLevel s : c.severities) node.vulnerabilities.push_back(advisory("V", s));
    g.nodes.insert_or_assign("n", node);
    const std::string dot = g.to_dot();
    EXPECT_NE(dot.find(c.expected_line + "\n"), std::string::npos) << "expected " << c.expected_line << " in:\n" << dot;
  }
}

TEST(PackageEnhancedGraph, EdgesGoOnlyToNodesOfTheGraph) {
  DependencyGraph g{"app", {}};
  g.nodes.insert_or_assign("app", enh::DependencyNode{"app", "1", {"ghost", "lib"}, {}, {}, SignatureStatus::Unknown});
  g.nodes.insert_or_assign("lib", enh::DependencyNode{"lib", "1.0.0", {}, {"app"}, {}, SignatureStatus::Unknown});
  const std::string dot = g.to_dot();
  // The match runs from the blank line after the nodes to the closing brace, so it proves that app
  // to lib is the sole edge.
  EXPECT_NE(dot.find("\n\n  \"app\" -> \"lib\";\n}\n"), std::string::npos) << dot;
  EXPECT_EQ(dot.find("ghost"), std::string::npos) << dot;
}

TEST(PackageEnhancedGraph, AdvisoriesComeLeastGraveFirst) {
  Manifest m = Manifest::default_for_crate("app");
  m.package.version = "0.2.0";
  m.add_dependency("a", "1");
  m.add_dependency("b", "1");
  enh::VulnerabilityDatabase db = enh::VulnerabilityDatabase::new_();
  db.add_vulnerability("app", {"crit", SeverityLevel::Critical, "d", "0.2.0", std::nullopt, {}});
  // app stands at 0.2.0, so this advisory for 0.3.0 does not attach; that is why the root ends up
  // with one advisory out of two.
  db.add_vulnerability("app", {"other-version", SeverityLevel::Info, "d", "0.3.0", std::nullopt, {}});
  db.add_vulnerability("a", {"info-a", SeverityLevel::Info, "d", "1.0.0", std::nullopt, {}});
  // The node for b is at 1.0.0, the lower end of this range, so the range takes in its first
  // version.
  db.add_vulnerability("b", {"high", SeverityLevel::High, "d", "1.0.0 to 1.2.0", std::nullopt, {}});
  db.add_vulnerability("b", {"info-b", SeverityLevel::Info, "d", "1.0.0", std::nullopt, {}});
  DependencyGraph g = DependencyGraph::from_manifest(m);
  ASSERT_TRUE(g.check_vulnerabilities(db).ok());
  EXPECT_EQ(g.root()->vulnerabilities.size(), 1u);

  std::vector<std::string> got;
  for (const auto& [name, v] : g.get_all_vulnerabilities()) got.push_back(*name + ":" + v->id);
  // Severity orders the list first, across nodes: info-b precedes high although it was added after
  // it. With equal severity a comes before b.
  EXPECT_EQ(got, (std::vector<std::string>{"a:info-a", "b:info-b", "b:high", "app:crit"}));
}

// A signer's key pair and the signer.
struct Signer {
  enh::KeyPair keys;
  enh::PackageSigner signer;
  // A Signer generates its own pair, so two Signers with one name hold different keys. The trust
  // tests rely on this to model a name claimed with another key.
  explicit Signer(std::string name) {
    auto generated = enh::generate_key_pair();
    EXPECT_TRUE(generated.ok());
    keys = *generated;
    signer = {keys.private_key, std::move(name)};
  }
  std::string sign(std::string_view content) const {
    auto s = signer.sign_package(content);
    EXPECT_TRUE(s.ok());
    return s.ok() ? *s : std::string();
  }
};

TEST(PackageEnhancedSignature, SignatureCoversTheContentAndNamesTheSigner) {
  Signer acme("acme");
  const std::string sig = acme.sign("package bytes");
  // SIGNATURE: takes 10 characters and acme: takes 5, which leaves 64 of the 79 for the signature
  // itself.
  EXPECT_EQ(sig.size(), 79u);
  EXPECT_TRUE(sig.starts_with("SIGNATURE:acme:"));
  EXPECT_NE(acme.sign("other bytes"), sig);
  auto pub = enh::public_key_of(acme.keys.private_key);
  ASSERT_TRUE(pub.ok());
  EXPECT_EQ(*pub, acme.keys.public_key);

  enh::PackageSigner broken{"short", "acme"};
  EXPECT_FALSE(broken.sign_package("x").ok());
}

TEST(PackageEnhancedSignature, TrustIsDecidedByTheRegisteredKey) {
  Signer acme("acme");
  Signer mallory("acme");  // claims acme's name with a key of its own
  Signer stranger("stranger");
  enh::SignatureVerifier verifier = enh::SignatureVerifier::new_();
  verifier.add_public_key("acme", acme.keys.public_key);

  const std::string content = "package bytes";
  const std::string good = acme.sign(content);
  std::string tampered_content = content;
  tampered_content[0] ^= 1;
  std::string tampered_signature = good;
  tampered_signature.back() ^= 1;
  struct Case {
    std::string label;
    std::string content;
    std::optional<std::string> signature;
    SignatureStatus expected;
  };
  // Untrusted is kept for a signer whose name has no registered key; a registered name whose
  // signature does not verify is Invalid. An absent signature is Unsigned, while a present but
  // empty one is Invalid. The last two rows cut by position: substr(10) drops SIGNATURE: and
  // substr(15) drops SIGNATURE:acme: as well.
  const Case cases[] = {
      {"signed by a registered signer", content, good, SignatureStatus::Trusted},
      {"one byte of content changed", tampered_content, good, SignatureStatus::Invalid},
      {"one byte of signature changed", content, tampered_signature, SignatureStatus::Invalid},
      {"registered name, another key", content, mallory.sign(content), SignatureStatus::Invalid},
      {"unregistered signer", content, stranger.sign(content), SignatureStatus::Untrusted},
      {"no signature", content, std::nullopt, SignatureStatus::Unsigned},
      {"empty signature", content, std::string(), SignatureStatus::Invalid},
      {"signature cut short", content, good.substr(0, good.size() - 1), SignatureStatus::Invalid},
      {"other prefix", content, "SIGNED:" + good.substr(10), SignatureStatus::Invalid},
      {"no signer", content, "SIGNATURE::" + good.substr(15), SignatureStatus::Invalid},
  };
  for (const Case& c : cases) EXPECT_EQ(verifier.verify_package(c.content, c.signature), c.expected) << c.label;
}

TEST(PackageEnhancedSignature, LaterKeyReplacesEarlierOne) {
  Signer acme("acme");
  Signer other("acme");
  const std::string sig = acme.sign("x");
  enh::SignatureVerifier verifier = enh::SignatureVerifier::new_();
  EXPECT_FALSE(verifier.is_trusted_signer("acme"));
  verifier.add_public_key("acme", other.keys.public_key);
  verifier.add_public_key("acme", acme.keys.public_key);
  EXPECT_TRUE(verifier.is_trusted_signer("acme"));
  EXPECT_FALSE(verifier.is_trusted_signer("Acme"));
  EXPECT_EQ(verifier.verify_package("x", sig), SignatureStatus::Trusted);
  verifier.add_public_key("acme", other.keys.public_key);
  EXPECT_EQ(verifier.verify_package("x", sig), SignatureStatus::Invalid);
  // Text that is no key still replaces the earlier key, so verification ends in Invalid and does
  // not fall back to a key registered before.
  verifier.add_public_key("acme", "not a key");
  EXPECT_EQ(verifier.verify_package("x", sig), SignatureStatus::Invalid);
}

TEST(PackageEnhancedSignature, CheckingAGraphAsksTheSourceForEachNode) {
  Signer acme("acme");
  enh::SignatureVerifier verifier = enh::SignatureVerifier::new_();
  verifier.add_public_key("acme", acme.keys.public_key);
  Manifest m = Manifest::default_for_crate("app");
  for (const char* dep : {"kivo-std", "signed", "forged", "unavailable"}) m.add_dependency(dep, "1");
  DependencyGraph g = DependencyGraph::from_manifest(m);

  // forged carries a genuine signature by acme, but over the bytes of signed, so the name is
  // registered and the check still fails. unavailable has no entry at all.
  std::map<std::string, enh::PackageContent> store = {
      {"app", {"app bytes", acme.sign("app bytes")}},
      {"kivo-std", {"std bytes", std::nullopt}},
      {"signed", {"signed bytes", acme.sign("signed bytes")}},
      {"forged", {"forged bytes", acme.sign("signed bytes")}},
  };
  ASSERT_TRUE(g.check_signatures(verifier, [&](const enh::DependencyNode& node) -> std::optional<enh::PackageContent> {
                 auto it = store.find(node.name);
                 // Returning no content leaves the node Unknown, and the check as a whole still
                 // succeeds. This differs from content that comes without a signature, as for
                 // kivo-std, which makes the node Unsigned.
                 if (it == store.end()) return std::nullopt;
                 return it->second;
               }).ok());
  const std::map<std::string, SignatureStatus> expected = {
      {"app", SignatureStatus::Trusted},    {"kivo-std", SignatureStatus::Unsigned},
      {"signed", SignatureStatus::Trusted}, {"forged", SignatureStatus::Invalid},
      {"unavailable", SignatureStatus::Unknown},
  };
  for (const auto& [name, status] : expected) {
    EXPECT_EQ(g.get_node(name)->signature_status, status) << name;
  }
}

}  // namespace

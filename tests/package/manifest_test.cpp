/*
 * Checks the manifest model against its TOML form in both directions. Parsing covers table and
 * array shapes, missing fields and the wording of errors; writing covers the exact layout, keys
 * the model does not know and the nesting limit shared with the reader. The round-trip tests join
 * the two: a manifest is written, parsed again and compared as a value. Further tests cover how
 * the dependency tables combine and how loading from disk tells file errors from content errors.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "package/manifest.hpp"
#include "support/file.hpp"

namespace {

using namespace kivo::package::manifest;
namespace fs = std::filesystem;

// On a parse error the test records a failure with the input and goes on with an empty Manifest,
// so callers can use the result without a check.
Manifest parse_ok(const std::string& text) {
  auto m = Manifest::parse(text);
  EXPECT_TRUE(m.ok()) << "input:\n" << text << "\nerror: " << (m.ok() ? "" : m.error());
  return m.ok() ? *m : Manifest{};
}

std::string toml_of(const Manifest& m) {
  auto text = m.to_toml();
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : "";
}

TEST(PackageManifest, DefaultForCrateWritesTheNewCrateLayout) {
  EXPECT_EQ(toml_of(Manifest::default_for_crate("demo")),
            "[package]\n"
            "name = \"demo\"\n"
            "version = \"0.1.0\"\n"
            "authors = []\n"
            "edition = \"2024\"\n"
            "\n"
            "[dependencies]\n"
            "\n"
            "[dev-dependencies]\n"
            "\n"
            "[build-dependencies]\n"
            "\n"
            "[features]\n"
            "\n"
            "[workspace]\n"
            "members = []\n"
            "exclude = []\n"
            "default-members = []\n"
            "\n"
            "[workspace.dependencies]\n");
}

TEST(PackageManifest, WritesDetailedDependenciesAsSections) {
  Manifest m = Manifest::default_for_crate("demo");
  m.add_dependency("a", "^1.0");
  DependencyDetails b;
  b.version = "2.0";
  b.git = "g";
  m.add_detailed_dependency("b", b);
  std::string text = toml_of(m);
  // Simple entries must precede the sections: in TOML, a line after [dependencies.b] would belong
  // to b. Unset options such as branch are left out, whereas features and the two flags are
  // written even with their default values.
  EXPECT_NE(text.find("[dependencies]\na = \"^1.0\"\n\n[dependencies.b]\nversion = \"2.0\"\ngit = \"g\"\n"
                      "features = []\noptional = false\ndefault-features = false\n\n[dev-dependencies]\n"),
            std::string::npos)
      << text;

  // Only detailed entries: the dependency table has no header of its own.
  Manifest only_detailed = Manifest::default_for_crate("demo");
  only_detailed.add_detailed_dependency("b", b);
  EXPECT_EQ(toml_of(only_detailed).find("[dependencies]\n"), std::string::npos) << toml_of(only_detailed);

  m.package.description = "";
  // An empty description and an absent one are different values: the first is written as an empty
  // string, the second as no line.
  EXPECT_NE(toml_of(m).find("description = \"\"\n"), std::string::npos);
  m.package.description.reset();
  EXPECT_EQ(toml_of(m).find("description"), std::string::npos);
}

TEST(PackageManifest, ModelOperations) {
  Manifest m = Manifest::default_for_crate("");
  DependencyDetails d;
  d.version = "0.5";
  m.add_detailed_dependency("x", d);
  m.dev_dependencies.insert_or_assign("x", DependencySpec::simple("dev"));
  m.add_dependency("x", "1.0");
  // A name is unique within its table, and the later call wins even when the kinds differ: the
  // detailed 0.5 gives way to the simple 1.0 and then to 1.1. The dev entry of the same name is
  // untouched.
  m.add_dependency("x", "1.1");
  ASSERT_EQ(m.dependencies.size(), 1u);
  EXPECT_EQ(*m.dependencies.find("x"), DependencySpec::simple("1.1"));
  EXPECT_EQ(*m.dev_dependencies.find("x"), DependencySpec::simple("dev"));

  m.build_dependencies.insert_or_assign("x", DependencySpec::simple("build"));
  m.dependencies.insert_or_assign("only-normal", DependencySpec::simple("3"));
  m.workspace.dependencies.insert_or_assign("ws", DependencySpec::simple("9"));
  // The merged view holds x once although three tables name it. Build wins over dev, and dev over
  // normal, as clearing the build table shows below. Workspace dependencies take no part.
  auto all = m.all_dependencies();
  EXPECT_EQ(all.size(), 2u);
  EXPECT_EQ((*all.find("x"))->requirement(), "build");
  EXPECT_EQ(all.find("ws"), nullptr);
  m.build_dependencies.clear();
  EXPECT_EQ((*m.all_dependencies().find("x"))->requirement(), "dev");
}

TEST(PackageManifest, ReadsDocuments) {
  const std::string package = "[package]\nname = \"p\"\nversion = \"1.0.0\"\n";

  Manifest minimal = parse_ok(package);
  EXPECT_EQ(minimal.package.name, "p");
  EXPECT_TRUE(minimal.package.authors.empty());
  // An absent edition reads as empty text and not as the 2024 that default_for_crate fills in, so
  // a reader of the model can tell the two apart.
  EXPECT_EQ(minimal.package.edition, "");
  EXPECT_EQ(minimal.package.description, std::nullopt);
  EXPECT_EQ(minimal.package.readme, std::nullopt);
  EXPECT_TRUE(minimal.dependencies.empty() && minimal.dev_dependencies.empty() &&
              minimal.build_dependencies.empty() && minimal.features.empty());
  EXPECT_EQ(minimal.workspace, WorkspaceConfig::default_());

  // Four spellings of a dependency: string, inline table, array and section. The array fills the
  // fields by position, version and then git, and may stop early. An omitted default-features
  // reads as false, so w ends up like u.
  Manifest deps = parse_ok(package +
                           "[dependencies]\n"
                           "s = \"^1\"\n"
                           "t = { version = \"1\", default-features = true, path = \"../t\" }\n"
                           "arr = [\"2.0\", \"https://g\"]\n"
                           "[dependencies.u]\nversion = \"1\"\ndefault-features = false\n"
                           "[dependencies.w]\nversion = \"1\"\n");
  EXPECT_EQ(*deps.dependencies.find("s"), DependencySpec::simple("^1"));
  const auto* t = deps.dependencies.find("t")->as_detailed();
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->default_features);
  EXPECT_EQ(t->path, std::optional<std::string>("../t"));
  const auto* arr = deps.dependencies.find("arr")->as_detailed();
  ASSERT_NE(arr, nullptr);
  EXPECT_EQ(arr->version, "2.0");
  EXPECT_EQ(arr->git, std::optional<std::string>("https://g"));
  EXPECT_FALSE(deps.dependencies.find("u")->as_detailed()->default_features);
  EXPECT_FALSE(deps.dependencies.find("w")->as_detailed()->default_features);

  // An inline table reads exactly like the same table as a section.
  EXPECT_EQ(parse_ok(package + "[dependencies]\nx = { version = \"1\", features = [\"f\"] }\n"),
            parse_ok(package + "[dependencies.x]\nversion = \"1\"\nfeatures = [\"f\"]\n"));

  EXPECT_EQ(parse_ok(package + "workspace = 1979-05-27T07:32:00Z\n").workspace, WorkspaceConfig::default_());
  // The workspace line comes before the [package] header because a key after that header would
  // belong to package. The array fills members, exclude and default-members in order and may leave
  // off dependencies.
  Manifest ws_array = parse_ok("workspace = [[\"a\"], [], [\"a\"]]\n" + package);
  EXPECT_EQ(ws_array.workspace.members, std::vector<std::string>{"a"});
  // Package fields are filled by position too: name, version, authors, description. Four elements
  // suffice out of nine.
  Manifest pkg_array = parse_ok("package = [\"n\", \"1\", [\"me\"], \"d\"]\n");
  EXPECT_EQ(pkg_array.package.authors, std::vector<std::string>{"me"});
  EXPECT_EQ(pkg_array.package.description, std::optional<std::string>("d"));
}

TEST(PackageManifest, ReadErrors) {
  const std::string package = "[package]\nname = \"p\"\nversion = \"1.0.0\"\n";
  const std::string untagged = "data did not match any variant of untagged enum DependencySpec";
  struct Case {
    std::string input;
    std::string expected_part;
  };
  const Case cases[] = {
      {"[dependencies]\na = \"1\"\n[workspace]\n", "missing field `package`"},
      {"[package]\nversion = \"1\"\n", "missing field `name`"},
      {"[package]\nname = \"p\"\n", "missing field `version`"},
      {package + "[dependencies.a]\ngit = \"g\"\n", untagged},
      {package + "[dependencies]\na = 1\n", untagged},
      {package + "[dependencies]\na = { version = \"1\", optional = \"yes\" }\n", untagged},
      {package + "[dependencies]\na = []\n", untagged},
      {package + "[dependencies]\na = [\"1\", \"\", \"\", \"\", \"\", \"\", [], false, false, 1]\n", untagged},
      {package + "[workspace.dependencies]\na = true\n", untagged},
      {"package = [\"x\"]\n", "invalid length 1, expected struct Package with 9 elements"},
      {"package = 1979-05-27\n", "missing field `name`"},
      {"package = 5\n", "expected struct Package"},
      {"workspace = \"w\"\n" + package, "expected struct WorkspaceConfig"},
      {"[package]\nname = 5\nversion = \"1\"\n", "expected a string"},
      {package + "authors = \"me\"\n", "expected a sequence of strings"},
      {package + "[features]\nf = [1]\n", "expected a string"},
      {"dependencies = 3\n" + package, "expected a table of dependencies"},
      {package + "[package]\n", "line 4"},
      {"[package\n", "line 1"},
  };
  for (const auto& c : cases) {
    auto m = Manifest::parse(c.input);
    ASSERT_FALSE(m.ok()) << "input:\n" << c.input;
    EXPECT_NE(m.error().find(c.expected_part), std::string::npos)
        << "input:\n" << c.input << "\nexpected to contain: " << c.expected_part << "\ngot: " << m.error();
  }
}

// The TOML library nests by recursion; a document deeper than the reader's
// limit ends in a message naming the place, whatever its size.
TEST(PackageManifest, DeepNestingEndsInAMessage) {
  const std::string package = "[package]\nname = \"p\"\nversion = \"1.0.0\"\n";
  auto dotted = [](int n) {
    std::string out = "a";
    for (int i = 1; i < n; ++i) out += ".a";
    return out;
  };
  auto repeated = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  const std::string too_deep = "keys, tables and arrays nested deeper than 128 levels";
  // Dots and brackets inside strings and comments, and dotted values, nest nothing.
  const std::string quiet = "s = \"" + dotted(300) + "\\\"[\"\n"
                            "t = '''\n[" + dotted(300) + "]\n'''\n"
                            "u = \"\"\"x\"\"\"\"\n"
                            "# [" + dotted(300) + "\n"
                            "f = [1.5, 2.5, 1979-05-27T07:32:00.5Z, 'x.y.z', \"[[[\"]\n";
  struct Case {
    std::string label;
    std::string input;
    std::string expected_part;  // "" when the document reads
  };
  // The limit counts levels from the root, however they are written. A 100-segment header and a
  // 40-segment key are both under 128 but make 140 together. In the quoted row the dot inside x.y
  // separates nothing, so its 201 segments come from the dots between the quotes. Column 132
  // follows from the input: the key, the equals sign and their spaces take 4 columns and 127
  // brackets reach column 131, so the string starts at 132, and the error points there instead of
  // at its last line.
  const Case cases[] = {
      {"20,000-segment header", package + "[" + dotted(20000) + "]\n", too_deep + " at line 4 column 1"},
      {"20,000-segment array-of-tables header", package + "[[" + dotted(20000) + "]]\n", too_deep},
      {"20,000-segment dotted key", package + dotted(20000) + " = 1\n", too_deep + " at line 4"},
      {"quoted segments", package + "[" + repeated("\"x.y\".", 200) + "z]\n", too_deep},
      {"dotted key under a deep header", package + "[" + dotted(100) + "]\n" + dotted(40) + " = 1\n",
       too_deep + " at line 5"},
      {"nested inline tables", package + "x = " + repeated("{a = ", 200) + "1" + repeated("}", 200) + "\n",
       too_deep},
      {"nested arrays", package + "x = " + repeated("[", 200) + repeated("]", 200) + "\n", too_deep},
      {"a string over lines placed where it starts",
       package + "x = " + repeated("[", 127) + "'''\nab\n'''" + repeated("]", 127) + "\n",
       too_deep + " at line 4 column 132"},
      {"the same one level up reads", package + "x = " + repeated("[", 126) + "'''\nab\n'''" + repeated("]", 126) + "\n",
       ""},
      {"100 levels read", package + "[" + dotted(100) + "]\nb = 1\n", ""},
      {"strings, comments and values", package + quiet, ""},
  };
  for (const auto& c : cases) {
    auto m = Manifest::parse(c.input);
    if (c.expected_part.empty()) {
      EXPECT_TRUE(m.ok()) << c.label << ": " << m.error();
      continue;
    }
    ASSERT_FALSE(m.ok()) << c.label;
    EXPECT_NE(m.error().find(c.expected_part), std::string::npos) << c.label << "\ngot: " << m.error();
  }
}

// Extra keys built in memory may nest without bound. The writer lays them
// out by recursion, so past the reader's limit it refuses with a message
// naming the table; up to the limit what it writes reads back the same.
TEST(PackageManifest, DeeplyNestedExtraKeysAreRefusedWhenWritten) {
  // `levels` tables, one inside the other, around the value 1.
  auto nested = [](size_t levels) {
    TomlValue value{std::int64_t{1}};
    for (size_t k = 0; k < levels; ++k) {
      TomlValue::Table table;  // not a braced list: that would copy the whole value each level
      table.push_back(TomlEntry{"k", std::move(value)});
      value = TomlValue{std::move(table)};
    }
    return value;
  };
  // Unnested one level at a time: the value's own destructor would recurse.
  auto release = [](ExtraKeys& extra) {
    for (TomlEntry& entry : extra) {
      TomlValue value = std::move(entry.value);
      while (auto* table = std::get_if<TomlValue::Table>(&value.data)) {
        // The chain ends at the innermost value, an integer, which is no table; the test for an
        // empty table keeps front() from being called on nothing.
        if (table->empty()) break;
        // The child is moved to a local first because the assignment destroys the table it came
        // from. After the move that table holds an emptied entry, so its destruction does not
        // descend.
        TomlValue inner = std::move(table->front().value);
        value = std::move(inner);
      }
    }
  };
  struct Case {
    std::string where;
    std::function<ExtraKeys&(Manifest&)> extra;
    size_t deepest_written;  // the most tables the writer takes there
  };
  // A table around the extras uses up one level: [package] is one below the root and
  // [dependencies] d is two, hence 127, 126 and 125.
  const Case cases[] = {
      {"the root table", [](Manifest& m) -> ExtraKeys& { return m.extra; }, 127},
      {"[package]", [](Manifest& m) -> ExtraKeys& { return m.package.extra; }, 126},
      {"[dependencies] d",
       [](Manifest& m) -> ExtraKeys& {
         // The function is called once to add the extras and again to release them, so d is
         // created on the first call and found on the second. Adding it anew would replace the
         // entry and its extras.
         if (m.dependencies.find("d") == nullptr) m.add_detailed_dependency("d", DependencyDetails{.version = "1"});
         return std::get<DependencyDetails>(m.dependencies.find("d")->value).extra;
       },
       125},
  };
  for (const Case& c : cases) {
    for (size_t levels : {c.deepest_written, c.deepest_written + 1, size_t{20000}}) {
      Manifest m = Manifest::default_for_crate("p");
      c.extra(m).push_back(TomlEntry{"deep", nested(levels)});
      auto text = m.to_toml();
      if (levels == c.deepest_written) {
        ASSERT_TRUE(text.ok()) << c.where << " " << levels << ": " << text.error();
        auto back = Manifest::parse(*text);
        ASSERT_TRUE(back.ok()) << c.where << ": " << back.error();
        EXPECT_EQ(*back, m) << c.where;
        release(c.extra(*back));
      } else {
        ASSERT_FALSE(text.ok()) << c.where << " " << levels;
        EXPECT_EQ(text.error(), "extra keys of " + c.where + " nested deeper than 128 levels");
      }
      release(c.extra(m));
    }
  }
}

TEST(PackageManifest, UnknownKeysSurviveARewrite) {
  const std::string text =
      "cargo-features = [\"x\"]\n"
      "[package]\n"
      "name = \"p\"\n"
      "homepage = \"h\"\n"
      "version = \"1.0.0\"\n"
      "metadata = { z = 1, a = [1.5, 2.0] }\n"
      "[dependencies]\n"
      "d = { version = \"1\", registry = \"r\", when = 1979-05-27 }\n"
      "[profile.release]\n"
      "opt-level = 3\n"
      "lto = true\n"
      "[[bin]]\n"
      "name = \"one\"\n"
      "[bin.extra]\n"
      "k = \"v\"\n"
      "[[bin]]\n"
      "name = \"two\"\n"
      "[workspace]\n"
      "resolver = \"2\"\n"
      "[workspace.metadata.tool]\n"
      "\"key with space\" = \"q\\\"\\u0001\"\n";
  Manifest first = parse_ok(text);
  std::string written = toml_of(first);
  Manifest second = parse_ok(written);
  // Manifests are compared, not texts, since the rewrite adds lines the input lacks, such as the
  // headers of empty tables.
  EXPECT_EQ(first, second) << written;
  ASSERT_EQ(second.package.extra.size(), 2u) << written;
  EXPECT_EQ(second.package.extra[0].key, "homepage");
  EXPECT_EQ(second.package.extra[1].key, "metadata");
  // workspace and dependencies are known tables, so their unknown keys stay inside them; three
  // keys are left for the root.
  ASSERT_EQ(second.extra.size(), 3u) << written;
  EXPECT_EQ(second.extra[0].key, "cargo-features");
  EXPECT_EQ(second.extra[1].key, "profile");
  EXPECT_EQ(second.extra[2].key, "bin");
  EXPECT_NE(written.find("[profile.release]\nopt-level = 3\nlto = true\n"), std::string::npos) << written;
  // In TOML [bin.extra] belongs to the latest [[bin]], so it has to be written before the second
  // [[bin]] header or it would move to the entry named two.
  EXPECT_NE(written.find("[[bin]]\nname = \"one\"\n\n[bin.extra]\nk = \"v\"\n\n[[bin]]\nname = \"two\"\n"),
            std::string::npos)
      << written;
  // Root values must come before the first header to stay at the root.
  EXPECT_EQ(written.rfind("cargo-features = [\"x\"]\n\n[package]\n", 0), 0u) << written;
  // Reading back is stable: a second rewrite gives the same text.
  EXPECT_EQ(toml_of(second), written);
}

TEST(PackageManifest, RoundTripsEveryShape) {
  Manifest full = Manifest::default_for_crate("full name");
  full.package.authors = {"A <a@x>", "B"};
  full.package.description = "line\nbreak \"quoted\" \\ tab\t";
  full.package.license = "MIT";
  full.package.repository = "r";
  full.package.documentation = "d";
  full.package.readme = "README.md";
  DependencyDetails all;
  all.version = "=1.2.3";
  all.git = "https://example.invalid/x.git";
  all.branch = "main";
  all.tag = "v1";
  all.rev = "abc";
  all.path = "../x";
  all.features = {"a", "b"};
  all.optional = true;
  all.default_features = true;
  full.add_detailed_dependency("x", all);
  // The dot belongs to the name, so the key has to be written in quotes; bare, it would read back
  // as a table dotted with the key name in it. The non-ASCII name below needs quotes as well.
  full.add_dependency("dotted.name", "^2");
  full.dev_dependencies.insert_or_assign("d", DependencySpec::simple("1"));
  full.build_dependencies.insert_or_assign("\xC3\xA9", DependencySpec::detailed(all));
  full.features.insert_or_assign("default", {"x"});
  // A feature without members must come back as an empty list rather than vanish.
  full.features.insert_or_assign("empty", {});
  full.workspace.members = {"a", "crates/*"};
  full.workspace.exclude = {"old"};
  full.workspace.default_members = {"a"};
  full.workspace.dependencies.insert_or_assign("shared", DependencySpec::detailed(all));

  Manifest empty_edition = Manifest::default_for_crate("e");
  empty_edition.package.edition = "";
  const Manifest cases[] = {Manifest::default_for_crate("demo"), Manifest::default_for_crate(""), full,
                            empty_edition};
  for (const auto& m : cases) {
    std::string text = toml_of(m);
    EXPECT_EQ(parse_ok(text), m) << text;
  }
}

TEST(PackageManifest, LoadFromFileSeparatesFileAndContentErrors) {
  fs::path dir = fs::temp_directory_path() / ("kivo_manifest_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto missing = Manifest::load_from_file(dir / "absent.toml");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, LoadError::Kind::Io);

  // The text is well-formed TOML with the wrong type for name, so Kind::Toml also covers errors
  // found after the syntax is read.
  ASSERT_TRUE(kivo::support::write_file_atomically(dir / "bad.toml", "[package]\nname = 1\n").ok());
  auto bad = Manifest::load_from_file(dir / "bad.toml");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().kind, LoadError::Kind::Toml);

  ASSERT_TRUE(kivo::support::write_file_atomically(dir / "good.toml", *Manifest::default_for_crate("g").to_toml()).ok());
  auto good = Manifest::load_from_file(dir / "good.toml");
  ASSERT_TRUE(good.ok()) << good.error().message;
  EXPECT_EQ(*good, Manifest::default_for_crate("g"));
  fs::remove_all(dir);
}

}  // namespace

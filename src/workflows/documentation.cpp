/*
 * Fills a record of project data, from placeholders and then optionally from a manifest, and
 * renders it as a README or an HTML page. The manifest scan changes only the fields it finds, so
 * placeholders survive for the rest. The two renderers only read the record and return text;
 * generate_docs picks one by format, writes its result below the project root and reports it. Load
 * the manifest before generating, or the output shows the placeholders.
 */
#include "workflows/documentation.hpp"

#include <cerrno>

#include <fmt/format.h>

#include "support/file.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"
#include "workflows/files.hpp"
#include "workflows/local_time.hpp"

namespace kivo::workflows::documentation {

namespace fs = std::filesystem;

namespace {

// Removes every leading and trailing character found in the set, in whatever order they come, so a
// text made only of such characters ends up empty. The result is a view into the argument and
// lives no longer than its bytes.
std::string_view strip_chars(std::string_view text, std::string_view chars) {
  while (!text.empty() && chars.find(text.front()) != std::string_view::npos) text.remove_prefix(1);
  while (!text.empty() && chars.find(text.back()) != std::string_view::npos) text.remove_suffix(1);
  return text;
}

// `authors = ["Ann", "Bob"]`: brackets and quotes off the ends, then each
// comma-separated piece trimmed; empty pieces stay, so "[]" is one empty
// author and a trailing comma adds one.
std::vector<std::string> author_list(std::string_view value) {
  std::vector<std::string> authors;
  // For ["Ann", "Bob"] this leaves Ann", "Bob with the inner quotes still there. The loop cuts it
  // into Ann" and "Bob, and the second strip takes off what remains.
  std::string_view rest = strip_chars(value, "[]\"");
  for (;;) {
    std::size_t comma = rest.find(',');
    // Without a comma the count is npos, and substr then takes all that is left.
    std::string_view piece = rest.substr(0, comma);
    authors.emplace_back(strip_chars(support::trim_white_space(piece), "\""));
    // Tested after the piece is stored, so the last author is kept and the list has at least one
    // entry.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return authors;
}

// Goes through the input once, so the ampersands of the entities it adds are not escaped again.
// Working by bytes is fine for UTF-8, as the bytes of a multi-byte character are all 0x80 or above
// and match no case. Both quote characters are covered, which lets the result stand inside an
// attribute such as href.
std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

DocumentationGenerator DocumentationGenerator::new_() {
  // The values follow the declaration order of the fields. Name and version are both strings, so
  // swapping them would still compile.
  return {"My Project", "0.1.0", {"Author Name <author@example.com>"}, "A fantastic project", std::nullopt,
          std::nullopt};
}

WorkflowStatus DocumentationGenerator::load_from_cargo_toml(const fs::path& path) {
  auto text = support::read_file(path);
  if (!text) return WorkflowError::FileSystem(text.error().message());
  // The read itself succeeded, so there is no system error to pass on; EILSEQ supplies one, and
  // bad text is reported in the same form as a failed read. Both checks come before the first
  // assignment, which is why a failure changes no field.
  if (!support::is_valid_utf8(*text)) return WorkflowError::FileSystem(support::os_error(EILSEQ));
  // Exactly one space each side of "=": other spellings are not recognised.
  for (std::string_view raw : split_lines(*text)) {
    // Trimming lets indented keys match. It also takes the space after a bare "name =", so a key
    // without a value does not match and the field keeps its earlier value.
    std::string_view line = support::trim_white_space(raw);
    // The prefix includes the separator, so "name = " does not match a line starting with "names =
    // ". None of the prefixes used below begins another, so the order of the tests does not affect
    // the result.
    auto value_after = [&](std::string_view prefix) -> std::optional<std::string_view> {
      if (!line.starts_with(prefix)) return std::nullopt;
      return line.substr(prefix.size());
    };
    if (auto v = value_after("name = ")) name = strip_chars(*v, "\"");
    else if (auto v = value_after("version = ")) version = strip_chars(*v, "\"");
    else if (auto v = value_after("authors = ")) authors = author_list(*v);
    else if (auto v = value_after("description = ")) description = strip_chars(*v, "\"");
    else if (auto v = value_after("repository = ")) repository = std::string(strip_chars(*v, "\""));
    else if (auto v = value_after("license = ")) license = std::string(strip_chars(*v, "\""));
  }
  return ok_status();
}

std::string DocumentationGenerator::generate_readme() const {
  // Links, badges and the install command use the lower-case name; the heading keeps the spelling
  // of the record. For "MyLib" the heading is "# MyLib" and the command "yole add mylib".
  const std::string lower = support::to_lower_case(name);
  std::string out = fmt::format("# {}\n\n{}\n\n", name, description);
  // The numbered field {0} lets one argument fill every place in the badge block.
  out += fmt::format(
      "[![Build Status](https://img.shields.io/github/actions/workflow/status/{0}/ci.yml)]"
      "(https://github.com/{0}/actions)\n"
      "[![Version](https://yole.kivo-lang.org/badges/version/{0}.svg)](https://yole.kivo-lang.org/packages/{0})\n"
      "[![License](https://yole.kivo-lang.org/badges/license/{0}.svg)](LICENSE)\n\n",
      lower);
  out += fmt::format("## Description\n\n{}\n\n", description);
  out += fmt::format("## Installation\n\n```sh\nyole add {}\n```\n\n", lower);
  out += "## Usage\n\n```kivo\n// Add usage example here\n```\n\n";
  out += "## Features\n\n- Feature 1\n- Feature 2\n- Feature 3\n\n";
  out += fmt::format("## Documentation\n\nFull documentation is available at [docs.kivo-lang.org/{0}]"
                     "(https://docs.kivo-lang.org/{0}).\n\n",
                     lower);
  out += "## Contributing\n\nContributions are welcome! Please see [CONTRIBUTING.md](CONTRIBUTING.md) for details.\n\n";
  // The fallback affects only the printed text; the license field stays unset.
  out += fmt::format("## License\n\nThis project is licensed under the {} License - see the [LICENSE](LICENSE) file "
                     "for details.\n\n",
                     license.value_or("MIT"));
  out += fmt::format("## Authors\n\n{}\n\n", support::join(authors, "\n"));
  return out;
}

std::string DocumentationGenerator::generate_api_docs() const {
  const std::string title = html_escape(name);
  // The value is escaped here, before it is wrapped in tags. The finished line goes into the page
  // as it is, since escaping it again would show the tags as text. Without a repository the line
  // is empty and the header just has a blank row.
  const std::string repository_line =
      repository ? fmt::format("<p>Repository: <a href=\"{0}\">{0}</a></p>", html_escape(*repository)) : "";
  // This is a fmt format string, so the literal braces of the CSS must be doubled: "{{" comes out
  // as "{", while a single one would start a replacement field. Any style rule added here needs
  // the same. The fields {0} to {5} follow the order of the arguments after the text, and {0} is
  // used for both the title and the heading.
  return fmt::format(
      R"html(<!DOCTYPE html>
<html lang="en">
<head>
    <meta charset="UTF-8">
    <meta name="viewport" content="width=device-width, initial-scale=1.0">
    <title>{0} - API Documentation</title>
    <style>
        body {{ font-family: -apple-system, BlinkMacSystemFont, 'Segoe UI', Roboto, Oxygen, Ubuntu, sans-serif; }}
        .container {{ max-width: 1200px; margin: 0 auto; padding: 20px; }}
        header {{ border-bottom: 2px solid #eaeaea; padding-bottom: 20px; margin-bottom: 40px; }}
        h1 {{ color: #333; }}
        .version {{ color: #666; font-size: 0.8em; }}
        .module {{ margin-bottom: 40px; padding: 20px; border: 1px solid #eaeaea; border-radius: 5px; }}
        .function {{ margin-bottom: 20px; padding: 15px; background: #f9f9f9; border-radius: 3px; }}
        .signature {{ font-family: 'Courier New', monospace; color: #0366d6; }}
        .description {{ margin-top: 10px; color: #555; }}
    </style>
</head>
<body>
    <div class="container">
        <header>
            <h1>{0} <span class="version">v{1}</span></h1>
            <p>{2}</p>
            {3}
        </header>

        <section>
            <h2>Modules</h2>
            <div class="module">
                <h3>main</h3>
                <p>Main module containing primary functionality.</p>
                <div class="function">
                    <div class="signature">fn main() -> Result<(), Error></div>
                    <div class="description">Entry point of the application.</div>
                </div>
            </div>
        </section>

        <footer>
            <p>Generated on {4} | {5} License</p>
        </footer>
    </div>
</body>
</html>)html",
      title, html_escape(version), html_escape(description), repository_line,
      LocalTime::now().format("%Y-%m-%d %H:%M:%S"), html_escape(license.value_or("MIT")));
}

// A failed step returns at once, so the progress line appears only after the file is in place.
WorkflowStatus generate_docs(const fs::path& project_root, const DocumentationGenerator& generator, DocFormat format) {
  switch (format) {
    case DocFormat::Html: {
      fs::path docs = project_root / "docs";
      // The docs directory must exist before the page is written into it. The Markdown case has no
      // such step, because README.md goes straight into the project root.
      if (auto made = make_directories(docs); !made) return made;
      if (auto written = replace_file(docs / "index.html", generator.generate_api_docs()); !written) return written;
      print_out("Generated HTML documentation in docs/\n");
      break;
    }
    case DocFormat::Markdown:
      if (auto written = replace_file(project_root / "README.md", generator.generate_readme()); !written) {
        return written;
      }
      print_out("Generated README.md\n");
      break;
    case DocFormat::Pdf: print_out("PDF generation not yet implemented\n"); break;
    case DocFormat::ManPage: print_out("Man page generation not yet implemented\n"); break;
  }
  return ok_status();
}

}  // namespace kivo::workflows::documentation

// The manifest's TOML form.
// Reading: toml++ parses the text; the records are mapped by key, missing
// optional keys take their defaults, and keys the records do not know are kept
// (in document order) so that a rewrite loses nothing.
// Writing: our own writer, for an exact, stable layout: every table a section,
// plain values before nested tables, arrays on one line, no comments.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <tuple>
#include <vector>
#include <toml++/toml.h>

#include "package/manifest.hpp"
#include "support/file.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::package::manifest {
namespace {

// ---------------------------------------------------------------------------
// Nesting

// The TOML library builds and tears down nested tables and arrays by recursion,
// one stack frame or more per level, and so does the mapping below; a
// 40 KB dotted header would overflow the stack. Manifests need a handful of
// levels, so a document nested deeper than this is refused before it is parsed.
constexpr std::size_t kMaxNesting = 128;

// Finds the first place where the document nests deeper than kMaxNesting:
// header segments, dotted-key segments, inline tables and arrays counted
// together. A lexical pass: it tells strings and comments from the rest and
// needs no valid document; for text the TOML reader would refuse anyway, its
// count only has to stay an upper bound up to the first syntax error. Dotted
// runs in values (floats, times) count as keys, which overstates by a level.
class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : text_(text) {}

  std::optional<std::string> find_excess() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '\n') {
        new_line();
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '[' && at_line_start_ && open_.empty()) {
        if (!read_header()) return excess_;
      } else {
        if (!read_token(c)) return excess_;
      }
    }
    return std::nullopt;
  }

 private:
  void count_line() {
    ++pos_;
    ++line_;
    line_begin_ = pos_;
  }

  void new_line() {
    count_line();
    run_ = 0;
    if (open_.empty()) at_line_start_ = true;
  }

  std::size_t base() const { return open_.empty() ? table_depth_ : open_.back(); }

  // Where a token starts; taken before the token is read, as a string may
  // run over lines.
  struct Place {
    std::size_t line;
    std::size_t column;
  };
  Place here() const { return {line_, pos_ - line_begin_ + 1}; }

  bool check(std::size_t depth, Place at) {
    if (depth <= kMaxNesting) return true;
    excess_ = fmt::format("keys, tables and arrays nested deeper than {} levels at line {} column {}", kMaxNesting,
                          at.line, at.column);
    return false;
  }

  // One segment of a key, or of a value that looks like one.
  bool add_segment(Place at) {
    run_ = (run_ == 0 || after_dot_) ? run_ + 1 : 1;
    after_dot_ = false;
    return check(base() + run_, at);
  }

  bool read_token(char c) {
    const Place at = here();
    at_line_start_ = false;
    switch (c) {
      case '"':
      case '\'':
        skip_string(c);
        after_equals_ = false;
        return add_segment(at);
      case '.':
        ++pos_;
        after_dot_ = run_ > 0;
        return true;
      case '=':
        ++pos_;
        key_depth_ = base() + run_;
        run_ = 0;
        after_equals_ = true;
        return true;
      case '[':
      case '{': {
        ++pos_;
        // A container right after "=" sits where its key ends; one inside an
        // array is an element, one level below the array.
        const std::size_t depth = after_equals_ ? key_depth_ : base() + 1;
        after_equals_ = false;
        run_ = 0;
        open_.push_back(depth);
        return check(depth, at);
      }
      case ']':
      case '}':
      case ',':
        ++pos_;
        if (c != ',' && !open_.empty()) open_.pop_back();
        run_ = 0;
        after_equals_ = false;
        return true;
      default:
        if (!is_word_byte(c)) {
          ++pos_;
          run_ = 0;
          after_equals_ = false;
          return true;
        }
        while (pos_ < text_.size() && is_word_byte(text_[pos_])) ++pos_;
        after_equals_ = false;
        return add_segment(at);
    }
  }

  static bool is_word_byte(char c) {
    return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '#' && c != '"' && c != '\'' && c != '.' &&
           c != '=' && c != ',' && c != '[' && c != ']' && c != '{' && c != '}';
  }

  // header = "[" "["? key "]" "]"?   at the start of a line, outside values
  bool read_header() {
    const Place at = here();
    at_line_start_ = false;
    ++pos_;
    const bool array_of_tables = pos_ < text_.size() && text_[pos_] == '[';
    if (array_of_tables) ++pos_;
    std::size_t segments = 0;
    bool expect_segment = true;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == ' ' || c == '\t') {
        ++pos_;
      } else if (c == '.') {
        ++pos_;
        expect_segment = true;
      } else if (c == '"' || c == '\'' || is_word_byte(c)) {
        if (c == '"' || c == '\'') {
          skip_string(c);
        } else {
          while (pos_ < text_.size() && is_word_byte(text_[pos_])) ++pos_;
        }
        if (expect_segment) ++segments;
        expect_segment = false;
        // An array of tables holds its tables one level further down.
        if (!check(segments + (array_of_tables ? 1 : 0), at)) return false;
      } else {
        break;  // "]", or text the TOML reader will refuse
      }
    }
    table_depth_ = segments + (array_of_tables ? 1 : 0);
    run_ = 0;
    if (pos_ < text_.size() && text_[pos_] == ']') ++pos_;
    if (array_of_tables && pos_ < text_.size() && text_[pos_] == ']') ++pos_;
    return true;
  }

  // Basic strings end at an unescaped quote, literal ones at the next quote;
  // a one-line string also ends at a line feed (the reader refuses it there).
  // Triple-quoted strings run over lines and close on the last quote of a run
  // of up to five.
  void skip_string(char quote) {
    const bool basic = quote == '"';
    const bool multi_line = text_.substr(pos_, 3) == std::string_view(basic ? "\"\"\"" : "'''");
    pos_ += multi_line ? 3 : 1;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (basic && c == '\\') {
        ++pos_;
        if (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
        continue;
      }
      if (c == '\n') {
        if (!multi_line) return;
        count_line();
        continue;
      }
      if (c != quote) {
        ++pos_;
        continue;
      }
      if (!multi_line) {
        ++pos_;
        return;
      }
      std::size_t quotes = 0;
      while (pos_ < text_.size() && text_[pos_] == quote && quotes < 5) {
        ++pos_;
        ++quotes;
      }
      if (quotes >= 3) return;
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t line_begin_ = 0;
  bool at_line_start_ = true;
  std::size_t table_depth_ = 0;    // levels of the table the last header opened
  std::vector<std::size_t> open_;  // level of every open inline table or array
  std::size_t run_ = 0;            // segments of the dotted run being read
  bool after_dot_ = false;
  bool after_equals_ = false;
  std::size_t key_depth_ = 0;  // level of the key before the last "="
  std::optional<std::string> excess_;
};

// ---------------------------------------------------------------------------
// Reading

// Thrown inside this file only; `parse` turns it into an error value.
struct ReadFailure {
  std::string message;
};

constexpr const char* kUntaggedDependency = "data did not match any variant of untagged enum DependencySpec";

std::string position(const toml::node& node) {
  const auto& begin = node.source().begin;
  if (begin.line == 0) return "";
  return fmt::format(" at line {} column {}", begin.line, begin.column);
}

std::string describe(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return fmt::format("string \"{}\"", node.as_string()->get());
    case toml::node_type::integer: return fmt::format("integer `{}`", node.as_integer()->get());
    case toml::node_type::floating_point: return fmt::format("floating point `{}`", node.as_floating_point()->get());
    case toml::node_type::boolean: return fmt::format("boolean `{}`", node.as_boolean()->get());
    case toml::node_type::array: return "array";
    case toml::node_type::table: return "table";
    default: return "date-time";
  }
}

[[noreturn]] void type_error(const toml::node& node, std::string_view expected) {
  throw ReadFailure{fmt::format("invalid type: {}, expected {}{}", describe(node), expected, position(node))};
}

[[noreturn]] void missing_field(std::string_view key) {
  throw ReadFailure{fmt::format("missing field `{}`", key)};
}

bool is_date_or_time(const toml::node& node) {
  return node.is_date() || node.is_time() || node.is_date_time();
}

// Table entries in the order they stand in the text (toml++ keeps them sorted).
std::vector<std::pair<std::string, const toml::node*>> ordered_entries(const toml::table& table) {
  struct Entry {
    toml::source_position at;
    std::string key;
    const toml::node* node;
  };
  std::vector<Entry> entries;
  for (auto&& [key, node] : table) entries.push_back({key.source().begin, std::string(key.str()), &node});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return std::pair(a.at.line, a.at.column) < std::pair(b.at.line, b.at.column);
  });
  std::vector<std::pair<std::string, const toml::node*>> out;
  for (auto& e : entries) out.emplace_back(std::move(e.key), e.node);
  return out;
}

TomlValue to_value(const toml::node& node) {
  if (auto* s = node.as_string()) return {s->get()};
  if (auto* i = node.as_integer()) return {i->get()};
  if (auto* f = node.as_floating_point()) return {f->get()};
  if (auto* b = node.as_boolean()) return {b->get()};
  if (auto* a = node.as_array()) {
    TomlValue::Array items;
    for (const auto& item : *a) items.push_back(to_value(item));
    return {std::move(items)};
  }
  if (auto* t = node.as_table()) {
    TomlValue::Table entries;
    for (const auto& [key, child] : ordered_entries(*t)) entries.push_back({key, to_value(*child)});
    return {std::move(entries)};
  }
  std::ostringstream text;
  if (auto* d = node.as_date()) text << d->get();
  if (auto* t = node.as_time()) text << t->get();
  if (auto* dt = node.as_date_time()) text << dt->get();
  return {TomlDateTime{text.str()}};
}

std::string read_string(const toml::node& node) {
  if (auto* s = node.as_string()) return s->get();
  type_error(node, "a string");
}

bool read_bool(const toml::node& node) {
  if (auto* b = node.as_boolean()) return b->get();
  type_error(node, "a boolean");
}

std::vector<std::string> read_strings(const toml::node& node) {
  auto* array = node.as_array();
  if (array == nullptr) type_error(node, "a sequence of strings");
  std::vector<std::string> out;
  for (const auto& item : *array) out.push_back(read_string(item));
  return out;
}

DependencyDetails read_details_table(const toml::table& table) {
  DependencyDetails d;
  bool has_version = false;
  for (const auto& [key, node] : ordered_entries(table)) {
    if (key == "version") {
      d.version = read_string(*node);
      has_version = true;
    } else if (key == "git") {
      d.git = read_string(*node);
    } else if (key == "branch") {
      d.branch = read_string(*node);
    } else if (key == "tag") {
      d.tag = read_string(*node);
    } else if (key == "rev") {
      d.rev = read_string(*node);
    } else if (key == "path") {
      d.path = read_string(*node);
    } else if (key == "features") {
      d.features = read_strings(*node);
    } else if (key == "optional") {
      d.optional = read_bool(*node);
    } else if (key == "default-features") {
      d.default_features = read_bool(*node);
    } else {
      d.extra.push_back({key, to_value(*node)});
    }
  }
  if (!has_version) missing_field("version");
  return d;
}

// version, git, branch, tag, rev, path, features, optional, default-features
DependencyDetails read_details_array(const toml::array& array) {
  if (array.empty() || array.size() > 9) throw ReadFailure{kUntaggedDependency};
  DependencyDetails d;
  d.version = read_string(array[0]);
  std::optional<std::string>* optionals[] = {&d.git, &d.branch, &d.tag, &d.rev, &d.path};
  for (std::size_t i = 1; i < array.size() && i <= 5; ++i) *optionals[i - 1] = read_string(array[i]);
  if (array.size() > 6) d.features = read_strings(array[6]);
  if (array.size() > 7) d.optional = read_bool(array[7]);
  if (array.size() > 8) d.default_features = read_bool(array[8]);
  return d;
}

// A string is a bare requirement; a table or an array is read as the full
// form. Why the full form failed is not reported: only that neither fits.
DependencySpec read_dependency(const toml::node& node) {
  if (auto* s = node.as_string()) return DependencySpec::simple(s->get());
  try {
    if (auto* t = node.as_table()) return DependencySpec::detailed(read_details_table(*t));
    if (auto* a = node.as_array()) return DependencySpec::detailed(read_details_array(*a));
  } catch (const ReadFailure&) {
  }
  throw ReadFailure{kUntaggedDependency};
}

DependencyMap read_dependency_map(const toml::node& node) {
  auto* table = node.as_table();
  if (table == nullptr) type_error(node, "a table of dependencies");
  DependencyMap map;
  for (const auto& [key, child] : ordered_entries(*table)) map.insert_or_assign(key, read_dependency(*child));
  return map;
}

OrderedMap<std::string, std::vector<std::string>> read_features(const toml::node& node) {
  auto* table = node.as_table();
  if (table == nullptr) type_error(node, "a table of features");
  OrderedMap<std::string, std::vector<std::string>> features;
  for (const auto& [key, child] : ordered_entries(*table)) features.insert_or_assign(key, read_strings(*child));
  return features;
}

Package read_package_table(const toml::table& table) {
  Package p;
  bool has_name = false;
  bool has_version = false;
  for (const auto& [key, node] : ordered_entries(table)) {
    if (key == "name") {
      p.name = read_string(*node);
      has_name = true;
    } else if (key == "version") {
      p.version = read_string(*node);
      has_version = true;
    } else if (key == "authors") {
      p.authors = read_strings(*node);
    } else if (key == "description") {
      p.description = read_string(*node);
    } else if (key == "license") {
      p.license = read_string(*node);
    } else if (key == "repository") {
      p.repository = read_string(*node);
    } else if (key == "documentation") {
      p.documentation = read_string(*node);
    } else if (key == "readme") {
      p.readme = read_string(*node);
    } else if (key == "edition") {
      p.edition = read_string(*node);
    } else {
      p.extra.push_back({key, to_value(*node)});
    }
  }
  if (!has_name) missing_field("name");
  if (!has_version) missing_field("version");
  return p;
}

// name, version, authors, description, license, repository, documentation,
// readme, edition; surplus elements are ignored.
Package read_package_array(const toml::array& array) {
  if (array.size() < 2) {
    throw ReadFailure{fmt::format("invalid length {}, expected struct Package with 9 elements", array.size())};
  }
  Package p;
  p.name = read_string(array[0]);
  p.version = read_string(array[1]);
  if (array.size() > 2) p.authors = read_strings(array[2]);
  std::optional<std::string>* optionals[] = {&p.description, &p.license, &p.repository, &p.documentation,
                                             &p.readme};
  for (std::size_t i = 3; i < array.size() && i <= 7; ++i) *optionals[i - 3] = read_string(array[i]);
  if (array.size() > 8) p.edition = read_string(array[8]);
  return p;
}

Package read_package(const toml::node& node) {
  if (auto* t = node.as_table()) return read_package_table(*t);
  if (auto* a = node.as_array()) return read_package_array(*a);
  if (is_date_or_time(node)) missing_field("name");  // reads as a table without keys
  type_error(node, "struct Package");
}

WorkspaceConfig read_workspace(const toml::node& node) {
  WorkspaceConfig w;
  if (auto* t = node.as_table()) {
    for (const auto& [key, child] : ordered_entries(*t)) {
      if (key == "members") {
        w.members = read_strings(*child);
      } else if (key == "exclude") {
        w.exclude = read_strings(*child);
      } else if (key == "default-members") {
        w.default_members = read_strings(*child);
      } else if (key == "dependencies") {
        w.dependencies = read_dependency_map(*child);
      } else {
        w.extra.push_back({key, to_value(*child)});
      }
    }
    return w;
  }
  if (auto* a = node.as_array()) {
    // members, exclude, default-members, dependencies; every one optional.
    if (a->size() > 0) w.members = read_strings((*a)[0]);
    if (a->size() > 1) w.exclude = read_strings((*a)[1]);
    if (a->size() > 2) w.default_members = read_strings((*a)[2]);
    if (a->size() > 3) w.dependencies = read_dependency_map((*a)[3]);
    return w;
  }
  if (is_date_or_time(node)) return w;
  type_error(node, "struct WorkspaceConfig");
}

Manifest read_manifest(const toml::table& root) {
  Manifest m;
  bool has_package = false;
  for (const auto& [key, node] : ordered_entries(root)) {
    if (key == "package") {
      m.package = read_package(*node);
      has_package = true;
    } else if (key == "dependencies") {
      m.dependencies = read_dependency_map(*node);
    } else if (key == "dev-dependencies") {
      m.dev_dependencies = read_dependency_map(*node);
    } else if (key == "build-dependencies") {
      m.build_dependencies = read_dependency_map(*node);
    } else if (key == "features") {
      m.features = read_features(*node);
    } else if (key == "workspace") {
      m.workspace = read_workspace(*node);
    } else {
      m.extra.push_back({key, to_value(*node)});
    }
  }
  if (!has_package) missing_field("package");
  return m;
}

// ---------------------------------------------------------------------------
// Writing: the manifest becomes one tree of values, which is then laid out.

bool is_bare_key(std::string_view key) {
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string quote(std::string_view raw) {
  std::string text = support::utf8_lossy(raw);  // TOML text must be valid UTF-8
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += fmt::format("\\u{:04X}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string key_text(std::string_view key) { return is_bare_key(key) ? std::string(key) : quote(key); }

std::string float_text(double value) {
  std::string text = fmt::format("{}", value);
  // A float must not read back as an integer.
  if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
  return text;
}

bool is_table(const TomlValue& v) { return std::holds_alternative<TomlValue::Table>(v.data); }

bool is_array_of_tables(const TomlValue& v) {
  const auto* array = std::get_if<TomlValue::Array>(&v.data);
  return array != nullptr && !array->empty() && std::all_of(array->begin(), array->end(), is_table);
}

std::string inline_text(const TomlValue& value);

std::string inline_table_text(const TomlValue::Table& table) {
  if (table.empty()) return "{}";
  auto entry_text = [](const TomlEntry& e) { return key_text(e.key) + " = " + inline_text(e.value); };
  return "{ " + support::join(table, ", ", entry_text) + " }";
}

std::string inline_text(const TomlValue& value) {
  struct Visitor {
    std::string operator()(const std::string& s) const { return quote(s); }
    std::string operator()(std::int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return float_text(d); }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const TomlDateTime& d) const { return d.text; }
    std::string operator()(const TomlValue::Array& a) const {
      return "[" + support::join(a, ", ", inline_text) + "]";
    }
    std::string operator()(const TomlValue::Table& t) const { return inline_table_text(t); }
  };
  return std::visit(Visitor{}, value.data);
}

// Appends the sections of one table. A table is headed when it holds a plain
// value or nothing at all; one holding only tables lets its children's
// headers define it. Elements of arrays of tables are always headed.
void write_table(std::vector<std::string>& sections, const std::string& path, const TomlValue::Table& table,
                 bool array_element) {
  std::string body;
  std::vector<const TomlEntry*> nested;
  for (const auto& entry : table) {
    if (is_table(entry.value) || is_array_of_tables(entry.value)) {
      nested.push_back(&entry);
    } else {
      body += key_text(entry.key) + " = " + inline_text(entry.value) + "\n";
    }
  }
  if (array_element) {
    sections.push_back("[[" + path + "]]\n" + body);
  } else if (path.empty()) {
    if (!body.empty()) sections.push_back(body);  // root values must precede every header
  } else if (!body.empty() || table.empty()) {
    sections.push_back("[" + path + "]\n" + body);
  }
  for (const TomlEntry* entry : nested) {
    std::string child = path.empty() ? key_text(entry->key) : path + "." + key_text(entry->key);
    if (const auto* t = std::get_if<TomlValue::Table>(&entry->value.data)) {
      write_table(sections, child, *t, false);
    } else {
      for (const auto& element : std::get<TomlValue::Array>(entry->value.data)) {
        write_table(sections, child, std::get<TomlValue::Table>(element.data), true);
      }
    }
  }
}

TomlValue string_array(const std::vector<std::string>& items) {
  TomlValue::Array out;
  for (const auto& s : items) out.push_back({s});
  return {std::move(out)};
}

// Unknown keys go after the known ones; one that clashes with a known key
// (possible only when built in memory) is dropped so the text stays valid.
void append_extras(TomlValue::Table& table, const ExtraKeys& extra) {
  for (const auto& entry : extra) {
    bool clash = std::any_of(table.begin(), table.end(), [&](const TomlEntry& e) { return e.key == entry.key; });
    if (!clash) table.push_back(entry);
  }
}

TomlValue dependency_value(const DependencySpec& spec) {
  if (const auto* s = spec.as_simple()) return {s->version};
  const auto& d = *spec.as_detailed();
  TomlValue::Table t;
  t.push_back({"version", {d.version}});
  const std::pair<const char*, const std::optional<std::string>*> optionals[] = {
      {"git", &d.git}, {"branch", &d.branch}, {"tag", &d.tag}, {"rev", &d.rev}, {"path", &d.path}};
  for (const auto& [key, value] : optionals) {
    if (*value) t.push_back({key, {**value}});
  }
  t.push_back({"features", string_array(d.features)});
  t.push_back({"optional", {d.optional}});
  t.push_back({"default-features", {d.default_features}});
  append_extras(t, d.extra);
  return {std::move(t)};
}

TomlValue dependency_table(const DependencyMap& map) {
  TomlValue::Table t;
  for (const auto& [name, spec] : map) t.push_back({name, dependency_value(spec)});
  return {std::move(t)};
}

TomlValue package_value(const Package& p) {
  TomlValue::Table t;
  t.push_back({"name", {p.name}});
  t.push_back({"version", {p.version}});
  t.push_back({"authors", string_array(p.authors)});
  const std::pair<const char*, const std::optional<std::string>*> optionals[] = {
      {"description", &p.description}, {"license", &p.license},   {"repository", &p.repository},
      {"documentation", &p.documentation}, {"readme", &p.readme}};
  for (const auto& [key, value] : optionals) {
    if (*value) t.push_back({key, {**value}});
  }
  t.push_back({"edition", {p.edition}});
  append_extras(t, p.extra);
  return {std::move(t)};
}

TomlValue workspace_value(const WorkspaceConfig& w) {
  TomlValue::Table t;
  t.push_back({"members", string_array(w.members)});
  t.push_back({"exclude", string_array(w.exclude)});
  t.push_back({"default-members", string_array(w.default_members)});
  t.push_back({"dependencies", dependency_table(w.dependencies)});
  append_extras(t, w.extra);
  return {std::move(t)};
}

// The deepest level a key or array element of `extra` reaches when its
// entries are keys at level `level`, counted as the reader counts them (a
// key one level below its table, an element one below its array); walked
// without recursion, and given up past kMaxNesting.
std::size_t extra_depth(const ExtraKeys& extra, std::size_t level) {
  std::size_t deepest = 0;
  std::vector<std::pair<const TomlValue*, std::size_t>> pending;
  for (const TomlEntry& entry : extra) pending.emplace_back(&entry.value, level);
  while (!pending.empty() && deepest <= kMaxNesting) {
    const auto [value, depth] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, depth);
    if (const auto* table = std::get_if<TomlValue::Table>(&value->data)) {
      for (const TomlEntry& entry : *table) pending.emplace_back(&entry.value, depth + 1);
    } else if (const auto* array = std::get_if<TomlValue::Array>(&value->data)) {
      for (const TomlValue& element : *array) pending.emplace_back(&element, depth + 1);
    }
  }
  return deepest;
}

// Extra keys built in memory may nest without bound, and the writer lays a
// tree out by recursion: a manifest the reader would refuse is refused
// here, naming the table whose extra keys are too deep.
std::optional<std::string> extra_nesting_excess(const Manifest& m) {
  std::vector<std::tuple<std::string, const ExtraKeys*, std::size_t>> all{
      {"the root table", &m.extra, 1}, {"[package]", &m.package.extra, 2}, {"[workspace]", &m.workspace.extra, 2}};
  auto add_dependencies = [&](const std::string& table, const DependencyMap& map, std::size_t level) {
    for (const auto& [name, spec] : map) {
      if (const auto* details = spec.as_detailed()) all.emplace_back(table + " " + name, &details->extra, level);
    }
  };
  add_dependencies("[dependencies]", m.dependencies, 3);
  add_dependencies("[dev-dependencies]", m.dev_dependencies, 3);
  add_dependencies("[build-dependencies]", m.build_dependencies, 3);
  add_dependencies("[workspace.dependencies]", m.workspace.dependencies, 4);
  for (const auto& [where, extra, level] : all) {
    if (extra_depth(*extra, level) > kMaxNesting) {
      return fmt::format("extra keys of {} nested deeper than {} levels", where, kMaxNesting);
    }
  }
  return std::nullopt;
}

TomlValue::Table manifest_tree(const Manifest& m) {
  TomlValue::Table root;
  root.push_back({"package", package_value(m.package)});
  root.push_back({"dependencies", dependency_table(m.dependencies)});
  root.push_back({"dev-dependencies", dependency_table(m.dev_dependencies)});
  root.push_back({"build-dependencies", dependency_table(m.build_dependencies)});
  TomlValue::Table features;
  for (const auto& [name, list] : m.features) features.push_back({name, string_array(list)});
  root.push_back({"features", {std::move(features)}});
  root.push_back({"workspace", workspace_value(m.workspace)});
  append_extras(root, m.extra);
  return root;
}

}  // namespace

Result<Manifest> Manifest::parse(std::string_view text) try {
  if (auto excess = NestingScan(text).find_excess()) return fail(std::move(*excess));
  toml::table root;
  try {
    root = toml::parse(text);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    return fail(fmt::format("{} at line {} column {}", e.description(), at.line, at.column));
  }
  try {
    return read_manifest(root);
  } catch (const ReadFailure& f) {
    return fail(f.message);
  }
} catch (...) {
  return failure_of_current_exception();
}

Result<Manifest, LoadError> Manifest::load_from_file(const std::filesystem::path& path) try {
  auto text = support::read_file(path);
  if (!text) return Failure<LoadError>{{LoadError::Kind::Io, text.error().message()}};
  if (!support::is_valid_utf8(*text)) {
    return Failure<LoadError>{{LoadError::Kind::Io, "stream did not contain valid UTF-8"}};
  }
  auto manifest = parse(*text);
  if (!manifest) return Failure<LoadError>{{LoadError::Kind::Toml, manifest.error()}};
  return std::move(manifest).value();
} catch (...) {
  return Failure<LoadError>{{LoadError::Kind::Io, failure_of_current_exception().error}};
}

Result<std::string> Manifest::to_toml() const try {
  if (auto excess = extra_nesting_excess(*this)) return fail(std::move(*excess));
  std::vector<std::string> sections;
  write_table(sections, "", manifest_tree(*this), false);
  return support::join(sections, "\n");
} catch (...) {
  return failure_of_current_exception();
}

}  // namespace kivo::package::manifest

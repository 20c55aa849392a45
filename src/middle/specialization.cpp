// The specialization cache and its file form.
//
// Needs: nothing of the compiler; callers hand in keys made of type strings.
// Guarantees: the table only grows; a file is taken whole or not at all, and
// is replaced atomically, so a failed write never loses the previous file.
#include "middle/specialization.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <shared_mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "middle/types/text_util.hpp"
#include "support/file.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::middle::specialization {

namespace {

constexpr std::string_view kCacheSafeNames[] = {
    "u8",   "i32",        "i64",        "f32",         "f64",         "bool",       "&i64",
    "&str", "Result_i64", "Result_str", "Map_i64_i64", "Map_str_str", "Map_i64_str",
};

struct Cache {
  std::shared_mutex mutex;
  std::unordered_map<MonoKey, MonoValue> table;
  // Counts the changes of `table`: a file text read back when nothing
  // changed since it was last read or written holds nothing new.
  uint64_t generation = 0;
  // The text this process last read from or wrote to `known_path`, and the
  // generation of the table just after.
  std::filesystem::path known_path;
  std::optional<std::string> known_text;
  uint64_t known_generation = 0;
};

// Created on first use, whichever thread comes first; lives until exit.
Cache& cache() {
  static Cache instance;
  return instance;
}

}  // namespace

std::string MonoKey::mangle() const {
  if (type_args.empty()) return name;
  return name + "_inst_" + support::join(type_args, "_");
}

bool is_cache_safe(std::string_view type_arg) {
  for (auto name : kCacheSafeNames) {
    if (name == type_arg) return true;
  }
  return false;
}

std::optional<MonoValue> lookup_specialization(const MonoKey& key) {
  Cache& c = cache();
  std::shared_lock lock(c.mutex);
  auto it = c.table.find(key);
  if (it == c.table.end()) return std::nullopt;
  return it->second;
}

void record_specialization(MonoKey key, MonoValue value) {
  Cache& c = cache();
  std::unique_lock lock(c.mutex);
  auto [slot, added] = c.table.try_emplace(std::move(key), value);
  if (!added && slot->second == value) return;
  slot->second = std::move(value);
  ++c.generation;
}

// ---- the file form ---------------------------------------------------------

std::string render_cache_file(const CacheEntries& entries) {
  using nlohmann::ordered_json;
  // Odd bytes become U+FFFD instead of throwing: writing must never fail loudly.
  constexpr auto kReplace = ordered_json::error_handler_t::replace;
  ordered_json members = ordered_json::object();
  for (const auto& [key, value] : entries) {
    ordered_json key_array = ordered_json::array();
    key_array.push_back(key.name);
    for (const auto& arg : key.type_args) key_array.push_back(arg);
    ordered_json entry = ordered_json::object();
    entry["instance_name"] = value.instance_name;
    entry["cache_safe"] = value.cache_safe;
    members[key_array.dump(-1, ' ', false, kReplace)] = std::move(entry);
  }
  ordered_json root = ordered_json::object();
  root["entries"] = std::move(members);
  return root.dump(2, ' ', false, kReplace);
}

namespace {

using json = nlohmann::json;

// Reads a member name of "entries": a JSON array of at least one string.
class KeyReader : public nlohmann::json_sax<json> {
 public:
  std::optional<MonoKey> result;

  bool null() override { return false; }
  bool boolean(bool) override { return false; }
  bool number_integer(number_integer_t) override { return false; }
  bool number_unsigned(number_unsigned_t) override { return false; }
  bool number_float(number_float_t, const string_t&) override { return false; }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return false; }
  bool key(string_t&) override { return false; }
  bool end_object() override { return false; }
  bool string(string_t& s) override {
    if (!open_) return false;
    parts_.push_back(s);
    return true;
  }
  bool start_array(std::size_t) override {
    if (open_ || closed_) return false;
    open_ = true;
    return true;
  }
  bool end_array() override {
    if (!open_ || parts_.empty()) return false;
    open_ = false;
    closed_ = true;
    result = MonoKey{parts_.front(), std::vector<std::string>(parts_.begin() + 1, parts_.end())};
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool open_ = false;
  bool closed_ = false;
  std::vector<std::string> parts_;
};

std::optional<MonoKey> read_key(const std::string& text) {
  KeyReader reader;
  bool ok = false;
  try {
    ok = json::sax_parse(text, &reader);
  } catch (...) {
    ok = false;
  }
  return ok ? reader.result : std::nullopt;
}

// Reads the whole file as a stream of events, without building a document:
// "entries" is counted (a document would silently keep one of two), other
// top-level members are skipped whatever they hold, and nesting depth costs
// no stack.
class CacheFileReader : public nlohmann::json_sax<json> {
 public:
  CacheEntries entries;
  int entries_members = 0;

  bool null() override { return scalar(); }
  bool boolean(bool b) override {
    if (slot() == Slot::CacheSafe) {
      cache_safe_ = b;
      return true;
    }
    return scalar();
  }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool string(string_t& s) override {
    if (slot() == Slot::InstanceName) {
      instance_name_ = s;
      return true;
    }
    return scalar();
  }

  bool start_object(std::size_t) override {
    switch (slot()) {
      case Slot::Root: stack_.push_back(Frame::Top); return true;
      case Slot::Entries: stack_.push_back(Frame::Entries); return true;
      case Slot::EntryValue:
        stack_.push_back(Frame::Entry);
        instance_name_.reset();
        cache_safe_.reset();
        return true;
      case Slot::Ignored: stack_.push_back(Frame::Skip); return true;
      default: return false;
    }
  }
  bool start_array(std::size_t) override {
    if (slot() != Slot::Ignored) return false;
    stack_.push_back(Frame::Skip);
    return true;
  }
  bool key(string_t& k) override {
    switch (stack_.back()) {
      case Frame::Top:
        if (k == "entries" && ++entries_members > 1) return false;
        break;
      case Frame::Entries:
        current_key_ = read_key(k);
        if (!current_key_) return false;
        break;
      default:
        break;
    }
    pending_key_ = k;
    return true;
  }
  bool end_object() override {
    Frame done = stack_.back();
    stack_.pop_back();
    if (done == Frame::Entry) {
      if (!instance_name_ || !cache_safe_) return false;
      entries.insert_or_assign(*current_key_, MonoValue{*instance_name_, *cache_safe_});
    }
    return true;
  }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  enum class Frame { Top, Entries, Entry, Skip };
  // What the value about to start stands for.
  enum class Slot { Root, Entries, EntryValue, InstanceName, CacheSafe, Ignored };

  Slot slot() const {
    if (stack_.empty()) return Slot::Root;
    switch (stack_.back()) {
      case Frame::Top: return pending_key_ == "entries" ? Slot::Entries : Slot::Ignored;
      case Frame::Entries: return Slot::EntryValue;
      case Frame::Entry:
        if (pending_key_ == "instance_name") return Slot::InstanceName;
        if (pending_key_ == "cache_safe") return Slot::CacheSafe;
        return Slot::Ignored;
      case Frame::Skip: return Slot::Ignored;
    }
    return Slot::Ignored;
  }
  // A scalar is fine only where anything may stand.
  bool scalar() const { return slot() == Slot::Ignored; }

  std::vector<Frame> stack_;
  std::string pending_key_;
  std::optional<MonoKey> current_key_;
  std::optional<std::string> instance_name_;
  std::optional<bool> cache_safe_;
};

}  // namespace

std::optional<CacheEntries> parse_cache_file(std::string_view text) {
  // A byte-order mark is not white space; the JSON reader would skip it.
  if (!support::is_valid_utf8(text) || text.substr(0, 3) == "\xEF\xBB\xBF") return std::nullopt;
  CacheFileReader reader;
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &reader);
  } catch (...) {
    ok = false;
  }
  if (!ok || reader.entries_members != 1) return std::nullopt;
  return std::move(reader.entries);
}

// ---- reading and writing the file ------------------------------------------

namespace {

bool is_known_text(const std::filesystem::path& path, const std::string& text) {
  Cache& c = cache();
  std::shared_lock lock(c.mutex);
  return c.known_text && c.known_generation == c.generation && c.known_path == path && *c.known_text == text;
}

void remember_text(const std::filesystem::path& path, std::string text) {
  Cache& c = cache();
  std::unique_lock lock(c.mutex);
  c.known_path = path;
  c.known_text = std::move(text);
  c.known_generation = c.generation;
}

}  // namespace

// Every compilation reads the file and writes it back; when neither the file
// nor the table changed in between, both are skipped: the entries are in the
// table already, and rewriting the same bytes costs two disk flushes.
void load_cache_file(const std::filesystem::path& path) {
  try {
    auto text = support::read_file(path);
    if (!text || is_known_text(path, *text)) return;
    auto entries = parse_cache_file(*text);
    if (!entries) return;
    for (auto& [key, value] : *entries) record_specialization(key, value);
    remember_text(path, std::move(*text));
  } catch (...) {
    // Reading the cache is best effort; a compilation never fails over it.
  }
}

void save_cache_file(const std::filesystem::path& path) {
  try {
    CacheEntries snapshot;
    {
      Cache& c = cache();
      std::shared_lock lock(c.mutex);
      snapshot.insert(c.table.begin(), c.table.end());
    }
    std::string text = render_cache_file(snapshot);
    if (auto on_disk = support::read_file(path); on_disk && *on_disk == text) {
      remember_text(path, std::move(text));
      return;
    }
    if (support::write_file_atomically(path, text)) remember_text(path, std::move(text));
  } catch (...) {
    // Writing the cache is best effort; the old file stays.
  }
}

}  // namespace kivo::middle::specialization

size_t std::hash<kivo::middle::specialization::MonoKey>::operator()(
    const kivo::middle::specialization::MonoKey& key) const {
  kivo::middle::types::detail::HashFeed h;
  h.feed(key.name);
  h.feed(static_cast<uint64_t>(key.type_args.size()));
  for (const auto& arg : key.type_args) h.feed(arg);
  return h.value();
}

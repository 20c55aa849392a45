// The process-wide specialization cache: for each generic function and list of
// type-argument names, the instance's name and whether every argument is
// cache-safe. Its file ".kivo_specialization_cache.json" outlives the process.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::middle::specialization {

inline constexpr std::string_view kCacheFileName = ".kivo_specialization_cache.json";

struct MonoKey {
  std::string name;                    // the generic function, possibly a "::" path
  std::vector<std::string> type_args;  // type strings, in order

  // The instance name: `name` alone without arguments, else
  // "{name}_inst_{args joined by _}". Nothing is escaped: instance names are
  // what the back end looks functions up by.
  std::string mangle() const;

  bool operator==(const MonoKey&) const = default;
  // Name first, then the arguments: the order of entries in a cache file.
  auto operator<=>(const MonoKey&) const = default;
};

struct MonoValue {
  std::string instance_name;
  bool cache_safe = false;
  bool operator==(const MonoValue&) const = default;
};

// Whether a type-argument name is one of the fixed cache-safe names.
bool is_cache_safe(std::string_view type_arg);

// A copy of the entry for `key`, taken under the shared lock.
std::optional<MonoValue> lookup_specialization(const MonoKey& key);
// Inserts the entry under the exclusive lock, replacing an earlier one.
void record_specialization(MonoKey key, MonoValue value);

// The cache file's contents, ordered so a written file is reproducible.
using CacheEntries = std::map<MonoKey, MonoValue>;

// The file text: {"entries": {"[\"name\",\"arg\",...]": {"instance_name": ..,
// "cache_safe": ..}}}, pretty-printed with two-space indentation and no
// final line feed.
std::string render_cache_file(const CacheEntries& entries);
// The entries of a file text, or nothing when the text, its "entries" member
// or any entry does not read.
std::optional<CacheEntries> parse_cache_file(std::string_view text);

// Records every entry of the file at `path`; a missing or unreadable file
// records nothing and reports nothing.
void load_cache_file(const std::filesystem::path& path = kCacheFileName);
// Writes the whole table to `path` atomically (a temporary file beside it,
// renamed over it); on any failure the old file stays and nothing is reported.
void save_cache_file(const std::filesystem::path& path = kCacheFileName);

}  // namespace kivo::middle::specialization

template <>
struct std::hash<kivo::middle::specialization::MonoKey> {
  size_t operator()(const kivo::middle::specialization::MonoKey& key) const;
};

// Text-keyed maps: owned text keys (decoded leniently, so byte strings that
// decode to the same text name one entry) mapped to 32-bit values.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/host.hpp"

namespace kivo::stdlib::collections {

namespace {

using TextMap = std::unordered_map<std::string, int32_t>;

std::string key_text(const char* key, uint64_t len) {
  if (key == nullptr) return {};  // no bytes to read: the empty key
  return runtime::utf8_lossy(std::string_view(key, len));
}

// A program's map: 64-bit keys and values in the order they were first
// inserted. A key is compared as a number, or (`text`) as the text it
// addresses. A sorted map gives its entries in key order when walked.
struct KeyedMap {
  bool sorted = false;
  bool text_keys = false;
  bool in_order = true;
  std::vector<int64_t> keys;
  std::vector<int64_t> values;
  std::unordered_map<int64_t, size_t> by_number;
  std::unordered_map<std::string, size_t> by_text;
};

std::string text_at(int64_t key) {
  const char* p = reinterpret_cast<const char*>(key);
  return p == nullptr ? std::string() : std::string(p, std::strlen(p));
}

// The entry's position, or -1.
int64_t find(KeyedMap& m, int64_t key, int64_t text) {
  if (text != 0) {
    auto it = m.by_text.find(text_at(key));
    return it == m.by_text.end() ? -1 : static_cast<int64_t>(it->second);
  }
  auto it = m.by_number.find(key);
  return it == m.by_number.end() ? -1 : static_cast<int64_t>(it->second);
}

void index_entry(KeyedMap& m, size_t at) {
  if (m.text_keys) {
    m.by_text[text_at(m.keys[at])] = at;
  } else {
    m.by_number[m.keys[at]] = at;
  }
}

size_t add_entry(KeyedMap& m, int64_t key, int64_t text, int64_t value) {
  m.text_keys = text != 0;
  m.keys.push_back(key);
  m.values.push_back(value);
  m.in_order = false;
  index_entry(m, m.keys.size() - 1);
  return m.keys.size() - 1;
}

// A sorted map puts its entries in key order before it is walked.
void order(KeyedMap& m) {
  if (!m.sorted || m.in_order) return;
  std::vector<size_t> perm(m.keys.size());
  for (size_t i = 0; i < perm.size(); ++i) perm[i] = i;
  std::sort(perm.begin(), perm.end(), [&](size_t a, size_t b) {
    return m.text_keys ? text_at(m.keys[a]) < text_at(m.keys[b]) : m.keys[a] < m.keys[b];
  });
  std::vector<int64_t> keys, values;
  for (size_t i : perm) {
    keys.push_back(m.keys[i]);
    values.push_back(m.values[i]);
  }
  m.keys = std::move(keys);
  m.values = std::move(values);
  m.by_number.clear();
  m.by_text.clear();
  for (size_t i = 0; i < m.keys.size(); ++i) index_entry(m, i);
  m.in_order = true;
}

}  // namespace

extern "C" {

void* kivo_map_new(int64_t sorted) noexcept {
  return runtime::no_throw([&] {
    auto* m = new KeyedMap;
    m->sorted = sorted != 0;
    return static_cast<void*>(m);
  });
}

int64_t kivo_map_insert(void* map, int64_t key, int64_t text, int64_t value) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&]() -> int64_t {
    auto& m = *static_cast<KeyedMap*>(map);
    if (int64_t at = find(m, key, text); at >= 0) {
      m.values[static_cast<size_t>(at)] = value;
      return 1;
    }
    add_entry(m, key, text, value);
    return 0;
  });
}

int64_t kivo_map_contains(void* map, int64_t key, int64_t text) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&] { return static_cast<int64_t>(find(*static_cast<KeyedMap*>(map), key, text) >= 0); });
}

int64_t kivo_map_get(void* map, int64_t key, int64_t text) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&]() -> int64_t {
    auto& m = *static_cast<KeyedMap*>(map);
    const int64_t at = find(m, key, text);
    return at < 0 ? 0 : m.values[static_cast<size_t>(at)];
  });
}

int64_t* kivo_map_slot(void* map, int64_t key, int64_t text, int64_t fallback) noexcept {
  if (map == nullptr) return nullptr;
  return runtime::no_throw([&]() -> int64_t* {
    auto& m = *static_cast<KeyedMap*>(map);
    int64_t at = find(m, key, text);
    if (at < 0) at = static_cast<int64_t>(add_entry(m, key, text, fallback));
    return &m.values[static_cast<size_t>(at)];
  });
}

int64_t kivo_map_remove(void* map, int64_t key, int64_t text) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&]() -> int64_t {
    auto& m = *static_cast<KeyedMap*>(map);
    const int64_t at = find(m, key, text);
    if (at < 0) return 0;
    // The entries after it move up one place, keeping the order.
    m.keys.erase(m.keys.begin() + at);
    m.values.erase(m.values.begin() + at);
    m.by_number.clear();
    m.by_text.clear();
    for (size_t i = 0; i < m.keys.size(); ++i) index_entry(m, i);
    return 1;
  });
}

int64_t kivo_map_len(void* map) noexcept {
  return map == nullptr ? 0 : static_cast<int64_t>(static_cast<KeyedMap*>(map)->keys.size());
}

int64_t kivo_map_key_at(void* map, int64_t index) noexcept {
  if (map == nullptr) return 0;
  auto& m = *static_cast<KeyedMap*>(map);
  runtime::no_throw([&] { order(m); });
  return index >= 0 && static_cast<size_t>(index) < m.keys.size() ? m.keys[static_cast<size_t>(index)] : 0;
}

int64_t kivo_map_value_at(void* map, int64_t index) noexcept {
  if (map == nullptr) return 0;
  auto& m = *static_cast<KeyedMap*>(map);
  runtime::no_throw([&] { order(m); });
  return index >= 0 && static_cast<size_t>(index) < m.values.size() ? m.values[static_cast<size_t>(index)] : 0;
}

void* hashmap_new() noexcept {
  return runtime::no_throw([] { return static_cast<void*>(new TextMap); });
}

int64_t hashmap_insert(void* map, const char* key, uint64_t len, int32_t value) noexcept {
  if (map == nullptr) return 0;
  runtime::no_throw([&] { (*static_cast<TextMap*>(map))[key_text(key, len)] = value; });
  return 1;
}

int32_t hashmap_get(void* map, const char* key, uint64_t len) noexcept {
  if (map == nullptr) return -1;
  return runtime::no_throw([&] {
    auto& m = *static_cast<TextMap*>(map);
    auto it = m.find(key_text(key, len));
    return it == m.end() ? -1 : it->second;
  });
}

uint64_t hashmap_len(void* map) noexcept {
  return map == nullptr ? 0 : static_cast<TextMap*>(map)->size();
}

int64_t hashmap_remove(void* map, const char* key, uint64_t len) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&] { return static_cast<TextMap*>(map)->erase(key_text(key, len)) > 0; });
}

}  // extern "C"

}  // namespace kivo::stdlib::collections

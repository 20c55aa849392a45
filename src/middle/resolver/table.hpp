// The resolver's tables: hash maps that remember insertion order, so that
// everything handed out of a table (registered functions, instances) comes in
// registration order and every run of the compiler does the same work in the
// same order. Replacing a value keeps the entry's place; nothing is removed.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kivo::middle::resolver {

template <class K, class V, class Hash = std::hash<K>>
class Table {
 public:
  using Entry = std::pair<K, V>;

  // Inserts at the end, or replaces the value in place under an equal key.
  V& insert_or_assign(K key, V value) {
    if (auto it = index_.find(key); it != index_.end()) {
      entries_[it->second].second = std::move(value);
      return entries_[it->second].second;
    }
    index_.emplace(key, entries_.size());
    entries_.emplace_back(std::move(key), std::move(value));
    return entries_.back().second;
  }

  // The value under `key`, default-made at the end when missing.
  V& operator[](const K& key) {
    if (auto it = index_.find(key); it != index_.end()) return entries_[it->second].second;
    return insert_or_assign(key, V{});
  }

  const V* find(const K& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  V* find(const K& key) {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
  }
  bool contains(const K& key) const { return index_.count(key) != 0; }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.cbegin(); }
  auto end() const { return entries_.cend(); }

 private:
  std::vector<Entry> entries_;
  std::unordered_map<K, std::size_t, Hash> index_;
};

// Hash of a pair of texts, for the impl table's (concept, type) keys.
struct TextPairHash {
  std::size_t operator()(const std::pair<std::string, std::string>& p) const {
    std::size_t a = std::hash<std::string>{}(p.first);
    std::size_t b = std::hash<std::string>{}(p.second);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

}  // namespace kivo::middle::resolver

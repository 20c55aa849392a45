// Replicated data types: grow-only and increment/decrement counters, vector
// clocks with their partial order, and small generic sets and a register.
// Each replica is a plain value owned by its caller (no locks, no shared
// state); replicas converge by merging, where every per-node entry takes the
// larger of the two values. Counts wrap modulo 2^64.
#pragma once

#include <compare>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "distributed/cluster/node_id.hpp"
#include "support/json/json.hpp"
#include "support/result.hpp"

namespace kivo::distributed::crdt {

using cluster::NodeId;

// Per-node counts; a node without an entry counts 0. Merge gives every node of
// the other replica an entry, also when its count is 0.
using NodeCounts = std::unordered_map<NodeId, uint64_t>;

struct GCounter {
  NodeCounts counts;

  static GCounter new_() { return {}; }
  void increment(NodeId node);
  // The wrapping sum of all counts.
  uint64_t value() const;
  void merge(const GCounter& other);

  friend bool operator==(const GCounter&, const GCounter&) = default;
};

struct PNCounter {
  GCounter positive;
  GCounter negative;

  static PNCounter new_() { return {}; }
  void increment(NodeId node) { positive.increment(node); }
  void decrement(NodeId node) { negative.increment(node); }
  // The two sums' difference in two's complement.
  int64_t value() const;
  void merge(const PNCounter& other);

  friend bool operator==(const PNCounter&, const PNCounter&) = default;
};

enum class ClockOrdering : uint8_t { Before, After, Equal, Concurrent };

struct VectorClock {
  NodeCounts clock;

  static VectorClock new_() { return {}; }
  void increment(NodeId node);
  uint64_t get(NodeId node) const;
  void merge(const VectorClock& other);
  // Where this clock stands against `other`; a missing entry reads as 0, so
  // an explicit 0 and no entry compare alike.
  ClockOrdering compare(const VectorClock& other) const;

  friend bool operator==(const VectorClock&, const VectorClock&) = default;
};

// ---- generic replicated types ---------------------------------------------------
// Ordered containers, so elements need only operator<.

// A set that only grows.
template <class T>
struct GSet {
  std::set<T> elements;

  void add(T value) { elements.insert(std::move(value)); }
  bool contains(const T& value) const { return elements.contains(value); }
  void merge(const GSet& other) { elements.insert(other.elements.begin(), other.elements.end()); }

  friend bool operator==(const GSet&, const GSet&) = default;
};

// A set where a removed element stays removed: removal wins over any add.
template <class T>
struct TwoPSet {
  GSet<T> added;
  GSet<T> removed;

  void add(T value) { added.add(std::move(value)); }
  // Only an element that was added can be removed.
  void remove(const T& value) {
    if (added.contains(value)) removed.add(value);
  }
  bool contains(const T& value) const { return added.contains(value) && !removed.contains(value); }
  void merge(const TwoPSet& other) {
    added.merge(other.added);
    removed.merge(other.removed);
  }

  friend bool operator==(const TwoPSet&, const TwoPSet&) = default;
};

// Names one add of an observed-remove set; callers keep tags unique, e.g. a
// node with its own running count.
struct Tag {
  NodeId node;
  uint64_t counter = 0;
  friend auto operator<=>(const Tag&, const Tag&) = default;
};

// A set where an add that a remove has not seen survives the remove.
template <class T>
struct ORSet {
  std::map<T, std::set<Tag>> elements;  // live tags per element
  std::set<Tag> tombstones;             // tags of removed adds

  void add(T value, Tag tag) {
    if (!tombstones.contains(tag)) elements[std::move(value)].insert(tag);
  }
  // Removes the adds seen here; concurrent adds elsewhere survive the merge.
  void remove(const T& value) {
    auto it = elements.find(value);
    if (it == elements.end()) return;
    tombstones.insert(it->second.begin(), it->second.end());
    elements.erase(it);
  }
  bool contains(const T& value) const { return elements.contains(value); }
  void merge(const ORSet& other) {
    tombstones.insert(other.tombstones.begin(), other.tombstones.end());
    for (const auto& [value, tags] : other.elements) elements[value].insert(tags.begin(), tags.end());
    for (auto it = elements.begin(); it != elements.end();) {
      std::erase_if(it->second, [&](const Tag& t) { return tombstones.contains(t); });
      it = it->second.empty() ? elements.erase(it) : std::next(it);
    }
  }

  friend bool operator==(const ORSet&, const ORSet&) = default;
};

// The value of the latest write; equal timestamps are settled by node id, so
// every replica picks the same winner.
template <class T>
struct LWWRegister {
  T value{};
  uint64_t timestamp = 0;
  NodeId node;

  void set(T v, uint64_t at, NodeId by) {
    if (std::pair(at, by) > std::pair(timestamp, node)) {
      value = std::move(v);
      timestamp = at;
      node = by;
    }
  }
  void merge(const LWWRegister& other) { set(other.value, other.timestamp, other.node); }

  friend bool operator==(const LWWRegister&, const LWWRegister&) = default;
};

// ---- JSON forms -------------------------------------------------------------------
// Maps keyed by node are objects whose keys are the node numbers as text.

nlohmann::ordered_json to_json(const GCounter& c);
nlohmann::ordered_json to_json(const PNCounter& c);
nlohmann::ordered_json to_json(const VectorClock& c);
support::Result<GCounter> read_gcounter(const support::json::Value& v);
support::Result<PNCounter> read_pncounter(const support::json::Value& v);
support::Result<VectorClock> read_vector_clock(const support::json::Value& v);

// {"node":1,"counter":2}
nlohmann::ordered_json to_json(const Tag& tag);
support::Result<Tag> read_tag(const support::json::Value& v);

// The generic types write each element with `write` (nlohmann's own
// conversion unless given) and read it back with `read`, a function from a
// JSON value to a Result of the element. Sets are arrays in ascending order;
// an element repeated in a read form counts once.
//
//   GSet         {"elements":[e, ...]}
//   TwoPSet      {"added":GSet,"removed":GSet}
//   ORSet        {"elements":[{"value":e,"tags":[Tag, ...]}, ...],"tombstones":[Tag, ...]}
//   LWWRegister  {"value":e,"timestamp":t,"node":n}
//
// An ORSet form that its own operations could not produce (an element without
// a live tag, a live tag that is also a tombstone) is refused: read as is, it
// would answer `contains` one way until the next merge and the other way after.

namespace json_detail {

inline constexpr auto kDefaultWrite = [](const auto& element) { return nlohmann::ordered_json(element); };

template <class T, class Write>
nlohmann::ordered_json set_to_json(const std::set<T>& set, const Write& write) {
  auto out = nlohmann::ordered_json::array();
  for (const T& element : set) out.push_back(write(element));
  return out;
}

template <class T, class Read>
support::Result<std::set<T>> read_set(const support::json::Value& v, const Read& read) {
  auto items = support::json::get_list(v, read);
  if (!items.ok()) return support::fail(items.error());
  return std::set<T>(std::make_move_iterator(items->begin()), std::make_move_iterator(items->end()));
}

support::Result<std::set<Tag>> read_tags(const support::json::Value& v);

// "tag {"node":1,"counter":2} is both live and a tombstone at line L column C"
std::string live_tombstone_error(const Tag& tag, const support::json::Value& at);

}  // namespace json_detail

template <class T, class Write = decltype(json_detail::kDefaultWrite)>
nlohmann::ordered_json to_json(const GSet<T>& s, const Write& write = json_detail::kDefaultWrite) {
  nlohmann::ordered_json out;
  out["elements"] = json_detail::set_to_json(s.elements, write);
  return out;
}

template <class T, class Read>
support::Result<GSet<T>> read_gset(const support::json::Value& v, const Read& read) {
  static constexpr support::json::Field fields[] = {{"elements"}};
  support::json::RecordReader r(v, "struct GSet", fields);
  GSet<T> s;
  r.read_with("elements", s.elements,
              [&](const support::json::Value& e) { return json_detail::read_set<T>(e, read); });
  if (!r.ok()) return support::fail(r.error());
  return s;
}

template <class T, class Write = decltype(json_detail::kDefaultWrite)>
nlohmann::ordered_json to_json(const TwoPSet<T>& s, const Write& write = json_detail::kDefaultWrite) {
  nlohmann::ordered_json out;
  out["added"] = to_json(s.added, write);
  out["removed"] = to_json(s.removed, write);
  return out;
}

template <class T, class Read>
support::Result<TwoPSet<T>> read_two_p_set(const support::json::Value& v, const Read& read) {
  static constexpr support::json::Field fields[] = {{"added"}, {"removed"}};
  support::json::RecordReader r(v, "struct TwoPSet", fields);
  TwoPSet<T> s;
  auto read_half = [&](const support::json::Value& half) { return read_gset<T>(half, read); };
  r.read_with("added", s.added, read_half).read_with("removed", s.removed, read_half);
  if (!r.ok()) return support::fail(r.error());
  return s;
}

template <class T, class Write = decltype(json_detail::kDefaultWrite)>
nlohmann::ordered_json to_json(const ORSet<T>& s, const Write& write = json_detail::kDefaultWrite) {
  auto tag_json = [](const Tag& tag) { return to_json(tag); };
  auto elements = nlohmann::ordered_json::array();
  for (const auto& [value, tags] : s.elements) {
    nlohmann::ordered_json entry;
    entry["value"] = write(value);
    entry["tags"] = json_detail::set_to_json(tags, tag_json);
    elements.push_back(std::move(entry));
  }
  nlohmann::ordered_json out;
  out["elements"] = std::move(elements);
  out["tombstones"] = json_detail::set_to_json(s.tombstones, tag_json);
  return out;
}

template <class T, class Read>
support::Result<ORSet<T>> read_or_set(const support::json::Value& v, const Read& read) {
  namespace json = support::json;
  struct Entry {
    T value{};
    std::set<Tag> tags;
    const json::Value* tags_at = nullptr;
  };
  auto read_entry = [&](const json::Value& e) -> support::Result<Entry> {
    static constexpr json::Field fields[] = {{"value"}, {"tags"}};
    json::RecordReader r(e, "struct ORSet element", fields);
    Entry entry;
    r.read_with("value", entry.value, read).read_with("tags", entry.tags, json_detail::read_tags);
    if (!r.ok()) return support::fail(r.error());
    entry.tags_at = r.get("tags");
    if (entry.tags.empty()) return support::fail(json::error_at("element without tags", e.location()));
    return entry;
  };
  static constexpr json::Field fields[] = {{"elements"}, {"tombstones"}};
  json::RecordReader r(v, "struct ORSet", fields);
  std::vector<Entry> entries;
  ORSet<T> s;
  auto read_entries = [&](const json::Value& list) { return json::get_list(list, read_entry); };
  r.read_with("elements", entries, read_entries)
      .read_with("tombstones", s.tombstones, json_detail::read_tags);
  if (!r.ok()) return support::fail(r.error());
  for (Entry& entry : entries) {
    for (const Tag& tag : entry.tags) {
      if (s.tombstones.contains(tag))
        return support::fail(json_detail::live_tombstone_error(tag, *entry.tags_at));
    }
    s.elements[std::move(entry.value)].merge(entry.tags);
  }
  return s;
}

template <class T, class Write = decltype(json_detail::kDefaultWrite)>
nlohmann::ordered_json to_json(const LWWRegister<T>& r, const Write& write = json_detail::kDefaultWrite) {
  nlohmann::ordered_json out;
  out["value"] = write(r.value);
  out["timestamp"] = r.timestamp;
  out["node"] = cluster::to_json(r.node);
  return out;
}

template <class T, class Read>
support::Result<LWWRegister<T>> read_lww_register(const support::json::Value& v, const Read& read) {
  static constexpr support::json::Field fields[] = {{"value"}, {"timestamp"}, {"node"}};
  support::json::RecordReader r(v, "struct LWWRegister", fields);
  LWWRegister<T> out;
  r.read_with("value", out.value, read)
      .read("timestamp", out.timestamp)
      .read_with("node", out.node, cluster::read_node_id);
  if (!r.ok()) return support::fail(r.error());
  return out;
}

}  // namespace kivo::distributed::crdt

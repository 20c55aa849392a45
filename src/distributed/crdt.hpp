// Replicated data types: grow-only and increment/decrement counters, vector
// clocks with their partial order, and small generic sets and a register.
// Each replica is a plain value owned by its caller (no locks, no shared
// state); replicas converge by merging, where every per-node entry takes the
// larger of the two values. Counts wrap modulo 2^64.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include <nlohmann/json_fwd.hpp>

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

}  // namespace kivo::distributed::crdt

/*
 * Counters and vector clocks here rest on the same per-node count map: a node raises its own
 * entry, and merging takes the larger value entry by entry. Taking the maximum makes merges
 * repeatable and independent of order, which is what lets replicas converge. The JSON readers
 * build a complete value or return the first failure as a Result, and the tag helpers at the end
 * serve the set templates in the header.
 */
#include "distributed/crdt.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "distributed/json_forms.hpp"

namespace kivo::distributed::crdt {

namespace json = support::json;
using support::fail;
using support::Result;

namespace {

void increment_entry(NodeCounts& counts, NodeId node) { ++counts[node]; }  // wraps at 2^64

void merge_counts(NodeCounts& into, const NodeCounts& other) {
  for (const auto& [node, count] : other) {
    // operator[] creates a missing entry at 0, so the maximum below also works for nodes seen for
    // the first time. Merging {1:2, 2:5} into {1:4} gives {1:4, 2:5}.
    uint64_t& mine = into[node];
    mine = std::max(mine, count);
  }
}

uint64_t count_of(const NodeCounts& counts, NodeId node) {
  auto it = counts.find(node);
  return it == counts.end() ? 0 : it->second;
}

nlohmann::ordered_json counts_to_json(const NodeCounts& counts) {
  auto out = nlohmann::ordered_json::object();
  // ordered_json keeps insertion order and the source map is unordered, so the order of the keys
  // in the output is unspecified.
  for (const auto& [node, count] : counts) out[std::to_string(node.value)] = count;
  return out;
}

Result<NodeCounts> read_counts(const json::Value& v) {
  auto entries = read_u64_map(v);
  if (!entries.ok()) return fail(entries.error());
  NodeCounts out;
  // Assignment lets the last duplicate win. The keys "1" and "01" both parse to node 1, so they
  // land in one entry.
  for (const auto& [node, count] : *entries) out[NodeId{node}] = count;
  return out;
}

// A record of one field holding per-node counts.
Result<NodeCounts> read_counts_record(const json::Value& v, std::string_view desc, std::string_view field) {
  const json::Field fields[] = {{field}};
  json::RecordReader r(v, desc, fields);
  NodeCounts counts;
  r.read_with(field, counts, read_counts);
  if (!r.ok()) return fail(r.error());
  return counts;
}

}  // namespace

void GCounter::increment(NodeId node) { increment_entry(counts, node); }

uint64_t GCounter::value() const {
  uint64_t sum = 0;
  for (const auto& entry : counts) sum += entry.second;
  return sum;
}

void GCounter::merge(const GCounter& other) { merge_counts(counts, other.counts); }

// The subtraction is unsigned and wraps, and the cast reads the result as signed: 2 increments and
// 5 decrements give 2^64 - 3, which becomes -3.
int64_t PNCounter::value() const { return static_cast<int64_t>(positive.value() - negative.value()); }

void PNCounter::merge(const PNCounter& other) {
  // The halves are merged separately because each only grows; a maximum taken over their
  // difference would lose decrements.
  positive.merge(other.positive);
  negative.merge(other.negative);
}

void VectorClock::increment(NodeId node) { increment_entry(clock, node); }

uint64_t VectorClock::get(NodeId node) const { return count_of(clock, node); }

void VectorClock::merge(const VectorClock& other) { merge_counts(clock, other.clock); }

// One node behind and another ahead means neither clock includes the other. {1:2, 2:0} against
// {1:1, 2:3} is larger at node 1 and smaller at node 2, hence Concurrent; against {1:2} it is
// Equal, although operator== tells the two apart.
ClockOrdering VectorClock::compare(const VectorClock& other) const {
  bool smaller = false;
  bool larger = false;
  for (const auto& [node, mine] : clock) {
    uint64_t theirs = count_of(other.clock, node);
    smaller = smaller || mine < theirs;
    larger = larger || mine > theirs;
  }
  // Nodes only the other clock has read as 0 here.
  for (const auto& [node, theirs] : other.clock) {
    // Entries present in both clocks were compared in the first loop. A count of 0 that only the
    // other clock has changes nothing.
    if (!clock.contains(node)) smaller = smaller || theirs > 0;
  }
  if (smaller && larger) return ClockOrdering::Concurrent;
  if (smaller) return ClockOrdering::Before;
  if (larger) return ClockOrdering::After;
  return ClockOrdering::Equal;
}

nlohmann::ordered_json to_json(const GCounter& c) {
  nlohmann::ordered_json out;
  out["counts"] = counts_to_json(c.counts);
  return out;
}

nlohmann::ordered_json to_json(const PNCounter& c) {
  nlohmann::ordered_json out;
  out["positive"] = to_json(c.positive);
  out["negative"] = to_json(c.negative);
  return out;
}

nlohmann::ordered_json to_json(const VectorClock& c) {
  nlohmann::ordered_json out;
  out["clock"] = counts_to_json(c.clock);
  return out;
}

Result<GCounter> read_gcounter(const json::Value& v) {
  auto counts = read_counts_record(v, "struct GCounter", "counts");
  if (!counts.ok()) return fail(counts.error());
  return GCounter{std::move(counts).value()};
}

Result<PNCounter> read_pncounter(const json::Value& v) {
  static constexpr json::Field fields[] = {{"positive"}, {"negative"}};
  json::RecordReader r(v, "struct PNCounter", fields);
  PNCounter c;
  // Each half is a full GCounter record with its own "counts" field, so the form nests two levels
  // deep.
  r.read_with("positive", c.positive, read_gcounter).read_with("negative", c.negative, read_gcounter);
  if (!r.ok()) return fail(r.error());
  return c;
}

Result<VectorClock> read_vector_clock(const json::Value& v) {
  auto counts = read_counts_record(v, "struct VectorClock", "clock");
  if (!counts.ok()) return fail(counts.error());
  return VectorClock{std::move(counts).value()};
}

nlohmann::ordered_json to_json(const Tag& tag) {
  nlohmann::ordered_json out;
  out["node"] = cluster::to_json(tag.node);
  out["counter"] = tag.counter;
  return out;
}

Result<Tag> read_tag(const json::Value& v) {
  static constexpr json::Field fields[] = {{"node"}, {"counter"}};
  json::RecordReader r(v, "struct Tag", fields);
  Tag tag;
  r.read_with("node", tag.node, cluster::read_node_id).read("counter", tag.counter);
  if (!r.ok()) return fail(r.error());
  return tag;
}

namespace json_detail {

Result<std::set<Tag>> read_tags(const json::Value& v) { return read_set<Tag>(v, read_tag); }

// The position in the message is that of `at`; read_or_set passes the element's "tags" value, so
// the error points at the live side of the conflict.
std::string live_tombstone_error(const Tag& tag, const json::Value& at) {
  return json::error_at(
      fmt::format("tag {} is both live and a tombstone", support::json::write_compact(to_json(tag))),
      at.location());
}

}  // namespace json_detail

}  // namespace kivo::distributed::crdt

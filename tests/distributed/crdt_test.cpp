/*
 * Checks counters, vector clock, sets and register by driving small replicas by hand, merging them
 * and comparing the outcome. Plain ordered maps describe the per-node counts; helpers turn them
 * into the tested type and back, so that cases read as tables and failures print in a stable
 * order. The JSON tests then pin the exact text of each record, read it back, and list which
 * inputs the readers accept or refuse. No test shares a replica with another.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "distributed/crdt.hpp"

namespace {

using namespace kivo::distributed::crdt;
namespace json = kivo::support::json;

using Counts = std::map<uint64_t, uint64_t>;  // ordered, for readable failures

NodeId node(uint64_t n) { return NodeId{n}; }

// Entries of zero are copied like the rest, which lets cases tell a stored zero from a missing
// node.
NodeCounts counts_of(const Counts& c) {
  NodeCounts out;
  for (auto [n, v] : c) out[NodeId{n}] = v;
  return out;
}

Counts ordered(const NodeCounts& c) {
  Counts out;
  for (auto [n, v] : c) out[n.value] = v;
  return out;
}

// Gives, for example, {1: 3 2: 1 } for node 1 at 3 and node 2 at 1.
std::string text(const Counts& c) {
  std::string out = "{";
  for (auto [n, v] : c) out += std::to_string(n) + ": " + std::to_string(v) + " ";
  return out + "}";
}

TEST(CrdtCounter, GrowOnlyAndIncrementDecrementValues) {
  GCounter g = GCounter::new_();
  EXPECT_EQ(g.value(), 0u);
  for (int i = 0; i < 3; ++i) g.increment(node(1));
  g.increment(node(2));
  EXPECT_EQ(g.value(), 4u);
  EXPECT_EQ(ordered(g.counts), (Counts{{1, 3}, {2, 1}}));

  struct Case {
    int increments;
    int decrements;
    int64_t expected;
  };
  const Case cases[] = {{0, 0, 0}, {0, 1, -1}, {2, 3, -1}, {5, 2, 3}};
  for (const Case& c : cases) {
    PNCounter pn = PNCounter::new_();
    // Increments alternate between nodes 1 and 2, while decrements go round 3, 2, 1. For 2 and 3
    // that is one increment each on nodes 1 and 2 and one decrement on each of the three, giving 2
    // - 3 = -1. Node 3 never increments, so a decrement needs no earlier increment by its node.
    for (int i = 0; i < c.increments; ++i) pn.increment(node(1 + i % 2));
    for (int i = 0; i < c.decrements; ++i) pn.decrement(node(3 - i % 3));
    EXPECT_EQ(pn.value(), c.expected) << c.increments << " increments, " << c.decrements << " decrements";
  }
}

TEST(CrdtCounter, CountsWrapModuloTwoToTheSixtyFour) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  GCounter g{counts_of({{1, kMax}})};
  // The entry goes from 2^64 - 1 to 0 and stays in the map.
  g.increment(node(1));
  EXPECT_EQ(g.counts.at(node(1)), 0u);

  // 2^64 - 1 plus 2 is 2^64 + 1, which leaves 1.
  GCounter sum{counts_of({{1, kMax}, {2, 2}})};
  EXPECT_EQ(sum.value(), 1u);

  // The difference is taken in two's complement, not saturated.
  PNCounter pn{GCounter{}, GCounter{counts_of({{1, kMax}})}};
  // 0 minus 2^64 - 1 is 1 modulo 2^64, and that is what the signed result shows.
  EXPECT_EQ(pn.value(), 1);
}

// Merge is shared by both counters and the clock: check it through each.
TEST(CrdtMerge, TakesTheLargerEntryPerNodeAndKeepsExplicitZeros) {
  struct Case {
    Counts mine;
    Counts other;
    Counts expected;
  };
  // The first case covers both sides: node 1 keeps 3 over 2, node 2 exists only here, node 3 only
  // there. The last one needs an unsigned comparison, since as a signed number the maximum would
  // be -1 and lose to 1.
  const Case cases[] = {
      {{{1, 3}, {2, 1}}, {{1, 2}, {3, 5}}, {{1, 3}, {2, 1}, {3, 5}}},
      {{{1, 3}, {2, 1}}, {}, {{1, 3}, {2, 1}}},
      {{}, {{1, 0}}, {{1, 0}}},
      {{{1, 1}}, {{1, std::numeric_limits<uint64_t>::max()}}, {{1, std::numeric_limits<uint64_t>::max()}}},
  };
  for (const Case& c : cases) {
    GCounter g{counts_of(c.mine)};
    g.merge(GCounter{counts_of(c.other)});
    EXPECT_EQ(ordered(g.counts), c.expected) << text(c.mine) << " merged with " << text(c.other)
                                             << ": got " << text(ordered(g.counts));
    VectorClock v{counts_of(c.mine)};
    v.merge(VectorClock{counts_of(c.other)});
    EXPECT_EQ(ordered(v.clock), c.expected) << "clock " << text(c.mine) << " merged with " << text(c.other);
  }

  // Merging with itself passes the same object as source and target, so merge must cope with
  // reading the map it is updating.
  GCounter self{counts_of({{1, 3}, {2, 1}})};
  self.merge(self);
  EXPECT_EQ(ordered(self.counts), (Counts{{1, 3}, {2, 1}}));

  PNCounter a;
  a.increment(node(1));
  a.decrement(node(2));
  PNCounter b;
  b.increment(node(1));
  b.increment(node(1));
  b.decrement(node(3));
  // Each half merges on its own. Node 1's increments become max(1, 2) = 2, not 3, because counts
  // from the same node are not added. The decrements of nodes 2 and 3 are both kept, so the value
  // is 2 - 2 = 0.
  a.merge(b);
  EXPECT_EQ(ordered(a.positive.counts), (Counts{{1, 2}}));
  EXPECT_EQ(ordered(a.negative.counts), (Counts{{2, 1}, {3, 1}}));
  EXPECT_EQ(a.value(), 0);
}

TEST(CrdtClock, ComparesAsAPartialOrder) {
  // Indexed by the numeric value of ClockOrdering, so this order must match the enumerators.
  const char* const names[] = {"Before", "After", "Equal", "Concurrent"};
  struct Case {
    Counts left;
    Counts right;
    ClockOrdering expected;
  };
  // A missing node counts as 0, which makes {1: 0} equal to an empty clock. One clock is After
  // when no entry is smaller and at least one is larger; {1: 1} against {2: 1} is ahead on node 1
  // and behind on node 2, hence Concurrent.
  const Case cases[] = {
      {{}, {}, ClockOrdering::Equal},
      {{{1, 1}}, {}, ClockOrdering::After},
      {{}, {{1, 1}}, ClockOrdering::Before},
      {{{1, 1}}, {{2, 1}}, ClockOrdering::Concurrent},
      {{{1, 2}, {2, 1}}, {{1, 1}, {2, 1}}, ClockOrdering::After},
      {{{1, 0}}, {}, ClockOrdering::Equal},
      {{}, {{1, 0}}, ClockOrdering::Equal},
      {{{1, 1}, {2, 0}}, {{1, 1}, {3, 0}}, ClockOrdering::Equal},
  };
  for (const Case& c : cases) {
    auto got = VectorClock{counts_of(c.left)}.compare(VectorClock{counts_of(c.right)});
    EXPECT_EQ(got, c.expected) << text(c.left) << " vs " << text(c.right) << ": expected "
                               << names[static_cast<int>(c.expected)] << ", got " << names[static_cast<int>(got)];
  }

  VectorClock v = VectorClock::new_();
  // Asking for a node the clock has not seen gives 0.
  EXPECT_EQ(v.get(node(9)), 0u);
  v.increment(node(9));
  v.increment(node(9));
  EXPECT_EQ(v.get(node(9)), 2u);
}

TEST(CrdtGeneric, SetsAndRegisterConverge) {
  GSet<std::string> g1, g2;
  g1.add("a");
  g2.add("b");
  g1.merge(g2);
  EXPECT_TRUE(g1.contains("a") && g1.contains("b"));

  // Removal wins in a two-phase set, also against a later add elsewhere.
  TwoPSet<int> t1, t2;
  t1.add(1);
  t1.remove(1);
  t2.add(1);
  // t2 has only seen the add, but the merge brings in the removal from t1, and that hides the
  // element for good.
  t2.merge(t1);
  EXPECT_FALSE(t2.contains(1));
  // This must leave no removal mark behind, or the add on the next line would have no effect.
  t1.remove(2);  // never added: nothing to remove
  t1.add(2);
  EXPECT_TRUE(t1.contains(2));

  // An add the remove did not see survives the merge.
  ORSet<int> o1, o2;
  o1.add(7, Tag{node(1), 1});
  o2.merge(o1);
  o2.add(7, Tag{node(2), 1});
  // At this point o1 knows only tag (1, 1), so that is the only tag removed. The merge then brings
  // in (2, 1), which keeps 7 alive.
  o1.remove(7);
  o1.merge(o2);
  EXPECT_TRUE(o1.contains(7));
  // Now o1 has seen both tags, so this removal covers both and o2 loses the element after merging.
  o1.remove(7);
  o2.merge(o1);
  EXPECT_FALSE(o2.contains(7));

  LWWRegister<std::string> r1, r2;
  r1.set("old", 5, node(1));
  r2.set("new", 6, node(1));
  // Timestamps tie at 6, and the higher node id wins: node 0 loses to node 1, although its write
  // came later. Without such a rule, replicas could settle on different values.
  r2.set("late tie loses", 6, node(0));
  r1.merge(r2);
  r2.merge(r1);
  EXPECT_EQ(r1.value, "new");
  EXPECT_EQ(r1, r2);
}

TEST(CrdtJson, FormsRoundTripAndNameTheRecord) {
  PNCounter pn;
  pn.increment(node(3));
  pn.decrement(node(4));
  pn.decrement(node(4));
  auto pn_text = json::write_compact(to_json(pn));
  // Node ids become object keys and are therefore written as strings.
  EXPECT_EQ(pn_text, R"({"positive":{"counts":{"3":1}},"negative":{"counts":{"4":2}}})");
  auto pn_back = json::parse_as(pn_text, read_pncounter);
  ASSERT_TRUE(pn_back.ok()) << pn_back.error();
  EXPECT_EQ(*pn_back, pn);

  VectorClock v;
  v.increment(node(1));
  // Puts in a zero by hand so that the round trip also covers a node whose count is 0.
  v.clock[node(2)] = 0;
  auto v_back = json::parse_as(json::write_compact(to_json(v)), read_vector_clock);
  ASSERT_TRUE(v_back.ok()) << v_back.error();
  EXPECT_EQ(*v_back, v);

  struct Case {
    const char* input;
    std::string expected;
  };
  // A record is also accepted as an array with its fields in order, so [{"7":1}] reads as counts
  // {7: 1}. The refused inputs name the column of the key or value at fault; for the repeated
  // field that is the second "counts", at column 14.
  const Case cases[] = {
      {"5", "invalid type: integer `5`, expected struct GCounter at line 1 column 1"},
      {R"([{"7":1}])", "7=1"},
      {R"({"counts":{"x":1}})", "invalid value: string \"x\", expected u64 at line 1 column 12"},
      {R"({"counts":{"1":-1}})", "invalid value: integer `-1`, expected u64 at line 1 column 16"},
      {R"({"counts":{},"counts":{}})", "duplicate field `counts` at line 1 column 14"},
  };
  for (const Case& c : cases) {
    auto r = json::parse_as(c.input, read_gcounter);
    // Holds either the error or the entries read, such as 7=1, so one expected column serves both
    // outcomes.
    std::string got;
    if (!r.ok()) {
      got = r.error();
    } else {
      for (auto [n, count] : ordered(r->counts)) got += std::to_string(n) + "=" + std::to_string(count);
    }
    EXPECT_EQ(got, c.expected) << "input: " << c.input;
  }
  auto wrong = json::parse_as("\"x\"", read_vector_clock);
  ASSERT_FALSE(wrong.ok());
  EXPECT_NE(wrong.error().find("struct VectorClock"), std::string::npos) << wrong.error();
}

// Each generic record written and read back; the ORSet replica read back must
// also merge like the one that was written.
TEST(CrdtJson, GenericRecordsRoundTrip) {
  GSet<std::string> g;
  g.add("b");
  g.add("a \"quoted\"");
  std::string g_text = json::write_compact(to_json(g));
  // "b" was added first but is written second: elements come out in sorted order, which keeps the
  // text stable.
  EXPECT_EQ(g_text, R"({"elements":["a \"quoted\"","b"]})");
  auto g_back = json::parse_as(
      g_text, [](const json::Value& v) { return read_gset<std::string>(v, json::get_string); });
  ASSERT_TRUE(g_back.ok()) << g_back.error();
  EXPECT_EQ(*g_back, g);

  TwoPSet<int64_t> t;
  for (int64_t x : {3, -1, 2}) t.add(x);
  // The removed element stays in the added set and is listed in the removed set as well, so both
  // lists contain 2.
  t.remove(2);
  std::string t_text = json::write_compact(to_json(t));
  EXPECT_EQ(t_text, R"({"added":{"elements":[-1,2,3]},"removed":{"elements":[2]}})");
  auto t_back =
      json::parse_as(t_text, [](const json::Value& v) { return read_two_p_set<int64_t>(v, json::get_i64); });
  ASSERT_TRUE(t_back.ok()) << t_back.error();
  EXPECT_EQ(*t_back, t);
  EXPECT_FALSE(t_back->contains(2));

  ORSet<std::string> o;
  o.add("x", Tag{node(1), 1});
  o.add("x", Tag{node(2), 1});
  o.add("y", Tag{node(1), 2});
  // Removing "y" drops its element entry and keeps its tag (1, 2) as a tombstone, which later
  // merges need to recognise the old add.
  o.remove("y");
  std::string o_text = json::write_compact(to_json(o));
  EXPECT_EQ(o_text, R"({"elements":[{"value":"x","tags":[{"node":1,"counter":1},{"node":2,"counter":1}]}],)"
                    R"("tombstones":[{"node":1,"counter":2}]})");
  auto read_o = [](const json::Value& v) { return read_or_set<std::string>(v, json::get_string); };
  auto o_back = json::parse_as(o_text, read_o);
  ASSERT_TRUE(o_back.ok()) << o_back.error();
  EXPECT_EQ(*o_back, o);
  // A replica that saw the first add of "y" and added it again concurrently:
  // the read-back replica drops the seen add and keeps the new one.
  ORSet<std::string> other;
  other.add("y", Tag{node(1), 2});
  other.add("y", Tag{node(3), 1});
  // Both the original and the read-back copy merge the same replica. Tag (1, 2) is already a
  // tombstone and is dropped, (3, 1) is new, so "y" returns with that one tag. Had the tombstones
  // been lost in the text, the two would differ here.
  o_back->merge(other);
  o.merge(other);
  EXPECT_EQ(*o_back, o);
  EXPECT_EQ(o_back->elements.at("y"), (std::set<Tag>{Tag{node(3), 1}}));

  LWWRegister<std::string> r;
  r.set("v", 5, node(2));
  std::string r_text = json::write_compact(to_json(r));
  EXPECT_EQ(r_text, R"({"value":"v","timestamp":5,"node":2})");
  auto r_back = json::parse_as(
      r_text, [](const json::Value& v) { return read_lww_register<std::string>(v, json::get_string); });
  ASSERT_TRUE(r_back.ok()) << r_back.error();
  EXPECT_EQ(*r_back, r);

  // Elements with a form of their own go through a caller's writer and reader.
  GSet<Tag> tags;
  tags.add(Tag{node(4), 9});
  auto write_tag = [](const Tag& tag) { return to_json(tag); };
  auto tags_back = json::parse_as(json::write_compact(to_json(tags, write_tag)),
                                  [](const json::Value& v) { return read_gset<Tag>(v, read_tag); });
  ASSERT_TRUE(tags_back.ok()) << tags_back.error();
  EXPECT_EQ(*tags_back, tags);
}

// "ok", or the reader's message.
template <class F>
std::string read_outcome(std::string_view text, F read) {
  auto r = json::parse_as(text, read);
  return r.ok() ? std::string("ok") : r.error();
}

TEST(CrdtJson, GenericFormsReadStrictly) {
  using Reader = std::string (*)(std::string_view);
  // These lambdas capture nothing and so convert to plain function pointers, which lets readers
  // for different record types share one table.
  const Reader gset = [](std::string_view text) {
    return read_outcome(text, [](const json::Value& v) { return read_gset<int64_t>(v, json::get_i64); });
  };
  const Reader two_p = [](std::string_view text) {
    return read_outcome(text, [](const json::Value& v) { return read_two_p_set<int64_t>(v, json::get_i64); });
  };
  const Reader orset = [](std::string_view text) {
    return read_outcome(text, [](const json::Value& v) { return read_or_set<int64_t>(v, json::get_i64); });
  };
  const Reader lww = [](std::string_view text) {
    return read_outcome(text,
                        [](const json::Value& v) { return read_lww_register<int64_t>(v, json::get_i64); });
  };
  struct Case {
    Reader read;
    const char* input;
    std::string expected;
  };
  // Records may come as arrays, so [7,3,2] is value, timestamp and node. A set element needs at
  // least one tag, and a tag may not be live and a tombstone at once. The last case lists value 1
  // twice under different tags, which is accepted. A missing field is reported at the start of the
  // record that lacks it: column 1 for the outer one, 33 for the inner tag.
  const Case cases[] = {
      {gset, R"({"elements":[1,1,2]})", "ok"},  // a repeated element counts once
      {gset, "5", "invalid type: integer `5`, expected struct GSet at line 1 column 1"},
      {gset, R"({"elements":[1,"2"]})", "invalid type: string \"2\", expected i64 at line 1 column 16"},
      {two_p, R"({"added":{"elements":[]}})", "missing field `removed` at line 1 column 1"},
      {lww, R"([7,3,2])", "ok"},
      {lww, R"({"value":7,"timestamp":3})", "missing field `node` at line 1 column 1"},
      {orset, R"({"elements":[{"value":1,"tags":[]}],"tombstones":[]})",
       "element without tags at line 1 column 14"},
      {orset, R"({"elements":[{"value":1,"tags":[{"node":1,"counter":1}]}],"tombstones":[[1,1]]})",
       "tag {\"node\":1,\"counter\":1} is both live and a tombstone at line 1 column 32"},
      {orset, R"({"elements":[{"value":1,"tags":[{"node":1}]}],"tombstones":[]})",
       "missing field `counter` at line 1 column 33"},
      {orset, R"({"elements":[[1,[[1,1]]],[1,[[2,1]]]],"tombstones":[]})", "ok"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << "input: " << c.input;
}

}  // namespace

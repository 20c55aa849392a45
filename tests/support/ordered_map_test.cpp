/*
 * Checks that OrderedMap iterates in the order keys were first inserted, through replacement,
 * erasure and re-insertion, while equality looks only at the contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/ordered_map.hpp"

namespace {

using kivo::support::OrderedMap;
using Entries = std::vector<std::pair<std::string, int>>;

// Copies the pairs in iteration order, so that comparing two lists compares order as well as
// contents.
Entries entries(const OrderedMap<std::string, int>& m) { return {m.begin(), m.end()}; }

TEST(OrderedMap, IteratesInInsertionOrderWhateverIsReplacedOrErased) {
  OrderedMap<std::string, int> m;
  m.insert_or_assign("z", 1);
  m.insert_or_assign("a", 2);
  m["m"] = 3;
  EXPECT_EQ(entries(m), (Entries{{"z", 1}, {"a", 2}, {"m", 3}}));

  // Replacing keeps the entry's place; try_emplace keeps the first value.
  m.insert_or_assign("z", 10);
  // False means the key was already there and 20 was dropped.
  EXPECT_FALSE(m.try_emplace("a", 20));
  EXPECT_TRUE(m.try_emplace("b", 4));
  EXPECT_EQ(entries(m), (Entries{{"z", 10}, {"a", 2}, {"m", 3}, {"b", 4}}));

  // Erasing closes the gap, and every later key is still found.
  EXPECT_TRUE(m.erase("a"));
  EXPECT_FALSE(m.erase("a"));
  EXPECT_EQ(entries(m), (Entries{{"z", 10}, {"m", 3}, {"b", 4}}));
  ASSERT_NE(m.find("b"), nullptr);
  EXPECT_EQ(*m.find("b"), 4);
  EXPECT_EQ(m.find("a"), nullptr);
  // The erased key starts afresh: operator[] adds it at the end with 0, so the result is 7, not
  // the former 2 plus 7.
  m["a"] += 7;
  EXPECT_EQ(entries(m), (Entries{{"z", 10}, {"m", 3}, {"b", 4}, {"a", 7}}));
}

TEST(OrderedMap, EqualityIgnoresOrder) {
  OrderedMap<std::string, int> ab = {{"a", 1}, {"b", 2}};
  OrderedMap<std::string, int> ba = {{"b", 2}, {"a", 1}};
  OrderedMap<std::string, int> other = {{"a", 1}, {"b", 3}};
  EXPECT_EQ(ab, ba);
  EXPECT_NE(ab, other);
  // A map with fewer entries differs even if all of them match.
  EXPECT_NE(ab, (OrderedMap<std::string, int>{{"a", 1}}));
}

}  // namespace

// Maps keyed by shape: a key that is a tuple, struct, enum or vector is one
// entry whatever block holds it, the map keeps its own copy, and a sorted
// map walks such keys in Rust's order.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/host.hpp"
#include "support/sanitizers.hpp"

namespace {

using namespace kivo::stdlib::collections;

int64_t word(const void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); }

TEST(KeyedMap, EqualPartsNameOneEntryAndTheMapKeepsItsOwnCopy) {
  int64_t a[] = {1, word("x")};
  std::string same = "x";
  int64_t b[] = {1, word(same.c_str())};
  int64_t other[] = {1, word("y")};
  const char* shape = "(is)";
  // A program's maps are never released, and the runtime has no call that
  // would release one: the leak checker is not asked about them.
  kivo::support::LeakCheckPaused maps_live_on;
  void* m = kivo_map_new(0);
  EXPECT_EQ(kivo_map_insert(m, word(a), word(shape), 7), 0);
  EXPECT_EQ(kivo_map_insert(m, word(b), word(shape), 8), 1) << "text compared by content";
  EXPECT_EQ(kivo_map_contains(m, word(other), word(shape)), 0);
  a[0] = 5;  // changing the value the key came from leaves the entry alone
  EXPECT_EQ(kivo_map_get(m, word(b), word(shape)), 8);
  EXPECT_EQ(kivo_map_len(m), 1);
  EXPECT_NE(kivo_map_key_at(m, 0), word(a));
}

// Each case inserts its keys in the order given into a sorted map and
// expects them walked in `order` (indexes into `keys`).
TEST(KeyedMap, SortedMapsWalkKeysInRustsOrder) {
  // Enum E { A, B(i64), C(i64, i64) }: units are their tag, the rest blocks.
  int64_t b5[] = {1, 5};
  int64_t b_1[] = {1, -1};
  int64_t c12[] = {2, 1, 2};
  int64_t c11[] = {2, 1, 1};
  // Vectors: capacity and length, then the elements.
  int64_t v12[] = {2, 2, 1, 2};
  int64_t v1[] = {1, 1, 1};
  int64_t v0[] = {1, 1, 0};
  int64_t t_b2[] = {word("b"), 2};
  int64_t t_a9[] = {word("a"), 9};
  int64_t t_b1[] = {word("b"), 1};
  struct Case {
    const char* shape;
    std::vector<int64_t> keys;
    std::vector<size_t> order;
  };
  const Case cases[] = {
      {"e3:()(i)(ii)", {word(c12), word(b5), 0, word(c11), word(b_1)}, {2, 4, 1, 3, 0}},
      {"vi", {word(v12 + 2), word(v1 + 2), word(v0 + 2)}, {2, 1, 0}},
      {"(si)", {word(t_b2), word(t_a9), word(t_b1)}, {1, 2, 0}},
  };
  kivo::support::LeakCheckPaused maps_live_on;
  for (const Case& c : cases) {
    void* m = kivo_map_new(1);
    for (size_t k = 0; k < c.keys.size(); ++k) kivo_map_insert(m, c.keys[k], word(c.shape), static_cast<int64_t>(k));
    ASSERT_EQ(kivo_map_len(m), static_cast<int64_t>(c.keys.size())) << c.shape;
    std::vector<size_t> walked;
    for (size_t k = 0; k < c.keys.size(); ++k) walked.push_back(static_cast<size_t>(kivo_map_value_at(m, static_cast<int64_t>(k))));
    EXPECT_EQ(walked, c.order) << c.shape;
  }
}

}  // namespace

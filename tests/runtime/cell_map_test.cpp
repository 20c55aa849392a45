/*
 * Checks the small value containers: option and result cells, maps held by pointer, maps held by
 * numeric id, the text-keyed map and boxed strings. Lookups that find nothing return a fixed
 * value, and null handles are accepted by the calls tried here. Text is passed as bytes with a
 * length, and ill-formed UTF-8 becomes U+FFFD, which takes three bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/host.hpp"
#include "runtime/never_released.hpp"

namespace {

using namespace kivo::runtime;
using namespace kivo::runtime::host;

TEST(RuntimeCells, options_and_results_keep_tag_and_value) {
  void* some0 = option_make_some(0);
  void* none = option_make_none();
  EXPECT_EQ(option_is_some(some0), 1);
  // A stored 0 and an empty option both read as 0, so option_is_some is what tells them apart.
  EXPECT_EQ(option_get_data(some0), 0);
  EXPECT_EQ(option_is_some(none), 0);
  EXPECT_EQ(option_get_data(none), 0);  // one-byte cell: no value word read
  EXPECT_EQ(option_is_some(nullptr), 0);
  void* some = option_make_some(-5);
  EXPECT_EQ(option_get_data(some), -5);
  option_free(some0);
  option_free(none);
  option_free(some);
  option_free(nullptr);

  void* ok = host_result_make_ok(3);
  void* err = host_result_make_err(9);
  EXPECT_EQ(host_result_is_ok(ok), 1);
  EXPECT_EQ(host_result_is_ok(err), 0);
  // The value of an error is read with the same call as a success value, so check the tag first.
  EXPECT_EQ(host_result_get_data(err), 9);
  EXPECT_EQ(host_result_get_data(nullptr), 0);
  host_result_free(ok);
  host_result_free(err);
  host_result_free(nullptr);
}

TEST(RuntimeMapObject, insert_replaces_and_missing_reads_zero) {
  using namespace kivo::runtime::actor::map;
  void* m = kivo_rt_map_new();
  kivo_rt_map_insert(m, 1, 10);
  kivo_rt_map_insert(m, 1, 11);
  EXPECT_EQ(kivo_rt_map_get(m, 1), 11);
  // A missing key reads as 0, the same as a key stored with 0.
  EXPECT_EQ(kivo_rt_map_get(m, 2), 0);
  EXPECT_EQ(kivo_rt_map_get(nullptr, 1), 0);
  kivo_rt_map_insert(nullptr, 1, 1);
  kivo_rt_map_free(m);
  kivo_rt_map_free(nullptr);
}

TEST(RuntimeMapStore, unknown_ids_change_nothing) {
  using namespace kivo::runtime::map;
  int64_t id = map_new();
  map_insert(id, 4, 40);
  EXPECT_EQ(map_get(id, 4), 40);
  // An insert under an unknown id is dropped rather than creating a map for it.
  map_insert(id + 1000, 4, 1);  // never issued
  EXPECT_EQ(map_get(id + 1000, 4), 0);
  map_free(id);
  EXPECT_EQ(map_get(id, 4), 0);
  map_insert(id, 4, 41);  // freed ids are not recreated
  EXPECT_EQ(map_get(id, 4), 0);
}

TEST(RuntimeTextMap, keys_decode_leniently) {
  kivo::test::NeverReleased by_design;
  using namespace kivo::stdlib::collections;
  void* m = hashmap_new();
  EXPECT_EQ(hashmap_insert(m, "a", 1, 7), 1);
  EXPECT_EQ(hashmap_get(m, "a", 1), 7);
  EXPECT_EQ(hashmap_len(m), 1u);
  // This map reports a missing key as -1, unlike the two maps above, which give 0.
  EXPECT_EQ(hashmap_get(m, "b", 1), -1);
  EXPECT_EQ(hashmap_remove(m, "a", 1), 1);
  EXPECT_EQ(hashmap_remove(m, "a", 1), 0);
  // Two different invalid bytes both read as U+FFFD: one entry.
  hashmap_insert(m, "\xFF", 1, 1);
  hashmap_insert(m, "\xFE", 1, 2);
  EXPECT_EQ(hashmap_len(m), 1u);
  // The three bytes spell U+FFFD itself, so a valid key reaches the same entry, which holds the
  // later value 2.
  EXPECT_EQ(hashmap_get(m, "\xEF\xBF\xBD", 3), 2);
  EXPECT_EQ(hashmap_insert(nullptr, "a", 1, 1), 0);
  EXPECT_EQ(hashmap_get(nullptr, "a", 1), -1);
  EXPECT_EQ(hashmap_len(nullptr), 0u);
}

TEST(RuntimeBoxedString, decodes_leniently_and_concatenates) {
  kivo::test::NeverReleased by_design;
  using namespace kivo::stdlib::collections;
  // Mirrors the memory behind the string pointer, so the order and width of these fields must
  // match what string_from builds.
  struct Text {
    uint64_t capacity;
    const char* data;
    uint64_t length;
  };
  // The literal is split because a hex escape would otherwise take the A as another digit. The bad
  // byte becomes three bytes and A stays one, which gives length 4.
  void* s = string_from("\xFF" "A", 2);
  auto* t = static_cast<Text*>(s);
  EXPECT_EQ(string_len(s), 4u);
  EXPECT_EQ(std::string(t->data, t->length), "\xEF\xBF\xBD" "A");
  EXPECT_TRUE(string_is_empty(nullptr));
  EXPECT_TRUE(string_is_empty(string_new()));
  // A null operand counts as an empty string, so the result keeps the 4 bytes of s.
  void* joined = string_concat(s, nullptr);
  EXPECT_EQ(string_len(joined), 4u);
  EXPECT_EQ(string_len(string_concat(s, s)), 8u);
  // Null data gives an empty string even though the stated length is 5.
  EXPECT_EQ(string_len(string_from(nullptr, 5)), 0u);
  // A truncated three-byte sequence is one ill-formed subpart: one U+FFFD.
  EXPECT_EQ(string_len(string_from("\xE2\x82", 2)), 3u);
}

}  // namespace

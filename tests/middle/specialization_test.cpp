/*
 * Checks how a function name and its type arguments become an instance name, which type names
 * count as cache safe, and how the shared specialization table stores and returns records. The
 * table outlives each test, so the tests that write to it use key names no other test here uses.
 * The last test fills it from several threads and reads it back after they have finished.
 */
#include <gtest/gtest.h>

#include <thread>

#include "middle/specialization.hpp"

namespace {

using namespace kivo::middle::specialization;

TEST(Specialization, Mangle) {
  struct Case {
    MonoKey key;
    std::string expected;
  };
  // Without type arguments the name stays bare. Otherwise "_inst" follows, then "_" and each
  // argument in order: add with i64 and f64 gives add_inst_i64_f64. Characters such as "&" and
  // "::" pass through unchanged.
  const Case cases[] = {
      {{"main", {}}, "main"},
      {{"add", {"i64"}}, "add_inst_i64"},
      {{"add", {"i64", "f64"}}, "add_inst_i64_f64"},
      {{"f", {"Result_i64", "&str"}}, "f_inst_Result_i64_&str"},
      {{"m::add", {"i64"}}, "m::add_inst_i64"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.key.mangle(), c.expected);
}

TEST(Specialization, CacheSafeNames) {
  for (const char* name : {"u8", "i32", "i64", "f32", "f64", "bool", "&i64", "&str", "Result_i64", "Result_str",
                           "Map_i64_i64", "Map_str_str", "Map_i64_str"}) {
    EXPECT_TRUE(is_cache_safe(name)) << name;
  }
  // Names must match exactly: "I64" fails on case and " i64" on its leading space. Map_str_i64
  // fails although Map_i64_str is accepted.
  for (const char* name :
       {"", "i16", "u64", "usize", "str", "&mut i64", "Result_f64", "Map_str_i64", "I64", " i64"}) {
    EXPECT_FALSE(is_cache_safe(name)) << name;
  }
}

// Keys here carry a prefix of their own: the table is process-wide.
TEST(Specialization, LookupAndRecord) {
  record_specialization({"spec_test::f", {"bool", "i64"}}, {"f_inst_bool_i64", true});
  // The order of the type arguments is part of the key.
  EXPECT_FALSE(lookup_specialization({"spec_test::f", {"i64", "bool"}}));
  record_specialization({"spec_test::g", {"i64"}}, {"g_inst_i64", true});
  EXPECT_FALSE(lookup_specialization({"spec_test::g", {}}));

  auto first = lookup_specialization({"spec_test::g", {"i64"}});
  ASSERT_TRUE(first);
  record_specialization({"spec_test::g", {"i64"}}, {"replaced", false});
  // The second record replaces the entry, but the value looked up earlier is unaffected by it.
  EXPECT_EQ(*first, (MonoValue{"g_inst_i64", true}));
  EXPECT_EQ(lookup_specialization({"spec_test::g", {"i64"}}), (MonoValue{"replaced", false}));
}

TEST(Specialization, ConcurrentRecordsAreAllKept) {
  constexpr int kThreads = 8;
  constexpr int kEach = 10000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        MonoKey key{"spec_threads", {std::to_string(t), std::to_string(i)}};
        // Each thread writes keys of its own, (t, i), and then looks up its neighbour's, with
        // thread 7 wrapping round to 0. That answer is ignored, since the neighbour may not have
        // got there yet.
        record_specialization(key, {key.mangle(), false});
        (void)lookup_specialization({"spec_threads", {std::to_string((t + 1) % kThreads), std::to_string(i)}});
      }
    });
  }
  for (auto& th : threads) th.join();
  // Mismatches are counted so that a broken table gives one failure instead of up to 80000.
  int missing = 0;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEach; ++i) {
      auto v = lookup_specialization({"spec_threads", {std::to_string(t), std::to_string(i)}});
      if (!v || v->instance_name != "spec_threads_inst_" + std::to_string(t) + "_" + std::to_string(i)) ++missing;
    }
  }
  EXPECT_EQ(missing, 0);
}

}  // namespace

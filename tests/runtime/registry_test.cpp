/*
 * Checks the table that maps standard function names to their addresses. Building it twice must
 * give equal but independent maps, chosen names must lead to the expected functions, and iteration
 * must follow the order of registration. The last test captures standard output to check the
 * messages printed at initialisation. Adding or removing a function changes the count of 116,
 * which two tests assert.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "runtime/host.hpp"
#include "runtime/stdout_capture.hpp"
#include "std/mod.hpp"

namespace {

namespace stdlib = kivo::stdlib;

TEST(RuntimeRegistry, each_call_builds_an_independent_map_of_116_names) {
  stdlib::StdFunctions first = stdlib::get_std_functions();
  stdlib::StdFunctions second = stdlib::get_std_functions();
  EXPECT_EQ(first.size(), 116u);
  // The views point at the names held by first, which outlives this set.
  std::set<std::string_view> names;
  for (const auto& [name, address] : first) {
    names.insert(name);
    EXPECT_NE(address, nullptr) << name;
    // find returns a pointer to the stored address, or null when the name is absent, so it must be
    // checked before it is dereferenced.
    const auto* other = second.find(name);
    ASSERT_NE(other, nullptr) << name << " missing from the second map";
    EXPECT_EQ(*other, address) << name;
  }
  EXPECT_EQ(names.size(), 116u) << "names repeat";
  // Overwriting an entry in one map must not show through in the other.
  first.insert_or_assign("vec_len", nullptr);
  EXPECT_NE(*second.find("vec_len"), nullptr) << "the maps share state";
}

TEST(RuntimeRegistry, names_map_to_their_implementations) {
  stdlib::StdFunctions functions = stdlib::get_std_functions();
  struct Case {
    const char* name;
    void* want;
  };
  // Two names may share one function: fmt_display and fmt_to_string both lead to fmt_display.
  const Case cases[] = {
      {"malloc", stdlib::function_address(&kivo::runtime::stdlib::kivo_rt_std_malloc)},
      {"free", stdlib::function_address(&kivo::runtime::stdlib::kivo_rt_std_free)},
      {"print", stdlib::function_address(&kivo::runtime::stdlib::kivo_rt_std_print)},
      {"println", stdlib::function_address(&stdlib::io::std_println)},
      {"args", stdlib::function_address(&stdlib::io::std_args)},
      {"vec_len", stdlib::function_address(&stdlib::collections::vec_len)},
      {"hashmap_remove", stdlib::function_address(&stdlib::collections::hashmap_remove)},
      {"fmt_display", stdlib::function_address(&stdlib::fmt::fmt_display)},
      {"fmt_to_string", stdlib::function_address(&stdlib::fmt::fmt_display)},
      {"unix_epoch", stdlib::function_address(&stdlib::time::unix_epoch)},
      {"env_cpu_count", stdlib::function_address(&stdlib::env::env_cpu_count)},
      {"math_gcd", stdlib::function_address(&stdlib::math::math_gcd)},
      {"grovers_algorithm_search", stdlib::function_address(&stdlib::quantum::grovers_algorithm_search)},
  };
  for (const Case& c : cases) {
    const auto* got = functions.find(c.name);
    ASSERT_NE(got, nullptr) << c.name << " is not registered";
    EXPECT_EQ(*got, c.want) << c.name;
  }
  // Two functions could pass for vec_len, and this rules out kivo_vec_len.
  EXPECT_NE(*functions.find("vec_len"), stdlib::function_address(&stdlib::collections::kivo_vec_len))
      << "vec_len is the counting vector's";
}

TEST(RuntimeRegistry, modules_fill_the_map_in_order) {
  stdlib::StdFunctions functions = stdlib::get_std_functions();
  std::vector<std::string_view> order;
  for (const auto& [name, address] : functions) order.push_back(name);
  // A wrong size ends the test here, before the fixed positions below are indexed.
  ASSERT_EQ(order.size(), 116u);
  EXPECT_EQ(order[0], "malloc");
  EXPECT_EQ(order[4], "args");
  // A name registered again keeps its first position, so the next new name follows directly after
  // args.
  EXPECT_EQ(order[5], "vec_new") << "the memory module's names were registered already";
  EXPECT_EQ(order.back(), "grovers_algorithm_search");
}

TEST(RuntimeRegistry, init_announces_the_seven_modules_in_order) {
  // The whole output is compared as one text, so a missing, extra or reordered line fails.
  std::string got = kivo::test::capture_stdout([] { stdlib::init(); });
  EXPECT_EQ(got,
            "Collections module initialized\n"
            "I/O module initialized\n"
            "Formatting module initialized\n"
            "Time module initialized\n"
            "Environment module initialized\n"
            "Math module initialized\n"
            "[Kivo] Quantum computing module initialized\n");
  // The math module prints its line again although the full init has just run, so the message is
  // not limited to once per process.
  EXPECT_EQ(kivo::test::capture_stdout([] { stdlib::math::init(); }), "Math module initialized\n");
}

}  // namespace

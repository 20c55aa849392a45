/*
 * Pins the registered error codes and the helpers that read them by comparing results with literal
 * tables. Lookup, category listing, paragraph formatting and diagnostic construction are driven by
 * local case tables, while the last test compares addresses obtained through ERROR_CODES() on
 * several threads. Counts, ordering and message text are spelled out here, so adding, removing or
 * rewording a covered code means changing these tables as well.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <thread>

#include "diagnostics/env_guard.hpp"
#include "error_codes/error_codes.hpp"

namespace {

using namespace kivo::error_codes;

// The whole string has to match: "e1001" in lower case and "E1001 " with a trailing space both
// give null instead of being normalised. E1026 is the first number past the 25 parse codes.
TEST(ErrorCodeRegistry, LooksCodesUpExactly) {
  const ErrorCodeRegistry registry;
  struct Case {
    std::string code;
    const char* title;  // nullptr: not registered
  };
  const Case cases[] = {
      {"E1001", "General parse error"}, {"E9015", "Resource limit exceeded"},
      {"E2040", "Match arm type mismatch"}, {"e1001", nullptr},
      {"E1026", nullptr}, {"E0000", nullptr},
      {"E1001 ", nullptr}, {"W0003", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    const ErrorCode* entry = registry.get(c.code);
    if (c.title == nullptr) {
      EXPECT_EQ(entry, nullptr) << c.code;
    } else {
      // ASSERT leaves the test here on null, because the next two checks dereference the entry.
      ASSERT_NE(entry, nullptr) << c.code;
      EXPECT_EQ(entry->title, c.title);
      EXPECT_EQ(entry->code, c.code);
    }
  }
}

// Every category's codes are numbered from 001 without gaps, carry the
// category's digit, and have a suggestion and no example.
TEST(ErrorCodeRegistry, CategoriesAreContiguousRuns) {
  const ErrorCodeRegistry registry;
  struct Case {
    ErrorCategory category;
    char digit;
    std::size_t count;
    const char* debug;
    const char* display;
  };
  const Case cases[] = {
      {ErrorCategory::Parse, '1', 25, "Parse", "parse"},
      {ErrorCategory::Type, '2', 40, "Type", "type"},
      {ErrorCategory::Semantic, '3', 20, "Semantic", "semantic"},
      {ErrorCategory::Codegen, '4', 15, "Codegen", "codegen"},
      {ErrorCategory::Runtime, '5', 15, "Runtime", "runtime"},
      {ErrorCategory::Module, '6', 15, "Module", "module"},
      {ErrorCategory::Borrow, '7', 20, "Borrow", "borrow"},
      {ErrorCategory::Optimization, '8', 10, "Optimization", "optimization"},
      {ErrorCategory::Tooling, '9', 15, "Tooling", "tooling"},
  };
  // Collects the codes in table order, so the final comparison also fixes the category order of
  // all_codes() and rejects any code outside these nine categories.
  std::vector<std::string> expected_order;
  for (const auto& c : cases) {
    EXPECT_EQ(debug_text(c.category), c.debug);
    EXPECT_EQ(to_string(c.category), c.display);
    const auto entries = registry.by_category(c.category);
    // The loop below is bounded by entries.size(), so on its own it would not notice codes missing
    // from the end of a category.
    ASSERT_EQ(entries.size(), c.count) << c.debug;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // Numbers are padded to three digits: digit '2' with i = 39 gives "E2040", the last type
      // code.
      const std::string code = fmt::format("E{}{:03}", c.digit, i + 1);
      EXPECT_EQ(entries[i]->code, code);
      EXPECT_TRUE(entries[i]->suggestion && !entries[i]->suggestion->empty()) << code;
      EXPECT_FALSE(entries[i]->example) << code;
      expected_order.push_back(code);
    }
  }
  std::vector<std::string> all;
  for (const ErrorCode* entry : registry.all_codes()) all.push_back(entry->code);
  EXPECT_EQ(all, expected_order);
}

// A registered code yields a header with its category, the context line and its suggestion. An
// unregistered one keeps its code in the header but has no category and no suggestion line, and no
// paragraph ends in a newline.
TEST(ErrorCodeRegistry, FormatsErrorParagraphs) {
  struct Case {
    const char* code;
    std::string expected;
  };
  const Case cases[] = {
      {"E2001",
       "error[E2001]: Typecheck failed (type)\nContext: C\n"
       "Check the types of all expressions in the reported area."},
      {"E8010",
       "error[E8010]: MIR optimization error (optimization)\nContext: C\n"
       "This is an internal compiler error; please report it with the source."},
      {"X1", "error[X1]: Unknown error code\nContext: C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorCodeRegistry().format_error(c.code, "C"), c.expected);
    EXPECT_EQ(format_with_code(c.code, "C"), c.expected);
  }
}

TEST(DiagnosticFromCode, CarriesTheRegisteredSuggestion) {
  // Set before any format() call, since the expected strings contain no colour sequences.
  kivo::testing::EnvGuard no_color("NO_COLOR", "1");
  struct Case {
    const char* code;
    std::vector<std::string> suggestions;
    std::string rendered;
  };
  // Unregistered codes still produce a diagnostic that carries the code, with Error severity even
  // for a W prefix, and simply no suggestions.
  const Case cases[] = {
      {"W0003", {}, "error[W0003]: m\n"},
      {"WW0001", {}, "error[WW0001]: m\n"},
      {"E4001",
       {"Define `fn main() -> i64 { ... }` as the entry point."},
       "error[E4001]: m\n     = suggestion: Define `fn main() -> i64 { ... }` as the entry point.\n"},
  };
  for (const auto& c : cases) {
    const auto d = diagnostic_from_code(c.code, "m");
    EXPECT_EQ(d.severity, kivo::diagnostics::Severity::Error) << c.code;
    EXPECT_EQ(d.suggestions, c.suggestions) << c.code;
    EXPECT_FALSE(d.span) << c.code;
    EXPECT_EQ(d.format(), c.rendered);
  }
  // The span is optional: the cases above omit it and get none, while one passed in must come back
  // unchanged.
  kivo::diagnostics::SourceSpan at{{"f.k", 1, 1, 0}, {"f.k", 1, 1, 0}};
  EXPECT_EQ(diagnostic_from_code("E1001", "m", at).span, at);
}

TEST(ErrorCodeRegistry, ProcessWideInstanceIsBuiltOnce) {
  const ErrorCodeRegistry* seen[4] = {};
  std::vector<std::thread> threads;
  // Every thread writes only its own array element, so no lock is needed. The captured reference
  // names that element, not the loop variable, and so outlives the iteration.
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = &ERROR_CODES(); });
  // Joining first makes the writes visible to the comparisons below.
  for (auto& t : threads) t.join();
  for (const auto* registry : seen) EXPECT_EQ(registry, seen[0]);
}

}  // namespace

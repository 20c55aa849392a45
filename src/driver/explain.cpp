// --explain: one registry entry, or the listing of every code. Never fails;
// an unknown code is reported on standard error and the run still succeeds.
#include <cstdio>

#include <fmt/format.h>

#include "driver/driver.hpp"
#include "error_codes/error_codes.hpp"

namespace kivo::driver {

ExplainText explain(const std::optional<std::string>& code) {
  const error_codes::ErrorCodeRegistry registry;
  ExplainText text;
  if (!code) {
    const auto entries = registry.all_codes();
    text.out = fmt::format("Kivo error codes ({} total):\n", entries.size());
    for (const auto* entry : entries) {
      text.out += fmt::format("  {:<6} {}: {}\n", entry->code, error_codes::debug_text(entry->category),
                              entry->title);
    }
    return text;
  }
  const error_codes::ErrorCode* entry = registry.get(*code);
  if (entry == nullptr) {
    text.err = fmt::format("Unknown error code: {}\nUse --explain without an argument to list all codes.\n", *code);
    return text;
  }
  // Labels are padded so every value starts in column 13.
  text.out = fmt::format("Error code: {}\nCategory:   {}\nTitle:      {}\n\n", entry->code,
                         error_codes::debug_text(entry->category), entry->title);
  if (entry->suggestion) text.out += fmt::format("Suggestion: {}\n", *entry->suggestion);
  if (entry->example) text.out += fmt::format("Example:    {}\n", *entry->example);
  return text;
}

Outcome run_explain(const std::optional<std::string>& code) {
  const ExplainText text = explain(code);
  std::fwrite(text.out.data(), 1, text.out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(text.err.data(), 1, text.err.size(), stderr);
  return success();
}

}  // namespace kivo::driver

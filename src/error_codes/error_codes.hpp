// The registry of the compiler's error codes ("E1001" to "E9015"): category,
// title and suggestion of each, behind --explain and diagnostic_from_code.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/diagnostic.hpp"
#include "support/ordered_map.hpp"

namespace kivo::error_codes {

enum class ErrorCategory : std::uint8_t {
  Parse,
  Type,
  Semantic,
  Codegen,
  Runtime,
  Module,
  Borrow,
  Optimization,
  Tooling,
};

// The variant name, "Parse" ... "Tooling" (what --explain shows).
std::string_view debug_text(ErrorCategory category);
// Lower case, "parse" ... "tooling" (what format_error shows).
std::string_view to_string(ErrorCategory category);

struct ErrorCode {
  std::string code;
  std::string title;
  std::optional<std::string> example;
  std::optional<std::string> suggestion;
  ErrorCategory category = ErrorCategory::Parse;
};

// Entries are kept in code order, E1001 first, so listings are stable.
class ErrorCodeRegistry {
 public:
  // Holds every registered code.
  ErrorCodeRegistry();
  static ErrorCodeRegistry new_() { return {}; }

  // Exact match, case and length included.
  const ErrorCode* get(std::string_view code) const;
  std::vector<const ErrorCode*> all_codes() const;
  std::vector<const ErrorCode*> by_category(ErrorCategory category) const;
  // "error[{code}]: {title} ({category})\nContext: {context}\n{suggestion}",
  // or "error[{code}]: Unknown error code\nContext: {context}"; no final LF.
  std::string format_error(std::string_view code, std::string_view context) const;

 private:
  support::OrderedMap<std::string, ErrorCode> entries_;
};

// The process-wide registry, built once on first use (thread-safe) and only
// read afterwards.
const ErrorCodeRegistry& ERROR_CODES();

// format_error on the process-wide registry.
std::string format_with_code(std::string_view code, std::string_view context);

// An error diagnostic (whatever the code's letter) carrying the registered
// suggestion of `code`, if any; unregistered codes are no failure.
diagnostics::Diagnostic diagnostic_from_code(std::string_view code, std::string message,
                                             std::optional<diagnostics::SourceSpan> span = std::nullopt);

// One row of the code table; the table itself is data in error_code_table.cpp.
struct ErrorCodeRow {
  std::string_view code;
  ErrorCategory category;
  std::string_view title;
  std::string_view suggestion;
};
// Every registered code, in code order.
std::span<const ErrorCodeRow> error_code_table();

}  // namespace kivo::error_codes

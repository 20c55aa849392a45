/*
 * Loads the static code table into a registry keyed by code, and turns a code plus some context
 * into error text or a diagnostic. Both outputs rest on the same lookup: format_with_code reaches
 * it through format_error, diagnostic_from_code calls get itself, and neither fails on an
 * unregistered code. The registry they share is built by the first call to ERROR_CODES and handed
 * out as const, so the entry pointers taken from it stay good until the process ends.
 */
#include "error_codes/error_codes.hpp"

#include <mutex>

#include <fmt/format.h>

namespace kivo::error_codes {

std::string_view debug_text(ErrorCategory category) {
  switch (category) {
    case ErrorCategory::Parse: return "Parse";
    case ErrorCategory::Type: return "Type";
    case ErrorCategory::Semantic: return "Semantic";
    case ErrorCategory::Codegen: return "Codegen";
    case ErrorCategory::Runtime: return "Runtime";
    case ErrorCategory::Module: return "Module";
    case ErrorCategory::Borrow: return "Borrow";
    case ErrorCategory::Optimization: return "Optimization";
    case ErrorCategory::Tooling: return "Tooling";
  }
  // Reached only by a value that is none of the enumerators. With no default case above, a
  // compiler that warns about unhandled enumerators can point out a category added without its
  // name.
  return "Parse";
}

std::string_view to_string(ErrorCategory category) {
  switch (category) {
    case ErrorCategory::Parse: return "parse";
    case ErrorCategory::Type: return "type";
    case ErrorCategory::Semantic: return "semantic";
    case ErrorCategory::Codegen: return "codegen";
    case ErrorCategory::Runtime: return "runtime";
    case ErrorCategory::Module: return "module";
    case ErrorCategory::Borrow: return "borrow";
    case ErrorCategory::Optimization: return "optimization";
    case ErrorCategory::Tooling: return "tooling";
  }
  return "parse";
}

ErrorCodeRegistry::ErrorCodeRegistry() {
  for (const auto& row : error_code_table()) {
    ErrorCode entry;
    entry.code = std::string(row.code);
    entry.title = std::string(row.title);
    entry.suggestion = std::string(row.suggestion);
    entry.category = row.category;
    // The key is built from the row, not from entry.code: entry is moved in this same call, and
    // the order in which arguments are evaluated is not fixed.
    entries_.try_emplace(std::string(row.code), std::move(entry));
  }
}

const ErrorCode* ErrorCodeRegistry::get(std::string_view code) const { return entries_.find(std::string(code)); }

std::vector<const ErrorCode*> ErrorCodeRegistry::all_codes() const {
  std::vector<const ErrorCode*> out;
  out.reserve(entries_.size());
  for (const auto& [code, entry] : entries_) out.push_back(&entry);
  return out;
}

std::vector<const ErrorCode*> ErrorCodeRegistry::by_category(ErrorCategory category) const {
  std::vector<const ErrorCode*> out;
  for (const auto& [code, entry] : entries_) {
    if (entry.category == category) out.push_back(&entry);
  }
  return out;
}

std::string ErrorCodeRegistry::format_error(std::string_view code, std::string_view context) const {
  const ErrorCode* entry = get(code);
  // An unknown code is echoed back as given: "E0000" with context "x" yields "error[E0000]:
  // Unknown error code", a line break, then "Context: x".
  if (entry == nullptr) return fmt::format("error[{}]: Unknown error code\nContext: {}", code, context);
  return fmt::format("error[{}]: {} ({})\nContext: {}\n{}", entry->code, entry->title,
                     to_string(entry->category), context, entry->suggestion.value_or(""));
}

const ErrorCodeRegistry& ERROR_CODES() {
  static std::once_flag once;
  static const ErrorCodeRegistry* registry = nullptr;
  // Never destroyed: diagnostics may still be built while the process exits.
  std::call_once(once, [] { registry = new ErrorCodeRegistry(); });
  return *registry;
}

std::string format_with_code(std::string_view code, std::string_view context) {
  return ERROR_CODES().format_error(code, context);
}

diagnostics::Diagnostic diagnostic_from_code(std::string_view code, std::string message,
                                             std::optional<diagnostics::SourceSpan> span) {
  diagnostics::Diagnostic d = diagnostics::Diagnostic::error(code, std::move(message));
  d.span = std::move(span);
  if (const ErrorCode* entry = ERROR_CODES().get(code); entry != nullptr && entry->suggestion) {
    // Copied, not moved: the entry belongs to the registry that all callers share.
    d.suggestions.push_back(*entry->suggestion);
  }
  return d;
}

}  // namespace kivo::error_codes

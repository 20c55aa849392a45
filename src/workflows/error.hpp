// The error of the workflow generators: a kind and a message, shown as the
// kind's prefix followed by the message.
#pragma once

#include <string>
#include <utility>
#include <variant>

#include "support/result.hpp"

namespace kivo::workflows {

struct WorkflowError {
  enum class Kind { Template, Documentation, Profiling, QualityCheck, FileSystem };

  Kind kind;
  // For FileSystem, the system's error text ("Not a directory (os error 20)").
  std::string message;

  static WorkflowError Template(std::string m) { return {Kind::Template, std::move(m)}; }
  static WorkflowError Documentation(std::string m) { return {Kind::Documentation, std::move(m)}; }
  static WorkflowError Profiling(std::string m) { return {Kind::Profiling, std::move(m)}; }
  static WorkflowError QualityCheck(std::string m) { return {Kind::QualityCheck, std::move(m)}; }
  static WorkflowError FileSystem(std::string os_error_text) { return {Kind::FileSystem, std::move(os_error_text)}; }

  // "Template error: {}", "Documentation error: {}", "Profiling error: {}",
  // "Quality check error: {}", "File system error: {}".
  std::string display() const;
};

}  // namespace kivo::workflows

// A WorkflowError is never a value, so `return WorkflowError::Profiling(...)`
// fails by itself.
namespace kivo::support {
template <>
inline constexpr bool kErrorStandsForFailure<workflows::WorkflowError> = true;
}  // namespace kivo::support

namespace kivo::workflows {

template <class T>
using WorkflowResult = support::Result<T, WorkflowError>;
using WorkflowStatus = WorkflowResult<std::monostate>;

inline WorkflowStatus ok_status() { return std::monostate{}; }

}  // namespace kivo::workflows

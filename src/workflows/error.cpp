/*
 * Turns a workflow error into one line of text, choosing the prefix by kind and leaving the
 * message unchanged.
 */
#include "workflows/error.hpp"

namespace kivo::workflows {

std::string WorkflowError::display() const {
  switch (kind) {
    case Kind::Template: return "Template error: " + message;
    case Kind::Documentation: return "Documentation error: " + message;
    case Kind::Profiling: return "Profiling error: " + message;
    case Kind::QualityCheck: return "Quality check error: " + message;
    case Kind::FileSystem: return "File system error: " + message;
  }
  // Only for a kind outside the enumerators.
  return message;
}

}  // namespace kivo::workflows

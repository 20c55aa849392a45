#include <cstdio>

#include "driver/driver.hpp"
#include "error_codes/error_codes.hpp"
#include "frontend/modules/module_tree.hpp"

namespace kivo::driver {

void print_diagnostic(const diagnostics::Diagnostic& diagnostic) {
  // Messages name functions as the program wrote them.
  const std::string text = frontend::modules::written_names(diagnostic.format()) + "\n";
  std::fflush(stdout);  // keep the order of what a terminal shows
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// Each note is one line, under the E2001 line it explains.
void print_typecheck_findings(const std::vector<std::string>& findings) {
  std::string text;
  for (const std::string& finding : findings) {
    diagnostics::Diagnostic note;
    note.message = finding;
    note.severity = diagnostics::Severity::Note;
    text += note.format();
  }
  text = frontend::modules::written_names(text);
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

Error typecheck_failure(const std::vector<std::string>& findings) {
  print_diagnostic(error_codes::diagnostic_from_code("E2001", "Typecheck failed"));
  print_typecheck_findings(findings);
  return Error::message("Typecheck failed");
}

}  // namespace kivo::driver

// REPL mode: each line of standard input becomes the body of its own `main`,
// compiled from nothing and run; its value is printed after the prompt.
// Needs: nothing carried between lines (a fresh resolver, table, context and
// code generator per line).
// Guarantees: a blank line or one the parser reads no item from gives only
// the next prompt; a macro that does not expand prints E3001 (or E3002), a
// statement where none may stand E1002, a
// failed type check prints E2001, a fault lowering finds
// its own code (E2009...) and a missing `main` E4001, and the REPL goes on;
// a parser failure, an unreadable line or a JIT failure ends the run with
// its error. End of input ends it with success.
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "driver/driver.hpp"
#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"
#include "support/utf8.hpp"

namespace kivo::driver {

namespace {

namespace ast = frontend::ast;
using middle::mir::mir::Mir;
using middle::resolver::Resolver;

Outcome write_prompt() {
  if (std::fputs("> ", stdout) == EOF || std::fflush(stdout) != 0) return failure(Error::os(errno));
  return success();
}

// One line without its line feed; nullopt at end of input.
support::Result<std::optional<std::string>, Error> read_line() {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  errno = 0;
  const ssize_t length = ::getline(&buffer, &capacity, stdin);
  std::optional<std::string> line;
  if (length >= 0) line.emplace(buffer, std::size_t(length));
  std::free(buffer);
  if (length < 0) {
    if (std::ferror(stdin)) return failure(Error::os(errno != 0 ? errno : EIO));
    return std::optional<std::string>();
  }
  if (!line->empty() && line->back() == '\n') line->pop_back();
  if (!support::is_valid_utf8(*line)) return failure(Error::invalid_data("stream did not contain valid UTF-8"));
  return line;
}

// One cycle after the prompt: the line wrapped into `main`, compiled and run.
Outcome evaluate_line(std::string_view line) {
  const std::string source = fmt::format("fn main() -> i64 {{ {} }}", line);
  auto parsed = frontend::parser::top_level::parse_kivo(source);
  if (!parsed.ok()) return failure(Error::message("Parse error: " + describe_parse_failure("<repl>", source, parsed.failure())));
  if (parsed.value().empty()) return success();

  Resolver resolver;  // writes the specialization cache back when released
  auto expanded = resolver.expand_macros(parsed.value());
  if (!expanded) {
    const std::string& message = expanded.error();
    print_diagnostic(error_codes::diagnostic_from_code(frontend::macro_expand::expansion_error_code(message), message));
    return success();
  }
  const ast::Nodes& items = *expanded;
  // Printed like a failed type check: the line is dropped, not the session.
  if (misplaced_statement_fault(items)) return success();
  for (const ast::AstNode& item : items) resolver.register_(item);
  if (!resolver.typecheck(items)) {
    print_diagnostic(error_codes::diagnostic_from_code("E2001", "Typecheck failed"));
    print_typecheck_findings(resolver.typecheck_findings());
    return success();
  }
  FunctionTable functions = lower_functions(resolver, resolver.registered_definitions());
  std::vector<Mir> mirs;
  for (auto& [name, mir] : functions) mirs.push_back(std::move(mir));
  // Printed like a failed type check: a misspelt name ends the line, not the session.
  if (lowering_faults(mirs)) return success();
  ProgramRun run{.module_name = "repl"};
  run.print_result = [](int64_t value) { std::fputs(fmt::format("{}\n", value).c_str(), stdout); };
  run.missing_main = [] {
    print_diagnostic(error_codes::diagnostic_from_code("E4001", "No main function in REPL"));
    return success();
  };
  return generate_and_run(std::move(mirs), run);
}

Outcome repl_loop() {
  // Standard input is the REPL's for as long as it runs.
  ::flockfile(stdin);
  struct Unlock {
    ~Unlock() { ::funlockfile(stdin); }
  } unlock;
  for (;;) {
    if (Outcome prompted = write_prompt(); !prompted) return prompted;
    auto line = read_line();
    if (!line) return failure(line.error());
    if (!line->has_value()) return success();
    const std::string_view trimmed = support::trim_white_space(**line);
    if (trimmed.empty()) continue;
    if (Outcome evaluated = evaluate_line(trimmed); !evaluated) return evaluated;
  }
}

}  // namespace

Outcome run_repl() {
  return run_compilation(repl_loop);
}

}  // namespace kivo::driver

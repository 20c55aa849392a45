// The embedding entry points' pipeline: parse (the whole text must be
// read), expand macros, evaluate constants (`comptime` functions stay),
// register, type-check, lower (a fault found there, such as a name nothing
// binds, ends the call with its code), generate the module "kivo", finish
// it for the native JIT and call `main`. Unlike kivoc, every failed stage ends the
// call. The stages run on a stack sized for the deepest syntax trees; the
// program's `main` runs as kivoc and linked programs run it.
#include "lib/compile.hpp"

#include <fmt/format.h>
#include <llvm-c/Core.h>

#include <memory>
#include <optional>

#include "diagnostics/reporter.hpp"
#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "frontend/parser/location.hpp"
#include "frontend/parser/top_level.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/resolver/resolver.hpp"
#include "support/stack_headroom.hpp"
#include "support/text.hpp"

namespace kivo {

namespace {

namespace ast = frontend::ast;
using backend::codegen::HostBinding;
using backend::codegen::JitEngine;
using backend::codegen::LLVMCodegen;
using middle::mir::mir::Mir;
using middle::resolver::Resolver;

// A stage's failure: the code and message `compile_with_diagnostics` files,
// the plain text `compile_and_run_kivo` returns, and where it points.
struct StageError {
  std::string code;
  std::string message;
  std::string plain;
  std::size_t line = 1;
  std::size_t column = 1;
  std::size_t offset = 0;
};

StageError stage_error(std::string code, std::string message) {
  std::string plain = message;
  return {std::move(code), std::move(message), std::move(plain)};
}

using Program = driver::JitProgram;

// Which variant of the pipeline runs.
struct Flavour {
  // Lower every registered function (true) or only the top-level ones.
  bool lower_registered = true;
  // Bound after the JIT's own tables.
  std::span<const HostBinding> extra_bindings;
};

bool has_top_level_main(const ast::Nodes& items) {
  for (const ast::AstNode& item : items) {
    const auto* def = item.get_if<ast::FuncDef>();
    if (def != nullptr && def->name == "main") return true;
  }
  return false;
}

// Parses the whole source: a parser failure, or text after the last item
// that is more than white space, is an error that points at the place.
support::Result<ast::Nodes, StageError> parse_whole(std::string_view source) {
  auto parsed = driver::read_program("<source>", source);
  if (parsed) return std::move(parsed).value();
  const driver::ParseProblem& problem = parsed.error();
  const std::size_t offset = problem.parser_failed ? problem.offset : problem.unread_from;
  StageError error;
  if (problem.parser_failed) {
    error = stage_error("E1001", "Parse error: " + problem.text);
  } else {
    // The unread line, cut short: the rest of a large text is no message.
    std::string_view remaining = support::trim_white_space(source.substr(offset));
    remaining = remaining.substr(0, remaining.find_first_of("\r\n"));
    if (remaining.size() > 80) remaining = remaining.substr(0, 80);
    error = stage_error("E1001", fmt::format("Syntax error: incomplete parse. Remaining: '{}'", remaining));
  }
  const auto at = frontend::parser::location::position_from_offset(source, offset);
  error.line = at.line;
  error.column = at.column;
  error.offset = offset;
  return support::Failure<StageError>{std::move(error)};
}

// Everything from the parsed items to a finished engine. The resolver and
// the trees are released here, on the caller's deep stack.
support::Result<std::unique_ptr<Program>, StageError> build_program(const ast::Nodes& parsed, const Flavour& flavour) {
  using Failed = support::Failure<StageError>;
  middle::ctfe::EvaluationBudgetScope ctfe_budget;  // one for every constant of this program
  Resolver resolver;  // loads the specialization cache; writes it back when released
  auto expanded = resolver.expand_macros(parsed);
  if (!expanded) {
    const std::string& message = expanded.error();
    return Failed{stage_error(std::string(frontend::macro_expand::expansion_error_code(message)),
                              "Macro expansion error: " + message)};
  }
  auto evaluated = middle::ctfe::ConstEvaluator::new_().evaluate_program(*expanded);
  if (!evaluated) return Failed{stage_error("E2003", "Const evaluation error: " + evaluated.error().to_string())};
  const ast::Nodes& items = *evaluated;
  if (auto misplaced = driver::find_misplaced_statement(items)) {
    return Failed{stage_error(misplaced->code, misplaced->message)};
  }
  for (const ast::AstNode& item : items) resolver.register_(item);
  if (!resolver.typecheck(items)) return Failed{stage_error("E2001", "Typecheck failed")};

  std::vector<Mir> mirs;
  if (flavour.lower_registered) {
    for (const ast::AstNode* def : resolver.registered_definitions()) {
      if (def->get_if<ast::FuncDef>() != nullptr) mirs.push_back(resolver.lower_to_mir(*def));
    }
  }
  if (!has_top_level_main(items)) return Failed{stage_error("E4001", "No main function")};
  if (!flavour.lower_registered) {
    for (const ast::AstNode& item : items) {
      if (item.get_if<ast::FuncDef>() != nullptr) mirs.push_back(resolver.lower_to_mir(item));
    }
  }

  for (const Mir& mir : mirs) {
    if (!mir.errors.empty()) return Failed{stage_error(mir.errors.front().code, mir.errors.front().message)};
  }

  auto program = std::make_unique<Program>();
  program->codegen = LLVMCodegen::new_(program->context, "kivo");
  program->codegen->gen_mirs(mirs);
  auto engine = program->codegen->finalize_and_jit("native", flavour.extra_bindings);
  if (!engine) {
    StageError error = stage_error("E4002", "Code generation failed: " + engine.error());
    error.plain = engine.error();
    return Failed{std::move(error)};
  }
  program->engine = std::move(engine).value();
  return program;
}

// The whole pipeline; `main`'s address is looked up but not called.
support::Result<std::unique_ptr<Program>, StageError> compile(std::string_view source, const Flavour& flavour) {
  std::optional<support::Result<std::unique_ptr<Program>, StageError>> built;
  support::run_on_fresh_stack(
      [&] {
        try {
          auto parsed = parse_whole(source);
          if (!parsed) {
            built.emplace(support::Failure<StageError>{parsed.error()});
            return;
          }
          auto program = build_program(*parsed, flavour);
          // The program is handed on alone, not the whole result: g++ 12
          // takes the moved-from result's destructor for a free of a
          // non-heap object (-Wfree-nonheap-object).
          if (program) {
            built.emplace(std::move(program).value());
          } else {
            built.emplace(support::Failure<StageError>{program.error()});
          }
        } catch (const std::bad_alloc&) {
          // A program too large for the memory at hand is the caller's
          // failure to report, never an exception through the entry point.
          built.emplace(support::Failure<StageError>{stage_error("E5010", "out of memory while compiling")});
        }
      },
      driver::kCompilerStackBytes);
  return std::move(*built);
}

// Runs the program's `main` as kivoc does, then lets the program go once the
// threads it started no longer need its code.
int64_t run_main(std::unique_ptr<Program> program, uint64_t main_address) {
  const int64_t result = driver::call_program_main(main_address);
  driver::release_program(std::move(program));
  return result;
}

}  // namespace

support::Result<int64_t> compile_and_run_kivo(std::string_view source) {
  auto program = compile(source, Flavour{true, compile_host_bindings()});
  if (!program) return support::fail(program.error().plain);
  const uint64_t main_address = (*program)->engine->function_address("main");
  if (main_address == 0) return support::fail("No main");
  return run_main(std::move(program).value(), main_address);
}

support::Result<int64_t> compile_with_diagnostics(std::string_view source, std::string_view file_name) {
  diagnostics::DiagnosticReporter reporter = diagnostics::DiagnosticReporter::new_();
  reporter.add_source(file_name, std::string(source));
  auto fail_with = [&](const StageError& error) -> support::Result<int64_t> {
    diagnostics::SourceLocation at{std::string(file_name), error.line, error.column, error.offset};
    reporter.report(error_codes::diagnostic_from_code(error.code, error.message, diagnostics::SourceSpan{at, at}));
    return support::fail(reporter.format_all());
  };
  auto program = compile(source, Flavour{false, {}});
  if (!program) return fail_with(program.error());
  const uint64_t main_address = (*program)->engine->function_address("main");
  if (main_address == 0) return fail_with(stage_error("E4001", "Main function not found in generated code"));
  return run_main(std::move(program).value(), main_address);
}

}  // namespace kivo

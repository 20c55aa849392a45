// Input-file mode: one source file becomes one program, run at once or
// written out and linked.
// Needs: a path to a readable UTF-8 file.
// Guarantees: a file that cannot be read ends the run with its OS error; a
// file the parser cannot read whole ends with E1001 and "Parse failed"; a
// macro that does not expand ends with E3001 (E3002 for an unsupported
// derive); failed constant evaluation or type check never stop the build; a fault that lowering finds (E2009 for a name nothing binds, among
// others) ends with its code and status 1 before any code is generated; a
// program without `main` ends with E4001 and status 1. Functions
// reach code generation in registration order, then the instances.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <set>

#include "diagnostics/reporter.hpp"
#include "driver/driver.hpp"
#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/specialization.hpp"
#include "runtime/host.hpp"
#include "support/ordered_map.hpp"
#include "support/sanitizers.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::driver {

namespace {

namespace ast = frontend::ast;
using middle::mir::mir::Mir;
using middle::resolver::Resolver;
using middle::specialization::MonoKey;

// The evaluated items without `comptime` functions, or the parsed items
// (WW0001 filed) when evaluation fails. The parsed items are released on
// return: a large program holds one copy of its tree at a time.
ast::Nodes evaluate(ast::Nodes parsed) {
  auto evaluated = middle::ctfe::evaluate_constants(parsed);
  if (!evaluated) {
    diagnostics::emit(diagnostics::Diagnostic::warning(
        "WW0001", "CTFE warning (non-fatal): " + evaluated.error().to_string()));
    return parsed;
  }
  return without_comptime_functions(std::move(evaluated.value()));
}

// The expanded items. A failure is printed with its code and ends the
// compile: the program without its expansions is not the one written. The
// evaluated items are released on return.
support::Result<ast::Nodes, Error> expand(Resolver& resolver, ast::Nodes evaluated) {
  auto expanded = resolver.expand_macros(evaluated);
  if (expanded) return std::move(expanded).value();
  const std::string& message = expanded.error();
  print_diagnostic(error_codes::diagnostic_from_code(frontend::macro_expand::expansion_error_code(message), message));
  return failure(Error::message(message));
}

// Builds and records every requested instance whose generic is registered,
// always including `add` over i64. The requests are read from the expanded
// items, so generic calls that macros write get their instances too.
void build_instances(Resolver& resolver, const Definitions& registered,
                     middle::resolver::UsedSpecializations requests) {
  MonoKey fixed{"add", {"i64"}};
  if (!middle::specialization::lookup_specialization(fixed)) {
    middle::specialization::record_specialization(fixed, {fixed.mangle(), true});
  }
  requests["add"].push_back({"i64"});
  for_each_instance(requests, registered, [&](const MonoKey& key, const ast::AstNode& generic) {
    resolver.record_mono(key, resolver.lower_to_mir(resolver.monomorphize(key, generic)));
  });
}

// The program's functions for the E4001 message: the resolver's own built-in
// definitions are left out unless the program defines that name itself.
std::string available_names(const FunctionTable& functions, const std::set<std::string>& builtins,
                            const std::set<std::string>& own) {
  std::string names;
  for (const auto& [name, mir] : functions) {
    if (builtins.count(name) && !own.count(name)) continue;
    names += (names.empty() ? "" : ", ") + name;
  }
  return names;
}

// A program lowered: its functions and instances, and the names the E4001
// message lists.
struct LoweredProgram {
  std::vector<Mir> mirs;
  std::string available;
};

// Expansion, registration, the type check and lowering. The resolver ends
// here, and with it the program's syntax trees (and the specialization cache
// is written): code generation holds only the MIRs.
support::Result<LoweredProgram, Error> lower_program(const std::string& input_path, ast::Nodes evaluated) {
  Resolver resolver;  // loads the specialization cache; writes it back when lowering ends
  std::set<std::string> builtins;
  for (const ast::AstNode* item : resolver.registered_definitions()) {
    if (const auto* def = item->get_if<ast::FuncDef>()) builtins.insert(def->name);
  }
  resolver.set_source_dir(input_path);
  auto expanded_items = expand(resolver, std::move(evaluated));  // E3001 / E3002 on failure
  if (!expanded_items) return failure(expanded_items.error());
  std::set<std::string> own;
  middle::resolver::UsedSpecializations requests;
  {
    const ast::Nodes expanded = std::move(*expanded_items);
    for (const ast::AstNode& item : expanded) resolver.register_(item);
    if (!resolver.typecheck(expanded)) {
      print_diagnostic(error_codes::diagnostic_from_code(
          "W0003", "Typecheck failed (non-fatal) — proceeding with unresolved types."));
      print_typecheck_findings(resolver.typecheck_findings());
    }
    for (const ast::AstNode& item : expanded) {
      if (const auto* def = item.get_if<ast::FuncDef>()) own.insert(def->name);
    }
    requests = resolver.collect_used_specializations(expanded);
  }  // lowering reads the resolver's copy of each definition
  const Definitions registered = resolver.registered_definitions();
  FunctionTable functions = lower_functions(resolver, registered);
  build_instances(resolver, registered, std::move(requests));
  build_requested_instances(resolver, registered, functions);
  LoweredProgram lowered;
  lowered.available = available_names(functions, builtins, own);
  lowered.mirs = merged_mirs(std::move(functions), named_instances(std::move(resolver.mono_mirs)));
  return lowered;
}

Outcome compile_input_file(const std::string& input_path, const std::optional<std::string>& output_name,
                           const std::string& target) {
  auto file = read_source_file(input_path);  // Os / Io error on failure
  if (!file) return failure(file.error());
  const std::string_view source = strip_leading_boms(*file);
  auto parsed = parse_source(input_path, source);  // E1001 on failure
  if (!parsed) return failure(parsed.error());
  middle::ctfe::EvaluationBudgetScope ctfe_budget;  // one for every constant of this compile
  ast::Nodes evaluated = evaluate(std::move(*parsed));  // WW0001 filed on failure
  auto lowered = lower_program(input_path, std::move(evaluated));  // E3001 / E3002 on failure
  if (!lowered) return failure(lowered.error());
  if (std::optional<Error> fault = lowering_faults(lowered->mirs)) {  // E2009 and the like
    return failure(std::move(*fault));
  }
  ProgramRun run{.module_name = "module", .target = target, .dump_ir = true, .output_name = output_name};
  run.print_result = runtime::print_result_line;
  run.missing_main = [&] {
    print_diagnostic(error_codes::diagnostic_from_code(
        "E4001", fmt::format("No main function found. Available: [{}]", lowered->available)));
    return Outcome(failure(Error::message("No main function found")));
  };
  return generate_and_run(std::move(lowered->mirs), run);
}

// A file the link would write that is the input itself (under any name):
// writing it would destroy the program's only source.
std::optional<std::string> output_over_input(const std::string& input_path, const std::string& output_name,
                                             const std::string& target) {
  for (const std::string& file : output_files(output_name, target)) {
    std::error_code ec;
    if (std::filesystem::equivalent(file, input_path, ec) && !ec) return file;
  }
  return std::nullopt;
}

}  // namespace

Outcome run_input_file(const std::string& input_path, const std::optional<std::string>& output_name,
                       const std::string& target) {
  if (output_name) {
    if (auto file = output_over_input(input_path, *output_name, target)) {
      return failure(Error::message(fmt::format(
          "the output file {} is the input file {}: choose another name after -o", *file, input_path)));
    }
  }
  return run_compilation([&] { return compile_input_file(input_path, output_name, target); });
}

}  // namespace kivo::driver

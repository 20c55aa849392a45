// Input-file mode: one source file becomes one program, run at once or
// written out and linked.
// Needs: a path to a readable UTF-8 file.
// Guarantees: a file that cannot be read ends the run with its OS error; a
// file the parser cannot read whole ends with E1001 and "Parse failed";
// failed constant evaluation, macro expansion or type check never stop the
// build; a fault that lowering finds (E2009 for a name nothing binds, among
// others) ends with its code and status 1 before any code is generated; a
// program without `main` ends with E4001 and status 1. Functions
// reach code generation in registration order, then the instances.
#include <fmt/format.h>
#include <llvm-c/Core.h>

#include <cstdio>
#include <new>
#include <set>

#include "backend/codegen/codegen.hpp"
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
using backend::codegen::LLVMCodegen;
using middle::mir::mir::Mir;
using middle::resolver::Resolver;
using middle::specialization::MonoKey;

// The evaluated items without `comptime` functions, or the parsed items
// (WW0001 filed) when evaluation fails.
ast::Nodes evaluate(const ast::Nodes& parsed) {
  auto evaluated = middle::ctfe::evaluate_constants(parsed);
  if (!evaluated) {
    diagnostics::emit(diagnostics::Diagnostic::warning(
        "WW0001", "CTFE warning (non-fatal): " + evaluated.error().to_string()));
    return parsed;
  }
  return without_comptime_functions(std::move(evaluated.value()));
}

ast::Nodes expand(const Resolver& resolver, const ast::Nodes& evaluated) {
  auto expanded = resolver.expand_macros(evaluated);
  if (!expanded) {
    diagnostics::emit(diagnostics::Diagnostic::warning(
        "WW0002", "Macro expansion warning (non-fatal): " + expanded.error()));
    return evaluated;
  }
  return std::move(expanded).value();
}

// Builds and records every requested instance whose generic is registered,
// always including `add` over i64. Calls are read from the expanded items,
// so generic calls that macros write get their instances too.
void build_instances(Resolver& resolver, const ast::Nodes& registered, const ast::Nodes& expanded) {
  auto requests = resolver.collect_used_specializations(expanded);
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
                            const ast::Nodes& items) {
  std::set<std::string> own;
  for (const ast::AstNode& item : items) {
    if (const auto* def = item.get_if<ast::FuncDef>()) own.insert(def->name);
  }
  std::string names;
  for (const auto& [name, mir] : functions) {
    if (builtins.count(name) && !own.count(name)) continue;
    names += (names.empty() ? "" : ", ") + name;
  }
  return names;
}

// Generates, prints the IR, and runs `main` in the JIT, or with an output
// name writes the object file and links it. The engine, the code generator
// and the context are released here, before the caller's tables.
Outcome generate_and_run(const std::vector<Mir>& mirs, const std::string& available,
                         const std::optional<std::string>& output_name, const std::string& target) {
  LLVMContextRef context = LLVMContextCreate();
  Outcome outcome = success();
  {
    auto codegen = LLVMCodegen::new_(context, "module");
    codegen->gen_mirs(mirs);
    std::fflush(stdout);
    backend::codegen::write_ir_dump(codegen->module(), stderr);
    if (output_name) {
      outcome = write_and_link(*codegen, *output_name, target);
    } else if (auto engine = codegen->finalize_and_jit(target); !engine) {
      outcome = failure(Error::message(engine.error()));
    } else if (uint64_t main_address = engine.value()->function_address("main"); main_address != 0) {
      runtime::install_crash_guard();
      runtime::print_result_line(call_program_main(main_address));
    } else {
      print_diagnostic(error_codes::diagnostic_from_code(
          "E4001", fmt::format("No main function found. Available: [{}]", available)));
      outcome = failure(Error::message("No main function found"));
    }
  }
  LLVMContextDispose(context);
  return outcome;
}

Outcome compile_input_file(const std::string& input_path, const std::optional<std::string>& output_name,
                           const std::string& target) {
  auto file = read_source_file(input_path);  // Os / Io error on failure
  if (!file) return failure(file.error());
  const std::string_view source = strip_leading_boms(*file);
  auto parsed = parse_source(input_path, source);  // E1001 on failure
  if (!parsed) return failure(parsed.error());
  middle::ctfe::EvaluationBudgetScope ctfe_budget;  // one for every constant of this compile
  const ast::Nodes evaluated = evaluate(*parsed);  // WW0001 filed on failure

  Resolver resolver;  // loads the specialization cache; writes it back last
  std::set<std::string> builtins;
  for (const ast::AstNode& item : resolver.get_registered_funcs()) {
    if (const auto* def = item.get_if<ast::FuncDef>()) builtins.insert(def->name);
  }
  resolver.set_source_dir(input_path);
  const ast::Nodes expanded = expand(resolver, evaluated);  // WW0002 filed on failure
  for (const ast::AstNode& item : expanded) resolver.register_(item);
  if (!resolver.typecheck(expanded)) {
    print_diagnostic(error_codes::diagnostic_from_code(
        "W0003", "Typecheck failed (non-fatal) — proceeding with unresolved types."));
  }
  const ast::Nodes registered = resolver.get_registered_funcs();
  std::optional<Outcome> outcome;
  {
    FunctionTable functions = lower_functions(resolver, registered);
    build_instances(resolver, registered, expanded);
    const std::string available = available_names(functions, builtins, expanded);
    const std::vector<Mir> mirs = merged_mirs(std::move(functions), named_instances(resolver.mono_mirs));
    if (std::optional<Error> fault = lowering_faults(mirs)) {  // E2009 and the like
      outcome.emplace(failure(std::move(*fault)));
    } else {
      outcome.emplace(generate_and_run(mirs, available, output_name, target));
    }
  }
  return std::move(*outcome);
}

}  // namespace

Outcome run_input_file(const std::string& input_path, const std::optional<std::string>& output_name,
                       const std::string& target) {
  return run_compilation([&] { return compile_input_file(input_path, output_name, target); });
}

}  // namespace kivo::driver

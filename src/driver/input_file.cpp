// Input-file mode: one source file becomes one program, run at once or
// written out and linked.
// Needs: a path to a readable UTF-8 file.
// Guarantees: a file that cannot be read ends the run with its OS error; a
// file the parser cannot read whole ends with E1001 and "Parse failed"; a
// macro that does not expand, or is used before its definition, ends with
// E3001 (E3002 for an unsupported derive, E4004 for a macro defined again
// after a use); a statement outside every function, or a `break` or
// `continue` outside every loop, ends with E1002; failed constant evaluation never
// stops the build; a fault that lowering finds (E2009 for a name nothing
// binds, among others) ends with its code and status 1 before any code is
// generated, and so does a type check with findings, with E2001 and each
// finding under it; a program without `main` ends with E4001 and status 1.
// Functions reach code generation in registration order, then the
// instances.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "diagnostics/reporter.hpp"
#include "driver/driver.hpp"
#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "frontend/stdin_reads.hpp"
#include "frontend/modules/module_tree.hpp"
#include "middle/ctfe/evaluator.hpp"
#include "middle/ctfe/visitor.hpp"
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

// The items evaluated where they are, without `comptime` functions, or as
// far as evaluation got (WW0001 filed) when it fails: a large program is
// never held twice. A constant whose value leaves its declared type is the
// program's fault, which ends the compile.
support::Result<ast::Nodes, Error> evaluate(ast::Nodes items) {
  if (auto error = middle::ctfe::evaluate_constants_in_place(items)) {
    if (std::optional<Error> fault = constant_fault(*error)) return failure(std::move(*fault));
    diagnostics::emit(diagnostics::Diagnostic::warning("WW0001", "CTFE warning (non-fatal): " + error->to_string()));
    return items;
  }
  return without_comptime_functions(std::move(items));
}

// The program's module tree read from its files and brought to one list of
// items. A fault is printed with its code and ends the compile: a program
// whose paths reach the wrong item, or none, must not run.
std::optional<Error> gather_modules(const std::string& input_path, ast::Nodes& items) {
  auto read = [](const std::filesystem::path& path) -> std::optional<ast::Nodes> {
    auto file = read_source_file(path.string());
    if (!file) {
      print_diagnostic(error_codes::diagnostic_from_code("E6002", file.error().debug_text()));
      return std::nullopt;
    }
    auto parsed = parse_source(path.string(), strip_leading_boms(*file));  // E1001 on failure
    if (!parsed) return std::nullopt;
    return std::move(*parsed);
  };
  auto fault = frontend::modules::load_module_files(items, input_path, read);
  if (!fault) fault = frontend::modules::refuse_names_out_of_scope(items);  // E3004, E2010, E1001, E4001
  if (!fault) fault = frontend::modules::settle_body_items(items);
  if (!fault) fault = frontend::modules::flatten_modules(items);
  if (!fault) fault = frontend::modules::expand_type_aliases(items);
  if (!fault) fault = frontend::modules::name_trait_overloads(items);
  if (!fault) fault = frontend::modules::refuse_methods_of_one_name(items);
  if (!fault) fault = frontend::modules::refuse_incomplete_impls(items);
  if (!fault) fault = frontend::modules::refuse_trait_impl_faults(items);
  if (!fault) {
    frontend::modules::name_standard_constants(items);
    frontend::rewrite_stdin_reads(items);
    return std::nullopt;
  }
  print_diagnostic(error_codes::diagnostic_from_code(fault->code, fault->message));
  return Error::message(fault->message);
}

// The expanded items. A failure is printed with its code and ends the
// compile: the program without its expansions is not the one written. The
// evaluated items are released on return.
support::Result<ast::Nodes, Error> expand(Resolver& resolver, ast::Nodes evaluated) {
  auto expanded = resolver.expand_macros(std::move(evaluated));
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

// Whether a function's body defines functions of its own, which
// registration enters beside it.
bool defines_functions(const ast::FuncDef& def) {
  std::vector<const ast::AstNode*> pending;
  for (const ast::AstNode& stmt : def.body) pending.push_back(&stmt);
  if (def.ret_expr) pending.push_back(&**def.ret_expr);
  while (!pending.empty()) {
    const ast::AstNode* node = pending.back();
    pending.pop_back();
    if (node->is<ast::FuncDef>()) return true;
    middle::ctfe::visitor::for_each_child(*node, [&](const ast::AstNode& child) { pending.push_back(&child); });
  }
  return false;
}

// Registers every item, a function definition without its body where the
// body defines no functions: the type check reads signatures, and the
// program is not held twice while it is checked. Gives the positions of
// the definitions registered so, for `register_bodies`.
std::vector<size_t> register_declarations(Resolver& resolver, ast::Nodes& items) {
  std::vector<size_t> bodies_later;
  for (size_t k = 0; k < items.size(); ++k) {
    auto* def = items[k].get_if<ast::FuncDef>();
    if (def == nullptr || defines_functions(*def)) {
      resolver.register_(items[k]);
      continue;
    }
    ast::Nodes body = std::exchange(def->body, {});
    ast::OptNode ret_expr = std::exchange(def->ret_expr, std::nullopt);
    resolver.register_(items[k]);
    def->body = std::move(body);
    def->ret_expr = std::move(ret_expr);
    bodies_later.push_back(k);
  }
  return bodies_later;
}

// Registers again, whole and moved, each definition `register_declarations`
// entered without its body, when that entry is still the registration of
// its name: the last definition of a name replaced the earlier ones, and an
// item registered after it under the name (a `use`) may have replaced it.
void register_bodies(Resolver& resolver, ast::Nodes& items, const std::vector<size_t>& bodies_later) {
  std::set<std::string> given;
  for (auto k = bodies_later.rbegin(); k != bodies_later.rend(); ++k) {
    const auto& def = items[*k].as<ast::FuncDef>();
    if (!given.insert(def.name).second) continue;
    const ast::AstNode* entry = resolver.registered_definition(def.name);
    const auto* entered = entry == nullptr ? nullptr : entry->get_if<ast::FuncDef>();
    if (entered == nullptr || !entered->body.empty() || entered->ret_expr || entered->params != def.params ||
        entered->ret != def.ret) {
      continue;
    }
    resolver.register_(std::move(items[*k]));
  }
}

// A program lowered: its functions and instances, and the names the E4001
// message lists.
struct LoweredProgram {
  std::vector<Mir> mirs;
  std::string available;
  // Why the type check failed; none when it passed.
  std::optional<std::vector<std::string>> typecheck_findings;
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
  if (auto fault = misplaced_statement_fault(*expanded_items)) return failure(std::move(*fault));  // E1002
  std::set<std::string> own;
  middle::resolver::UsedSpecializations requests;
  LoweredProgram lowered;
  {
    ast::Nodes expanded = std::move(*expanded_items);
    const std::vector<size_t> bodies_later = register_declarations(resolver, expanded);
    // Lowering still runs, so a fault it names more precisely is the one
    // shown; the findings stop the compile before any code is generated.
    if (!resolver.typecheck(expanded)) lowered.typecheck_findings = resolver.typecheck_findings();
    for (const ast::AstNode& item : expanded) {
      if (const auto* def = item.get_if<ast::FuncDef>()) own.insert(def->name);
    }
    requests = resolver.collect_used_specializations(expanded);
    register_bodies(resolver, expanded, bodies_later);
  }  // lowering reads the resolver's copy of each definition
  const Definitions registered = resolver.registered_definitions();
  FunctionTable functions = lower_functions(resolver, registered);
  build_instances(resolver, registered, std::move(requests));
  if (std::optional<Error> refused = build_requested_instances(resolver, registered, functions)) {  // E2027
    return failure(std::move(*refused));
  }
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
  if (auto fault = misordered_macro_fault(*parsed)) return failure(std::move(*fault));  // E3001 / E4004
  if (auto fault = gather_modules(input_path, *parsed)) return failure(std::move(*fault));  // E6001, E6012 and the like
  middle::ctfe::EvaluationBudgetScope ctfe_budget;  // one for every constant of this compile
  auto evaluated = evaluate(std::move(*parsed));  // E2003, or WW0001 filed, on failure
  if (!evaluated) return failure(evaluated.error());
  auto lowered = lower_program(input_path, std::move(*evaluated));  // E3001 / E3002 on failure
  if (!lowered) return failure(lowered.error());
  if (std::optional<Error> fault = lowering_faults(lowered->mirs)) {  // E2009 and the like
    return failure(std::move(*fault));
  }
  // An ill-typed program that ran would report its failure as success.
  if (lowered->typecheck_findings) return failure(typecheck_failure(*lowered->typecheck_findings));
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
      const std::string message =
          fmt::format("the output file {} is the input file {}: choose another name after -o", *file, input_path);
      print_diagnostic(error_codes::diagnostic_from_code("E9003", message));
      return failure(Error::message(message));
    }
  }
  return run_compilation([&] { return compile_input_file(input_path, output_name, target); });
}

}  // namespace kivo::driver

// Self-host mode: the fixed source "examples/selfhost.k" is compiled with
// the generic instances it calls and its `main` run.
// Needs: the source file in the working directory's examples/.
// Guarantees: an unreadable file ends with its OS error; a parser failure
// and text the parser stops at end with E1001 (or the parser's own code
// for text it refuses) and "Parse failed"; a statement where none may stand prints E1002 and ends
// the run; a fault lowering finds prints its code and ends the run, and so
// does a type check with findings (E2001 and each finding); a program
// without `main` ends with the lookup error. Nothing else is printed
// beside the result line.
#include <fmt/format.h>

#include <cstdio>
#include <optional>

#include "driver/driver.hpp"
#include "driver/stages.hpp"
#include "error_codes/error_codes.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/specialization.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::driver {

namespace {

namespace ast = frontend::ast;
using middle::mir::mir::Mir;
using middle::resolver::Resolver;
using middle::specialization::MonoKey;

constexpr const char* kSelfHostSource = "examples/selfhost.k";

// Every requested instance, looked up in the specialization cache (and
// recorded there when new), specialised, lowered and named for its callers.
// The resolver's own instance table stays empty.
std::vector<Mir> build_instances(const Resolver& resolver, const Definitions& registered, const ast::Nodes& items) {
  std::vector<Mir> instances;
  for_each_instance(resolver.collect_used_specializations(items), registered,
                    [&](const MonoKey& key, const ast::AstNode& generic) {
                      if (!middle::specialization::lookup_specialization(key)) {
                        middle::specialization::record_specialization(key,
                                                                      {key.mangle(), Resolver::is_abi_stable(key)});
                      }
                      Mir mir = resolver.lower_to_mir(resolver.monomorphize(key, generic));
                      mir.name = backend_instance_name(key);
                      instances.push_back(std::move(mir));
                    });
  return instances;
}

Outcome compile_selfhost(const std::string& target) {
  auto text = read_source_file(kSelfHostSource);  // Os / Io error on failure
  if (!text) return failure(text.error());
  auto items = parse_source(kSelfHostSource, *text);  // E1001 on failure
  if (!items) return failure(items.error());
  if (auto fault = misplaced_statement_fault(*items)) return failure(std::move(*fault));  // E1002

  Resolver resolver;  // loads the specialization cache; writes it back last
  for (const ast::AstNode& item : *items) resolver.register_(item);
  const bool typed = resolver.typecheck(*items);
  const Definitions registered = resolver.registered_definitions();
  FunctionTable functions = lower_functions(resolver, registered);
  std::vector<Mir> instances = build_instances(resolver, registered, *items);
  std::vector<Mir> mirs = merged_mirs(std::move(functions), std::move(instances));
  if (std::optional<Error> fault = lowering_faults(mirs)) return failure(std::move(*fault));  // E2009 and the like
  if (!typed) return failure(typecheck_failure(resolver.typecheck_findings()));  // E2001
  ProgramRun run{.module_name = "selfhost", .target = target};
  run.print_result = [](int64_t value) {
    std::fputs(fmt::format("Kivo self-hosted result: {}\n", value).c_str(), stdout);
  };
  run.missing_main = [] { return Outcome(failure(Error::lookup("main"))); };
  return generate_and_run(std::move(mirs), run);
}

}  // namespace

Outcome run_selfhost(const std::string& target) {
  return run_compilation([&] { return compile_selfhost(target); });
}

}  // namespace kivo::driver

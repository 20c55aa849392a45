// Compile stages that several driver modes run alike: lowering the
// registered functions, building the generic instances a program calls and
// merging both into the list the back end generates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <llvm-c/Types.h>

#include "driver/driver.hpp"
#include "frontend/ast/ast.hpp"
#include "middle/ctfe/error.hpp"
#include "middle/mir/mir.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/specialization.hpp"
#include "support/ordered_map.hpp"
#include "support/sanitizers.hpp"

namespace kivo::backend::codegen {
class JitEngine;
}

namespace kivo::driver {

// Syntax trees may be as deep as the parser allows (1000 nested levels, or
// a chain of 100,000 operators), and every stage walks them recursively,
// destruction included: the stages run on a stack sized for that. Under
// ThreadSanitizer, whose table of a thread's open calls overflows long
// before such a stack is used up, the stages get a main thread's 8 MiB and
// deep walks move on to fresh stacks sooner.
constexpr std::size_t kCompilerStackBytes =
    support::kThreadSanitizer ? std::size_t(8) << 20 : std::size_t(256) << 20;

// Runs a mode's compilation on a stack of kCompilerStackBytes. Running out
// of memory is an outcome of the input (a huge program, a tight ulimit), not
// a fault of the compiler: it ends the run like any other error.
Outcome run_compilation(const std::function<Outcome()>& compile);

using FunctionTable = support::OrderedMap<std::string, middle::mir::mir::Mir>;
// The resolver's registered definitions, read in place
// (`Resolver::registered_definitions`).
using Definitions = std::vector<const frontend::ast::AstNode*>;

// The items without their `comptime` functions: those exist only for
// constant evaluation, which has already run.
frontend::ast::Nodes without_comptime_functions(frontend::ast::Nodes items);

// Every `FuncDef` among `registered` lowered, keyed by its name; a later
// definition of a name replaces the earlier one in place.
FunctionTable lower_functions(const middle::resolver::Resolver& resolver, const Definitions& registered);

// The name a call site's code generation looks for: each type argument in
// its mangled form, so "&str" and the like match the callee's text.
std::string backend_instance_name(const middle::specialization::MonoKey& key);

// Calls `build` for every requested type-argument list whose generic
// function is registered, under the requested name or a path ending in
// "::" and that name; requests for anything else are passed over.
using InstanceBuilder =
    std::function<void(const middle::specialization::MonoKey& key, const frontend::ast::AstNode& generic)>;
void for_each_instance(const middle::resolver::UsedSpecializations& requests,
                       const Definitions& registered, const InstanceBuilder& build);

// The recorded instances, each renamed to its back-end name.
// Builds the instances that lowered calls ask for with type arguments
// lowering inferred (a generic called with a struct or an enum), and those
// the new instances ask for in turn. Refuses with E2027 a generic that
// keeps asking for instances over ever larger types.
std::optional<Error> build_requested_instances(middle::resolver::Resolver& resolver, const Definitions& registered,
                                               const FunctionTable& functions);
std::vector<middle::mir::mir::Mir> named_instances(
    support::OrderedMap<middle::specialization::MonoKey, middle::mir::mir::Mir> instances);

// Calls a compiled program's `main` (no parameters, an i64 result) at
// `address` the way every mode runs it (runtime::run_program_main): on a
// fresh thread with the stack linked programs give `main` too.
int64_t call_program_main(uint64_t address);

// A module finished for the JIT. Released in reverse order of making: the
// engine (which owns the module's code), the code generator, the context.
struct JitProgram {
  JitProgram();
  ~JitProgram();
  JitProgram(const JitProgram&) = delete;
  JitProgram& operator=(const JitProgram&) = delete;

  LLVMContextRef context;
  std::unique_ptr<backend::codegen::LLVMCodegen> codegen;
  std::unique_ptr<backend::codegen::JitEngine> engine;
};

// Releases a program whose `main` has returned: at once when no thread it
// started is still running, else once none is (checked at the next release).
// Threads of a finished `main` keep running its code until they end or the
// process does, as in a linked program.
void release_program(std::unique_ptr<JitProgram> program);

// What a mode does with its generated functions.
struct ProgramRun {
  std::string module_name;
  std::string target = "native";
  bool dump_ir = false;  // the IR to stderr before it is finished
  // Present: write the object and link it instead of running `main`.
  std::optional<std::string> output_name;
  bool bootstrap_link = false;  // write_and_link_bootstrap, not write_and_link
  // Prints what `main` returned.
  std::function<void(int64_t)> print_result;
  // For a program without `main` (run, or linked into a WebAssembly module
  // that nothing could start): prints the mode's message, gives its outcome.
  std::function<Outcome()> missing_main;
};

// The one path from lowered functions to a run program: generate the
// module, then run its `main` in the JIT or write and link it. The MIRs are
// released once the module holds their code, before it is optimised.
Outcome generate_and_run(std::vector<middle::mir::mir::Mir> mirs, const ProgramRun& run);

// The faults lowering found in the program (a name nothing binds, an array
// size that is not constant...), each printed with its code; the first one
// is the error of the run. Nothing is generated for a program that has one.
std::optional<Error> lowering_faults(const std::vector<middle::mir::mir::Mir>& mirs);

// A constant whose value leaves its declared type, printed as E2003: the
// program's fault. None for every other failure of evaluation, which only
// leaves the constant to be computed at run time.
std::optional<Error> constant_fault(const middle::ctfe::CtfeError& error);

// A statement where none may stand: outside every function (`let`,
// `println!(..)` at module level), or a `break` or `continue` outside every
// loop of its own function or closure. The items as macro expansion gives
// them; the first such statement, with its code.
struct MisplacedStatement {
  std::string code;
  std::string message;
};
std::optional<MisplacedStatement> find_misplaced_statement(const frontend::ast::Nodes& items);
// The same, printed with its code, as the error that ends the compile.
std::optional<Error> misplaced_statement_fault(const frontend::ast::Nodes& items);

// A `macro_rules!` macro used before its definition in the source (E3001),
// or between two definitions of its name (E4004, as expansion would take the
// later one). The items as parsed; the first such use, with its code.
std::optional<MisplacedStatement> find_misordered_macro(const frontend::ast::Nodes& items);
// The same, printed with its code, as the error that ends the compile.
std::optional<Error> misordered_macro_fault(const frontend::ast::Nodes& items);

// The functions in table order, then the instances; an instance whose name
// a function already has takes that function's place. Both tables are
// consumed: every MIR is moved, never copied.
std::vector<middle::mir::mir::Mir> merged_mirs(FunctionTable functions, std::vector<middle::mir::mir::Mir> instances);

}  // namespace kivo::driver

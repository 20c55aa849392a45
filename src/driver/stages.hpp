// Compile stages that several driver modes run alike: lowering the
// registered functions, building the generic instances a program calls and
// merging both into the list the back end generates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/driver.hpp"
#include "frontend/ast/ast.hpp"
#include "middle/mir/mir.hpp"
#include "middle/resolver/resolver.hpp"
#include "middle/specialization.hpp"
#include "support/ordered_map.hpp"
#include "support/sanitizers.hpp"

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

// The items without their `comptime` functions: those exist only for
// constant evaluation, which has already run.
frontend::ast::Nodes without_comptime_functions(frontend::ast::Nodes items);

// Every `FuncDef` among `registered` lowered, keyed by its name; a later
// definition of a name replaces the earlier one in place.
FunctionTable lower_functions(const middle::resolver::Resolver& resolver, const frontend::ast::Nodes& registered);

// The name a call site's code generation looks for: each type argument in
// its mangled form, so "&str" and the like match the callee's text.
std::string backend_instance_name(const middle::specialization::MonoKey& key);

// Calls `build` for every requested type-argument list whose generic
// function is registered, under the requested name or a path ending in
// "::" and that name; requests for anything else are passed over.
using InstanceBuilder =
    std::function<void(const middle::specialization::MonoKey& key, const frontend::ast::AstNode& generic)>;
void for_each_instance(const middle::resolver::UsedSpecializations& requests,
                       const frontend::ast::Nodes& registered, const InstanceBuilder& build);

// The recorded instances, each renamed to its back-end name.
// Builds the instances that lowered calls ask for with type arguments
// lowering inferred (a generic called with a struct or an enum), and those
// the new instances ask for in turn.
void build_requested_instances(middle::resolver::Resolver& resolver, const frontend::ast::Nodes& registered,
                               const FunctionTable& functions);
std::vector<middle::mir::mir::Mir> named_instances(
    const support::OrderedMap<middle::specialization::MonoKey, middle::mir::mir::Mir>& instances);

// Calls a compiled program's `main` (no parameters, an i64 result) at
// `address` on this thread. What the program allocates and never frees is
// the program's own: the leak checker passes over it.
int64_t call_program_main(uint64_t address);

// The faults lowering found in the program (a name nothing binds, an array
// size that is not constant...), each printed with its code; the first one
// is the error of the run. Nothing is generated for a program that has one.
std::optional<Error> lowering_faults(const std::vector<middle::mir::mir::Mir>& mirs);

// The functions in table order, then the instances; an instance whose name
// a function already has takes that function's place. Both tables are
// consumed: every MIR is moved, never copied.
std::vector<middle::mir::mir::Mir> merged_mirs(FunctionTable functions, std::vector<middle::mir::mir::Mir> instances);

}  // namespace kivo::driver

// Compiling and running a kivo program held in memory, for programs that
// embed the compiler. Each call is a whole compilation of its own: parse,
// macros, constants, type check, MIR, LLVM, JIT, then the program's `main`,
// run as kivoc and linked programs run it (on a thread of its own with a
// 256 MiB stack; the call waits for it). Nothing is printed and nothing is thrown; the first
// failing stage ends the call. Calls on several threads at once are safe.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "backend/codegen/codegen.hpp"
#include "support/result.hpp"

namespace kivo {

// The value `main` returns, or a short plain text such as "Typecheck failed".
// The host functions of `compile_host_bindings` are bound in addition to the
// JIT's own.
support::Result<int64_t> compile_and_run_kivo(std::string_view source);

// The value `main` returns, or every diagnostic of the call rendered with
// excerpts of `source` under `file_name` and the closing count line.
support::Result<int64_t> compile_with_diagnostics(std::string_view source, std::string_view file_name);

// What `compile_and_run_kivo` binds after the JIT's own tables, in order
// (src/lib/host_bindings.cpp).
std::span<const backend::codegen::HostBinding> compile_host_bindings();

}  // namespace kivo

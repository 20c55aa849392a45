// Object output and linking: the generated module becomes "{name}.o", which
// the system's C compiler links with the runtime object found in the working
// directory into a native program, or a WebAssembly linker into
// "{name}.wasm". The linker's own messages reach the user directly; only its
// exit status is judged. The object file stays whatever the link's outcome.
#include <dlfcn.h>
#include <fmt/format.h>
#include <llvm-c/Core.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "backend/codegen/codegen.hpp"
#include "driver/driver.hpp"
#include "error_codes/error_codes.hpp"
#include "runtime/compiled_support.hpp"
#include "runtime/host.hpp"
#include "support/process.hpp"

namespace kivo::driver {

namespace {

// What a runtime object needs of the system beyond the C library that gcc
// links anyway.
constexpr std::array<std::string_view, 6> kRuntimeLibraries = {"-lstdc++", "-lm",    "-lpthread",
                                                                "-lfmt",     "-lcurl", "-licuuc"};
// What kivo's own runtime object needs none of: it opens libcurl when a
// program first fetches a URL and ICU when it first meets text beyond ASCII,
// and it carries fmt, so a program that never needs them is spared loading
// them at start.
constexpr std::array<std::string_view, 3> kCarriedOrOpenedLater = {"-lcurl", "-licuuc", "-lfmt"};
// kivo's own runtime object takes the C++ library's archive rather than its
// shared library: loading and relocating that one at start cost a linked
// program about a third of its start-up, and it needs few of its parts.
constexpr std::array<std::string_view, 3> kCarriedLibStdCxx = {"-Wl,-Bstatic", "-lstdc++", "-Wl,-Bdynamic"};
constexpr std::array<std::string_view, 4> kNativeRuntimes = {
    "kivo_runtime_c.o", "kivo_runtime.o", "runtime_lib/target/release/kivo_runtime.lib", "libkivo.a"};
constexpr std::string_view kAsyncRuntime = "kivo_async_runtime.o";
constexpr std::string_view kWasmRuntime = "kivo_runtime_c_wasm.o";
// "wasm-ld" is LLVM's unversioned name; the versioned ones are what a Debian
// LLVM package installs.
constexpr std::array<std::string_view, 3> kWasmLinkers = {"wasm-ld", "wasm-ld-22", "wasm-ld-21"};
// The runtime object kivo builds starts a program through `__wrap_main`, which
// runs the program's `main` on the stack it gets in the JIT.
constexpr std::string_view kStartsMain = "kivo_runtime_c.o";
// A WebAssembly module's stack in linear memory, which holds only what a
// frame keeps in memory (arrays, values whose address is taken); the calls
// themselves use node's stack. It lies at the bottom of memory, so running
// out traps at once instead of writing over the module's data. 32 MiB: node
// 20 was seen to crash at random in modules that start with 64 MiB of
// memory or more and then grow it.
constexpr std::string_view kWasmStack = "stack-size=33554432";

// An entry of any kind under `path`, links followed.
bool present(std::string_view path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(path), ec);
}

Error refuse_missing_runtime(std::string_view runtime) {
  const std::string message =
      fmt::format("Runtime object not found: {} must be in the working directory to link a WebAssembly program "
                  "(the build makes it as build/{})",
                  runtime, runtime);
  print_diagnostic(error_codes::diagnostic_from_code("E5001", message));
  return Error::message(message);
}

Outcome report_compiled(const std::string& name) {
  std::fputs(fmt::format("Compiled to {}\n", name).c_str(), stdout);
  std::fflush(stdout);
  return success();
}

Outcome run_linker(const support::ChildCommand& command, std::string_view failure_message) {
  auto status = support::run_child(command);
  if (!status) return failure(Error::os(status.error()));
  if (*status != 0) {
    print_diagnostic(error_codes::diagnostic_from_code("E5001", std::string(failure_message)));
    return failure(Error::message(std::string(failure_message)));
  }
  return success();
}

support::ChildCommand gcc_command(const std::string& object_path, const std::string& output_name) {
  return {"gcc", {object_path, "-o", output_name, "-lc", "-no-pie"}};
}

void add_runtime(support::ChildCommand& command, std::string_view runtime) {
  command.args.emplace_back(runtime);
  for (std::string_view library : kRuntimeLibraries) {
    if (runtime == kStartsMain && std::ranges::find(kCarriedOrOpenedLater, library) != kCarriedOrOpenedLater.end()) {
      continue;
    }
    if (runtime == kStartsMain && library == "-lstdc++") {
      command.args.insert(command.args.end(), kCarriedLibStdCxx.begin(), kCarriedLibStdCxx.end());
      continue;
    }
    command.args.emplace_back(library);
  }
  if (runtime == kStartsMain) command.args.emplace_back("-Wl,--wrap=main");
}

// A called name some runtime supplies: a host function, a stop that
// generated code calls, or a C library function optimisation put in place
// of the program's own code (a call of a name the program wrote is checked
// before optimisation).
bool supplied_by_runtime(const std::string& name) {
  return backend::codegen::names_host_function(name) || dlsym(RTLD_DEFAULT, name.c_str()) != nullptr;
}

// The first function the module calls that neither it nor any runtime
// defines. wasm-ld makes every undefined name an import, so without this a
// misspelt call would only fail when the module runs.
std::optional<std::string> undefined_callee(LLVMModuleRef module) {
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    if (!LLVMIsDeclaration(fn) || LLVMGetFirstUse(fn) == nullptr || LLVMGetIntrinsicID(fn) != 0) continue;
    size_t length = 0;
    const char* data = LLVMGetValueName2(fn, &length);
    std::string name(data, length);
    if (!supplied_by_runtime(name)) return name;
  }
  return std::nullopt;
}

Outcome link_native(const std::string& object_path, const std::string& output_name) {
  support::ChildCommand command = gcc_command(object_path, output_name);
  for (std::string_view runtime : kNativeRuntimes) {
    if (present(runtime)) {
      add_runtime(command, runtime);
      break;
    }
  }
  if (present(kAsyncRuntime)) command.args.emplace_back(kAsyncRuntime);
  if (Outcome linked = run_linker(command, "Linking failed"); !linked) return linked;
  return report_compiled(output_name);
}

// The first linker that can be started at all: its answer to --version
// does not matter.
std::optional<std::string> find_wasm_linker() {
  for (std::string_view linker : kWasmLinkers) {
    if (support::run_child_captured({std::string(linker), {"--version"}})) return std::string(linker);
  }
  return std::nullopt;
}

Outcome link_wasm(const std::string& object_path, const std::string& output_name) {
  const std::optional<std::string> linker = find_wasm_linker();
  if (!linker) {
    const std::string message = "WASM linker not found. Install wasm-ld (part of LLVM) or WASI SDK.";
    print_diagnostic(error_codes::diagnostic_from_code("E5001", message));
    return failure(Error::message(message));
  }
  const std::string wasm_path = fmt::format("{}.wasm", output_name);
  support::ChildCommand command{*linker,
                                {object_path, "--no-entry", "--export-all", "--allow-undefined", "-z",
                                 std::string(kWasmStack), "--stack-first", "-o", wasm_path}};
  if (present(kWasmRuntime)) command.args.emplace_back(kWasmRuntime);
  if (Outcome linked = run_linker(command, "WASM linking failed. Install wasm-ld (part of LLVM) or WASI SDK.");
      !linked) {
    return linked;
  }
  return report_compiled(wasm_path);
}

Outcome write_object(backend::codegen::LLVMCodegen& codegen, const std::string& object_path,
                     const std::string& target) {
  if (auto written = backend::codegen::finalize_and_aot(codegen, object_path, target); !written) {
    return failure(refuse_generated(written.error()));
  }
  return success();
}

}  // namespace

Error refuse_undefined_callee(const std::string& symbol) {
  // Generated names join a path's parts with "__" (`std__mem__swap`).
  std::string path = symbol;
  for (size_t at = path.find("__"); at != std::string::npos; at = path.find("__", at + 2)) path.replace(at, 2, "::");
  const std::string message = fmt::format("Undefined function: {}", path);
  print_diagnostic(error_codes::diagnostic_from_code("E2006", message));
  return Error::message(message);
}

Error refuse_generated(const std::string& message) {
  constexpr std::string_view kUndefined = "Undefined function: ";
  if (message.starts_with(kUndefined)) return refuse_undefined_callee(message.substr(kUndefined.size()));
  // What code generation refuses without naming the fault's kind (a module
  // the verifier rejects, an engine that cannot be made) is its own fault.
  std::string_view code = backend::codegen::refusal_code(message);
  if (code.empty()) code = "E4002";
  print_diagnostic(error_codes::diagnostic_from_code(code, message));
  return Error::message(message);
}

Outcome write_and_link(backend::codegen::LLVMCodegen& codegen, const std::string& output_name,
                       const std::string& target) {
  // wasm-ld makes every name it cannot find an import, so a module linked
  // without the runtime would stop at its first host call: refused before
  // anything is written, once the program itself is known to be sound.
  if (is_wasm_target(target) && !present(kWasmRuntime)) {
    if (auto refusal = codegen.generation_refusal()) return failure(refuse_generated(*refusal));
    return failure(refuse_missing_runtime(kWasmRuntime));
  }
  const std::string object_path = fmt::format("{}.o", output_name);
  if (Outcome written = write_object(codegen, object_path, target); !written) return written;
  // Checked once optimisation has dropped the calls nothing reaches: a
  // native link would otherwise stop with the linker's message, without a
  // code, and wasm-ld would make the name an import that fails only when
  // the module runs.
  if (auto name = undefined_callee(codegen.module())) return failure(refuse_undefined_callee(*name));
  if (!is_wasm_target(target)) return link_native(object_path, output_name);
  return link_wasm(object_path, output_name);
}

bool is_wasm_target(const std::string& target) { return target == "wasm32-wasi" || target == "wasm32"; }

std::vector<std::string> output_files(const std::string& output_name, const std::string& target) {
  std::vector<std::string> files{output_name + ".o"};
  files.push_back(is_wasm_target(target) ? output_name + ".wasm" : output_name);
  return files;
}

Outcome write_and_link_bootstrap(backend::codegen::LLVMCodegen& codegen, const std::string& output_name) {
  const std::string object_path = fmt::format("{}.o", output_name);
  if (Outcome written = write_object(codegen, object_path, "native"); !written) return written;
  support::ChildCommand command = gcc_command(object_path, output_name);
  if (present(kNativeRuntimes[0])) add_runtime(command, kNativeRuntimes[0]);
  if (Outcome linked = run_linker(command, "Linking failed"); !linked) return linked;
  return report_compiled(output_name);
}

}  // namespace kivo::driver

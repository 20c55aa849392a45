#include "driver/stages.hpp"

#include <fmt/format.h>
#include <llvm-c/Core.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_set>
#include <mutex>
#include <new>

#include "backend/codegen/codegen.hpp"
#include "error_codes/error_codes.hpp"
#include "middle/types/type.hpp"
#include "runtime/host.hpp"
#include "runtime/program_main.hpp"
#include "support/sanitizers.hpp"
#include "support/stack_headroom.hpp"

namespace kivo::driver {

namespace ast = frontend::ast;
using middle::mir::mir::Mir;
using middle::specialization::MonoKey;

Outcome run_compilation(const std::function<Outcome()>& compile) {
  std::optional<Outcome> outcome;
  support::run_on_fresh_stack(
      [&] {
        try {
          outcome.emplace(compile());
        } catch (const std::bad_alloc&) {
          // Printed once the compile's memory is released, as it is here.
          print_diagnostic(error_codes::diagnostic_from_code("E5010", "out of memory while compiling"));
          outcome.emplace(failure(Error::message("out of memory while compiling")));
        }
      },
      kCompilerStackBytes);
  return std::move(*outcome);
}

ast::Nodes without_comptime_functions(ast::Nodes items) {
  ast::Nodes kept;
  for (ast::AstNode& item : items) {
    const auto* def = item.get_if<ast::FuncDef>();
    if (def == nullptr || !def->comptime_) kept.push_back(std::move(item));
  }
  return kept;
}

FunctionTable lower_functions(const middle::resolver::Resolver& resolver, const Definitions& registered) {
  FunctionTable table;
  for (const ast::AstNode* item : registered) {
    const auto* def = item->get_if<ast::FuncDef>();
    // A function with a constant parameter runs only as the instances its
    // calls ask for with a number (lowering refuses the other calls).
    if (!def || std::ranges::any_of(def->generics, [](const ast::GenericParam& g) {
          return std::holds_alternative<ast::GenericParam::Const>(g);
        })) {
      continue;
    }
    table.insert_or_assign(def->name, resolver.lower_to_mir(*item));
  }
  return table;
}

std::string backend_instance_name(const MonoKey& key) {
  if (key.type_args.empty()) return key.name;
  std::string out = key.name + "_inst";
  for (const std::string& arg : key.type_args) out += "_" + middle::types::Type::from_string(arg).mangled_name();
  return out;
}

namespace {

const ast::AstNode* find_generic(const Definitions& registered, const std::string& generic_name) {
  // A definition of the whole name wins over a function the path's last
  // segment names (`Bag<T>::describe` beside a free `describe`).
  for (const ast::AstNode* item : registered) {
    const auto* def = item->get_if<ast::FuncDef>();
    if (def != nullptr && def->name == generic_name) return item;
  }
  for (const ast::AstNode* item : registered) {
    const auto* def = item->get_if<ast::FuncDef>();
    if (def == nullptr) continue;
    const std::string suffix = "::" + def->name;
    const bool path_match = generic_name.size() > suffix.size() &&
                            generic_name.compare(generic_name.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (def->name == generic_name || path_match) return item;
  }
  return nullptr;
}

}  // namespace

void for_each_instance(const middle::resolver::UsedSpecializations& requests, const Definitions& registered,
                       const InstanceBuilder& build) {
  for (const auto& [generic_name, lists] : requests) {
    const ast::AstNode* generic = find_generic(registered, generic_name);
    if (generic == nullptr) continue;
    for (const auto& type_args : lists) build(MonoKey{generic_name, type_args}, *generic);
  }
}

namespace {

// An instance whose type argument is deeper or larger than this is refused:
// a generic that calls itself over a larger type (`f((x.clone(), x), n - 1)`
// doubles a tuple on every call) asks for instances without end, each type
// twice the last, and lowering each costs as much as its type is large.
constexpr size_t kDeepestInstanceType = 64;
constexpr size_t kLargestInstanceType = 1024;
// Instances may call generics of their own; past this many rounds of new
// instances the generics keep asking for more.
constexpr size_t kMostInstanceRounds = 64;

using middle::types::Type;

template <class Visit>
void for_each_inner_type(const Type& type, Visit&& visit) {
  auto each = [&](const std::vector<Type>& types) {
    for (const Type& inner : types) visit(inner);
  };
  if (const auto* t = type.as<Type::Array>()) visit(*t->element);
  if (const auto* t = type.as<Type::Slice>()) visit(*t->element);
  if (const auto* t = type.as<Type::DynamicArray>()) visit(*t->element);
  if (const auto* t = type.as<Type::Vector>()) visit(*t->element);
  if (const auto* t = type.as<Type::Ptr>()) visit(*t->pointee);
  if (const auto* t = type.as<Type::Ref>()) visit(*t->referent);
  if (const auto* t = type.as<Type::Tuple>()) each(t->elements);
  if (const auto* t = type.as<Type::Named>()) each(t->args);
  if (const auto* t = type.as<Type::Constructor>()) each(t->args);
  if (const auto* t = type.as<Type::Function>()) each(t->params), visit(*t->result);
  if (const auto* t = type.as<Type::AsyncFunction>()) each(t->params), visit(*t->result);
  if (const auto* t = type.as<Type::PartialApplication>()) visit(*t->constructor), each(t->args);
}

// Looks at no more of `type` than the limits allow, however large it is.
bool too_large_for_an_instance(const Type& type) {
  std::vector<std::pair<const Type*, size_t>> pending{{&type, 1}};
  size_t parts = 0;
  while (!pending.empty()) {
    const auto [part, depth] = pending.back();
    pending.pop_back();
    if (++parts > kLargestInstanceType || depth > kDeepestInstanceType) return true;
    for_each_inner_type(*part, [&](const Type& inner) { pending.emplace_back(&inner, depth + 1); });
  }
  return false;
}

Error refuse_instances(const std::string& message) {
  print_diagnostic(error_codes::diagnostic_from_code("E2027", message));
  return Error::message(message);
}

// The instances that calls in `body` ask for and that are neither built nor
// in `wanted` yet are added to it; a type argument too large for an
// instance gives the generic's name instead.
std::optional<std::string> scan_for_instances(const middle::mir::mir::MirBody& body,
                                              const middle::resolver::Resolver& resolver,
                                              const Definitions& registered,
                                              std::vector<std::pair<MonoKey, const ast::AstNode*>>& wanted,
                                              std::unordered_set<MonoKey>& known) {
  for (const auto& stmt : body) {
    if (const auto* call = stmt.as<middle::mir::mir::MirStmt::Call>(); call && !call->type_args.empty()) {
      std::string base = call->callee;
      if (size_t us = base.rfind('_'); us != std::string::npos && us + 1 < base.size() &&
                                        base.find_first_not_of("0123456789", us + 1) == std::string::npos)
        base.resize(us);
      if (const ast::AstNode* generic = find_generic(registered, base)) {
        if (std::ranges::any_of(call->type_args, too_large_for_an_instance)) return base;
        MonoKey key{base, {}};
        for (const auto& t : call->type_args) key.type_args.push_back(t.display_name());
        if (resolver.mono_mirs.find(key) == nullptr && known.insert(key).second) {
          wanted.emplace_back(std::move(key), generic);
        }
      }
    }
    for (const auto* inner : middle::mir::mir::stmt_bodies(stmt)) {
      if (auto refused = scan_for_instances(*inner, resolver, registered, wanted, known)) return refused;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Error> build_requested_instances(middle::resolver::Resolver& resolver, const Definitions& registered,
                                               const FunctionTable& functions) {
  for (size_t round = 0;; ++round) {
    std::vector<std::pair<MonoKey, const ast::AstNode*>> wanted;
    std::unordered_set<MonoKey> known;
    std::optional<std::string> refused;
    for (const auto& [name, mir] : functions) {
      if (!refused) refused = scan_for_instances(mir.stmts, resolver, registered, wanted, known);
    }
    for (const auto& [key, mir] : resolver.mono_mirs) {
      if (!refused) refused = scan_for_instances(mir.stmts, resolver, registered, wanted, known);
    }
    if (refused) {
      return refuse_instances(fmt::format(
          "Cycle in generic resolution: `{}` is instantiated over ever larger types, past {} nested levels or {} "
          "parts in one type argument",
          *refused, kDeepestInstanceType, kLargestInstanceType));
    }
    if (wanted.empty()) return std::nullopt;
    if (round == kMostInstanceRounds) {
      return refuse_instances(
          fmt::format("Cycle in generic resolution: instances of `{}` still ask for new instances after {} rounds",
                      wanted.front().first.name, kMostInstanceRounds));
    }
    for (auto& [key, generic] : wanted) {
      resolver.record_mono(key, resolver.lower_to_mir(resolver.monomorphize(key, *generic)));
    }
  }
}

std::vector<Mir> named_instances(support::OrderedMap<MonoKey, Mir> instances) {
  std::vector<Mir> named;
  for (auto& [key, mir] : instances) {
    named.push_back(std::move(mir));
    named.back().name = backend_instance_name(key);
  }
  return named;
}

int64_t call_program_main(uint64_t address) {
  return runtime::run_program_main(reinterpret_cast<runtime::ProgramMain>(address));
}

JitProgram::JitProgram() : context(LLVMContextCreate()) {}

JitProgram::~JitProgram() {
  engine.reset();
  codegen.reset();
  LLVMContextDispose(context);
}

namespace {

// Programs whose threads were still running when their `main` returned.
// Never destroyed: the process may end with some of them still in use.
struct Retired {
  std::mutex lock;
  std::vector<std::unique_ptr<JitProgram>> programs;
};
Retired& retired() {
  static Retired* all = new Retired;
  return *all;
}

bool defines_main(LLVMModuleRef module) {
  LLVMValueRef main = LLVMGetNamedFunction(module, "main");
  return main != nullptr && !LLVMIsDeclaration(main);
}

}  // namespace

void release_program(std::unique_ptr<JitProgram> program) {
  std::vector<std::unique_ptr<JitProgram>> released;
  {
    Retired& all = retired();
    std::lock_guard guard(all.lock);
    if (program) all.programs.push_back(std::move(program));
    if (runtime::live_program_threads() == 0) released.swap(all.programs);
  }
  // `released` goes here, outside the lock.
}

Outcome generate_and_run(std::vector<Mir> mirs, const ProgramRun& run) {
  auto program = std::make_unique<JitProgram>();
  program->codegen = backend::codegen::LLVMCodegen::new_(program->context, run.module_name);
  backend::codegen::LLVMCodegen& codegen = *program->codegen;
  codegen.gen_mirs(mirs);
  std::vector<Mir>().swap(mirs);
  if (run.dump_ir) {
    std::fflush(stdout);
    backend::codegen::write_ir_dump(codegen.module(), stderr);
  }
  Outcome outcome = success();
  if (run.output_name) {
    // Without `main` there is nothing to start: refused before anything is
    // written, as the JIT run refuses it, whatever the target.
    if (!defines_main(codegen.module())) {
      outcome = run.missing_main();
    } else if (run.bootstrap_link) {
      outcome = write_and_link_bootstrap(codegen, *run.output_name);
    } else {
      outcome = write_and_link(codegen, *run.output_name, run.target);
    }
  } else if (auto engine = codegen.finalize_and_jit(run.target); !engine) {
    outcome = failure(refuse_generated(engine.error()));
  } else {
    program->engine = std::move(engine).value();
    if (const uint64_t main_address = program->engine->function_address("main"); main_address != 0) {
      runtime::install_crash_guard();
      runtime::watch_line_ends();
      run.print_result(call_program_main(main_address));
    } else {
      outcome = run.missing_main();
    }
  }
  release_program(std::move(program));
  return outcome;
}

std::optional<Error> lowering_faults(const std::vector<Mir>& mirs) {
  std::optional<Error> first;
  for (const Mir& mir : mirs) {
    if (mir.name == "main" && !mir.params.empty()) {
      // Nothing passes `main` arguments: the JIT, a linked program and
      // WebAssembly would each read something else.
      const std::string message =
          fmt::format("Wrong argument count: `fn main` takes no parameters, but declares {}", mir.params.size());
      print_diagnostic(error_codes::diagnostic_from_code("E2007", message));
      if (!first) first = Error::message(message);
    }
    for (const auto& fault : mir.errors) {
      print_diagnostic(error_codes::diagnostic_from_code(fault.code, fault.message));
      if (!first) first = Error::message(fault.message);
    }
  }
  return first;
}

std::optional<Error> constant_fault(const middle::ctfe::CtfeError& error) {
  if (error.kind != middle::ctfe::CtfeError::Kind::OutOfType) return std::nullopt;
  const std::string message = "Const evaluation error: " + error.to_string();
  print_diagnostic(error_codes::diagnostic_from_code("E2003", message));
  return Error::message(message);
}

std::vector<Mir> merged_mirs(FunctionTable functions, std::vector<Mir> instances) {
  for (Mir& instance : instances) {
    std::string name = instance.name.value_or("");
    functions.insert_or_assign(std::move(name), std::move(instance));
  }
  std::vector<Mir> list;
  list.reserve(functions.size());
  for (auto& [name, mir] : functions) list.push_back(std::move(mir));
  return list;
}

}  // namespace kivo::driver

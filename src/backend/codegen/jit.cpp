// Finishing a generated module: for the JIT (verify, optimise at O3 for the
// host, refuse calls that nothing can supply, emit machine code, a large
// module optimised and emitted in parts on several threads, create the
// MCJIT engine and bind the host functions) or ahead of time (rename the
// bound declarations to the runtime's exported names, verify, optimise for
// the host or for WebAssembly, write an object file).
// Needs: a generated module. Guarantees: on success the engine owns the
// module and every called external function resolves, or the object file is
// complete; on failure a message, no engine and no file.
#include <dlfcn.h>
#include <fmt/format.h>
#include <llvm-c/Analysis.h>
#include <llvm-c/Error.h>
#include <llvm-c/Support.h>
#include <llvm-c/Target.h>
#include <llvm-c/Transforms/PassBuilder.h>

#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/Bitcode/BitcodeWriter.h>
#include <llvm/ExecutionEngine/ExecutionEngine.h>
#include <llvm/IR/Dominators.h>
#include <llvm/IR/Instructions.h>
#include <llvm/IR/LegacyPassManager.h>
#include <llvm/IR/Module.h>
#include <llvm/MC/MCSubtargetInfo.h>
#include <llvm/MC/TargetRegistry.h>
#include <llvm/Object/ObjectFile.h>
#include <llvm/Support/MemoryBuffer.h>
#include <llvm/Support/SmallVectorMemoryBuffer.h>
#include <llvm/Target/TargetMachine.h>
#include <llvm/Transforms/Utils/Cloning.h>
#include <llvm/Transforms/Utils/Local.h>
#include <llvm/Transforms/Utils/PromoteMemToReg.h>
#include <llvm/Transforms/Utils/ValueMapper.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "backend/codegen/codegen.hpp"
#include "backend/codegen/module_parts.hpp"
#include "runtime/compiled_support.hpp"
#include "runtime/host.hpp"
#include "runtime/task/task.hpp"
#include "support/file.hpp"


namespace kivo::backend::codegen {

namespace {

std::string take_message(char* message) {
  std::string text = message != nullptr ? message : "";
  if (message != nullptr) LLVMDisposeMessage(message);
  return text;
}

std::string function_name(LLVMValueRef fn) {
  size_t len = 0;
  const char* name = LLVMGetValueName2(fn, &len);
  return std::string(name, len);
}

// Host functions that compiled code reaches under their own names and that
// belong to no family list.
void* support_function(std::string_view name) {
  if (name == "ombrel_syscall") return reinterpret_cast<void*>(&ombrel_syscall);
  if (name == "kivo_contract_check_failed") return reinterpret_cast<void*>(&kivo_contract_check_failed);
  if (name == "kivo_index_out_of_bounds") return reinterpret_cast<void*>(&kivo_index_out_of_bounds);
  return nullptr;
}

bool explicitly_bound(std::string_view name) {
  if (vector_prefix_binding(name) != nullptr) return true;
  for (const auto& table : host_binding_tables()) {
    for (const HostBinding& binding : table) {
      if (binding.declared_name == name) return true;
    }
  }
  return false;
}

// The address for a called declaration that no binding names: the runtime's
// own lists first (they work in any process), then the process's symbols.
void* fallback_address(const std::string& name) {
  if (void* p = support_function(name)) return p;
  if (void* p = runtime::find_host_symbol(name)) return p;
  return nullptr;
}

// The program's functions that another part of the module defines.
using NamesDefinedApart = std::unordered_set<std::string>;

// A called declaration that nothing can supply would make the engine abort
// when it resolves the call; report it by name instead.
support::Status check_callees(LLVMModuleRef module, std::span<const HostBinding> extra,
                              const NamesDefinedApart& defined_apart = {}) {
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    if (!LLVMIsDeclaration(fn) || LLVMGetFirstUse(fn) == nullptr || LLVMGetIntrinsicID(fn) != 0) continue;
    const std::string name = function_name(fn);
    if (defined_apart.contains(name)) continue;
    if (explicitly_bound(name) || table_binding(extra, name) != nullptr || fallback_address(name) != nullptr) continue;
    if (dlsym(RTLD_DEFAULT, name.c_str()) != nullptr) continue;
    return support::fail(fmt::format("Undefined function: {}", name));
  }
  return support::ok_status();
}

// The program's own functions emitted apart from the engine's module are
// declarations there, but defined: a host function of the same name must
// not replace them.
using DefinedApart = std::unordered_set<LLVMValueRef>;

// A name `extra` covers is bound by it alone: an engine maps each
// declaration at most once.
void bind_host_functions(LLVMExecutionEngineRef engine, LLVMModuleRef module, std::span<const HostBinding> extra,
                         const DefinedApart& defined_apart) {
  auto bind = [&](LLVMValueRef fn, void* address) {
    if (fn != nullptr && address != nullptr && LLVMIsDeclaration(fn) && !defined_apart.contains(fn)) {
      LLVMAddGlobalMapping(engine, fn, address);
    }
  };
  auto bind_own = [&](LLVMValueRef fn, void* address) {
    if (fn != nullptr && table_binding(extra, function_name(fn)) == nullptr) bind(fn, address);
  };
  const auto tables = host_binding_tables();
  auto bind_table = [&](const std::vector<HostBinding>& table) {
    for (const HostBinding& binding : table) {
      bind_own(LLVMGetNamedFunction(module, std::string(binding.declared_name).c_str()), binding.host_function);
    }
  };
  bind_table(tables[0]);
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    bind_own(fn, vector_prefix_binding(function_name(fn)));
  }
  bind_table(tables[1]);
  bind_table(tables[2]);
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    const std::string name = function_name(fn);
    if (LLVMIsDeclaration(fn) && !explicitly_bound(name)) bind_own(fn, fallback_address(name));
  }
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    bind(fn, table_binding(extra, function_name(fn)));
  }
}

// Target registration and loading the process's symbols touch LLVM's
// process-wide registries, which concurrent compilations must not race on.
bool initialize_native_target_once() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    // The JIT emits machine code and never reads assembly or disassembles.
    ready = !LLVMInitializeNativeTarget() && !LLVMInitializeNativeAsmPrinter();
    LLVMLinkInMCJIT();
    // Names no binding covers resolve among the process's exported symbols.
    LLVMLoadLibraryPermanently(nullptr);
  });
  return ready;
}


// ---- before optimisation ---------------------------------------------------

// InstCombine, and later machine code sinking, move an instruction into the
// successor block that holds its only use. Along a run of blocks each the
// only successor of the one before (a `?` or a checked call per statement,
// each result added to a total), each move of a link of the chain moves the
// links above it once more: n^2 moves for n statements, and machine sinking
// leaves every result live to the last block, which the register allocator
// then spills one by one. A function of a few thousand such statements took
// minutes. Neither changed the speed of the benchmark programs measurably.
void tune_optimiser_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* args[] = {"kivoc", "-instcombine-code-sinking=false", "-disable-machine-sink"};
    LLVMParseCommandLineOptions(3, args, nullptr);
  });
}

// A function too large to optimise (see module_parts.hpp) only has its
// locals promoted to registers. Its checked operations each end a block,
// and on a function of many thousands of them several passes (jump
// threading, two-address rewriting, register allocation) take time that
// grows with the square of the blocks: minutes for one function.
// Unoptimised, such a function runs slower but compiles in time about
// linear in its length.
constexpr unsigned kWidestJoin = 64;

// Whether promoting `slot` needs no joins: every use is in one block and
// a store comes before every load there, or one store comes before every
// load on every path. Placing the joins of any other slot walks every block
// its first write dominates, and in a function of thousands of loops (one
// per `.clone()` of a vector) each loop's counter is such a slot.
bool promotes_without_joins(const llvm::AllocaInst& slot, const llvm::DominatorTree& dominators) {
  std::vector<const llvm::StoreInst*> stores;
  std::vector<const llvm::LoadInst*> loads;
  bool one_block = true;
  for (const llvm::User* user : slot.users()) {
    const auto* inst = llvm::cast<llvm::Instruction>(user);
    one_block = one_block && inst->getParent() == slot.user_back()->getParent();
    if (const auto* store = llvm::dyn_cast<llvm::StoreInst>(inst)) stores.push_back(store);
    if (const auto* load = llvm::dyn_cast<llvm::LoadInst>(inst)) loads.push_back(load);
  }
  if (stores.empty()) return true;
  const llvm::StoreInst* first = stores.front();
  if (one_block) {
    for (const llvm::StoreInst* store : stores) first = store->comesBefore(first) ? store : first;
  } else if (stores.size() > 1) {
    return false;
  }
  return std::ranges::all_of(loads, [&](const llvm::LoadInst* load) { return dominators.dominates(first, load); });
}

void leave_giant_functions_unoptimised(llvm::Module& module) {
  for (llvm::Function& fn : module) {
    if (!too_large_to_optimise(fn) || fn.hasOptNone()) continue;
    llvm::DominatorTree dominators(fn);
    std::vector<llvm::AllocaInst*> locals;
    for (llvm::Instruction& inst : fn.getEntryBlock()) {
      auto* slot = llvm::dyn_cast<llvm::AllocaInst>(&inst);
      if (slot != nullptr && llvm::isAllocaPromotable(slot) && promotes_without_joins(*slot, dominators)) {
        locals.push_back(slot);
      }
    }
    if (!locals.empty()) llvm::PromoteMemToReg(locals, dominators);
    // A join of thousands of branches (each term of a long `||` chain that
    // leaves it) goes back through a stack slot: as a phi of that many
    // values it costs the register allocator time growing with their square.
    std::vector<llvm::PHINode*> wide_joins;
    for (llvm::BasicBlock& block : fn) {
      for (llvm::PHINode& join : block.phis()) {
        if (join.getNumIncomingValues() > kWidestJoin) wide_joins.push_back(&join);
      }
    }
    for (llvm::PHINode* join : wide_joins) llvm::DemotePHIToStack(join);
    fn.removeFnAttr(llvm::Attribute::AlwaysInline);
    fn.addFnAttr(llvm::Attribute::NoInline);
    fn.addFnAttr(llvm::Attribute::OptimizeNone);
  }
}

// ---- machine code in parts ------------------------------------------------

// Below this many instructions a module is emitted whole: starting threads
// and copying the parts costs more than it saves.
constexpr size_t kInstructionsPerPart = 4000;
constexpr unsigned kMostParts = 4;

// What a target machine is made for.
struct TargetChoice {
  std::string triple;
  std::string cpu;
  std::string features;
};

// The host's features as the differences from what its CPU model has
// anyway, when they come to the same set. The host lists every feature it
// knows, on or off, and each target machine and subtarget made from that
// list applies them one by one with all they imply: a long list costs more
// to set up than a small module costs to compile, for each module again.
std::string features_beyond_cpu(const std::string& triple_name, const std::string& cpu, const std::string& features) {
  std::string error;
  const llvm::Triple triple(triple_name);
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, error);
  if (target == nullptr) return features;
  std::unique_ptr<llvm::MCSubtargetInfo> model(target->createMCSubtargetInfo(triple, cpu, ""));
  std::unique_ptr<llvm::MCSubtargetInfo> host(target->createMCSubtargetInfo(triple, cpu, features));
  if (model == nullptr || host == nullptr) return features;
  std::unordered_map<std::string_view, unsigned> bit_of;
  for (const llvm::SubtargetFeatureKV& feature : model->getAllProcessorFeatures()) {
    bit_of.emplace(feature.Key, feature.Value);
  }
  std::string differences;
  for (llvm::StringRef flag : llvm::split(features, ',')) {
    if (flag.size() < 2) continue;
    auto known = bit_of.find(std::string_view(flag.drop_front()));
    const bool on = flag.front() == '+';
    // A flag the model already agrees with changes nothing; an unknown one
    // is kept for the target to judge.
    if (known != bit_of.end() && model->getFeatureBits().test(known->second) == on) continue;
    differences += (differences.empty() ? "" : ",") + flag.str();
  }
  std::unique_ptr<llvm::MCSubtargetInfo> shortened(target->createMCSubtargetInfo(triple, cpu, differences));
  if (shortened == nullptr || shortened->getFeatureBits() != host->getFeatureBits()) return features;
  return differences;
}

// The machine kivoc runs on, with all the instructions its CPU has. Asked
// once: the REPL finishes a module per line.
const TargetChoice& host_target() {
  static const TargetChoice host = [] {
    TargetChoice found;
    char* triple = LLVMGetDefaultTargetTriple();
    found.triple = triple;
    LLVMDisposeMessage(triple);
    char* cpu = LLVMGetHostCPUName();
    found.cpu = cpu;
    LLVMDisposeMessage(cpu);
    char* features = LLVMGetHostCPUFeatures();
    found.features = features_beyond_cpu(found.triple, found.cpu, features);
    LLVMDisposeMessage(features);
    return found;
  }();
  return host;
}

// The target machine MCJIT would make for the host (static relocations,
// large code model), but for the host's own CPU. The optimiser and the
// engine share it, so the host's subtarget is set up once per module
// instead of once for each.
support::Result<std::unique_ptr<llvm::TargetMachine>> jit_machine(
    const TargetChoice& host, llvm::CodeGenOptLevel level = llvm::CodeGenOptLevel::Aggressive) {
  std::string error;
  const llvm::Triple triple(host.triple);
  const llvm::Target* target = llvm::TargetRegistry::lookupTarget(triple, error);
  if (target == nullptr) return support::fail(error);
  std::unique_ptr<llvm::TargetMachine> machine(
      target->createTargetMachine(triple, host.cpu, host.features, llvm::TargetOptions(), llvm::Reloc::Static,
                                  llvm::CodeModel::Large, level, /*JIT=*/true));
  if (machine == nullptr) return support::fail("Failed to create target machine");
  return machine;
}

size_t instruction_count(const llvm::Module& module) {
  size_t count = 0;
  for (const llvm::Function& fn : module) count += fn.getInstructionCount();
  return count;
}

// How many parts to emit `module` in; 1 where splitting could change what
// the program means (aliases, module assembly, appending globals such as
// constructor lists).
unsigned emit_parts(const llvm::Module& module) {
  if (!module.alias_empty() || !module.ifunc_empty() || !module.getModuleInlineAsm().empty()) return 1;
  for (const llvm::GlobalVariable& global : module.globals()) {
    if (global.hasAppendingLinkage() || global.hasComdat()) return 1;
  }
  for (const llvm::Function& fn : module) {
    if (fn.hasComdat()) return 1;
  }
  const size_t by_size = instruction_count(module) / kInstructionsPerPart;
  // The processors this process may run on: parts beyond them only add
  // work on a machine (or a pinned run) with fewer.
  const unsigned cores = runtime::task::cpu_count();
  return static_cast<unsigned>(std::clamp<size_t>(by_size, 1, std::min(kMostParts, cores)));
}

// The object code of `module` for the machine.
std::string emit_object(llvm::Module& module, llvm::TargetMachine& machine, llvm::SmallVector<char, 0>& object) {
  llvm::raw_svector_ostream out(object);
  llvm::legacy::PassManager passes;
  if (machine.addPassesToEmitFile(passes, out, nullptr, llvm::CodeGenFileType::ObjectFile)) {
    return "the native target cannot emit object files";
  }
  passes.run(module);
  return {};
}

// The object for one part, written as bitcode by the splitting thread and
// read into this thread's own context: a context must not be shared
// between threads. The target machine is the one MCJIT would make for the
// host (static relocations, large code model) at the engine's level.
std::string emit_part(const llvm::SmallVector<char, 0>& bitcode, const TargetChoice& host,
                      llvm::SmallVector<char, 0>& object) {
  llvm::LLVMContext context;
  auto part = llvm::parseBitcodeFile(llvm::MemoryBufferRef(llvm::StringRef(bitcode.data(), bitcode.size()), "part"),
                                     context);
  if (!part) return llvm::toString(part.takeError());
  auto machine = jit_machine(host);
  if (!machine) return machine.error();
  return emit_object(**part, **machine, object);
}

// Symbols local to the module become hidden globals so the parts can reach
// each other's; unnamed ones get a name to be reached by.
void make_locals_reachable(llvm::Module& module) {
  for (llvm::GlobalValue& value : module.global_values()) {
    if (value.hasLocalLinkage()) {
      value.setLinkage(llvm::GlobalValue::ExternalLinkage);
      value.setVisibility(llvm::GlobalValue::HiddenVisibility);
    }
    if (!value.hasName()) value.setName("kivo.part.unnamed");
  }
}

// Each function goes to the part with the fewest instructions so far,
// largest first, so that a big `main` ends up alone; variables go with the
// first part.
std::unordered_map<const llvm::GlobalValue*, unsigned> assign_parts(const llvm::Module& module, unsigned parts) {
  std::vector<const llvm::Function*> functions;
  for (const llvm::Function& fn : module) {
    if (!fn.isDeclaration()) functions.push_back(&fn);
  }
  std::stable_sort(functions.begin(), functions.end(), [](const llvm::Function* a, const llvm::Function* b) {
    return a->getInstructionCount() > b->getInstructionCount();
  });
  std::unordered_map<const llvm::GlobalValue*, unsigned> part_of;
  std::vector<size_t> load(parts, 0);
  for (const llvm::Function* fn : functions) {
    const auto lightest = static_cast<unsigned>(std::min_element(load.begin(), load.end()) - load.begin());
    part_of.emplace(fn, lightest);
    load[lightest] += fn->getInstructionCount();
  }
  for (const llvm::GlobalVariable& global : module.globals()) part_of.emplace(&global, 0);
  return part_of;
}

// Emitting machine code is most of a large module's compile and each
// function's is independent of the others', so the module is split and its
// parts emitted on threads of their own, each started as soon as its part
// is written.
support::Result<std::vector<llvm::SmallVector<char, 0>>> emit_in_parts(llvm::Module& module, unsigned parts,
                                                                       const TargetChoice& host) {
  make_locals_reachable(module);
  const auto part_of = assign_parts(module, parts);
  std::vector<llvm::SmallVector<char, 0>> bitcode(parts);
  std::vector<llvm::SmallVector<char, 0>> objects(parts);
  std::vector<std::string> errors(parts);
  {
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i < parts; ++i) {
      llvm::ValueToValueMapTy map;
      std::unique_ptr<llvm::Module> part = llvm::CloneModule(module, map, [&](const llvm::GlobalValue* value) {
        auto found = part_of.find(value);
        return found != part_of.end() && found->second == i;
      });
      llvm::raw_svector_ostream out(bitcode[i]);
      llvm::WriteBitcodeToFile(*part, out);
      part.reset();
      if (i + 1 < parts) {
        workers.emplace_back([&, i] { errors[i] = emit_part(bitcode[i], host, objects[i]); });
      } else {
        errors[i] = emit_part(bitcode[i], host, objects[i]);
      }
    }
  }
  for (const std::string& error : errors) {
    if (!error.empty()) return support::fail(error);
  }
  return objects;
}

// What stays for the engine once the parts hold every definition: the
// declarations, so that host functions bind by name as before.
DefinedApart keep_declarations_only(llvm::Module& module) {
  DefinedApart defined;
  for (llvm::Function& fn : module) {
    if (fn.isDeclaration()) continue;
    defined.insert(llvm::wrap(&fn));
    fn.deleteBody();
  }
  for (llvm::GlobalVariable& global : module.globals()) {
    if (global.isDeclaration()) continue;
    global.setInitializer(nullptr);
    global.setLinkage(llvm::GlobalValue::ExternalLinkage);
  }
  return defined;
}

support::Status add_objects(LLVMExecutionEngineRef engine, std::vector<llvm::SmallVector<char, 0>>& objects) {
  for (llvm::SmallVector<char, 0>& object : objects) {
    auto buffer = std::make_unique<llvm::SmallVectorMemoryBuffer>(std::move(object), "part", false);
    auto file = llvm::object::ObjectFile::createObjectFile(buffer->getMemBufferRef());
    if (!file) return support::fail(llvm::toString(file.takeError()));
    llvm::unwrap(engine)->addObjectFile(llvm::object::OwningBinary<llvm::object::ObjectFile>(std::move(*file),
                                                                                             std::move(buffer)));
  }
  return support::ok_status();
}

// ---- optimised in parts ----------------------------------------------------

// What a part's thread gives back: its object, the host and C library
// functions its optimised code calls, or why it failed.
struct FinishedPart {
  llvm::SmallVector<char, 0> object;
  std::vector<std::string> called;
  std::string error;
};

// One part read from the whole module's bitcode into this thread's own
// context, optimised at O3, its calls checked, and emitted. The part of the
// functions too large to optimise is emitted by the quick code generator:
// the full one's register allocation and scheduling grow faster than
// linearly with such a function's blocks.
FinishedPart finish_part(const llvm::SmallVector<char, 0>& bitcode, const PartNames& names, unsigned index,
                         const TargetChoice& host, std::span<const HostBinding> extra,
                         const NamesDefinedApart& defined_apart) {
  FinishedPart finished;
  llvm::LLVMContext context;
  auto part = read_part(bitcode, names, index, context);
  if (!part) {
    finished.error = llvm::toString(part.takeError());
    return finished;
  }
  auto machine = jit_machine(host, index == names.unoptimised ? llvm::CodeGenOptLevel::None
                                                              : llvm::CodeGenOptLevel::Aggressive);
  if (!machine) {
    finished.error = machine.error();
    return finished;
  }
  optimize_module(llvm::wrap(part->get()), reinterpret_cast<LLVMTargetMachineRef>(machine->get()));
  if (auto checked = check_callees(llvm::wrap(part->get()), extra, defined_apart); !checked) {
    finished.error = checked.error();
    return finished;
  }
  for (const llvm::Function& fn : **part) {
    if (fn.isDeclaration() && !fn.use_empty() && !fn.isIntrinsic() && !defined_apart.contains(fn.getName().str())) {
      finished.called.push_back(fn.getName().str());
    }
  }
  finished.error = emit_object(**part, **machine, finished.object);
  return finished;
}

// What only the whole module shows is worked out before it is split, once
// for every part: locals become values, and arguments that every call of a
// function passes alike become constants in it. A `main` that calls a chain
// of functions with constant arguments folds to little when optimised
// whole; split, each part would see unknown arguments and optimise every
// function of its share in full.
void prepare_for_parts(llvm::Module& module) {
  leave_giant_functions_unoptimised(module);
  LLVMPassBuilderOptionsRef options = LLVMCreatePassBuilderOptions();
  if (LLVMErrorRef error = LLVMRunPasses(llvm::wrap(&module), "function(mem2reg),ipsccp", nullptr, options)) {
    LLVMDisposeErrorMessage(LLVMGetErrorMessage(error));
  }
  LLVMDisposePassBuilderOptions(options);
}

// The O3 pipeline is one thread's work, and on a module of hundreds of
// functions it is most of the compile: a large module is split before it
// is optimised (see module_parts.cpp) and each part optimised and emitted
// on a thread of its own, all reading one copy of the module's bitcode.
// Gives the parts' objects; declares in `module` what they call that it
// does not declare, so that binding reaches it.
support::Result<std::vector<llvm::SmallVector<char, 0>>> finish_in_parts(llvm::Module& module, unsigned optimised,
                                                                         const TargetChoice& host,
                                                                         std::span<const HostBinding> extra) {
  prepare_for_parts(module);
  const PartPlan plan = plan_parts(module, optimised);
  const unsigned parts = plan.parts;
  const PartNames names = expose_across_parts(module, plan);
  llvm::SmallVector<char, 0> bitcode;
  {
    llvm::raw_svector_ostream out(bitcode);
    llvm::WriteBitcodeToFile(module, out);
  }
  NamesDefinedApart defined_apart;
  for (const auto& [name, part] : names.owner) defined_apart.insert(name);
  std::vector<FinishedPart> finished(parts);
  {
    std::vector<std::jthread> workers;
    for (unsigned i = 0; i + 1 < parts; ++i) {
      workers.emplace_back([&, i] { finished[i] = finish_part(bitcode, names, i, host, extra, defined_apart); });
    }
    finished[parts - 1] = finish_part(bitcode, names, parts - 1, host, extra, defined_apart);
  }
  std::vector<llvm::SmallVector<char, 0>> objects;
  llvm::FunctionType* untyped = llvm::FunctionType::get(llvm::Type::getVoidTy(module.getContext()), false);
  for (FinishedPart& part : finished) {
    if (!part.error.empty()) return support::fail(part.error);
    for (const std::string& name : part.called) {
      if (module.getNamedValue(name) == nullptr) {
        llvm::Function::Create(untyped, llvm::GlobalValue::ExternalLinkage, name, module);
      }
    }
    objects.push_back(std::move(part.object));
  }
  return objects;
}

}  // namespace

void optimize_module(LLVMModuleRef module, LLVMTargetMachineRef machine) {
  tune_optimiser_once();
  LLVMPassBuilderOptionsRef options = LLVMCreatePassBuilderOptions();
  leave_giant_functions_unoptimised(*llvm::unwrap(module));
  if (LLVMErrorRef error = LLVMRunPasses(module, "default<O3>", machine, options)) {
    LLVMDisposeErrorMessage(LLVMGetErrorMessage(error));
  }
  LLVMDisposePassBuilderOptions(options);
}

void* table_binding(std::span<const HostBinding> table, std::string_view name) {
  void* address = nullptr;
  for (const HostBinding& binding : table) {
    const bool covers = binding.prefix ? name.substr(0, binding.declared_name.size()) == binding.declared_name
                                       : name == binding.declared_name;
    if (covers) address = binding.host_function;
  }
  return address;
}

// Checked before optimisation, which would turn a call of a C library name
// into an instruction of its own (`labs`) or drop one whose result is
// unused, and only in what `main` can reach: the body of a generic function
// that only its instances run may name what its type parameter stands for.
std::optional<std::string> LLVMCodegen::first_unlisted_callee(std::span<const HostBinding> extra) const {
  if (unlisted_callees_.empty()) return std::nullopt;
  const llvm::Module& module = *llvm::unwrap(module_);
  // First in, first out: the name reported is the first the program calls.
  std::deque<const llvm::Function*> work;
  std::unordered_set<const llvm::Value*> seen;
  // A function counts as reached once its address is used at all: called,
  // kept in a closure or in a trait object's table.
  std::function<void(const llvm::Value*)> reach = [&](const llvm::Value* value) {
    if (!seen.insert(value).second) return;
    if (const auto* fn = llvm::dyn_cast<llvm::Function>(value)) {
      work.push_back(fn);
    } else if (const auto* global = llvm::dyn_cast<llvm::GlobalVariable>(value)) {
      if (global->hasInitializer()) reach(global->getInitializer());
    } else if (const auto* constant = llvm::dyn_cast<llvm::Constant>(value)) {
      for (const llvm::Use& operand : constant->operands()) reach(operand.get());
    }
  };
  if (const llvm::Function* main = module.getFunction("main"); main != nullptr && !main->isDeclaration()) {
    reach(main);
  } else {
    for (const llvm::Function& fn : module) reach(&fn);
  }
  while (!work.empty()) {
    const llvm::Function* fn = work.front();
    work.pop_front();
    if (fn->isDeclaration()) {
      const std::string name = fn->getName().str();
      if (unlisted_callees_.contains(name) && table_binding(extra, name) == nullptr) return name;
      continue;
    }
    for (const llvm::BasicBlock& block : *fn) {
      for (const llvm::Instruction& instruction : block) {
        for (const llvm::Use& operand : instruction.operands()) {
          if (llvm::isa<llvm::Constant>(operand.get())) reach(operand.get());
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> LLVMCodegen::generation_refusal(std::span<const HostBinding> extra) const {
  if (!compile_errors_.empty()) return compile_errors_.front();
  if (auto unlisted = first_unlisted_callee(extra)) return fmt::format("Undefined function: {}", *unlisted);
  return std::nullopt;
}

support::Result<std::unique_ptr<JitEngine>> LLVMCodegen::finalize_and_jit(const std::string& target,
                                                                          std::span<const HostBinding> extra) {
  if (target == "wasm32") return support::fail("JIT not supported for WASM target. Use AOT compilation instead.");
  if (auto refusal = generation_refusal(extra)) return support::fail(*refusal);
  char* message = nullptr;
  if (LLVMVerifyModule(module_, LLVMReturnStatusAction, &message)) return support::fail(take_message(message));
  take_message(message);
  if (!initialize_native_target_once()) return support::fail("Failed to initialize the native target");
  const TargetChoice& host = host_target();
  auto made = jit_machine(host);
  if (!made) return support::fail(made.error());
  std::unique_ptr<llvm::TargetMachine> machine = std::move(made).value();
  // Every function names the host's CPU and features as the machine does,
  // so that a part emitted on its own thread (below), whose machine is made
  // from the same choice, selects the same instructions as the engine.
  for (LLVMValueRef fn = LLVMGetFirstFunction(module_); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    if (LLVMIsDeclaration(fn)) continue;
    LLVMAddTargetDependentFunctionAttr(fn, "target-cpu", host.cpu.c_str());
    LLVMAddTargetDependentFunctionAttr(fn, "target-features", host.features.c_str());
  }
  llvm::Module& module = *llvm::unwrap(module_);
  module.setTargetTriple(machine->getTargetTriple());
  module.setDataLayout(machine->createDataLayout());
  seal_program_functions(module_);
  std::vector<llvm::SmallVector<char, 0>> objects;
  DefinedApart defined_apart;
  const unsigned parts = optimised_parts(module);
  const bool has_too_large = std::ranges::any_of(module, [](const llvm::Function& fn) { return too_large_to_optimise(fn); });
  if (splittable(module) && (parts > 1 || has_too_large)) {
    auto finished = finish_in_parts(module, parts, host, extra);
    if (!finished) return support::fail(finished.error());
    objects = std::move(finished).value();
    defined_apart = keep_declarations_only(module);
  } else {
    // The C interface's handle of a target machine is the machine's address.
    optimize_module(module_, reinterpret_cast<LLVMTargetMachineRef>(machine.get()));
    if (auto checked = check_callees(module_, extra); !checked) return support::fail(checked.error());
    if (const unsigned emitted_parts = emit_parts(module); emitted_parts > 1) {
      auto emitted = emit_in_parts(module, emitted_parts, host);
      if (!emitted) return support::fail(emitted.error());
      objects = std::move(emitted).value();
      defined_apart = keep_declarations_only(module);
    }
  }

  // The engine builder takes the module, and the engine the machine, even
  // when creation fails.
  module_owned_ = false;
  std::string engine_error;
  llvm::EngineBuilder builder{std::unique_ptr<llvm::Module>(&module)};
  builder.setEngineKind(llvm::EngineKind::JIT)
      .setErrorStr(&engine_error)
      .setOptLevel(llvm::CodeGenOptLevel::Aggressive);
  llvm::ExecutionEngine* created = builder.create(machine.release());
  if (created == nullptr) return support::fail(engine_error);
  LLVMExecutionEngineRef engine = llvm::wrap(created);
  auto jit = std::make_unique<JitEngine>(engine);
  if (auto added = add_objects(engine, objects); !added) return support::fail(added.error());
  bind_host_functions(engine, module_, extra, defined_apart);
  return jit;
}

namespace {

// The WebAssembly target is the only one linked beside the host's.
void initialize_wasm_target_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    LLVMInitializeWebAssemblyTargetInfo();
    LLVMInitializeWebAssemblyTarget();
    LLVMInitializeWebAssemblyTargetMC();
    LLVMInitializeWebAssemblyAsmPrinter();
    LLVMInitializeWebAssemblyAsmParser();
    LLVMInitializeWebAssemblyDisassembler();
  });
}

// A declaration the JIT binds to a host function of another name would, in
// a linked program, resolve to whatever carries the declared name (libc's
// `free` for "free"), or to nothing. Renamed to the export name it reaches
// the same function as in the JIT. A name the module already declares under
// the export name is merged into that declaration.
void rename_bound_declarations(LLVMModuleRef module) {
  auto rename = [&](LLVMValueRef fn, void* address) {
    if (fn == nullptr || address == nullptr || !LLVMIsDeclaration(fn)) return;
    const std::string_view export_name = export_name_of(address);
    if (export_name.empty() || export_name == function_name(fn)) return;
    const std::string wanted(export_name);
    if (LLVMValueRef existing = LLVMGetNamedFunction(module, wanted.c_str())) {
      if (!LLVMIsDeclaration(existing)) return;
      LLVMReplaceAllUsesWith(fn, existing);
      LLVMDeleteFunction(fn);
      return;
    }
    LLVMSetValueName2(fn, wanted.data(), wanted.size());
  };
  const auto tables = host_binding_tables();
  auto rename_table = [&](const std::vector<HostBinding>& table) {
    for (const HostBinding& binding : table) {
      rename(LLVMGetNamedFunction(module, std::string(binding.declared_name).c_str()), binding.host_function);
    }
  };
  rename_table(tables[0]);
  std::vector<std::pair<LLVMValueRef, void*>> prefixed;
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    if (void* address = vector_prefix_binding(function_name(fn))) prefixed.emplace_back(fn, address);
  }
  // Renaming may delete a function, so the walk above only collects.
  for (const auto& [fn, address] : prefixed) rename(fn, address);
  rename_table(tables[1]);
  rename_table(tables[2]);
}

// ---- WebAssembly: calls must match their definition's type ---------------

// `value` as `to`: integers are cut or extended (sign-extended when
// `is_signed`), addresses and integers convert into each other, and numbers
// cross between integer and floating point by value.
LLVMValueRef convert(LLVMBuilderRef b, LLVMValueRef value, LLVMTypeRef to, bool is_signed) {
  LLVMTypeRef from = LLVMTypeOf(value);
  if (from == to) return value;
  const LLVMTypeKind fk = LLVMGetTypeKind(from);
  const LLVMTypeKind tk = LLVMGetTypeKind(to);
  auto is_float = [](LLVMTypeKind k) { return k == LLVMDoubleTypeKind || k == LLVMFloatTypeKind; };
  if (fk == LLVMIntegerTypeKind && tk == LLVMIntegerTypeKind) return LLVMBuildIntCast2(b, value, to, is_signed, "");
  if (fk == LLVMIntegerTypeKind && tk == LLVMPointerTypeKind) return LLVMBuildIntToPtr(b, value, to, "");
  if (fk == LLVMPointerTypeKind && tk == LLVMIntegerTypeKind) return LLVMBuildPtrToInt(b, value, to, "");
  if (fk == LLVMIntegerTypeKind && is_float(tk)) {
    return is_signed ? LLVMBuildSIToFP(b, value, to, "") : LLVMBuildUIToFP(b, value, to, "");
  }
  if (is_float(fk) && tk == LLVMIntegerTypeKind) return LLVMBuildFPToSI(b, value, to, "");
  if (is_float(fk) && is_float(tk)) return LLVMBuildFPCast(b, value, to, "");
  LLVMTypeRef i64 = LLVMInt64TypeInContext(LLVMGetTypeContext(to));
  return convert(b, convert(b, value, i64, is_signed), to, is_signed);
}

// Compiled code declares host functions by its own value model (64-bit
// integers where C has pointers, 32-bit or 8-bit integers), which a native
// call tolerates and a WebAssembly call does not: the linker would replace
// the call with a trap. Each such declaration becomes an internal adapter
// that converts and calls a new declaration of the C type under the host
// function's name; the optimiser inlines the adapters away.
void adapt_host_declarations(LLVMModuleRef module) {
  LLVMContextRef context = LLVMGetModuleContext(module);
  std::vector<LLVMValueRef> declarations;
  for (LLVMValueRef fn = LLVMGetFirstFunction(module); fn != nullptr; fn = LLVMGetNextFunction(fn)) {
    if (LLVMIsDeclaration(fn) && LLVMGetIntrinsicID(fn) == 0) declarations.push_back(fn);
  }
  LLVMBuilderRef b = LLVMCreateBuilderInContext(context);
  for (LLVMValueRef fn : declarations) {
    const std::string name = function_name(fn);
    const std::string_view sig = export_signature(name);
    if (sig.empty() || sig.find('?') != std::string_view::npos) continue;
    std::vector<LLVMTypeRef> params;
    for (char code : sig.substr(1)) params.push_back(c_type(context, code));
    LLVMTypeRef host_type = LLVMFunctionType(c_type(context, sig[0]), params.data(), params.size(), 0);
    LLVMTypeRef own_type = LLVMGlobalGetValueType(fn);
    if (own_type == host_type || LLVMIsFunctionVarArg(own_type)) continue;

    const std::string adapter_name = name + ".kivo";
    LLVMSetValueName2(fn, adapter_name.data(), adapter_name.size());
    LLVMValueRef host = LLVMAddFunction(module, name.c_str(), host_type);
    LLVMSetLinkage(fn, LLVMInternalLinkage);
    LLVMPositionBuilderAtEnd(b, LLVMAppendBasicBlockInContext(context, fn, "entry"));
    std::vector<LLVMValueRef> args;
    const unsigned own_count = LLVMCountParams(fn);
    for (unsigned k = 0; k < params.size(); ++k) {
      args.push_back(k < own_count ? convert(b, LLVMGetParam(fn, k), params[k], true) : LLVMConstNull(params[k]));
    }
    LLVMValueRef result = LLVMBuildCall2(b, host_type, host, args.data(), args.size(), "");
    LLVMTypeRef own_result = LLVMGetReturnType(own_type);
    if (LLVMGetTypeKind(own_result) == LLVMVoidTypeKind) {
      LLVMBuildRetVoid(b);
    } else if (sig[0] == 'v') {
      LLVMBuildRet(b, LLVMConstNull(own_result));
    } else {
      LLVMBuildRet(b, convert(b, result, own_result, is_signed_code(sig[0])));
    }
  }
  LLVMDisposeBuilder(b);
}

bool is_wasm_target(const std::string& target) { return target == "wasm32-wasi" || target == "wasm32"; }

support::Result<TargetChoice> choose_target(const std::string& target) {
  if (is_wasm_target(target)) {
    initialize_wasm_target_once();
    return TargetChoice{target == "wasm32" ? "wasm32-unknown-unknown" : "wasm32-wasi", "generic",
                        "+bulk-memory,+simd128"};
  }
  if (!initialize_native_target_once()) return support::fail("Failed to initialize the native target");
  return host_target();
}

}  // namespace

std::string_view export_name_of(void* address) {
  static const auto names = [] {
    std::unordered_map<void*, std::string_view> by_address;
    for (const runtime::HostFamily& family : runtime::host_families()) {
      // The first listing of an address names it, as the lists are read.
      for (const runtime::HostSymbol& symbol : family.symbols) by_address.emplace(symbol.address, symbol.name);
    }
    return by_address;
  }();
  auto found = names.find(address);
  return found == names.end() ? std::string_view{} : found->second;
}

support::Status finalize_and_aot(LLVMCodegen& codegen, const std::string& path, const std::string& target) {
  if (auto refusal = codegen.generation_refusal()) return support::fail(*refusal);
  LLVMModuleRef module = codegen.module();
  rename_bound_declarations(module);
  if (is_wasm_target(target)) adapt_host_declarations(module);
  char* message = nullptr;
  if (LLVMVerifyModule(module, LLVMReturnStatusAction, &message)) return support::fail(take_message(message));
  take_message(message);

  auto choice = choose_target(target);
  if (!choice) return support::fail(choice.error());
  LLVMTargetRef llvm_target = nullptr;
  if (LLVMGetTargetFromTriple(choice->triple.c_str(), &llvm_target, &message)) {
    return support::fail(take_message(message));
  }
  LLVMTargetMachineRef machine =
      LLVMCreateTargetMachine(llvm_target, choice->triple.c_str(), choice->cpu.c_str(), choice->features.c_str(),
                              LLVMCodeGenLevelAggressive, LLVMRelocDefault, LLVMCodeModelDefault);
  if (machine == nullptr) return support::fail("Failed to create target machine");
  LLVMSetTarget(module, choice->triple.c_str());
  LLVMTargetDataRef layout = LLVMCreateTargetDataLayout(machine);
  LLVMSetModuleDataLayout(module, layout);
  LLVMDisposeTargetData(layout);
  seal_program_functions(module);
  optimize_module(module, machine);

  LLVMMemoryBufferRef buffer = nullptr;
  const bool emit_failed = LLVMTargetMachineEmitToMemoryBuffer(machine, module, LLVMObjectFile, &message, &buffer);
  LLVMDisposeTargetMachine(machine);
  if (emit_failed) return support::fail(take_message(message));
  const std::string_view bytes(LLVMGetBufferStart(buffer), LLVMGetBufferSize(buffer));
  support::Status written = support::write_file_atomically(path, bytes);
  LLVMDisposeMemoryBuffer(buffer);
  return written;
}

}  // namespace kivo::backend::codegen

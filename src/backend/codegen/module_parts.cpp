// Splitting a large module before optimisation: the O3 pipeline runs on one
// thread, and on a program of hundreds of functions it is most of the
// compile, so each part is optimised (and emitted) on a thread of its own.
// Needs: a sealed module (every definition but `main` internal), its
// locals promoted and nothing else optimised. Guarantees: every part defines
// what it owns and its copies, the copies under names of their own;
// whatever a part declares is defined, visible, in exactly one other part.
// The price is inlining across parts, which the plan keeps where the
// optimiser would most want it.
#include "backend/codegen/module_parts.hpp"

#include <llvm/Bitcode/BitcodeReader.h>
#include <llvm/IR/Constants.h>
#include <llvm/IR/Instructions.h>
#include <llvm/Support/MemoryBuffer.h>

#include <algorithm>
#include <deque>
#include <numeric>

#include "runtime/task/task.hpp"

namespace kivo::backend::codegen {

namespace {

// Below this many instructions (before optimisation) per part a module is
// optimised whole: every program of the test suite, the benchmarks and any
// program of a few dozen functions keep inlining across all of them.
constexpr size_t kInstructionsPerOptimisedPart = 10000;
constexpr unsigned kMostOptimisedParts = 8;
// A function of at most this many instructions (its locals promoted) that
// is only ever called directly is copied into every part that calls it:
// the optimiser inlines such helpers wherever they are called.
constexpr size_t kCopiedFunctionSize = 60;

// The global values `root` uses, through constant expressions and
// aggregates as well.
template <class Visit>
void for_each_used_global(const llvm::User& root, Visit&& visit) {
  llvm::SmallVector<const llvm::User*, 16> pending{&root};
  llvm::SmallPtrSet<const llvm::User*, 16> seen;
  while (!pending.empty()) {
    const llvm::User* user = pending.pop_back_val();
    for (const llvm::Use& use : user->operands()) {
      const llvm::Value* value = use.get();
      if (const auto* global = llvm::dyn_cast<llvm::GlobalValue>(value)) {
        visit(global);
      } else if (const auto* constant = llvm::dyn_cast<llvm::Constant>(value)) {
        if (seen.insert(constant).second) pending.push_back(constant);
      }
    }
  }
}

template <class Visit>
void for_each_reference(const llvm::GlobalValue& definition, Visit&& visit) {
  if (const auto* fn = llvm::dyn_cast<llvm::Function>(&definition)) {
    for (const llvm::BasicBlock& block : *fn) {
      for (const llvm::Instruction& inst : block) for_each_used_global(inst, visit);
    }
  } else if (const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&definition)) {
    if (variable->hasInitializer()) for_each_used_global(*variable, visit);
  }
}

// The one function whose direct calls are all of `fn`'s uses, when none of
// those calls is kept out of line; else null.
const llvm::Function* only_caller(const llvm::Function& fn) {
  const llvm::Function* caller = nullptr;
  for (const llvm::Use& use : fn.uses()) {
    const auto* call = llvm::dyn_cast<llvm::CallBase>(use.getUser());
    if (call == nullptr || !call->isCallee(&use) || call->isNoInline()) return nullptr;
    const llvm::Function* in = call->getFunction();
    if (caller != nullptr && caller != in) return nullptr;
    caller = in;
  }
  return caller == &fn ? nullptr : caller;
}

// Whether every use of `fn` is a direct call and some call may inline it:
// a copy that is only ever called gains nothing over the owner's.
bool inlined_where_called(const llvm::Function& fn) {
  bool some_inlined = false;
  for (const llvm::Use& use : fn.uses()) {
    const auto* call = llvm::dyn_cast<llvm::CallBase>(use.getUser());
    if (call == nullptr || !call->isCallee(&use)) return false;
    some_inlined = some_inlined || !call->isNoInline();
  }
  return some_inlined;
}

// Whether a part may hold a local copy of `value` instead of declaring it.
bool copyable(const llvm::GlobalValue& value, const std::unordered_map<const llvm::Function*, size_t>& sizes) {
  if (!value.hasLocalLinkage()) return false;
  if (const auto* fn = llvm::dyn_cast<llvm::Function>(&value)) {
    auto size = sizes.find(fn);
    return size != sizes.end() && size->second <= kCopiedFunctionSize && inlined_where_called(*fn);
  }
  const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&value);
  return variable != nullptr && variable->isConstant() && variable->hasInitializer() &&
         variable->hasGlobalUnnamedAddr();
}

// Union-find over function positions.
struct Groups {
  std::vector<size_t> parent;
  explicit Groups(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t{0}); }
  size_t find(size_t k) {
    while (parent[k] != k) k = parent[k] = parent[parent[k]];
    return k;
  }
  void join(size_t a, size_t b) { parent[find(a)] = find(b); }
};

// Adds to `plan.copies` what part `part` may copy that its own definitions
// (and copies) reach, nearest first, while the functions copied are no
// larger than the part's own: along a chain of calls each part would
// otherwise copy every function below it, and the parts together would
// optimise the program many times over.
void add_copies(const llvm::Module& module, PartPlan& plan, unsigned part,
                const std::unordered_map<const llvm::Function*, size_t>& sizes) {
  std::deque<const llvm::GlobalValue*> pending;
  size_t budget = 0;
  for (const llvm::GlobalValue& value : module.global_values()) {
    auto owner = plan.owner.find(&value);
    if (owner == plan.owner.end() || owner->second != part) continue;
    pending.push_back(&value);
    if (const auto* fn = llvm::dyn_cast<llvm::Function>(&value)) budget += sizes.at(fn);
  }
  auto& copies = plan.copies[part];
  // Whether a value may be copied looks at all its uses: it is decided
  // once per value, not once per reference.
  std::unordered_set<const llvm::GlobalValue*> kept_apart;
  while (!pending.empty()) {
    const llvm::GlobalValue* definition = pending.front();
    pending.pop_front();
    for_each_reference(*definition, [&](const llvm::GlobalValue* used) {
      auto owner = plan.owner.find(used);
      if (owner == plan.owner.end() || owner->second == part || copies.contains(used) || kept_apart.contains(used)) {
        return;
      }
      // The unoptimised part calls the optimised code of the part that
      // owns a function rather than a copy of its own.
      const auto* fn = llvm::dyn_cast<llvm::Function>(used);
      const bool unoptimised_call = part == plan.unoptimised && fn != nullptr;
      const size_t size = fn != nullptr ? sizes.at(fn) : 0;
      if (unoptimised_call || !copyable(*used, sizes) || size > budget) {
        kept_apart.insert(used);
        return;
      }
      budget -= size;
      copies.insert(used);
      pending.push_back(used);
    });
  }
}

}  // namespace

bool splittable(const llvm::Module& module) {
  if (!module.alias_empty() || !module.ifunc_empty() || !module.getModuleInlineAsm().empty()) return false;
  for (const llvm::GlobalVariable& global : module.globals()) {
    if (global.hasAppendingLinkage() || global.hasComdat()) return false;
  }
  return std::none_of(module.begin(), module.end(), [](const llvm::Function& fn) { return fn.hasComdat(); });
}

unsigned optimised_parts(const llvm::Module& module) {
  if (!splittable(module)) return 1;
  size_t instructions = 0;
  size_t largest = 0;
  for (const llvm::Function& fn : module) {
    const size_t size = fn.getInstructionCount();
    instructions += size;
    largest = std::max(largest, size);
  }
  // One function that is most of the module gains nothing from the rest
  // being optimised beside it.
  const size_t by_size = (instructions - largest) / kInstructionsPerOptimisedPart + 1;
  // The processors this process may run on: parts beyond them only add
  // work on a machine (or a pinned run) with fewer.
  const unsigned cores = runtime::task::cpu_count();
  return static_cast<unsigned>(std::clamp<size_t>(by_size, 1, std::min(kMostOptimisedParts, cores)));
}

PartPlan plan_parts(const llvm::Module& module, unsigned parts) {
  std::vector<const llvm::Function*> functions;
  std::vector<const llvm::Function*> unoptimised;
  std::unordered_map<const llvm::Function*, size_t> position;
  std::unordered_map<const llvm::Function*, size_t> sizes;
  for (const llvm::Function& fn : module) {
    if (fn.isDeclaration()) continue;
    sizes.emplace(&fn, fn.getInstructionCount());
    if (too_large_to_optimise(fn)) {
      unoptimised.push_back(&fn);
      continue;
    }
    position.emplace(&fn, functions.size());
    functions.push_back(&fn);
  }
  // A group larger than a part's share would be the one thread every
  // other waits for: past that, a helper's call stays a call between parts.
  size_t total = 0;
  for (const llvm::Function* fn : functions) total += sizes.at(fn);
  const size_t largest_group = total / parts;
  Groups groups(functions.size());
  std::vector<size_t> group_size(functions.size(), 0);
  for (size_t k = 0; k < functions.size(); ++k) group_size[k] = sizes.at(functions[k]);
  for (const llvm::Function* fn : functions) {
    const llvm::Function* caller = only_caller(*fn);
    if (caller == nullptr || !position.contains(caller)) continue;
    const size_t callee_group = groups.find(position.at(fn));
    const size_t caller_group = groups.find(position.at(caller));
    if (callee_group == caller_group || group_size[callee_group] + group_size[caller_group] > largest_group) continue;
    groups.join(callee_group, caller_group);
    group_size[caller_group] += group_size[callee_group];
  }
  std::vector<size_t> roots;
  for (size_t k = 0; k < functions.size(); ++k) {
    if (groups.find(k) == k) roots.push_back(k);
  }
  std::stable_sort(roots.begin(), roots.end(), [&](size_t a, size_t b) { return group_size[a] > group_size[b]; });
  std::vector<size_t> load(parts, 0);
  std::vector<unsigned> part_of_group(functions.size(), 0);
  for (size_t root : roots) {
    const auto lightest = static_cast<unsigned>(std::min_element(load.begin(), load.end()) - load.begin());
    part_of_group[root] = lightest;
    load[lightest] += group_size[root];
  }
  PartPlan plan;
  plan.parts = parts;
  for (size_t k = 0; k < functions.size(); ++k) plan.owner.emplace(functions[k], part_of_group[groups.find(k)]);
  if (!unoptimised.empty()) {
    plan.unoptimised = plan.parts++;
    for (const llvm::Function* fn : unoptimised) plan.owner.emplace(fn, plan.unoptimised);
    functions.insert(functions.end(), unoptimised.begin(), unoptimised.end());
  }
  plan.copies.resize(plan.parts);
  // A variable goes with the first function that uses it, else to part 0.
  for (const llvm::Function* fn : functions) {
    for_each_reference(*fn, [&](const llvm::GlobalValue* used) {
      if (const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(used); variable && !variable->isDeclaration()) {
        plan.owner.emplace(variable, plan.owner.at(fn));
      }
    });
  }
  for (const llvm::GlobalVariable& variable : module.globals()) {
    if (!variable.isDeclaration()) plan.owner.emplace(&variable, 0);
  }
  for (unsigned part = 0; part < plan.parts; ++part) add_copies(module, plan, part, sizes);
  return plan;
}

bool PartNames::defines(unsigned part, const std::string& name) const {
  auto found = owner.find(name);
  return (found != owner.end() && found->second == part) || copies[part].contains(name);
}

PartNames expose_across_parts(llvm::Module& module, const PartPlan& plan) {
  std::unordered_set<const llvm::GlobalValue*> crossing;
  auto note_crossing = [&](const llvm::GlobalValue& definition, unsigned part) {
    for_each_reference(definition, [&](const llvm::GlobalValue* used) {
      auto owner = plan.owner.find(used);
      if (owner != plan.owner.end() && owner->second != part && !plan.copies[part].contains(used)) {
        crossing.insert(used);
      }
    });
  };
  for (const auto& [definition, part] : plan.owner) note_crossing(*definition, part);
  for (unsigned part = 0; part < plan.parts; ++part) {
    for (const llvm::GlobalValue* copy : plan.copies[part]) note_crossing(*copy, part);
  }
  for (llvm::GlobalValue& value : module.global_values()) {
    if (!value.hasName()) value.setName("kivo.part.unnamed");
    if (!crossing.contains(&value) || !value.hasLocalLinkage()) continue;
    // The part that declares it finds it by name among the program's own
    // objects; a name of its own keeps the optimiser from taking a program
    // function for the C library's function of that name.
    value.setName(value.getName() + ".part");
    value.setLinkage(llvm::GlobalValue::ExternalLinkage);
    value.setVisibility(llvm::GlobalValue::HiddenVisibility);
  }
  PartNames names;
  names.unoptimised = plan.unoptimised;
  names.copies.resize(plan.parts);
  for (const auto& [definition, part] : plan.owner) names.owner.emplace(definition->getName().str(), part);
  for (unsigned part = 0; part < plan.parts; ++part) {
    for (const llvm::GlobalValue* copy : plan.copies[part]) names.copies[part].insert(copy->getName().str());
  }
  return names;
}

llvm::Expected<std::unique_ptr<llvm::Module>> read_part(const llvm::SmallVector<char, 0>& bitcode,
                                                         const PartNames& names, unsigned part,
                                                         llvm::LLVMContext& context) {
  const llvm::MemoryBufferRef buffer(llvm::StringRef(bitcode.data(), bitcode.size()), "module");
  auto read = llvm::getLazyBitcodeModule(buffer, context);
  if (!read) return read.takeError();
  std::unique_ptr<llvm::Module> module = std::move(*read);
  // Bodies of other parts are never read.
  for (llvm::Function& fn : *module) {
    if (fn.isMaterializable() && !names.defines(part, fn.getName().str())) fn.deleteBody();
  }
  if (llvm::Error error = module->materializeAll()) return error;
  for (llvm::GlobalVariable& variable : module->globals()) {
    if (variable.isDeclaration() || names.defines(part, variable.getName().str())) continue;
    variable.setInitializer(nullptr);
    variable.setLinkage(llvm::GlobalValue::ExternalLinkage);
  }
  // Every part that copies a definition has its own: none may be seen
  // outside its part. Its optimiser fits the copy to the part's own calls
  // (constant arguments folded in, unused ones dropped), so the copy also
  // takes a name of its own: the engine links the parts' objects by name,
  // and a call meant for the owner's definition must never reach a copy,
  // nor a call meant for a copy the owner's definition.
  for (const std::string& name : names.copies[part]) {
    llvm::GlobalValue* copy = module->getNamedValue(name);
    copy->setVisibility(llvm::GlobalValue::DefaultVisibility);
    copy->setLinkage(llvm::GlobalValue::InternalLinkage);
    copy->setName(name + ".copy");
  }
  return module;
}

}  // namespace kivo::backend::codegen

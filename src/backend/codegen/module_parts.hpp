// Splitting a sealed, unoptimised module into parts that are optimised and
// emitted on threads of their own, each in its own context.
#pragma once

#include <llvm/ADT/SmallVector.h>
#include <llvm/IR/Module.h>
#include <llvm/Support/Error.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kivo::backend::codegen {

// Past this many blocks a function is not optimised (see optimize_module),
// and its machine code is made by the quick code generator in a part of its
// own. Hand-written functions stay far below.
constexpr size_t kLargestOptimisedBlocks = 3000;

inline bool too_large_to_optimise(const llvm::Function& fn) {
  return !fn.isDeclaration() && (fn.size() > kLargestOptimisedBlocks || fn.hasOptNone());
}

constexpr unsigned kNoPart = ~0U;

// Where each definition of a module goes.
struct PartPlan {
  unsigned parts = 1;
  // The part that holds every function too large to optimise, the last
  // one, or kNoPart.
  unsigned unoptimised = kNoPart;
  // The one part that defines each function and variable.
  std::unordered_map<const llvm::GlobalValue*, unsigned> owner;
  // Per part, definitions copied in as its own local ones: small functions
  // it calls (so it can inline them), together no larger than the part's
  // own functions, and constants whose address nothing compares.
  std::vector<std::unordered_set<const llvm::GlobalValue*>> copies;
};

// Whether `module` may be split at all: not where splitting could change
// what the program means (aliases, module assembly, appending globals such
// as constructor lists, comdats).
bool splittable(const llvm::Module& module);

// How many parts to optimise a splittable `module` in: 1 below a size where
// threads pay for themselves.
unsigned optimised_parts(const llvm::Module& module);

// Functions that only one caller calls, and that calls no mark keeps out
// of line, go with that caller, as the optimiser would inline them there,
// while the group stays within a part's share of the module; the groups go
// largest first to the lightest of `parts` parts. Functions too large to
// optimise go to one more part, of their own.
PartPlan plan_parts(const llvm::Module& module, unsigned parts);

// What each part defines, by name: a part reads the whole module's
// bitcode in its own context and keeps only these bodies.
struct PartNames {
  unsigned unoptimised = kNoPart;
  std::unordered_map<std::string, unsigned> owner;
  std::vector<std::unordered_set<std::string>> copies;
  bool defines(unsigned part, const std::string& name) const;
};

// Makes every definition that a part uses without defining it external and
// hidden, under a name of its own that no host or C library function has,
// names what has no name, and gives the plan by name.
PartNames expose_across_parts(llvm::Module& module, const PartPlan& plan);

// Part `part` of the module whose bitcode is `bitcode`, read into
// `context`: the definitions `names` gives it, its copies local to it, the
// rest declared.
llvm::Expected<std::unique_ptr<llvm::Module>> read_part(const llvm::SmallVector<char, 0>& bitcode,
                                                         const PartNames& names, unsigned part,
                                                         llvm::LLVMContext& context);

}  // namespace kivo::backend::codegen

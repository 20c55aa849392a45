// Minimal forms of the move checker and the module loader that the resolver
// owns. They keep the resolver's shape and life cycle while those passes are
// not written: the move checker holds no state yet, and the loader only
// remembers its root.
#pragma once

#include <filesystem>
#include <utility>

namespace kivo::middle::resolver {

// The move checker's per-name ownership state (empty for now).
class BorrowChecker {
 public:
  static BorrowChecker new_() { return {}; }
};

// Turns `use` paths into items; for now it only knows where to look.
class ModuleResolver {
 public:
  static ModuleResolver new_(std::filesystem::path root) {
    ModuleResolver r;
    r.root = std::move(root);
    return r;
  }

  // Directory that relative module paths start from; empty = the current one.
  std::filesystem::path root;
};

}  // namespace kivo::middle::resolver

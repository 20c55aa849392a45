// Minimal forms of the move checker and the macro expander that the resolver
// owns. They keep the resolver's shape and life cycle while those passes are
// not written: the move checker holds no state yet, and the expander knows no
// user macros.
#pragma once

namespace kivo::middle::resolver {

// The move checker's per-name ownership state (empty for now).
class BorrowChecker {
 public:
  static BorrowChecker new_() { return {}; }
};

// The program's declarative macros by name (none yet).
class MacroExpander {
 public:
  static MacroExpander new_() { return {}; }
};

}  // namespace kivo::middle::resolver

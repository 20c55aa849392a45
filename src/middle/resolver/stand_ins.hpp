// Minimal form of the macro expander that the resolver owns. It keeps the
// resolver's shape and life cycle while that pass is not written: the
// expander knows no user macros.
#pragma once

namespace kivo::middle::resolver {

// The program's declarative macros by name (none yet).
class MacroExpander {
 public:
  static MacroExpander new_() { return {}; }
};

}  // namespace kivo::middle::resolver

// A minimal form of the move checker that the resolver owns. It keeps the
// resolver's shape and life cycle while that pass is not written: it holds
// no state yet.
#pragma once

namespace kivo::middle::resolver {

// The move checker's per-name ownership state (empty for now).
class BorrowChecker {
 public:
  static BorrowChecker new_() { return {}; }
};

}  // namespace kivo::middle::resolver

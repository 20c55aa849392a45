// What the calls being lowered leave for later: arrays given for `&mut [T]`
// whose copies are written back once the call returns, the call whose
// result nothing reads, and the `into()` calls whose target type the place
// they are lowered for states. Cleared when a function starts; each call
// takes back what it left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "frontend/ast/ast.hpp"

namespace kivo::middle::mir::gen {

class CallBookkeeping {
 public:
  // An array given for `&mut [T]` as a vector copy of its `length`
  // elements, which take back what the callee wrote.
  struct CopyBack {
    uint32_t array = 0;
    uint32_t vector = 0;
    uint64_t length = 0;
  };
  void copy_back(CopyBack c) { copy_back_.push_back(c); }
  // The arrays given after `copy_back_mark()` returned `mark`, taken out.
  size_t copy_back_mark() const { return copy_back_.size(); }
  std::vector<CopyBack> take_copy_backs(size_t mark) {
    std::vector<CopyBack> taken(copy_back_.begin() + static_cast<std::ptrdiff_t>(mark), copy_back_.end());
    copy_back_.resize(mark);
    return taken;
  }

  // The call being lowered as a statement, whose result nothing reads: a
  // method whose result costs work of its own (`map.insert`'s old value,
  // the option of `v.pop()`) skips it there. Returns the call marked
  // before, which the statement puts back once lowered.
  const frontend::ast::Call* mark_unused(const frontend::ast::Call* call) {
    const frontend::ast::Call* outer = unused_result_;
    unused_result_ = call;
    return outer;
  }
  bool is_unused(const frontend::ast::Call& call) const { return unused_result_ == &call; }

  // An `into()` lowered where the type it converts to is known, so the
  // value is converted there rather than refused for want of a type.
  void claim_into(const frontend::ast::Call* call) { into_wanted_.insert(call); }
  void settle_into(const frontend::ast::Call* call) { into_wanted_.erase(call); }
  bool is_claimed_into(const frontend::ast::Call& call) const { return into_wanted_.count(&call) != 0; }

  void clear() { *this = CallBookkeeping(); }

 private:
  std::vector<CopyBack> copy_back_;
  const frontend::ast::Call* unused_result_ = nullptr;
  std::set<const frontend::ast::Call*> into_wanted_;
};

}  // namespace kivo::middle::mir::gen

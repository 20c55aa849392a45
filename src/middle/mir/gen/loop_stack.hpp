// The loops of the program around the statement being lowered, innermost
// last, which `break` and `continue` look up by label. A closure's code
// starts with none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo::middle::mir::gen {

class LoopStack {
 public:
  // A loop's label and, for a `loop` whose value is used, the slot `break v`
  // stores into.
  struct Frame {
    std::string label;
    std::optional<uint32_t> result;
    // The result's type so far comes from a bare `break None`, which says
    // nothing of what the option holds: the next `break` with a value decides.
    bool typed_by_none = false;
  };

  void enter(Frame frame) { frames_.push_back(std::move(frame)); }
  void leave() { frames_.pop_back(); }
  size_t depth() const { return frames_.size(); }
  // Frame `k`, counted from the outermost.
  Frame& frame(size_t k) { return frames_[k]; }

 private:
  std::vector<Frame> frames_;
};

}  // namespace kivo::middle::mir::gen

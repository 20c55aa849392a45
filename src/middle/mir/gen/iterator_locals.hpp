// What the variables of the function being lowered hold of iterators: a
// range kept as its bounds, or a chain walked one element at a time
// (lower_iterator.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kivo::middle::mir::gen {

struct LazyChain;

// What a range's end is: the first value past it (`a..b`), its last value
// (`a..=b`, which may be the largest of its type, with nothing past it), or
// none (`a..`).
enum class RangeEnd { Past, Last, Open };

class IteratorLocals {
 public:
  struct Bounds {
    uint32_t start;
    uint32_t end;
    RangeEnd kind = RangeEnd::Past;
  };

  // Variable `slot` holds a range: its start and end, copied when bound.
  void keep_range(uint32_t slot, Bounds bounds) { ranges_[slot] = bounds; }
  std::optional<Bounds> range_of(uint32_t slot) const {
    auto it = ranges_.find(slot);
    return it == ranges_.end() ? std::nullopt : std::optional<Bounds>(it->second);
  }

  // The range value `range` was written `a..=b` (its `Range` holds b + 1,
  // which wraps at the type's largest value) or `a..`: its real end.
  void note_written_end(uint32_t range, Bounds bounds) { written_[range] = bounds; }
  std::optional<Bounds> written_end(uint32_t range) const {
    auto it = written_.find(range);
    return it == written_.end() ? std::nullopt : std::optional<Bounds>(it->second);
  }

  // Variable `slot` holds a chain walked one element at a time (its
  // closures act, or its source is too long to gather). Only `next`,
  // `peek`, `for` and further adapters read such a variable.
  void keep_lazy(uint32_t slot, std::shared_ptr<LazyChain> chain) { lazy_[slot] = std::move(chain); }
  void forget_lazy(uint32_t slot) { lazy_.erase(slot); }
  bool any_lazy() const { return !lazy_.empty(); }
  bool is_lazy(uint32_t slot) const { return lazy_.count(slot) != 0; }
  // The chain in `slot`; null when it holds none.
  std::shared_ptr<LazyChain> lazy_chain(uint32_t slot) const {
    auto it = lazy_.find(slot);
    return it == lazy_.end() ? nullptr : it->second;
  }
  // Set while one of the reads that walk such a chain lowers its variable.
  void start_lazy_read() { ++lazy_reads_; }
  void end_lazy_read() { --lazy_reads_; }
  bool reading_lazy() const { return lazy_reads_ != 0; }

  void clear() { *this = IteratorLocals(); }

 private:
  std::unordered_map<uint32_t, Bounds> ranges_;
  std::unordered_map<uint32_t, Bounds> written_;
  std::map<uint32_t, std::shared_ptr<LazyChain>> lazy_;
  int lazy_reads_ = 0;
};

}  // namespace kivo::middle::mir::gen

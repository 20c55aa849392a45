// Atomic wrappers with explicit memory orderings, for library callers. An
// ordering that makes no sense for the operation (a release load, an acquire
// store, a release failure ordering) ends the process.
#pragma once

#include <atomic>
#include <cstdint>

namespace kivo::runtime::sync {

enum class Ordering { Relaxed, Release, Acquire, AcqRel, SeqCst };

template <class T>
struct CompareExchange {
  bool ok;  // true: `value` was current and has been replaced
  T value;  // the value held before the call
};

class KivoAtomicBool {
 public:
  explicit KivoAtomicBool(bool v = false) : value_(v) {}
  bool load(Ordering order) const;
  void store(bool v, Ordering order);
  CompareExchange<bool> compare_exchange(bool current, bool desired, Ordering success,
                                         Ordering failure);

 private:
  std::atomic<bool> value_;
};

class KivoAtomicUsize {
 public:
  explicit KivoAtomicUsize(uint64_t v = 0) : value_(v) {}
  uint64_t load(Ordering order) const;
  void store(uint64_t v, Ordering order);
  CompareExchange<uint64_t> compare_exchange(uint64_t current, uint64_t desired,
                                             Ordering success, Ordering failure);

 private:
  std::atomic<uint64_t> value_;
};

}  // namespace kivo::runtime::sync

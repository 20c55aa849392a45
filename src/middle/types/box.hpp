// The type model's owned children. A type is a value, but its nested parts
// are shared between copies and only copied when one copy is changed: a type
// n levels deep is copied, stored and compared by pointer at each level, so
// building `[[...[i64; 1]...; 1]; 1]` one level at a time costs linear, not
// quadratic, time and memory.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

namespace kivo::middle::types {

template <class T>
class Box {
 public:
  Box(T value) : cell_(std::make_shared<Cell>(std::move(value))) {}
  Box(const Box&) = default;
  Box(Box&&) noexcept = default;
  Box& operator=(const Box&) = default;
  Box& operator=(Box&&) noexcept = default;
  ~Box() = default;

  const T& operator*() const { return cell().value; }
  const T* operator->() const { return &cell().value; }
  // Writing through one copy must not change the others: a shared child is
  // copied first (one level; its own children stay shared).
  T& operator*() { return unshared().value; }
  T* operator->() { return &unshared().value; }

  // The same child is equal without a walk.
  bool operator==(const Box& other) const { return cell_ == other.cell_ || **this == *other; }

  // A yes/no fact about the child that `compute` finds; kept with the child,
  // so copies sharing it ask once. Taking the child writable forgets it.
  // Each question that depends on nothing but the child has its own slot.
  static constexpr size_t kFactSlots = 2;
  template <class F>
  bool fact(F&& compute, size_t slot = 0) const {
    std::atomic<uint8_t>& kept = cell().facts[slot];
    const uint8_t known = kept.load(std::memory_order_relaxed);
    if (known != kUnknown) return known == kYes;
    const bool value = compute(cell().value);
    kept.store(value ? kYes : kNo, std::memory_order_relaxed);
    return value;
  }

 private:
  static constexpr uint8_t kUnknown = 0;
  static constexpr uint8_t kNo = 1;
  static constexpr uint8_t kYes = 2;

  struct Cell {
    explicit Cell(T v) : value(std::move(v)) {}
    Cell(const Cell& other) : value(other.value) {}
    T value;
    mutable std::atomic<uint8_t> facts[kFactSlots] = {};
  };

  // A moved-from Box is only ever destroyed or assigned; reading it is a bug.
  Cell& cell() const {
    if (!cell_) {
      std::fputs("internal error: read of a moved-from Box\n", stderr);
      std::abort();
    }
    return *cell_;
  }

  Cell& unshared() {
    Cell* held = &cell();
    if (cell_.use_count() != 1) {
      cell_ = std::make_shared<Cell>(std::as_const(*held));
      held = cell_.get();
    }
    for (std::atomic<uint8_t>& kept : held->facts) kept.store(kUnknown, std::memory_order_relaxed);
    return *held;
  }

  std::shared_ptr<Cell> cell_;
};

}  // namespace kivo::middle::types

// Atomic cells for compiled code and the ordering-aware wrappers. Cells are
// general-heap blocks that nothing releases; every cell operation is
// sequentially consistent, arithmetic wraps, and a null cell turns every
// operation into a no-op answering 0.
#include "runtime/sync.hpp"

#include <cstdlib>

#include "runtime/host.hpp"

namespace kivo::runtime::sync {

namespace {

template <class T>
T* new_cell(T v) noexcept {
  // aligned_alloc wants a size that is a multiple of the alignment, which sizeof(T) is for any T.
  // A failed allocation ends the process here, so the plain write below needs no null check; it
  // can be non-atomic because no other thread has the address yet.
  auto* cell = static_cast<T*>(std::aligned_alloc(alignof(T), sizeof(T)));
  if (cell == nullptr) fatal_allocation(sizeof(T));
  *cell = v;
  return cell;
}

// Gives atomic access to a plain object in a cell. Dereferences the pointer, so callers rule out
// null first, and T must match the type the cell was created with: an eight-byte access to a
// one-byte cell would run past its block.
template <class T>
std::atomic_ref<T> cell_ref(void* cell) noexcept {
  return std::atomic_ref<T>(*static_cast<T*>(cell));
}

// Also translates the failure ordering of a compare-exchange. The switch has no default, so a
// value cast from outside the enum reaches the last fatal.
std::memory_order for_load(Ordering o) {
  switch (o) {
    case Ordering::Relaxed: return std::memory_order_relaxed;
    case Ordering::Acquire: return std::memory_order_acquire;
    case Ordering::SeqCst: return std::memory_order_seq_cst;
    // A load writes nothing that a release could publish, and the standard leaves such a call
    // undefined, so it is stopped before it reaches std::atomic.
    case Ordering::Release: fatal("atomic load with release ordering");
    case Ordering::AcqRel: fatal("atomic load with acquire-release ordering");
  }
  fatal("atomic load with an unknown ordering");
}

std::memory_order for_store(Ordering o) {
  switch (o) {
    case Ordering::Relaxed: return std::memory_order_relaxed;
    case Ordering::Release: return std::memory_order_release;
    case Ordering::SeqCst: return std::memory_order_seq_cst;
    // The mirror case of for_load: a store reads nothing, so there is nothing for it to acquire.
    case Ordering::Acquire: fatal("atomic store with acquire ordering");
    case Ordering::AcqRel: fatal("atomic store with acquire-release ordering");
  }
  fatal("atomic store with an unknown ordering");
}

// An exchange both reads and writes, so all five orderings are valid here.
std::memory_order for_exchange(Ordering o) {
  switch (o) {
    case Ordering::Relaxed: return std::memory_order_relaxed;
    case Ordering::Release: return std::memory_order_release;
    case Ordering::Acquire: return std::memory_order_acquire;
    case Ordering::AcqRel: return std::memory_order_acq_rel;
    case Ordering::SeqCst: return std::memory_order_seq_cst;
  }
  fatal("atomic compare-exchange with an unknown ordering");
}

// With 5 in the atomic, current 5 and desired 9 store 9 and give {true, 5}; with 7 in it, the same
// call stores nothing and gives {false, 7}.
template <class T>
CompareExchange<T> compare_exchange(std::atomic<T>& a, T current, T desired, Ordering success,
                                    Ordering failure) {
  // A failed exchange is only a load. for_load would refuse these two orderings as well, but its
  // message would blame an atomic load, so they are checked first.
  if (failure == Ordering::Release) fatal("atomic compare-exchange with release failure ordering");
  if (failure == Ordering::AcqRel) {
    fatal("atomic compare-exchange with acquire-release failure ordering");
  }
  // In and out: a failure overwrites it with the value found, and a success leaves it equal to
  // `current`, which is then the old value. The strong form never fails spuriously, so a false
  // `ok` means the values differed.
  T seen = current;
  bool ok = a.compare_exchange_strong(seen, desired, for_exchange(success), for_load(failure));
  return {ok, seen};
}

}  // namespace

bool KivoAtomicBool::load(Ordering order) const { return value_.load(for_load(order)); }
void KivoAtomicBool::store(bool v, Ordering order) { value_.store(v, for_store(order)); }
CompareExchange<bool> KivoAtomicBool::compare_exchange(bool current, bool desired,
                                                       Ordering success, Ordering failure) {
  // The qualification is needed: inside this member the bare name finds the member itself and
  // hides the free template.
  return sync::compare_exchange(value_, current, desired, success, failure);
}

uint64_t KivoAtomicUsize::load(Ordering order) const { return value_.load(for_load(order)); }
void KivoAtomicUsize::store(uint64_t v, Ordering order) { value_.store(v, for_store(order)); }
CompareExchange<uint64_t> KivoAtomicUsize::compare_exchange(uint64_t current, uint64_t desired,
                                                            Ordering success, Ordering failure) {
  return sync::compare_exchange(value_, current, desired, success, failure);
}

extern "C" {

// Forwards to the host functions below, so both sets of names work on the same one-byte cells.
void* host_atomic_bool_new(int64_t v) noexcept { return host::atomic_bool_new(v); }
int64_t host_atomic_bool_load(void* cell) noexcept { return host::atomic_bool_load(cell); }
void host_atomic_bool_store(void* cell, int64_t v) noexcept { host::atomic_bool_store(cell, v); }

void* host_atomic_usize_new(uint64_t v) noexcept { return new_cell<uint64_t>(v); }

uint64_t host_atomic_usize_load(void* cell) noexcept {
  return cell == nullptr ? 0 : cell_ref<uint64_t>(cell).load();
}

void host_atomic_usize_store(void* cell, uint64_t v) noexcept {
  if (cell != nullptr) cell_ref<uint64_t>(cell).store(v);
}

// Answers the value before the addition. Adding 1 to 2^64-1 stores 0 and returns 2^64-1.
uint64_t host_atomic_usize_fetch_add(void* cell, uint64_t v) noexcept {
  return cell == nullptr ? 0 : cell_ref<uint64_t>(cell).fetch_add(v);
}

// Subtracting 1 from a cell holding 0 stores 2^64-1 and returns 0.
uint64_t host_atomic_usize_fetch_sub(void* cell, uint64_t v) noexcept {
  return cell == nullptr ? 0 : cell_ref<uint64_t>(cell).fetch_sub(v);
}

}  // extern "C"

}  // namespace kivo::runtime::sync

namespace kivo::runtime::host {

using sync::cell_ref;
using sync::new_cell;

extern "C" {

// Compares with zero instead of narrowing: 256 cut to a byte would become 0, but here it is stored
// as 1.
void* atomic_bool_new(int64_t v) noexcept { return new_cell<uint8_t>(v != 0); }

int64_t atomic_bool_load(void* cell) noexcept {
  return cell == nullptr ? 0 : cell_ref<uint8_t>(cell).load();
}

void atomic_bool_store(void* cell, int64_t v) noexcept {
  if (cell != nullptr) cell_ref<uint8_t>(cell).store(v != 0);
}

// The new value is reduced to 0 or 1 as in the store, so the answer is 0 or 1 too.
int64_t atomic_bool_swap(void* cell, int64_t v) noexcept {
  return cell == nullptr ? 0 : cell_ref<uint8_t>(cell).exchange(v != 0);
}

// The previous value on a successful exchange, 0 on a failed one.
int64_t atomic_bool_cas(void* cell, int64_t expected, int64_t desired) noexcept {
  if (cell == nullptr) return 0;
  // Reduced the same way as stored values, so an `expected` of 2 matches a cell holding 1.
  uint8_t seen = expected != 0;
  bool ok = cell_ref<uint8_t>(cell).compare_exchange_strong(seen, desired != 0);
  // A failed exchange leaves the found value in `seen`, so `ok` has to pick the answer: expecting
  // 0 in a cell that holds 1 sets `seen` to 1 but returns 0.
  return ok ? seen : 0;
}

// Keeps the low 32 bits: 2^32 + 5 is stored as 5.
void* atomic_i32_new(int64_t v) noexcept { return new_cell<int32_t>(static_cast<int32_t>(v)); }

// Widening back extends the sign, so a cell created from 2^31 reads as -2^31.
int64_t atomic_i32_load(void* cell) noexcept {
  return cell == nullptr ? 0 : cell_ref<int32_t>(cell).load();
}

void atomic_i32_store(void* cell, int64_t v) noexcept {
  if (cell != nullptr) cell_ref<int32_t>(cell).store(static_cast<int32_t>(v));
}

void* atomic_i64_new(int64_t v) noexcept { return new_cell<int64_t>(v); }

int64_t atomic_i64_load(void* cell) noexcept {
  return cell == nullptr ? 0 : cell_ref<int64_t>(cell).load();
}

void atomic_i64_store(void* cell, int64_t v) noexcept {
  if (cell != nullptr) cell_ref<int64_t>(cell).store(v);
}

int64_t atomic_i64_swap(void* cell, int64_t v) noexcept {
  return cell == nullptr ? 0 : cell_ref<int64_t>(cell).exchange(v);
}

// The value found in the cell: equal to `expected` exactly when it swapped.
int64_t atomic_i64_cas(void* cell, int64_t expected, int64_t desired) noexcept {
  if (cell == nullptr) return 0;
  int64_t seen = expected;
  // The success flag can be dropped, since `seen` holds the found value either way.
  cell_ref<int64_t>(cell).compare_exchange_strong(seen, desired);
  return seen;
}

// Arithmetic goes through unsigned values so overflow wraps without UB.
int64_t atomic_i64_fetch_add(void* cell, int64_t v) noexcept {
  if (cell == nullptr) return 0;
  // An int64_t object may be accessed through its unsigned counterpart. Adding 1 to the largest
  // int64_t stores the smallest and returns the largest.
  return static_cast<int64_t>(cell_ref<uint64_t>(cell).fetch_add(static_cast<uint64_t>(v)));
}

int64_t atomic_i64_fetch_sub(void* cell, int64_t v) noexcept {
  if (cell == nullptr) return 0;
  // A negative v works too: subtracting -1 from 5 stores 6 and returns 5.
  return static_cast<int64_t>(cell_ref<uint64_t>(cell).fetch_sub(static_cast<uint64_t>(v)));
}

// Bitwise operations cannot overflow, so these three use the signed type directly. With 12 in the
// cell and v 10, this stores 8 and returns 12.
int64_t atomic_i64_fetch_and(void* cell, int64_t v) noexcept {
  return cell == nullptr ? 0 : cell_ref<int64_t>(cell).fetch_and(v);
}

int64_t atomic_i64_fetch_or(void* cell, int64_t v) noexcept {
  return cell == nullptr ? 0 : cell_ref<int64_t>(cell).fetch_or(v);
}

int64_t atomic_i64_fetch_xor(void* cell, int64_t v) noexcept {
  return cell == nullptr ? 0 : cell_ref<int64_t>(cell).fetch_xor(v);
}

}  // extern "C"

}  // namespace kivo::runtime::host

// Handle tables: process-wide maps from signed 64-bit ids to objects that
// cannot cross into compiled code (sockets, child-process commands and
// outputs, thread join handles), plus the lock that orders every read and write
// of the process environment.
//
// Ids come from one atomic counter per family, start at 1 and are never
// reused, so one counter may serve several tables and an id names at most one
// object across them. -1 is the failure id. Objects are held by shared_ptr:
// a blocking operation copies its reference (or takes the object out) under
// the table's mutex and waits with the mutex released, so a slow socket or
// child never holds up another thread's work on the same table.
//
// Counters are constant-initialised; tables are allocated once and never
// destroyed, because threads that compiled code left running may still use
// them while the process exits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace kivo::runtime {

// One family's id source.
class IdCounter {
 public:
  constexpr IdCounter() = default;
  int64_t next() noexcept { return next_.fetch_add(1, std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> next_{1};
};

template <class T>
class HandleTable {
 public:
  // Stores `object` under `id` (taken from the family's counter by the caller).
  void insert(int64_t id, std::shared_ptr<T> object) {
    std::lock_guard guard(mutex_);
    objects_.emplace(id, std::move(object));
  }

  // A shared reference to the object, null for an unknown id. The object stays
  // in the table.
  std::shared_ptr<T> find(int64_t id) const {
    std::lock_guard guard(mutex_);
    auto it = objects_.find(id);
    return it == objects_.end() ? nullptr : it->second;
  }

  // Removes the object and hands it over; null for an unknown id.
  std::shared_ptr<T> take(int64_t id) {
    std::lock_guard guard(mutex_);
    auto it = objects_.find(id);
    if (it == objects_.end()) return nullptr;
    std::shared_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }

  // Runs `f(T&)` on the object while the table is locked; false for an
  // unknown id. For short edits only: `f` must not block.
  template <class F>
  bool with(int64_t id, F&& f) {
    std::lock_guard guard(mutex_);
    auto it = objects_.find(id);
    if (it == objects_.end()) return false;
    f(*it->second);
    return true;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<int64_t, std::shared_ptr<T>> objects_;
};

// The process-wide reader-writer lock around the environment: readers of
// variables (and process starts, which copy the environment) hold it shared,
// env_set_var holds it exclusively.
std::shared_mutex& environment_lock() noexcept;

}  // namespace kivo::runtime

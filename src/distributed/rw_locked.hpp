// A value behind its own read-write lock, for the shared tables and flags of
// the distributed library: each sits in a shared handle, one lock per value,
// so holders lock exactly the tables they touch.
#pragma once

#include <shared_mutex>

namespace kivo::distributed {

template <class T>
struct RwLocked {
  mutable std::shared_mutex lock;
  T value{};
};

}  // namespace kivo::distributed

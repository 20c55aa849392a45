// The process-wide map store: maps of i64 -> i64 named by ids that start at 1
// and are never reused. One mutex serialises every operation; an unknown id
// changes nothing and reads as 0.
#include <atomic>
#include <mutex>
#include <unordered_map>

#include "runtime/host.hpp"

namespace kivo::runtime::map {

namespace {

struct MapStore {
  std::mutex lock;
  std::unordered_map<uint64_t, std::unordered_map<int64_t, int64_t>> maps;
};

MapStore& MAP_STORE() noexcept {
  static MapStore* store = new MapStore;  // outlives every thread that may use it
  return *store;
}

std::atomic<uint64_t> NEXT_MAP_ID{1};

}  // namespace

extern "C" {

int64_t map_new() noexcept {
  uint64_t id = NEXT_MAP_ID.fetch_add(1);
  MapStore& store = MAP_STORE();
  no_throw([&] {
    std::lock_guard guard(store.lock);
    store.maps[id];
  });
  return static_cast<int64_t>(id);
}

void map_insert(int64_t id, int64_t key, int64_t value) noexcept {
  MapStore& store = MAP_STORE();
  no_throw([&] {
    std::lock_guard guard(store.lock);
    auto it = store.maps.find(static_cast<uint64_t>(id));
    if (it != store.maps.end()) it->second[key] = value;
  });
}

int64_t map_get(int64_t id, int64_t key) noexcept {
  MapStore& store = MAP_STORE();
  std::lock_guard guard(store.lock);
  auto it = store.maps.find(static_cast<uint64_t>(id));
  if (it == store.maps.end()) return 0;
  auto found = it->second.find(key);
  return found == it->second.end() ? 0 : found->second;
}

void map_free(int64_t id) noexcept {
  MapStore& store = MAP_STORE();
  std::lock_guard guard(store.lock);
  store.maps.erase(static_cast<uint64_t>(id));
}

}  // extern "C"

}  // namespace kivo::runtime::map

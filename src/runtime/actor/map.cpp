// Map objects named by their address: i64 -> i64, one thread at a time.
// Compiled code reaches them only through the JIT's "map_*" bindings.
#include <unordered_map>

#include "runtime/host.hpp"

namespace kivo::runtime::actor::map {

namespace {
using IntMap = std::unordered_map<int64_t, int64_t>;
}

extern "C" {

void* kivo_rt_map_new() noexcept {
  return no_throw([] { return static_cast<void*>(new IntMap); });
}

void kivo_rt_map_insert(void* map, int64_t key, int64_t value) noexcept {
  if (map == nullptr) return;
  no_throw([&] { (*static_cast<IntMap*>(map))[key] = value; });
}

int64_t kivo_rt_map_get(void* map, int64_t key) noexcept {
  if (map == nullptr) return 0;
  auto& m = *static_cast<IntMap*>(map);
  auto it = m.find(key);
  return it == m.end() ? 0 : it->second;
}

void kivo_rt_map_free(void* map) noexcept { delete static_cast<IntMap*>(map); }

}  // extern "C"

}  // namespace kivo::runtime::actor::map

// Text-keyed maps: owned text keys (decoded leniently, so byte strings that
// decode to the same text name one entry) mapped to 32-bit values.
#include <string>
#include <unordered_map>

#include "runtime/host.hpp"

namespace kivo::stdlib::collections {

namespace {

using TextMap = std::unordered_map<std::string, int32_t>;

std::string key_text(const char* key, uint64_t len) {
  if (key == nullptr) return {};  // no bytes to read: the empty key
  return runtime::utf8_lossy(std::string_view(key, len));
}

}  // namespace

extern "C" {

void* hashmap_new() noexcept {
  return runtime::no_throw([] { return static_cast<void*>(new TextMap); });
}

int64_t hashmap_insert(void* map, const char* key, uint64_t len, int32_t value) noexcept {
  if (map == nullptr) return 0;
  runtime::no_throw([&] { (*static_cast<TextMap*>(map))[key_text(key, len)] = value; });
  return 1;
}

int32_t hashmap_get(void* map, const char* key, uint64_t len) noexcept {
  if (map == nullptr) return -1;
  return runtime::no_throw([&] {
    auto& m = *static_cast<TextMap*>(map);
    auto it = m.find(key_text(key, len));
    return it == m.end() ? -1 : it->second;
  });
}

uint64_t hashmap_len(void* map) noexcept {
  return map == nullptr ? 0 : static_cast<TextMap*>(map)->size();
}

int64_t hashmap_remove(void* map, const char* key, uint64_t len) noexcept {
  if (map == nullptr) return 0;
  return runtime::no_throw([&] { return static_cast<TextMap*>(map)->erase(key_text(key, len)) > 0; });
}

}  // extern "C"

}  // namespace kivo::stdlib::collections

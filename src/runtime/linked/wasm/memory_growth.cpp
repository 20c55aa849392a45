// The heap's source of memory under WebAssembly, in place of the C library's
// sbrk. That one grows linear memory by exactly what the allocator asks,
// a few pages at a time; each growth makes node replace the memory's buffer
// and account for it, with a collection of its own heap, so a program that
// allocates steadily spent most of its time there. Here memory grows by at
// least an eighth of its size (and 16 MiB), and the allocator is handed the
// pages it asks for out of that reserve.
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr uint64_t kPage = 65536;
constexpr uint64_t kLeastGrowth = 256;  // pages: 16 MiB

// The end of what the allocator has been handed; 0 until the first call.
// Addresses are counted in 64 bits: a full memory ends at 2^32.
uint64_t g_break = 0;

uint64_t memory_end() { return uint64_t{__builtin_wasm_memory_size(0)} * kPage; }

// Grows memory by `pages` or, when that much cannot be had, by `needed`
// alone; false when not even that can.
bool grow(uint64_t pages, uint64_t needed) {
  constexpr uint64_t kMostPages = 65536;  // 4 GiB
  if (needed > kMostPages) return false;
  if (pages > kMostPages) pages = kMostPages;
  if (__builtin_wasm_memory_grow(0, static_cast<size_t>(pages)) != SIZE_MAX) return true;
  return pages != needed && __builtin_wasm_memory_grow(0, static_cast<size_t>(needed)) != SIZE_MAX;
}

}  // namespace

extern "C" void* sbrk(intptr_t increment) {
  if (g_break == 0) g_break = memory_end();
  // The allocator asks in whole pages and never gives memory back.
  if (increment < 0 || static_cast<uint64_t>(increment) % kPage != 0) std::abort();
  const uint64_t old = g_break;
  const uint64_t end = memory_end();
  const auto wanted = static_cast<uint64_t>(increment);
  if (wanted > end - old) {
    const uint64_t needed = (wanted - (end - old)) / kPage;
    uint64_t pages = end / kPage / 8;
    if (pages < kLeastGrowth) pages = kLeastGrowth;
    if (pages < needed) pages = needed;
    if (!grow(pages, needed)) {
      errno = ENOMEM;
      return reinterpret_cast<void*>(-1);
    }
  }
  g_break = old + wanted;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(old));
}

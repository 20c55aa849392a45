// Aligned general-heap blocks released with the size and alignment they were
// made with, so a leak- or mismatch-checking build can tell a block released
// with the wrong shape from a sound release.
#include "runtime/host.hpp"

namespace kivo::runtime {

void* allocate_block(uint64_t size, size_t align) noexcept {
  if (size > static_cast<uint64_t>(PTRDIFF_MAX)) return nullptr;
  return ::operator new(static_cast<size_t>(size), std::align_val_t{align}, std::nothrow);
}

void release_block(void* p, uint64_t size, size_t align) noexcept {
  ::operator delete(p, static_cast<size_t>(size), std::align_val_t{align});
}

}  // namespace kivo::runtime

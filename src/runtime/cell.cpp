// Option and result cells, the memory forms compiled code shares with the
// runtime: Some is 16 bytes (tag 1, seven unused bytes, the value), None a
// single zero byte, a result always 16 bytes (tag 1 Ok, 0 Err, the value).
#include <cstdlib>
#include <cstring>

#include "runtime/host.hpp"

namespace kivo::runtime::host {

namespace {

void* make_cell(uint8_t tag, int64_t value) noexcept {
  auto* cell = static_cast<unsigned char*>(std::aligned_alloc(8, 16));
  if (cell == nullptr) fatal_allocation(16);
  std::memset(cell, 0, 16);
  cell[0] = tag;
  std::memcpy(cell + 8, &value, sizeof value);
  return cell;
}

uint8_t tag_of(const void* cell) noexcept { return *static_cast<const uint8_t*>(cell); }

int64_t value_of(const void* cell) noexcept {
  int64_t value;
  std::memcpy(&value, static_cast<const unsigned char*>(cell) + 8, sizeof value);
  return value;
}

}  // namespace

extern "C" {

void* option_make_some(int64_t value) noexcept { return make_cell(1, value); }

void* option_make_none() noexcept {
  auto* cell = static_cast<uint8_t*>(std::malloc(1));
  if (cell == nullptr) fatal_allocation(1);
  *cell = 0;
  return cell;
}

int64_t option_is_some(const void* cell) noexcept { return cell != nullptr && tag_of(cell) == 1; }

// A None cell is one byte long, so its value word is never read.
int64_t option_get_data(const void* cell) noexcept {
  return option_is_some(cell) ? value_of(cell) : 0;
}

void option_free(void* cell) noexcept { std::free(cell); }

void* host_result_make_ok(int64_t value) noexcept { return make_cell(1, value); }
void* host_result_make_err(int64_t value) noexcept { return make_cell(0, value); }

int64_t host_result_is_ok(const void* cell) noexcept { return cell == nullptr ? 0 : tag_of(cell); }

int64_t host_result_get_data(const void* cell) noexcept {
  return cell == nullptr ? 0 : value_of(cell);
}

void host_result_free(void* cell) noexcept { std::free(cell); }

}  // extern "C"

}  // namespace kivo::runtime::host

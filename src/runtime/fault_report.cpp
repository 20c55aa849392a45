// The stops generated code calls when a check fails: a contract (`pre`,
// `post`, `invariant`) or an index outside its array. Portable C++ only, so
// WebAssembly programs stop with the same messages as native ones.
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/compiled_support.hpp"
#include "runtime/host.hpp"

// The runtime's fatal path: no abort, so no core dump.
extern "C" void kivo_contract_check_failed(const char* kind, const char* message) noexcept {
  std::string text = std::string(kivo::runtime::host_bytes(kind)) + " check failed: ";
  text += kivo::runtime::host_bytes(message);
  kivo::runtime::fatal(text);
}

extern "C" void kivo_index_out_of_bounds(int64_t length, int64_t index) noexcept {
  char text[120];
  std::snprintf(text, sizeof text, "index out of bounds: the length is %lld but the index is %lld",
                static_cast<long long>(length), static_cast<long long>(index));
  kivo::runtime::fatal(text);
}

// Host functions that generated code calls for itself (not part of any
// family list; the JIT binds them by address, kivoc exports them by name).
#pragma once

#include <cstdint>

extern "C" {
// The Linux system call `number` with six arguments: its result, or -errno.
int64_t ombrel_syscall(int64_t number, int64_t a1, int64_t a2, int64_t a3, int64_t a4, int64_t a5,
                       int64_t a6) noexcept;
// Ends the process with "{kind} check failed: {message}" on stderr.
[[noreturn]] void kivo_contract_check_failed(const char* kind, const char* message) noexcept;
// Ends the process with "index out of bounds: the length is {length} but the
// index is {index}" on stderr.
[[noreturn]] void kivo_index_out_of_bounds(int64_t length, int64_t index) noexcept;
}
